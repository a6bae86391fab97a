#pragma once

#include "core/SxPropertySet.h"

#include <juce_core/juce_core.h>

// The preset file forms. Written: "VER3", the little-endian 32-bit offset and length of the
// embedded JPEG thumbnail, the property-set stream of the settings, then the thumbnail to the
// end of the file. Also read: "VER2" directly followed by the stream, an XML property list, and
// (for old effect presets) any other text, handed over as lines.
struct PresetFile
{
    enum class Form
    {
        unreadable, // nothing usable (empty, or bytes that are neither a stream nor text)
        version3,
        version2,
        xml,
        text
    };

    // Fills settings (and, for the text form, lines when given) from the bytes of a file.
    static Form read (const void* data, size_t size, SxPropertySet& settings, juce::StringArray* lines = nullptr);
    static Form readFile (const juce::File& file, SxPropertySet& settings, juce::StringArray* lines = nullptr);

    // The bytes of a "VER3" preset.
    static juce::MemoryBlock create (const SxPropertySet& settings, const void* jpeg, size_t jpegSize);

    // Writes a "VER3" preset through a temporary file renamed over the target when complete.
    static bool writeFile (const juce::File& file, const SxPropertySet& settings, const void* jpeg, size_t jpegSize);

    // The thumbnail bytes a "VER3" preset carries: empty when the header's offset does not lie
    // inside the data. The length runs to the end of the data, limited by the stored length
    // when that is smaller.
    static juce::MemoryBlock readThumbnail (const void* data, size_t size);

    // Layer presets: ".prel" (any case) or kept in a folder named "Layer_Presets".
    static bool isLayerPreset (const juce::File& file);

    // Largest preset file read into memory.
    static constexpr juce::int64 maxFileSize = 256 * 1024 * 1024;
};
