// The whole loader on memory. The first byte picks the file name (and so the path: the format list
// with the JPEG orientation, or libtiff); the rest is the file.
#include "core/SxImageFileFormats.h"
#include "core/SxImageFileLoader.h"
#include "core/SxImageRgbaBytes.h"
#include "core/SxJpegHeaderReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;

    // Damaged headers claim large sizes over a few bytes of data; a 512 x 512 cap keeps each run
    // short without hiding any path (the cap is checked before every allocation).
    SxImageFileFormats::setMaxPixelCount (1 << 18);
    SxJpegHeaderReader::setWarningsEnabled (false);

    static const char* const names[] = { "photo.jpg", "scan.tif", "picture.png", "raw.jra" };
    juce::NamedValueSet properties;

    if (auto* image = loadImageFromMemory (data + 1, size - 1, names[data[0] % 4], &properties))
    {
        if (image->width * image->height > 65536)
        {
            image->decReferenceCount();
            return 0;
        }

        // Written back the way the save path would, with the carried markers.
        juce::Image framework = image->toImage();
        *framework.getProperties() = properties;
        juce::MemoryOutputStream out;
        SxImageFileFormats::getJPEGFormat()->writeImageToStream (framework, out);
        image->decReferenceCount();
    }

    return 0;
}
