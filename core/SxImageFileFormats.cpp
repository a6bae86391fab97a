/*
 * Keeps one fixed list of four decoders (PNG, JPEG, GIF, JRA) as function-local statics behind a
 * null-terminated array, and routes every lookup and load through it. Loading from a file or a
 * memory block wraps the bytes in a stream and hands it to the stream loader. That loader asks
 * each format in turn whether it recognises the data and decodes with the first that does. A
 * process-wide atomic pixel limit bounds the picture sizes the size check accepts. An image
 * property marks pictures whose pixels were read only in part.
 */
#include "core/SxImageFileFormats.h"

#include "core/SxGIFImageFormat.h"
#include "core/SxJPEGImageFormat.h"
#include "core/SxPNGImageFormat.h"
#include "core/SxRAWJuceImageFormat.h"

#include <atomic>

namespace SxImageFileFormats
{
namespace
{
    // 2^28 pixels: a 1 GB RGBA buffer, well above any camera picture.
    std::atomic<juce::int64> maxPixelCount { (juce::int64) 1 << 28 };

    juce::ImageFileFormat* const* getList()
    {
        static SxPNGImageFormat png;
        static SxJPEGImageFormat jpeg;
        static SxGIFImageFormat gif;
        static SxRAWJuceImageFormat jra;
        // The trailing null ends the walks in the lookup functions, and the index getters below
        // depend on this exact order.
        static juce::ImageFileFormat* const list[] = { &png, &jpeg, &gif, &jra, nullptr };
        return list;
    }
}

const juce::Identifier incompleteProperty ("incomplete");

juce::ImageFileFormat* getPNGFormat()  { return getList()[0]; }
juce::ImageFileFormat* getJPEGFormat() { return getList()[1]; }
juce::ImageFileFormat* getGIFFormat()  { return getList()[2]; }
juce::ImageFileFormat* getJRAFormat()  { return getList()[3]; }

juce::ImageFileFormat* findImageFormatForStream (juce::InputStream& input)
{
    const auto start = input.getPosition();

    for (auto* const* f = getList(); *f != nullptr; ++f)
    {
        const bool understood = (*f)->canUnderstand (input);
        // Rewound after every probe, so each later format and the final decoder start at the same
        // position even when canUnderstand consumed bytes.
        input.setPosition (start);

        if (understood)
            return *f;
    }

    return nullptr;
}

juce::ImageFileFormat* findImageFormatForFileExtension (const juce::File& file)
{
    for (auto* const* f = getList(); *f != nullptr; ++f)
        if ((*f)->usesFileExtension (file))
            return *f;

    return nullptr;
}

juce::Image loadFrom (juce::InputStream& input)
{
    if (auto* format = findImageFormatForStream (input))
        return format->decodeImage (input);

    return {};
}

juce::Image loadFrom (const juce::File& file)
{
    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return {};

    juce::BufferedInputStream buffered (stream, 8192);
    return loadFrom (buffered);
}

juce::Image loadFrom (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return {};

    juce::MemoryInputStream stream (data, numBytes, false);
    return loadFrom (stream);
}

juce::int64 getMaxPixelCount() noexcept          { return maxPixelCount.load(); }
// Values below 1 are raised to 1, so the limit can never be zero or negative.
void setMaxPixelCount (juce::int64 n) noexcept   { maxPixelCount.store (juce::jmax ((juce::int64) 1, n)); }

bool isAcceptableSize (juce::int64 width, juce::int64 height) noexcept
{
    // Each side is capped at 2^20 before multiplying, so the product stays far inside 64 bits.
    return width >= 1 && height >= 1 && width <= (1 << 20) && height <= (1 << 20)
        && width * height <= getMaxPixelCount();
}

bool isIncomplete (const juce::Image& image)
{
    if (! image.isValid())
        return false;

    return (bool) image.getProperties()->getWithDefault (incompleteProperty, false);
}

void markIncomplete (juce::Image& image)
{
    if (image.isValid())
        image.getProperties()->set (incompleteProperty, true);
}
}
