// The resource pack reader on arbitrary files: the index layout, the stream-form index, the XML
// item lists, the option texts and every item read must hold up without reading outside the data.
#include "core/SxResourcePack.h"

#include <juce_core/juce_core.h>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::MemoryInputStream file (data, size, false);
    int version = 0;
    const auto packs = parseResourcePackIndex (file, version);

    for (const auto& pack : packs)
    {
        if (pack.itemNames.size() != (size_t) pack.itemCount || pack.itemSizes.size() != pack.itemNames.size()
            || pack.itemLocations.size() != pack.itemNames.size())
            __builtin_trap();

        for (size_t i = 0; i < pack.itemNames.size(); ++i)
        {
            std::unique_ptr<char[]> bytes;
            if (readResourceItemFrom (file, pack.itemLocations[i], pack.itemSizes[i], version, bytes) && pack.itemSizes[i] > 0)
                if (bytes[0] == 0x7f && bytes[(size_t) pack.itemSizes[i] - 1] == 0x7f) // touch both ends of the buffer
                    return 0;
        }

        for (const auto& token : tokeniseResourceOptions (pack.optionText))
            (void) getResourceNameWithoutExtension (token);
    }
    return 0;
}
