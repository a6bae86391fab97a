/*
 * Checks the default settings of a crease record, including a noise generator whose octave table
 * is already built, and that copying a CreaseJob carries each record's current noise state and
 * fields along with its segment end points.
 */
#include <gtest/gtest.h>

#include "gpu/PaperCreaseThread.h"

TEST (SxCreaseData, DefaultsAndCopiesCarryTheNoise)
{
    SxCreaseData record;
    EXPECT_EQ (record.mCreaseType, 1);
    EXPECT_FLOAT_EQ (record.mDepth, 0.5f);
    EXPECT_FLOAT_EQ (record.mWidth, 0.25f);
    EXPECT_EQ (record.mWayup, 0);
    EXPECT_FLOAT_EQ (record.mFrequency, 50.0f);
    EXPECT_EQ (record.mSeed, 5);
    EXPECT_FLOAT_EQ (record.mUneven, 0.25f);
    EXPECT_FLOAT_EQ (record.mBumps, 0.65f);
    EXPECT_FLOAT_EQ (record.noise.seed, 200.0f);
    EXPECT_EQ (record.noise.octaveCount, 4);
    EXPECT_EQ (record.noise.octaveSize[0], 10); // the octave table is built

    // The record is reseeded before the copy so the copy must show seed 9, not the default 200.
    // The equal getValue at (3, 4) shows both noise objects answer alike.
    record.noise.setSeed (9);
    record.mDepth = 0.9f;
    CreaseJob job;
    job.segments.emplace_back (0.0f, 0.0f, 10.0f, 5.0f);
    job.records.push_back (record);
    const CreaseJob copy = job;
    EXPECT_FLOAT_EQ (copy.records[0].noise.seed, 9.0f);
    EXPECT_FLOAT_EQ (copy.records[0].mDepth, 0.9f);
    EXPECT_EQ (copy.records[0].noise.getValue (3.0f, 4.0f), record.noise.getValue (3.0f, 4.0f));
    EXPECT_EQ (copy.segments[0].mPt2, juce::Point<float> (10.0f, 5.0f));
}
