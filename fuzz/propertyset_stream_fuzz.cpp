// Reads arbitrary bytes as a property-set stream, writes the result and reads it back: the second
// reading must give the same pairs, and writing those must give the same bytes.
#include "core/SxPropertySet.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    SxPropertySet first;
    juce::MemoryInputStream in (data, size, false);
    first.readFromStream (in);

    juce::MemoryOutputStream written;
    if (! first.writeToStream (written))
        std::abort();

    SxPropertySet second;
    juce::MemoryInputStream again (written.getData(), written.getDataSize(), false);
    second.readFromStream (again);

    if (second.getAllProperties() != first.getAllProperties())
        std::abort();

    juce::MemoryOutputStream rewritten;
    second.writeToStream (rewritten);
    if (rewritten.getMemoryBlock() != written.getMemoryBlock())
        std::abort();

    return 0;
}
