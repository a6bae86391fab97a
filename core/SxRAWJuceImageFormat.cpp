/*
 * Reads and writes the JRA raw image form: canUnderstand checks the three magic bytes, decodeImage
 * reads the header and copies each stored row straight into a cleared software image, and
 * writeImageToStream writes rows from the image's bitmap followed by zero padding. getLineStride
 * gives the row size both sides agree on, and it must match the software image's own row stride,
 * which decodeImage asserts.
 */
#include "core/SxRAWJuceImageFormat.h"

#include "core/SxImageFileFormats.h"

bool SxRAWJuceImageFormat::canUnderstand (juce::InputStream& input)
{
    char magic[3];
    return input.read (magic, 3) == 3 && magic[0] == 'J' && magic[1] == 'R' && magic[2] == 'A';
}

bool SxRAWJuceImageFormat::usesFileExtension (const juce::File& file)
{
    return file.getFileExtension().equalsIgnoreCase (".jra");
}

int SxRAWJuceImageFormat::getLineStride (int width, bool hasAlpha) noexcept
{
    // Example: width 5 without alpha is 15 bytes, and (15 + 3) & ~3 gives 16; with alpha, 20 stays
    // 20.
    return ((hasAlpha ? 4 : 3) * width + 3) & ~3;
}

juce::Image SxRAWJuceImageFormat::decodeImage (juce::InputStream& input)
{
    char magic[3];

    // The magic is only passed over here; canUnderstand compares it.
    if (input.read (magic, 3) != 3)
        return {};

    const int width = input.readInt();
    const int height = input.readInt();
    const bool hasAlpha = input.readInt() != 0;

    // Sizes come from the file: refuse what cannot be a picture before allocating for it.
    if (input.isExhausted() || ! SxImageFileFormats::isAcceptableSize (width, height))
        return {};

    // Cleared in both forms, so that a short body never shows uninitialised memory.
    juce::Image image (hasAlpha ? juce::Image::ARGB : juce::Image::RGB, width, height, true,
                       juce::SoftwareImageType());
    const int lineStride = getLineStride (width, hasAlpha);
    juce::int64 total = 0;

    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
        jassert (data.lineStride == lineStride);

        for (int y = 0; y < height; ++y)
        {
            const int got = input.read (data.getLinePointer (y), lineStride);
            // A failed read may return a negative count; counting it as zero keeps total a byte
            // count.
            total += juce::jmax (0, got);

            // A short row ends reading and the rows below stay cleared. Example: width 2 without
            // alpha (stride 8), height 3 and 20 body bytes give two full rows and 4 bytes of the
            // third; 20 is below 24, so the image is marked incomplete.
            if (got < lineStride)
                break;
        }
    }

    // A header with no body gives no image.
    if (total == 0)
        return {};

    if (total < (juce::int64) lineStride * height)
        SxImageFileFormats::markIncomplete (image);

    return image;
}

bool SxRAWJuceImageFormat::writeImageToStream (const juce::Image& source, juce::OutputStream& output)
{
    if (! source.isValid())
        return false;

    // Single-channel images have no form of their own here; they are stored with alpha.
    const auto image = source.getFormat() == juce::Image::SingleChannel ? source.convertedToFormat (juce::Image::ARGB)
                                                                         : source;
    const bool hasAlpha = image.getFormat() == juce::Image::ARGB;

    if (! (output.writeByte ('J') && output.writeByte ('R') && output.writeByte ('A')
            && output.writeInt (image.getWidth()) && output.writeInt (image.getHeight())
            && output.writeInt (hasAlpha ? 1 : 0)))
        return false;

    const int lineStride = getLineStride (image.getWidth(), hasAlpha);
    const int pixelBytes = (hasAlpha ? 4 : 3) * image.getWidth();
    const char padding[4] = {};
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < image.getHeight(); ++y)
    {
        // Rows are written from the bitmap's own memory; the padding is always zero.
        if (! output.write (data.getLinePointer (y), (size_t) pixelBytes))
            return false;

        if (lineStride > pixelBytes && ! output.write (padding, (size_t) (lineStride - pixelBytes)))
            return false;
    }

    return true;
}
