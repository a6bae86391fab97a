/*
 * Checks the small shared helpers. These are class-prefix stripping, stopwatch logging through the
 * current juce::Logger, a row-major region label map, and the cached processor count.
 */
#include "core/StripClassPrefix.h"
#include "core/SxHelpers.h"
#include "core/RegionLabelMap.h"

#include <gtest/gtest.h>

namespace
{
// Keeps each logged message so the test can count and inspect them.
struct CapturingLogger : juce::Logger
{
    void logMessage (const juce::String& m) override { lines.add (m); }
    juce::StringArray lines;
};
} // namespace

TEST (SmallHelpers, StripClassPrefix)
{
    EXPECT_EQ (juce::String ("LayerManager"), stripClassPrefix ("class LayerManager"));
    // Matching ignores case, and repeated prefixes are all removed.
    EXPECT_EQ (juce::String ("X"), stripClassPrefix ("CLASS Class X"));
    EXPECT_EQ (juce::String ("CreaseEffect"), stripClassPrefix ("CreaseEffect"));
}

TEST (SmallHelpers, StopwatchLogsLabelAndSeconds)
{
    CapturingLogger logger;
    juce::Logger::setCurrentLogger (&logger);
    startStopwatch();
    EXPECT_GT (getStopwatchStart(), 0);
    logElapsedTime ("Render ");
    // The checkpoint must not log here, since only one line is expected.
    logTimeCheckpoint ("quiet");
    juce::Logger::setCurrentLogger (nullptr);

    ASSERT_EQ (1, logger.lines.size());
    EXPECT_TRUE (logger.lines[0].startsWith ("Render Total : "));
    EXPECT_LT (logger.lines[0].fromFirstOccurrenceOf (": ", false, false).getDoubleValue(), 5.0);
}

TEST (SmallHelpers, RegionLabelMapAndProcessorCount)
{
    RegionLabelMap map (3, 2);
    EXPECT_EQ (3, map.width);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (0, map.labels[i]);
    map.set (2, 1, 77);
    // Labels are stored row-major: (2,1) in a map 3 wide is index 1 * 3 + 2 = 5.
    EXPECT_EQ (77, map.labels[5]);
    EXPECT_GE (getCachedNumProcessors(), 1);
    EXPECT_EQ (getCachedNumProcessors(), getCachedNumProcessors());
}
