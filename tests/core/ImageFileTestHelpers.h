#pragma once

#include "core/SxJPEGImageFormat.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

// Small builders and scanners for the image-file tests.
namespace imagetest
{
struct ExifEntry
{
    unsigned tag;
    unsigned format;
    juce::uint32 count;
    juce::uint32 value;   // inline value or offset from the TIFF header
};

inline void put16 (std::vector<juce::uint8>& d, size_t at, unsigned v, bool mm)
{
    d[at + (mm ? 0 : 1)] = (juce::uint8) (v >> 8);
    d[at + (mm ? 1 : 0)] = (juce::uint8) v;
}

inline void put32 (std::vector<juce::uint8>& d, size_t at, juce::uint32 v, bool mm)
{
    for (int i = 0; i < 4; ++i)
        d[at + (size_t) (mm ? i : 3 - i)] = (juce::uint8) (v >> (24 - 8 * i));
}

// APP1 data ("Exif\0\0" + TIFF header) with one directory at TIFF offset 8 and `extra` bytes after
// it. A SHORT value is stored left-aligned in the value field, as TIFF wants it.
inline juce::MemoryBlock makeExif (bool mm, const std::vector<ExifEntry>& entries, const std::vector<juce::uint8>& extra = {},
                                   juce::uint32 nextDirectory = 0)
{
    std::vector<juce::uint8> d (6 + 8 + 2 + 12 * entries.size() + 4);
    std::memcpy (d.data(), "Exif\0\0", 6);
    d[6] = d[7] = mm ? 'M' : 'I';
    put16 (d, 8, 42, mm);
    put32 (d, 10, 8, mm);
    put16 (d, 14, (unsigned) entries.size(), mm);

    for (size_t i = 0; i < entries.size(); ++i)
    {
        const size_t e = 16 + 12 * i;
        put16 (d, e, entries[i].tag, mm);
        put16 (d, e + 2, entries[i].format, mm);
        put32 (d, e + 4, entries[i].count, mm);

        if (entries[i].format == 3 && entries[i].count == 1)
            put16 (d, e + 8, entries[i].value, mm);
        else
            put32 (d, e + 8, entries[i].value, mm);
    }

    put32 (d, d.size() - 4, nextDirectory, mm);
    d.insert (d.end(), extra.begin(), extra.end());
    return { d.data(), d.size() };
}

// TIFF offset of the first byte after the directory that makeExif builds.
inline juce::uint32 exifExtraOffset (size_t numEntries)
{
    return (juce::uint32) (8 + 2 + 12 * numEntries + 4);
}

inline juce::Image makeTestImage (int w, int h, juce::Image::PixelFormat format = juce::Image::RGB)
{
    juce::Image image (format, w, h, true);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 40), (juce::uint8) (y * 60), (juce::uint8) 90));

    return image;
}

inline juce::MemoryBlock writeJpeg (const juce::Image& image, float quality = -1.0f)
{
    SxJPEGImageFormat format;
    format.setQuality (quality);
    juce::MemoryOutputStream out;
    format.writeImageToStream (image, out);
    return out.getMemoryBlock();
}

inline juce::MemoryBlock jpegWithMarkers (const juce::Array<SxJPEGImageFormat::Marker>& markers, int w = 16, int h = 8)
{
    auto image = makeTestImage (w, h);
    SxJPEGImageFormat::setMarkers (image, markers);
    return writeJpeg (image);
}

struct ScannedMarker
{
    int code;
    juce::MemoryBlock data;
};

// The marker sections in front of the scan, in file order.
inline std::vector<ScannedMarker> scanMarkers (const juce::MemoryBlock& jpeg)
{
    std::vector<ScannedMarker> result;
    const auto* d = static_cast<const juce::uint8*> (jpeg.getData());
    size_t i = 2;

    while (i + 4 <= jpeg.getSize() && d[i] == 0xff && d[i + 1] != 0xda)
    {
        const size_t length = (size_t) ((d[i + 2] << 8) | d[i + 3]);
        result.push_back ({ d[i + 1], juce::MemoryBlock (d + i + 4, length - 2) });
        i += 2 + length;
    }

    return result;
}

// Puts a marker section right after the start-of-image marker.
inline juce::MemoryBlock insertMarker (const juce::MemoryBlock& jpeg, int code, const juce::MemoryBlock& data)
{
    juce::MemoryOutputStream out;
    out.write (jpeg.getData(), 2);
    out.writeByte ((char) 0xff);
    out.writeByte ((char) code);
    out.writeShortBigEndian ((short) (data.getSize() + 2));
    out << data;
    out.write (static_cast<const char*> (jpeg.getData()) + 2, jpeg.getSize() - 2);
    return out.getMemoryBlock();
}

inline juce::MemoryBlock bytes (const char* text, size_t n)
{
    return { text, n };
}
}
