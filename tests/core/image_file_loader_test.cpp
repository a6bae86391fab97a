/*
 * Tests that SxImageFileLoader picks its TIFF or JPEG path from the file name, turns EXIF-oriented
 * JPEG fixtures upright, and applies no orientation to data that is not really JPEG. It also
 * checks that damaged data gives an invalid image. A TIFF with unassociated alpha is written
 * through libtiff at run time, then decoded both by SxTiffReader directly and through the loader.
 * The last test drives loadImageFile, which returns a reference-counted SxImageRgbaBytes that each
 * test releases through a custom deleter. Fixtures come from the shared test data folder, and
 * files written by the tests go into a TemporaryHome.
 */
#include "core/SxImageFileFormats.h"
#include "core/SxImageFileLoader.h"
#include "core/SxImageRgbaBytes.h"
#include "core/SxJpegHeaderReader.h"
#include "core/SxTiffReader.h"
#include "tests/core/ImageFileTestHelpers.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <tiffio.h>

using namespace imagetest;

namespace
{
// Resolves the name in the test data folder and loads it through the file overload; a failed load
// gives an image whose isValid is false.
juce::Image loadFixture (const char* name)
{
    return SxImageFileLoader::loadImage (getTestDataFolder().getChildFile (name));
}

// The fixtures are 24 x 16: blocks of 8 x 8, red green blue over white black yellow.
juce::Colour blockAt (const juce::Image& image, int bx, int by)
{
    // Reads the centre of an 8 x 8 block, so block (1, 0) reads pixel (12, 4) and neighbouring
    // blocks stay out of the reading.
    return image.getPixelAt (bx * 8 + 4, by * 8 + 4);
}

bool near (juce::Colour a, juce::Colour b)
{
    // Each colour channel may differ by up to 23 because the fixtures are lossy JPEGs; alpha is
    // not compared.
    return std::abs (a.getRed() - b.getRed()) < 24 && std::abs (a.getGreen() - b.getGreen()) < 24
        && std::abs (a.getBlue() - b.getBlue()) < 24;
}

// A 2 x 2 RGBA TIFF with unassociated alpha: top row red then green, bottom row half-transparent
// orange then fully transparent.
juce::File writeTiff (const juce::File& folder)
{
    const auto file = folder.getChildFile ("scan.tif");
    TIFF* tif = TIFFOpen (file.getFullPathName().toRawUTF8(), "w");
    // EXPECT rather than ASSERT, since gtest ASSERT macros can only be used in functions returning
    // void.
    EXPECT_NE (tif, nullptr);
    TIFFSetField (tif, TIFFTAG_IMAGEWIDTH, 2);
    TIFFSetField (tif, TIFFTAG_IMAGELENGTH, 2);
    TIFFSetField (tif, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField (tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField (tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField (tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // One extra sample beyond RGB, marked as unassociated, so colours are stored without
    // premultiplying: the orange pixel keeps 200, 100, 50 at alpha 128.
    const uint16_t extra[] = { EXTRASAMPLE_UNASSALPHA };
    TIFFSetField (tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    // Two rows per strip puts the whole picture in one strip.
    TIFFSetField (tif, TIFFTAG_ROWSPERSTRIP, 2);
    // Each row holds two pixels of four bytes R, G, B, A; the last pixel has colour 9, 9, 9 at
    // alpha 0, so the test can see that a fully transparent pixel comes out as all zeros.
    unsigned char rows[2][8] = { { 255, 0, 0, 255, 0, 255, 0, 255 }, { 200, 100, 50, 128, 9, 9, 9, 0 } };
    TIFFWriteScanline (tif, rows[0], 0, 0);
    TIFFWriteScanline (tif, rows[1], 1, 0);
    TIFFClose (tif);
    return file;
}
}

// Only the last extension counts, in any letter case; dots or extension-like folder names do not,
// and "photo.tiff.png" matches neither path.
TEST (ImageFileLoader, PathIsChosenByTheFileName)
{
    struct Case { const char* name; bool tiff; bool jpeg; };
    const Case cases[] = {
        { "photo.TIFF", true, false }, { "scan.tif", true, false }, { "/a.b/x.Tif", true, false },
        { "photo.tiff.png", false, false }, { "photo.JPG", false, true }, { "p.jpeg", false, true },
        { "/jpg/photo.png", false, false },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (SxImageFileLoader::isTiffFileName (c.name), c.tiff) << c.name;
        EXPECT_EQ (SxImageFileLoader::isJpegFileName (c.name), c.jpeg) << c.name;
    }
}

TEST (ImageFileLoader, PhotosComeInUpright)
{
    using C = juce::Colour;
    const C red (255, 0, 0), green (0, 255, 0), blue (0, 0, 255), white (255, 255, 255), yellow (255, 255, 0);

    // Colour at the top-left and top-right corners of the loaded picture.
    struct Case { const char* file; int w, h; C topLeft, topRight; };
    // Mirrored orientations 2, 4, 5 and 7 expect the stored 24 x 16 layout with red to blue across
    // the top, so only 3, 6 and 8 are expected to turn the picture. For example, orientation 6
    // turns it a quarter clockwise: the old bottom-left white becomes the top-left and the old
    // top-left red becomes the top-right.
    const Case cases[] = {
        { "photo_o3_ii.jpg", 24, 16, yellow, white },
        { "photo_o6_mm.jpg", 16, 24, white, red },
        { "photo_o6_ii.jpg", 16, 24, white, red },
        { "photo_o8_ii.jpg", 16, 24, blue, yellow },
        { "photo_o2_mm.jpg", 24, 16, red, blue },
        { "photo_o4_ii.jpg", 24, 16, red, blue },
        { "photo_o5_mm.jpg", 24, 16, red, blue },
        { "photo_o7_mm.jpg", 24, 16, red, blue },
    };

    for (const auto& c : cases)
    {
        const auto image = loadFixture (c.file);
        ASSERT_TRUE (image.isValid()) << c.file;
        EXPECT_EQ (image.getWidth(), c.w) << c.file;
        EXPECT_EQ (image.getHeight(), c.h) << c.file;
        EXPECT_TRUE (near (blockAt (image, 0, 0), c.topLeft)) << c.file << " " << blockAt (image, 0, 0).toString();
        // The rightmost block is w / 8 - 1: 2 for width 24, 1 for width 16.
        EXPECT_TRUE (near (blockAt (image, c.w / 8 - 1, 0), c.topRight)) << c.file;
    }

    // Green, in the middle of the top row, lands in the middle of the right or left column.
    EXPECT_TRUE (near (blockAt (loadFixture ("photo_o6_mm.jpg"), 1, 1), green));
    // Under orientation 8 the top row's middle block moves to the left column at block (0, 1).
    EXPECT_TRUE (near (blockAt (loadFixture ("photo_o8_ii.jpg"), 0, 1), green));
}

TEST (ImageFileLoader, PngNamedJpegIsNotRotated)
{
    TemporaryHome home;
    const auto png = home.getRoot().getChildFile ("image.jpeg");
    {
        juce::FileOutputStream out (png);
        // The inner scope closes the stream, so the file is complete before it is loaded.
        SxImageFileFormats::getPNGFormat()->writeImageToStream (makeTestImage (5, 3), out);
    }

    // An orientation-6 fixture is loaded first, so the 5 x 3 result also shows that no orientation
    // carries over from an earlier load.
    ASSERT_EQ (loadFixture ("photo_o6_mm.jpg").getWidth(), 16);
    const auto image = SxImageFileLoader::loadImage (png);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 5);
    EXPECT_EQ (image.getHeight(), 3);
}

TEST (ImageFileLoader, SavedRotatedPhotoCarriesOrientationOne)
{
    const auto image = loadFixture ("photo_o6_mm.jpg");
    ASSERT_EQ (image.getWidth(), 16);

    const auto saved = writeJpeg (image);
    SxJpegExifInfo info;
    // Warnings are turned off just around this read and turned back on straight after.
    SxJpegHeaderReader::setWarningsEnabled (false);
    ASSERT_TRUE (SxJpegHeaderReader::read (saved.getData(), saved.getSize(), info));
    SxJpegHeaderReader::setWarningsEnabled (true);
    // The saved copy is expected to carry orientation 1 while keeping the camera make and
    // resolution of the source.
    EXPECT_EQ (info.orientation, 1);
    EXPECT_STREQ (info.cameraMake, "Canon");
    EXPECT_EQ (info.xResolution, 300.0f);

    // Loading the saved file turns nothing.
    TemporaryHome home;
    const auto file = home.getRoot().getChildFile ("saved.jpg");
    file.replaceWithData (saved.getData(), saved.getSize());
    // Width stays 16: orientation 1 turns nothing, so the already-upright pixels are not turned a
    // second time.
    EXPECT_EQ (SxImageFileLoader::loadImage (file).getWidth(), 16);
}

TEST (ImageFileLoader, TiffIsUprightWithStraightAlpha)
{
    TemporaryHome home;
    const auto file = writeTiff (home.getRoot());
    juce::MemoryBlock data;
    ASSERT_TRUE (file.loadFileAsData (data));

    SxTiffReader::Pixels pixels;
    ASSERT_TRUE (SxTiffReader::decode (data.getData(), data.getSize(), pixels));
    ASSERT_EQ (pixels.width, 2);
    ASSERT_EQ (pixels.height, 2);
    // Points at the four RGBA bytes of pixel (x, y) in rows two pixels wide; for example, (0, 1)
    // starts at byte 8.
    const auto px = [&pixels] (int x, int y) { return pixels.rgba + (y * 2 + x) * 4; };
    EXPECT_EQ (juce::MemoryBlock (px (0, 0), 4), juce::MemoryBlock ("\xff\0\0\xff", 4));
    EXPECT_EQ (juce::MemoryBlock (px (1, 0), 4), juce::MemoryBlock ("\0\xff\0\xff", 4));
    // A tolerance of one allows for rounding in the colour of the half-transparent pixel.
    EXPECT_NEAR (px (0, 1)[0], 200, 1);
    EXPECT_NEAR (px (0, 1)[1], 100, 1);
    EXPECT_NEAR (px (0, 1)[2], 50, 1);
    EXPECT_EQ (px (0, 1)[3], 128);
    // The fully transparent pixel must be all zeros, so its stored colour 9, 9, 9 is dropped.
    EXPECT_EQ (juce::MemoryBlock (px (1, 1), 4), juce::MemoryBlock (4, true));

    const auto image = SxImageFileLoader::loadImage (file);
    ASSERT_TRUE (image.isValid());
    // getARGB packs alpha in the top byte, so 0xffff0000 is opaque red.
    EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), 0xffff0000u);
}

TEST (ImageFileLoader, DamagedFilesGiveNoImage)
{
    // A TIFF whose directory lacks the width tag, one claiming 100000 x 100000 pixels, and junk.
    const auto tiff = [] (std::vector<std::pair<int, int>> tags)
    {
        // Layout: an 8-byte header, a 2-byte entry count at offset 8, 12-byte entries from offset
        // 10, and a 4-byte next link left at zero.
        std::vector<juce::uint8> d (8 + 2 + 12 * tags.size() + 4);
        std::memcpy (d.data(), "II*\0\10\0\0\0", 8);
        put16 (d, 8, (unsigned) tags.size(), false);
        for (size_t i = 0; i < tags.size(); ++i)
        {
            put16 (d, 10 + 12 * i, (unsigned) tags[i].first, false);
            // Every entry gets type 4 and count 1, with its value held in the entry itself.
            put16 (d, 12 + 12 * i, 4, false);
            put32 (d, 14 + 12 * i, 1, false);
            put32 (d, 18 + 12 * i, (juce::uint32) tags[i].second, false);
        }
        return juce::MemoryBlock (d.data(), d.size());
    };

    for (const auto& data : { tiff ({ { 257, 4 } }), tiff ({ { 256, 100000 }, { 257, 100000 }, { 273, 8 }, { 279, 1 } }),
                              bytes ("II*\0", 4), bytes ("garbage!", 8) })
    {
        // Each input is tried under both names, so the TIFF path and the JPEG path must both
        // reject it.
        EXPECT_FALSE (SxImageFileLoader::loadImage (data.getData(), data.getSize(), "x.tif").isValid());
        EXPECT_FALSE (SxImageFileLoader::loadImage (data.getData(), data.getSize(), "x.jpg").isValid());
    }

    EXPECT_FALSE (SxImageFileLoader::loadImage (juce::File ("/nonexistent/file.png")).isValid());
}

TEST (ImageFileLoader, LoadsIntoBuffers)
{
    juce::NamedValueSet props;
    // The deleter drops a reference instead of deleting, matching the count of 1 that
    // loadImageFile hands back.
    std::unique_ptr<SxImageRgbaBytes, void (*) (SxImageRgbaBytes*)> photo (
        loadImageFile (getTestDataFolder().getChildFile ("photo_o6_mm.jpg").getFullPathName(), &props),
        [] (SxImageRgbaBytes* b) { if (b != nullptr) b->decReferenceCount(); });
    ASSERT_NE (photo, nullptr);
    EXPECT_EQ (photo->width, 16);
    EXPECT_EQ (photo->height, 24);
    EXPECT_EQ (photo->getReferenceCount(), 1);
    EXPECT_EQ ((int) props["resX"], 300);
    // The fixture's properties are reported through props: a resolution of 300 and three markers.
    EXPECT_EQ ((int) props["markerCount"], 3);
    // Top-left is white, top-right red: bytes A, R, G, B.
    EXPECT_GT (photo->getLinePointer (4)[4 * 4 + 3], 230);
    // Pixel 12 of row 4 lies in the red top-right block: alpha 255, red high and blue low.
    EXPECT_EQ (photo->getLinePointer (4)[(16 - 4) * 4 + 0], 255);
    EXPECT_GT (photo->getLinePointer (4)[(16 - 4) * 4 + 1], 230);
    EXPECT_LT (photo->getLinePointer (4)[(16 - 4) * 4 + 3], 30);

    TemporaryHome home;
    const auto tiffFile = writeTiff (home.getRoot());
    std::unique_ptr<SxImageRgbaBytes, void (*) (SxImageRgbaBytes*)> tiff (
        loadImageFile (tiffFile.getFullPathName()), [] (SxImageRgbaBytes* b) { if (b != nullptr) b->decReferenceCount(); });
    ASSERT_NE (tiff, nullptr);
    EXPECT_EQ (tiff->getPixel (0, 0), sxMakePixel (255, 255, 0, 0));
    // The packed pixel holds alpha in its lowest eight bits and red in the next eight, matching
    // the A, R, G, B byte order in memory.
    EXPECT_EQ (tiff->getPixel (0, 1) & 0xff, 128u);
    EXPECT_NEAR ((int) ((tiff->getPixel (0, 1) >> 8) & 0xff), 200, 1);
    EXPECT_EQ (tiff->getPixel (1, 1), 0u);

    // A missing file gives null and leaves props empty.
    EXPECT_EQ (loadImageFile (home.getRoot().getChildFile ("none.png").getFullPathName(), &props), nullptr);
    EXPECT_TRUE (props.isEmpty());
}
