// Feeds arbitrary bytes to the image readers: as an "IMAG" stream or bare zlib stream, as the
// compressed property-set form (both as base-64 text and as the bytes it decodes to) and as the raw
// form. Every picture read must write and read back identically.
#include "core/SxBase64.h"
#include "core/SxImageAlphaByte.h"
#include "core/SxImageRgbaBytes.h"
#include "core/SxPropertySet.h"
#include "core/SxStreamText.h"

#include <cstdlib>

namespace
{
// Deleter that drops one reference instead of deleting, for the reference-counted images the
// readers return. Null is skipped.
struct Released
{
    void operator() (SxSmartPtr* p) const { if (p != nullptr) p->decReferenceCount(); }
};

// The overloads give each image type's byte pointer, so checkRoundTrip can compare either type.
const juce::uint8* bytesOf (const SxImageRgbaBytes& image) { return image.getPixels(); }
const juce::uint8* bytesOf (const SxImageAlphaByte& image) { return image.getData(); }

template <typename Image>
void checkRoundTrip (Image* image, bool raw)
{
    std::unique_ptr<Image, Released> owned (image);
    // Ownership is taken before the check, so a refused or empty image is still released.
    if (image == nullptr || image->width <= 0 || image->height <= 0)
        return;

    SxPropertySet set;
    image->saveToPropertySet (set, "p", raw);
    std::unique_ptr<Image, Released> back (Image::readFromPropertySet ("p", set, raw));
    // Any difference in size or bytes after saving and reading back in the same form aborts, which
    // the fuzzer reports as a crash.
    if (back == nullptr || back->width != image->width || back->height != image->height
        || std::memcmp (bytesOf (*back), bytesOf (*image), image->getNumBytes()) != 0)
        std::abort();
}

void readAsProperties (const juce::String& dataText, const juce::String& width, const juce::String& height)
{
    SxPropertySet set;
    set.setString ("p_data", dataText);
    set.setString ("p_width", width);
    set.setString ("p_height", height);

    for (bool raw : { false, true })
    {
        checkRoundTrip (SxImageRgbaBytes::readFromPropertySet ("p", set, raw), raw);
        checkRoundTrip (SxImageAlphaByte::readFromPropertySet ("p", set, raw), raw);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;

    // mode % 3 picks the path, bits 2 to 5 the stored width (0 to 15) and bits 6 to 7 the height
    // (1 to 4). Mode 71 gives path 2, width (71 >> 2) & 15 = 1 and height 1 + 1 = 2.
    const uint8_t mode = data[0];
    ++data;
    --size;

    switch (mode % 3)
    {
        case 0:
        {
            juce::MemoryInputStream in (data, size, false);
            checkRoundTrip (SxImageRgbaBytes::readFromStream (in), false);
            break;
        }
        case 1:
            // Only valid UTF-8 is stored as text; every input also reaches the property form
            // through the base-64 path.
            if (SxStreamText::isValidUtf8 (data, size))
                readAsProperties (juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size),
                                  juce::String ((mode >> 2) & 15), juce::String ((mode >> 6) + 1));
            break;
        default:
            readAsProperties (SxBase64::encode (data, size), juce::String ((mode >> 2) & 15), juce::String ((mode >> 6) + 1));
            break;
    }

    return 0;
}
