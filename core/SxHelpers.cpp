/*
 * Keeps a process-wide stopwatch start and a cached processor count in atomics, and builds the
 * region label map only after its size passes the shared image-size check.
 */
#include "core/SxHelpers.h"
#include "core/RegionLabelMap.h"
#include "core/SxImageRgbaBytes.h"

#include <atomic>

namespace
{
std::atomic<juce::int64> stopwatchStart { 0 };
std::atomic<int> processorCount { -1 };
} // namespace

void startStopwatch()
{
    stopwatchStart.store (juce::Time::currentTimeMillis());
}

juce::int64 getStopwatchStart() noexcept
{
    return stopwatchStart.load();
}

void logElapsedTime (const juce::String& label)
{
    const auto elapsed = juce::Time::currentTimeMillis() - stopwatchStart.load();
    // writeToLog goes to the current logger, or to the debug output when none is set.
    juce::Logger::writeToLog (label + "Total : " + juce::String ((double) elapsed / 1000.0));
}

void logTimeCheckpoint (const juce::String&)
{
    [[maybe_unused]] const auto now = juce::Time::currentTimeMillis();
}

int getCachedNumProcessors()
{
    // A negative value means not yet asked; several first callers may each ask the framework and
    // store the count.
    int n = processorCount.load();
    if (n < 0)
    {
        n = juce::SystemStats::getNumCpus();
        processorCount.store (n);
    }
    return n;
}

namespace
{
// Lets the size check run in the constructor's initialiser list; an invalid size throws
// std::bad_alloc, the same exception a failed allocation gives, and w passes through unchanged.
int checkedLabelCount (int w, int h)
{
    if (! sxIsValidImageSize (w, h))
        throw std::bad_alloc();
    return w;
}
} // namespace

RegionLabelMap::RegionLabelMap (int w, int h)
    : width (checkedLabelCount (w, h)), height (h),
      storage ((size_t) w * (size_t) h, 0)
{
    // The raw label pointer aims into storage, so it stays valid only while storage is not
    // resized.
    labels = storage.data();
}
