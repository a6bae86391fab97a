// Restores a property set from arbitrary XML text, then writes and restores it twice: the images
// must survive unchanged and the second writing must be a fixed point.
#include "core/SxImageAlphaByte.h"
#include "core/SxImageRgbaBytes.h"
#include "core/SxPropertySet.h"
#include "core/SxStreamText.h"

#include <cstdlib>

namespace
{
// When either image is null or their sizes differ, they count as equal only if both pointers are
// the same, so two nulls match. Otherwise width × height × 4 bytes are compared, and an empty
// image matches without its pixels being read.
bool samePixels (const SxImageRgbaBytes* a, const SxImageRgbaBytes* b)
{
    if (a == nullptr || b == nullptr || a->width != b->width || a->height != b->height)
        return a == b;
    const size_t n = (size_t) a->width * (size_t) a->height * 4;
    return n == 0 || std::memcmp (a->getPixels(), b->getPixels(), n) == 0;
}

// The same test for one-byte-per-pixel masks, comparing width × height bytes.
bool sameMask (const SxImageAlphaByte* a, const SxImageAlphaByte* b)
{
    if (a == nullptr || b == nullptr || a->width != b->width || a->height != b->height)
        return a == b;
    const size_t n = (size_t) a->width * (size_t) a->height;
    return n == 0 || std::memcmp (a->data, b->data, n) == 0;
}

// Aborts unless both sets have equal image and mask counts and each index holds the same name and
// content, so the order of attachments matters.
void checkSameAttachments (const SxPropertySet& a, const SxPropertySet& b)
{
    if (a.getNumImages() != b.getNumImages() || a.getNumAlphaImages() != b.getNumAlphaImages())
        std::abort();
    for (int i = 0; i < a.getNumImages(); ++i)
        if (a.getImageName (i) != b.getImageName (i) || ! samePixels (a.getImageAt (i), b.getImageAt (i)))
            std::abort();
    for (int i = 0; i < a.getNumAlphaImages(); ++i)
        if (a.getAlphaImageName (i) != b.getAlphaImageName (i) || ! sameMask (a.getAlphaImageAt (i), b.getAlphaImageAt (i)))
            std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Input that is not valid UTF-8 is skipped rather than treated as a failure.
    if (! SxStreamText::isValidUtf8 (data, size))
        return 0;

    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);
    SxPropertySet first;
    // Text that does not restore is not a failure; only text this code wrote itself must restore.
    if (! first.restoreFromXmlText (text))
        return 0;

    SxPropertySet second;
    if (! second.restoreFromXmlText (first.createXmlText()))
        std::abort();
    checkSameAttachments (first, second);

    const auto secondText = second.createXmlText();
    SxPropertySet third;
    if (! third.restoreFromXmlText (secondText))
        std::abort();
    checkSameAttachments (second, third);
    // The fixed point is checked from the second writing: the third set must have the same pairs
    // as the second and write exactly the same text.
    if (third.getAllProperties() != second.getAllProperties() || third.createXmlText() != secondText)
        std::abort();

    return 0;
}
