/*
 * Loads photo files into framework images or into reference-counted RGBA byte buffers, and the
 * file name picks the decoder: TIFF names go to the TIFF reader, all other data goes through the
 * shared format list. For files named as JPEG, the EXIF orientation read from the header decides a
 * 180-degree or quarter turn after decoding, and the carried EXIF marker is then reset to 1. The
 * buffer loaders clear the caller's property set first. They fill it only for non-TIFF loads that
 * succeed. Data that the format probe finds to be JPEG decodes straight into a buffer and is
 * turned there, while other formats go through a framework image.
 */
#include "core/SxImageFileLoader.h"

#include "core/SxImageFileFormats.h"
#include "core/SxImageRgbaBytes.h"
#include "core/SxJPEGImageFormat.h"
#include "core/SxJpegHeaderReader.h"
#include "core/SxTiffReader.h"

namespace SxImageFileLoader
{
namespace
{
    // Text after the last slash, so a folder name in the path cannot pick the decoder.
    juce::String lastComponent (const juce::String& path)
    {
        return path.fromLastOccurrenceOf ("/", false, false);
    }

    juce::Image toImage (const SxTiffReader::Pixels& pixels)
    {
        juce::Image image (juce::Image::ARGB, pixels.width, pixels.height, false);
        const juce::Image::BitmapData dest (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < pixels.height; ++y)
        {
            const auto* s = pixels.rgba + (size_t) y * (size_t) pixels.width * 4;
            auto* d = dest.getLinePointer (y);

            for (int x = 0; x < pixels.width; ++x, s += 4, d += dest.pixelStride)
            {
                auto* p = reinterpret_cast<juce::PixelARGB*> (d);
                // The reader's bytes come in R, G, B, A order with straight alpha; setARGB takes
                // alpha first, and premultiply then scales the colours for the ARGB image.
                p->setARGB (s[3], s[0], s[1], s[2]);
                p->premultiply();
            }
        }

        return image;
    }
}

bool isTiffFileName (const juce::String& fileNameOrPath)
{
    const auto name = lastComponent (fileNameOrPath);
    return name.endsWithIgnoreCase ("tif") || name.endsWithIgnoreCase ("tiff");
}

bool isJpegFileName (const juce::String& fileNameOrPath)
{
    const auto name = lastComponent (fileNameOrPath);
    return name.endsWithIgnoreCase ("jpg") || name.endsWithIgnoreCase ("jpeg");
}

juce::Image applyOrientation (const juce::Image& image, int orientation)
{
    if (! image.isValid() || (orientation != 3 && orientation != 6 && orientation != 8))
        return image;

    const int w = image.getWidth(), h = image.getHeight();
    // Orientations 6 and 8 swap the sides: a 400x300 source gives a 300x400 result.
    const bool quarter = orientation != 3;
    juce::Image result (image.getFormat(), quarter ? h : w, quarter ? w : h, false);
    *result.getProperties() = *image.getProperties();

    const juce::Image::BitmapData src (image, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData dst (result, juce::Image::BitmapData::writeOnly);
    // Pixels are copied whole by their stride, so any pixel format is turned without conversion;
    // both images share the format.
    const int bytes = src.pixelStride;

    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            // Where source pixel (x, y) lands in the turned picture.
            int dx, dy;

            // With w = 4, h = 3 and orientation 6, source pixel (0, 0) lands at (2, 0), the
            // top-right of the 3-wide result, as a clockwise turn needs.
            if (orientation == 3)      { dx = w - 1 - x; dy = h - 1 - y; }
            else if (orientation == 6) { dx = h - 1 - y; dy = x; }
            else                       { dx = y;         dy = w - 1 - x; }

            std::memcpy (dst.getPixelPointer (dx, dy), src.getPixelPointer (x, y), (size_t) bytes);
        }
    }

    return result;
}

void setCarriedOrientation (juce::NamedValueSet& properties, int orientation)
{
    auto markers = SxJPEGImageFormat::getMarkers (properties);
    bool changed = false;

    // Only APP1 markers (code 0xe1) are edited, and the set is written back only when at least one
    // changed, so properties without EXIF stay untouched.
    for (auto& m : markers)
        if (m.code == 0xe1 && SxJpegHeaderReader::setExifOrientation (m.data, orientation))
            changed = true;

    if (changed)
        SxJPEGImageFormat::setMarkers (properties, markers);
}

void setCarriedOrientation (juce::Image& image, int orientation)
{
    if (image.isValid())
        setCarriedOrientation (*image.getProperties(), orientation);
}

int getTurnForJpeg (const void* data, size_t numBytes, const juce::String& fileName)
{
    if (! isJpegFileName (fileName))
        return 0;

    SxJpegExifInfo info;
    SxJpegHeaderReader::read (data, numBytes, info);
    // Any other value, including 1 and the mirrored orientations, gives 0, so those pictures stay
    // as decoded.
    return (info.orientation == 3 || info.orientation == 6 || info.orientation == 8) ? info.orientation : 0;
}

juce::Image loadImage (const void* data, size_t numBytes, const juce::String& fileName)
{
    if (data == nullptr || numBytes == 0)
        return {};

    if (isTiffFileName (fileName))
    {
        SxTiffReader::Pixels pixels;
        // TIFF bypasses the format list, so it gets no orientation turn and the new image carries
        // no properties.
        return SxTiffReader::decode (data, numBytes, pixels) ? toImage (pixels) : juce::Image();
    }

    auto image = SxImageFileFormats::loadFrom (data, numBytes);

    if (image.isValid())
    {
        if (const int turn = getTurnForJpeg (data, numBytes, fileName))
        {
            image = applyOrientation (image, turn);
            // Runs after applyOrientation, which copies the properties onto the turned image, so
            // the change lands on the result.
            setCarriedOrientation (image, 1);
        }
    }

    return image;
}

juce::Image loadImage (const juce::File& file)
{
    juce::MemoryBlock data;

    if (! file.loadFileAsData (data))
        return {};

    return loadImage (data.getData(), data.getSize(), file.getFileName());
}
}

SxImageRgbaBytes* loadImageFromMemory (const void* data, size_t numBytes, const juce::String& fileName,
                                       juce::NamedValueSet* properties)
{
    // Cleared before any early return, so a failed load never leaves the caller's earlier
    // properties in place.
    if (properties != nullptr)
        properties->clear();

    if (data == nullptr || numBytes == 0)
        return nullptr;

    // TIFF keeps its straight alpha exactly: no round trip through a premultiplied image.
    if (SxImageFileLoader::isTiffFileName (fileName))
    {
        SxTiffReader::Pixels pixels;

        if (! SxTiffReader::decode (data, numBytes, pixels))
            return nullptr;

        auto* buffer = new SxImageRgbaBytes (pixels.width, pixels.height);
        const auto* s = pixels.rgba.get();
        auto* d = buffer->getPixels();

        for (size_t i = 0, n = (size_t) pixels.width * (size_t) pixels.height; i < n; ++i, s += 4, d += 4)
        {
            // Moves the alpha byte to the front and the colour bytes after it, with no scaling.
            d[0] = s[3];
            d[1] = s[0];
            d[2] = s[1];
            d[3] = s[2];
        }

        return buffer;
    }

    // JPEG, the common case, decodes straight into the buffer.
    juce::MemoryInputStream stream (data, numBytes, false);

    // Only the probe's verdict is used; the JPEG decoder works from the raw bytes, not from this
    // stream.
    if (SxImageFileFormats::findImageFormatForStream (stream) == SxImageFileFormats::getJPEGFormat())
    {
        juce::NamedValueSet props;
        auto* buffer = SxJPEGImageFormat::decodeToBuffer (data, numBytes, props);

        if (buffer == nullptr)
            return nullptr;

        if (const int turn = SxImageFileLoader::getTurnForJpeg (data, numBytes, fileName))
        {
            // The turned buffer replaces the decoded one, whose reference is dropped so the caller
            // holds only the result.
            auto* turned = turn == 3 ? buffer->createRotated180()
                         : turn == 6 ? buffer->createRotated90Clockwise()
                                     : buffer->createRotated90CounterClockwise();
            buffer->decReferenceCount();
            buffer = turned;
            SxImageFileLoader::setCarriedOrientation (props, 1);
        }

        if (properties != nullptr)
            *properties = std::move (props);

        return buffer;
    }

    // Remaining formats take the framework-image path; the buffer is built from that image and its
    // properties are copied out.
    const auto image = SxImageFileLoader::loadImage (data, numBytes, fileName);

    if (! image.isValid())
        return nullptr;

    if (properties != nullptr)
        *properties = *image.getProperties();

    return new SxImageRgbaBytes (image);
}

SxImageRgbaBytes* loadImageFile (const juce::String& path, juce::NamedValueSet* properties)
{
    if (properties != nullptr)
        properties->clear();

    if (path.isEmpty())
        return nullptr;

    juce::MemoryBlock data;

    // A relative path is resolved against the current working directory; an absolute one is used
    // as given.
    if (! juce::File::getCurrentWorkingDirectory().getChildFile (path).loadFileAsData (data))
        return nullptr;

    return loadImageFromMemory (data.getData(), data.getSize(), path, properties);
}
