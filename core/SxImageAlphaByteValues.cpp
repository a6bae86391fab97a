// Value-wise mask operations.
#include "core/SxImageAlphaByte.h"

void SxImageAlphaByte::invert() noexcept
{
    const size_t n = getNumBytes();
    for (size_t i = 0; i < n; ++i)
        data[i] = (juce::uint8) (255 - data[i]);
}

// Values of 128 or more become 255 and lower ones 0, leaving only the two extremes.
void SxImageAlphaByte::threshold() noexcept
{
    const size_t n = getNumBytes();
    for (size_t i = 0; i < n; ++i)
        data[i] = data[i] >= 128 ? 255 : 0;
}
