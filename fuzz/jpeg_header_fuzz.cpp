// The JPEG header and EXIF reader on arbitrary bytes: as a whole file, as an APP1 block alone, and
// the orientation rewrite on the same block.
#include "core/SxJpegHeaderReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    SxJpegHeaderReader::setWarningsEnabled (false);

    SxJpegExifInfo info;
    SxJpegHeaderReader::read (data, size, info);

    SxJpegExifInfo block;
    SxJpegHeaderReader::parseExif (data, size, block);

    juce::MemoryBlock copy (data, size);
    if (SxJpegHeaderReader::setExifOrientation (copy, 1))
    {
        SxJpegExifInfo after;
        SxJpegHeaderReader::parseExif (copy.getData(), copy.getSize(), after);
    }

    return 0;
}
