#pragma once

#include <juce_core/juce_core.h>

// TIFF through libtiff's RGBA interface, from memory.
namespace SxTiffReader
{
    // Straight (not premultiplied) R, G, B, A bytes per pixel, top row first.
    struct Pixels
    {
        int width = 0;
        int height = 0;
        juce::HeapBlock<juce::uint8> rgba;
    };

    // False for anything libtiff cannot read, a missing width or height tag, or a size the
    // decoders refuse; nothing is allocated for a refused size.
    bool decode (const void* data, size_t numBytes, Pixels& result);
}
