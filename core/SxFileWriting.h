#pragma once

#include <juce_core/juce_core.h>

// Writes the bytes beside the target and renames them over it only when complete, so a failed or
// interrupted write leaves the old file as it was. False when anything fails.
bool writeFileReplacing (const juce::File& target, const void* data, size_t size);
