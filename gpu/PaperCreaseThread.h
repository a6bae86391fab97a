#pragma once

#include "core/SxBoundingBox.h"
#include "core/SxSegment.h"
#include "core/SxWorkerThread.h"
#include "gpu/SxFractalNoise.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

class SxFloatMap;
class SxImageAlphaByte;

// The settings of one crease line of the paper effects, kept by value in lists parallel to the
// crease segments. The noise and the cached segment geometry are per-render scratch.
class SxCreaseData
{
public:
    SxCreaseData() : noise (200) {}
    SxCreaseData (const SxCreaseData&) = default;
    SxCreaseData& operator= (const SxCreaseData&) = default;
    virtual ~SxCreaseData() = default;

    int32_t mCreaseType = 1;  // 0 crease, 1 fold, 2 one-sided fold, 9 groove
    float mDepth = 0.5f;
    float mWidth = 0.25f;
    int32_t mWayup = 0;       // non-zero raises the paper
    float mFrequency = 50.0f;
    int32_t mSeed = 5;
    float mUneven = 0.25f;    // shown as "Crinkle"
    float mBumps = 0.65f;

    SxFractalNoise noise;

    // Written by the per-render preparation for one segment.
    float inverseLength = 0.0f, length = 0.0f, sign = 0.0f, normalX = 0.0f, normalY = 0.0f;
};

// The work order of one relief pass; each worker owns its copy.
struct CreaseJob
{
    std::vector<SxSegment> segments;
    std::vector<SxCreaseData> records;       // index for index with segments
    SxImageAlphaByte* crinkleTexture = nullptr; // shared read-only, not owned
    SxBoundingBox band;                      // the rows and columns this pass may write
};

// Applies the creases of its job to one band of a height map on its own thread. Its run() is the
// paper effects' relief pass and is defined with them. Deleting it destroys its copies of the
// segments and records (each through its own destructor); it waits for the work first, so the
// copies are never freed under a running pass.
class PaperCreaseThread : public SxWorkerThread
{
public:
    PaperCreaseThread (SxFloatMap& targetMap, CreaseJob creaseJob)
        : SxWorkerThread ("PaperCreaseThread"), map (targetMap), job (std::move (creaseJob))
    {
    }

    ~PaperCreaseThread() override { join(); }

    void run() override;

    SxFloatMap& map;
    CreaseJob job;

private:
    JUCE_DECLARE_NON_COPYABLE (PaperCreaseThread)
};
