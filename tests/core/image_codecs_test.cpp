/*
 * Checks the image file codecs by writing into memory, patching bytes of the written file and
 * decoding it again. PNG resolution passes through the pHYs chunk as the resX and resY properties.
 * JPEG application markers pass through the markerCount, MarkerN and MarkerDataN properties, and
 * the JFIF density carries resolution. The raw JRA format is checked for its layout and for
 * refusing bad input. Format detection and GIF first-frame decoding follow. Files cut short decode
 * to images that SxImageFileFormats::isIncomplete flags.
 */
#include "core/SxGIFImageFormat.h"
#include "core/SxImageFileFormats.h"
#include "core/SxJPEGImageFormat.h"
#include "core/SxPNGImageFormat.h"
#include "core/SxRAWJuceImageFormat.h"
#include "tests/core/ImageFileTestHelpers.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <zlib.h>

using namespace imagetest;

namespace
{
// Writes with the project's PNG writer and fails the test if the write fails.
juce::MemoryBlock writePng (const juce::Image& image)
{
    SxPNGImageFormat format;
    juce::MemoryOutputStream out;
    EXPECT_TRUE (format.writeImageToStream (image, out));
    return out.getMemoryBlock();
}

juce::Image decode (juce::ImageFileFormat& format, const juce::MemoryBlock& data)
{
    // The stream reads the block in place, without copying it; the block is still alive when
    // decodeImage returns.
    juce::MemoryInputStream in (data, false);
    return format.decodeImage (in);
}

// Walks the chunks after the 8-byte PNG signature. Each chunk is a 4-byte big-endian length, a
// 4-byte type, the data and a 4-byte CRC, hence the step of 12 + length. 0 means not found, since
// no chunk starts before offset 8.
size_t findChunk (const juce::MemoryBlock& png, const char* type)
{
    const auto* d = static_cast<const char*> (png.getData());

    for (size_t i = 8; i + 8 <= png.getSize(); )
    {
        const auto length = juce::ByteOrder::bigEndianInt (d + i);

        if (std::memcmp (d + i + 4, type, 4) == 0)
            return i;

        i += 12 + length;
    }

    return 0;
}

// Our writer always adds pHYs: patch its values (and CRC), or cut it out.
juce::MemoryBlock pngWithPhys (juce::uint32 x, juce::uint32 y, bool keepChunk = true)
{
    auto png = writePng (makeTestImage (4, 3));
    const auto at = findChunk (png, "pHYs");
    EXPECT_NE (at, 0u);
    auto* d = static_cast<juce::uint8*> (png.getData()) + at;

    if (! keepChunk)
    {
        // The whole pHYs chunk is 21 bytes: 4 for length, 4 for type, 9 for x, y and the unit
        // byte, and 4 for CRC.
        png.removeSection (at, 21);
        return png;
    }

    const juce::uint8 values[8] = { (juce::uint8) (x >> 24), (juce::uint8) (x >> 16), (juce::uint8) (x >> 8), (juce::uint8) x,
                                    (juce::uint8) (y >> 24), (juce::uint8) (y >> 16), (juce::uint8) (y >> 8), (juce::uint8) y };
    // d + 8 is the first data byte, just past the length and type.
    std::memcpy (d + 8, values, 8);
    // The CRC covers the type and the data, 4 + 9 = 13 bytes from d + 4, and is stored at d + 17.
    const auto crc = (juce::uint32) crc32 (0, d + 4, 13);
    const juce::uint8 crcBytes[4] = { (juce::uint8) (crc >> 24), (juce::uint8) (crc >> 16), (juce::uint8) (crc >> 8), (juce::uint8) crc };
    std::memcpy (d + 17, crcBytes, 4);
    return png;
}

juce::uint32 physX (const juce::MemoryBlock& png)
{
    // Reads the x pixels-per-unit value from the first data bytes of pHYs.
    return juce::ByteOrder::bigEndianInt (static_cast<const char*> (png.getData()) + findChunk (png, "pHYs") + 8);
}
}

TEST (PngFormat, ResolutionFromPhysChunk)
{
    SxPNGImageFormat format;

    auto image = decode (format, pngWithPhys (2835, 2835));
    ASSERT_TRUE (image.isValid());
    // 2835 per metre divided by 39.3701 is about 72.009 dpi. It is compared exactly against a
    // float division, so the reader must divide in float.
    EXPECT_EQ ((double) image.getProperties()->getWithDefault ("resX", 0), (double) (2835.0f / 39.3701f));
    EXPECT_NEAR ((double) image.getProperties()->getWithDefault ("resY", 0), 72.00896, 1e-5);

    // Without a pHYs chunk, neither resolution property is set.
    image = decode (format, pngWithPhys (0, 0, false));
    ASSERT_TRUE (image.isValid());
    EXPECT_FALSE (image.getProperties()->contains ("resX"));
    EXPECT_FALSE (image.getProperties()->contains ("resY"));
}

TEST (PngFormat, ResolutionWrittenAsPixelsPerMetre)
{
    struct Case { juce::var resX; juce::uint32 expected; };
    // No property, or 72, gives 2834 (72 × 39.3701 ≈ 2834.65, truncated). 300 gives 11811, a
    // numeric string parses the same way, and a negative value writes 0.
    const Case cases[] = { { juce::var(), 2834 }, { 72.0, 2834 }, { 300.0, 11811 }, { "300", 11811 }, { -5.0, 0 } };

    for (const auto& c : cases)
    {
        auto image = makeTestImage (3, 2);

        if (! c.resX.isVoid())
            image.getProperties()->set ("resX", c.resX);

        const auto png = writePng (image);
        EXPECT_EQ (physX (png), c.expected) << c.resX.toString();
    }

    SxPNGImageFormat format;
    const auto back = decode (format, writePng (makeTestImage (3, 2)));
    // The default 2834 reads back as 2834 / 39.3701 ≈ 71.98357, so 72 dpi does not survive the
    // round trip exactly.
    EXPECT_NEAR ((double) back.getProperties()->getWithDefault ("resX", 0), 71.98357, 1e-5);
}

TEST (PngFormat, AlphaSurvivesARoundTrip)
{
    juce::Image image (juce::Image::ARGB, 2, 1, true);
    image.setPixelAt (0, 0, juce::Colour ((juce::uint8) 200, 100, 50, (juce::uint8) 255));
    image.setPixelAt (1, 0, juce::Colour ((juce::uint8) 0, 0, 255, (juce::uint8) 128));

    SxPNGImageFormat format;
    const auto back = decode (format, writePng (image));
    ASSERT_TRUE (back.hasAlphaChannel());
    // Decoding records that the file had alpha in the originalImageHadAlpha property.
    EXPECT_TRUE ((bool) back.getProperties()->getWithDefault ("originalImageHadAlpha", false));
    EXPECT_EQ (back.getPixelAt (0, 0).getARGB(), image.getPixelAt (0, 0).getARGB());
    // For the half-transparent pixel only alpha is compared.
    EXPECT_EQ (back.getPixelAt (1, 0).getAlpha(), 128);
    EXPECT_FALSE (SxImageFileFormats::isIncomplete (back));
}

TEST (PngFormat, TruncatedFileKeepsRowsAndIsMarkedIncomplete)
{
    auto image = makeTestImage (64, 64);
    // The lower half is white, so a row left cleared to opaque black can be told apart from a row
    // that was really decoded.
    image.clear ({ 0, 32, 64, 32 }, juce::Colours::white);
    const auto png = writePng (image);
    SxPNGImageFormat format;

    // Cut inside the pixel data: the header survives.
    const auto idat = findChunk (png, "IDAT");
    // Keeps the IDAT length and type plus 40 bytes of compressed data.
    const auto truncated = juce::MemoryBlock (png.getData(), idat + 8 + 40);
    const auto partial = decode (format, truncated);
    ASSERT_TRUE (partial.isValid());
    EXPECT_EQ (partial.getWidth(), 64);
    EXPECT_TRUE (SxImageFileFormats::isIncomplete (partial));
    // Row 63 lies in the white half, so opaque black proves it was never decoded.
    EXPECT_EQ (partial.getPixelAt (5, 63).getARGB(), 0xff000000u);   // never read: cleared

    // Cut inside the header: nothing to show.
    EXPECT_FALSE (decode (format, juce::MemoryBlock (png.getData(), 20)).isValid());
    EXPECT_FALSE (SxImageFileFormats::isIncomplete (decode (format, png)));
}

TEST (JpegFormat, MarkersAreCarriedAndWrittenBackOnceEach)
{
    const auto image = SxImageFileFormats::loadFrom (getTestDataFolder().getChildFile ("photo_o6_mm.jpg"));
    ASSERT_TRUE (image.isValid());
    const auto* props = image.getProperties();
    // Codes 224 to 226 are APP0 to APP2. MarkerData values use the length-dot-base64 form of
    // MemoryBlock::toBase64Encoding, hence the dot.
    EXPECT_EQ ((int) props->getWithDefault ("markerCount", 0), 3);
    EXPECT_EQ ((int) props->getWithDefault ("Marker1", 0), 224);
    EXPECT_EQ ((int) props->getWithDefault ("Marker2", 0), 225);
    EXPECT_EQ ((int) props->getWithDefault ("Marker3", 0), 226);
    EXPECT_TRUE (props->getWithDefault ("MarkerData2", {}).toString().contains ("."));

    std::vector<ScannedMarker> written;

    // Only APP0 to APP15 segments of the rewritten file are kept; they must appear once each, in
    // the source order.
    for (auto& m : scanMarkers (writeJpeg (image)))
        if (m.code >= 0xe0 && m.code <= 0xef)
            written.push_back (m);

    ASSERT_EQ (written.size(), 3u);
    EXPECT_EQ (written[0].code, 0xe0);
    EXPECT_EQ (std::memcmp (written[0].data.getData(), "JFIF", 4), 0);
    EXPECT_EQ (written[1].code, 0xe1);
    EXPECT_EQ (std::memcmp (written[1].data.getData(), "Exif", 4), 0);
    EXPECT_EQ (written[2].code, 0xe2);
    EXPECT_EQ (std::memcmp (written[2].data.getData(), "ICC_PROFILE", 11), 0);

    const auto markers = SxJPEGImageFormat::getMarkers (image);
    // The Exif and ICC payloads written must match the carried marker data byte for byte.
    EXPECT_EQ (written[1].data, markers[1].data);
    EXPECT_EQ (written[2].data, markers[2].data);
}

TEST (JpegFormat, WriterDropsMarkersThatWouldMisdescribeTheOutput)
{
    juce::Array<SxJPEGImageFormat::Marker> markers;
    const auto add = [&markers] (int code, const juce::MemoryBlock& data) { markers.add ({ code, data }); };
    // Of these six markers only JFIF APP0 and the 0xfe comment are expected in the output. A
    // 70000-byte payload cannot fit a segment, whose 16-bit length also counts its own 2 bytes,
    // allowing at most 65533.
    add (0xe0, bytes ("JFIF\0\1\1", 7));
    add (0xee, bytes ("Adobe\0d\0\0\0\0\1", 12));
    add (0xe1, bytes ("Adobe-like", 10));
    add (0xc4, bytes ("\0\1\2", 3));            // not an application marker
    add (0xfe, bytes ("made here", 9));
    add (0xe5, juce::MemoryBlock (70000, true));   // too long for one marker

    const auto written = scanMarkers (jpegWithMarkers (markers));
    std::vector<int> codes;

    for (auto& m : written)
        if ((m.code >= 0xe0 && m.code <= 0xef) || m.code == 0xfe)
            codes.push_back (m.code);

    EXPECT_EQ (codes, (std::vector<int> { 0xe0, 0xfe }));
}

TEST (JpegFormat, DamagedMarkerDataIsSkipped)
{
    auto image = makeTestImage (8, 8);
    auto* props = image.getProperties();
    props->set ("markerCount", 3);
    props->set ("Marker1", 0xfe);
    props->set ("MarkerData1", "-1.");
    props->set ("Marker2", 0xfe);
    // The first entry has a negative length, and the second claims far more bytes than its text
    // holds; both are expected to be skipped.
    props->set ("MarkerData2", "2000000000.AAAA");
    props->set ("Marker3", 0xfe);
    props->set ("MarkerData3", juce::MemoryBlock ("ok", 2).toBase64Encoding());

    // Only the well-formed third entry survives.
    const auto markers = SxJPEGImageFormat::getMarkers (image);
    ASSERT_EQ (markers.size(), 1);
    EXPECT_EQ (markers[0].data, juce::MemoryBlock ("ok", 2));
}

TEST (JpegFormat, ResolutionFromJfifDensities)
{
    // Offset 6 skips SOI, the APP0 marker and its length. From there, j[0..4] is "JFIF\0", j[5..6]
    // the version, j[7] the units, j[8..9] the x density and j[10..11] the y density.
    const auto jfifAt = [] (juce::MemoryBlock& jpeg) { return static_cast<juce::uint8*> (jpeg.getData()) + 6; };

    struct Case { const char* name; int units, x, y; bool removeJfif; int expectX, expectY; };
    // Unit 1 (dots per inch) is taken as is. Dots per cm, a density of 0, or even one axis at 1
    // with the other at 300, all give 72 on both axes.
    const Case cases[] = {
        { "300 dpi", 1, 300, 300, false, 300, 300 },
        { "300 x 150 dpi", 1, 300, 150, false, 300, 150 },
        { "dots per cm", 2, 300, 300, false, 72, 72 },
        { "density 1", 1, 1, 300, false, 72, 72 },
        { "density 0", 1, 0, 0, false, 72, 72 },
        { "no JFIF", 1, 300, 300, true, 72, 72 },
    };

    for (const auto& c : cases)
    {
        auto jpeg = writeJpeg (makeTestImage (8, 8));
        auto* j = jfifAt (jpeg);
        ASSERT_EQ (std::memcmp (j, "JFIF", 4), 0);
        j[7] = (juce::uint8) c.units;
        j[8] = (juce::uint8) (c.x >> 8); j[9] = (juce::uint8) c.x;
        j[10] = (juce::uint8) (c.y >> 8); j[11] = (juce::uint8) c.y;

        if (c.removeJfif)
            jpeg.removeSection (2, 18);

        const auto image = SxImageFileFormats::loadFrom (jpeg.getData(), jpeg.getSize());
        ASSERT_TRUE (image.isValid()) << c.name;
        EXPECT_EQ ((int) image.getProperties()->getWithDefault ("resX", 0), c.expectX) << c.name;
        EXPECT_EQ ((int) image.getProperties()->getWithDefault ("resY", 0), c.expectY) << c.name;
    }
}

TEST (JpegFormat, ResolutionWrittenAsDensities)
{
    auto image = makeTestImage (8, 8);
    image.getProperties()->set ("resX", 300);
    // 150.7 is written as 150, truncated.
    image.getProperties()->set ("resY", 150.7);
    auto jpeg = writeJpeg (image);
    const auto* j = static_cast<const juce::uint8*> (jpeg.getData()) + 6;
    EXPECT_EQ (j[7], 1);
    EXPECT_EQ ((j[8] << 8) | j[9], 300);
    EXPECT_EQ ((j[10] << 8) | j[11], 150);

    // Without properties: 72; out of range: clamped instead of wrapped into 16 bits.
    image = makeTestImage (8, 8);
    // With resX unset, x is written as 72; a y of 70000 becomes 65535.
    image.getProperties()->set ("resY", 70000);
    jpeg = writeJpeg (image);
    j = static_cast<const juce::uint8*> (jpeg.getData()) + 6;
    EXPECT_EQ ((j[8] << 8) | j[9], 72);
    EXPECT_EQ ((j[10] << 8) | j[11], 65535);
}

TEST (JpegFormat, QualityDefaultsTo85Percent)
{
    const auto image = makeTestImage (32, 32);
    // A negative quality gives the same bytes as 0.85, and 7 gives the same as 1.0.
    EXPECT_EQ (writeJpeg (image, -1.0f), writeJpeg (image, 0.85f));
    EXPECT_NE (writeJpeg (image, -1.0f), writeJpeg (image, 1.0f));
    EXPECT_EQ (writeJpeg (image, 7.0f), writeJpeg (image, 1.0f));
}

TEST (JpegFormat, CmykLoadsWithoutItsColourMarkers)
{
    const auto image = SxImageFileFormats::loadFrom (getTestDataFolder().getChildFile ("cmyk.jpg"));
    ASSERT_TRUE (image.isValid());
    // The CMYK source decodes to an RGB image.
    EXPECT_EQ (image.getFormat(), juce::Image::RGB);
    EXPECT_EQ (image.getWidth(), 24);
    EXPECT_EQ (image.getHeight(), 16);

    // The source carries an ICC profile and an Adobe marker; neither describes our RGB output.
    const auto startsWith = [] (const juce::MemoryBlock& m, const char* text)
    {
        return m.getSize() >= std::strlen (text) && std::memcmp (m.getData(), text, std::strlen (text)) == 0;
    };

    for (auto& m : SxJPEGImageFormat::getMarkers (image))
    {
        EXPECT_FALSE (startsWith (m.data, "ICC_PROFILE"));
        EXPECT_FALSE (startsWith (m.data, "Adobe"));
    }
}

TEST (JpegFormat, DamagedFilesFailOrComeBackIncomplete)
{
    const auto jpeg = writeJpeg (makeTestImage (64, 64));
    SxJPEGImageFormat format;

    // The first 100 bytes give no image. Dropping the last 200 bytes still gives an image, flagged
    // incomplete.
    EXPECT_FALSE (decode (format, juce::MemoryBlock (jpeg.getData(), 100)).isValid());

    const auto cut = decode (format, juce::MemoryBlock (jpeg.getData(), jpeg.getSize() - 200));
    ASSERT_TRUE (cut.isValid());
    EXPECT_TRUE (SxImageFileFormats::isIncomplete (cut));
    EXPECT_FALSE (SxImageFileFormats::isIncomplete (decode (format, jpeg)));
}

TEST (JraFormat, FileLayout)
{
    struct Case { juce::Image::PixelFormat format; int size; int alphaFlag; };
    // The header is "JRA" followed by little-endian 32-bit width, height and alpha flag, 15 bytes
    // in all. Both formats then add 12 bytes for 3 pixels.
    const Case cases[] = { { juce::Image::RGB, 15 + 12, 0 }, { juce::Image::ARGB, 15 + 12, 1 } };

    for (const auto& c : cases)
    {
        auto image = makeTestImage (3, 1, c.format);
        SxRAWJuceImageFormat format;
        juce::MemoryOutputStream out;
        ASSERT_TRUE (format.writeImageToStream (image, out));
        const auto data = out.getMemoryBlock();
        ASSERT_EQ ((int) data.getSize(), c.size);
        const auto* d = static_cast<const char*> (data.getData());
        EXPECT_EQ (juce::String (d, 3), "JRA");
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (d + 3), 3u);
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (d + 7), 1u);
        EXPECT_EQ ((int) juce::ByteOrder::littleEndianInt (d + 11), c.alphaFlag);

        // Found by its magic whatever it is called, and read back pixel for pixel.
        const auto back = SxImageFileFormats::loadFrom (data.getData(), data.getSize());
        ASSERT_TRUE (back.isValid());
        EXPECT_EQ (back.getFormat(), c.format);

        for (int x = 0; x < 3; ++x)
            EXPECT_EQ (back.getPixelAt (x, 0).getARGB(), image.getPixelAt (x, 0).getARGB());
    }
}

TEST (JraFormat, ExtensionAloneDoesNotMakeAJra)
{
    // The file is created in a temporary home folder.
    TemporaryHome home;
    const auto file = home.getRoot().getChildFile ("x.JRA");
    file.replaceWithText ("not a picture at all");
    EXPECT_TRUE (SxRAWJuceImageFormat().usesFileExtension (file));
    // The extension matches, but the content does not, so nothing loads.
    EXPECT_FALSE (SxImageFileFormats::loadFrom (file).isValid());
}

TEST (JraFormat, RefusesBadSizesAndClearsShortBodies)
{
    // MemoryOutputStream::writeInt writes little-endian, the same order the layout test reads.
    const auto jra = [] (int w, int h, int alpha, int bodyBytes, juce::uint8 fill)
    {
        juce::MemoryOutputStream out;
        out.write ("JRA", 3);
        out.writeInt (w);
        out.writeInt (h);
        out.writeInt (alpha);
        for (int i = 0; i < bodyBytes; ++i)
            out.writeByte ((char) fill);
        return out.getMemoryBlock();
    };

    SxRAWJuceImageFormat format;
    // Negative width, zero height, an impossible pixel count, and a body with no bytes are all
    // refused.
    EXPECT_FALSE (decode (format, jra (-1, 4, 0, 64, 1)).isValid());
    EXPECT_FALSE (decode (format, jra (4, 0, 0, 64, 1)).isValid());
    EXPECT_FALSE (decode (format, jra (0x7fffffff, 0x7fffffff, 1, 64, 1)).isValid());
    EXPECT_FALSE (decode (format, jra (4, 4, 0, 0, 1)).isValid());

    // One of four RGB rows present: the others are black, not left-over memory.
    const auto image = decode (format, jra (4, 4, 0, 12, 0xff));
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getPixelAt (3, 0).getARGB(), 0xffffffffu);
    EXPECT_EQ (image.getPixelAt (3, 3).getARGB(), 0xff000000u);
    EXPECT_TRUE (SxImageFileFormats::isIncomplete (image));
}

TEST (ImageFormatList, TriesPngJpegGifJraInOrder)
{
    struct Case { juce::MemoryBlock data; const char* name; };
    SxRAWJuceImageFormat jra;
    juce::MemoryOutputStream jraOut;
    jra.writeImageToStream (makeTestImage (2, 2), jraOut);

    // The GIF case is only a minimal header, with no frame.
    const Case cases[] = {
        { writePng (makeTestImage (2, 2)), "PNG" },
        { writeJpeg (makeTestImage (2, 2)), "JPEG" },
        { bytes ("GIF89a\1\0\1\0\0\0\0;", 14), "GIF" },
        { jraOut.getMemoryBlock(), "JRA" },
    };

    for (const auto& c : cases)
    {
        juce::MemoryInputStream in (c.data, false);
        auto* format = SxImageFileFormats::findImageFormatForStream (in);
        ASSERT_NE (format, nullptr) << c.name;
        EXPECT_EQ (format->getFormatName(), c.name);
        // After detection the stream is back at position 0, so the chosen format can read from the
        // start.
        EXPECT_EQ (in.getPosition(), 0);
    }

    // Data that no format recognises gives nullptr.
    juce::MemoryInputStream junk ("nothing", 7, false);
    EXPECT_EQ (SxImageFileFormats::findImageFormatForStream (junk), nullptr);
}

TEST (GifFormat, ReadsFirstFrameWithTransparency)
{
    // Expected ARGB colours of a 3 × 2 grid of 8 × 8 blocks. In the transparent file the black
    // block reads as 0.
    const juce::uint32 expected[2][3] = { { 0xffff0000u, 0xff00ff00u, 0xff0000ffu }, { 0xffffffffu, 0xff000000u, 0xffffff00u } };

    for (const char* name : { "blocks.gif", "blocks_interlaced_transparent.gif" })
    {
        const auto image = SxImageFileFormats::loadFrom (getTestDataFolder().getChildFile (name));
        ASSERT_TRUE (image.isValid()) << name;
        EXPECT_EQ (image.getWidth(), 24);
        EXPECT_EQ (image.getHeight(), 16);
        EXPECT_FALSE (SxImageFileFormats::isIncomplete (image));
        const bool transparentBlack = juce::String (name).contains ("transparent");

        for (int by = 0; by < 2; ++by)
            for (int bx = 0; bx < 3; ++bx)
                for (int y : { by * 8, by * 8 + 7 })
                {
                    // Sampling column bx × 8 + 3 on the first and last row of each block checks
                    // that interlaced rows land in the right place.
                    const auto want = (transparentBlack && expected[by][bx] == 0xff000000u) ? 0u : expected[by][bx];
                    EXPECT_EQ (image.getPixelAt (bx * 8 + 3, y).getARGB(), want) << name << " " << bx << "," << y;
                }
    }
}

TEST (GifFormat, DamagedFramesStopCleanly)
{
    juce::MemoryBlock gif;
    ASSERT_TRUE (getTestDataFolder().getChildFile ("blocks.gif").loadFileAsData (gif));
    SxGIFImageFormat format;

    // Dropping the last 20 bytes still yields an image, flagged incomplete.
    const auto cut = decode (format, juce::MemoryBlock (gif.getData(), gif.getSize() - 20));
    ASSERT_TRUE (cut.isValid());
    EXPECT_TRUE (SxImageFileFormats::isIncomplete (cut));

    // Codes beyond the table, a palette running off the end, no frame at all.
    auto scrambled = gif;
    // Overwriting the tail with 0xff still yields an image instead of a failure.
    for (size_t i = gif.getSize() - 30; i < gif.getSize() - 2; ++i)
        static_cast<juce::uint8*> (scrambled.getData())[i] = 0xff;
    EXPECT_TRUE (decode (format, scrambled).isValid());
    // Flag byte 0xf7 declares a global palette of 2^(7+1) = 256 entries, or 768 bytes, while only
    // 4 bytes follow.
    EXPECT_FALSE (decode (format, bytes ("GIF89a\2\0\2\0\xf7\0\0\1\2\3", 16)).isValid());
    // The trailer ';' comes right after the header, so there is no frame and no image.
    EXPECT_FALSE (decode (format, bytes ("GIF89a\2\0\2\0\0\0\0;", 14)).isValid());
}
