#pragma once

#include <juce_core/juce_core.h>

// Process-wide stopwatch for logging render times.
void startStopwatch();
// Writes label + "Total : " + seconds since startStopwatch to the framework's logger
// (the debug output when none is set).
void logElapsedTime (const juce::String& label);
// A silenced checkpoint: reads the clock and does nothing with it.
void logTimeCheckpoint (const juce::String& label);
// Milliseconds of the current stopwatch start (0 before the first start).
juce::int64 getStopwatchStart() noexcept;

// The framework's processor count, asked once and cached.
int getCachedNumProcessors();

inline float sxAbsFloat (float v) noexcept { return v < 0.0f ? -v : v; }
inline bool sxReturnFalse() noexcept { return false; }
