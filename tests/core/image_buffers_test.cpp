/*
 * Checks the pixel buffer types. SxImageRgbaBytes holds four bytes per pixel in A, R, G, B memory
 * order, in rows of width × 4. It is reference-counted, gets numbered names, and converts to and
 * from juce::Image, unpremultiplying on the way in and premultiplying on the way out.
 * SxImageAlphaByte, SxFloatMap and SxImageRgbaFloat are checked for zero-filled storage, size
 * limits and copies. Helpers read raw bytes from both buffer kinds, so expectations are stated as
 * memory bytes, not colours. Decoding encoded data into a buffer is checked last.
 */
#include "core/SxImageRgbaBytes.h"
#include "core/SxImageAlphaByte.h"
#include "core/SxFloatMap.h"
#include "core/SxImageRgbaFloat.h"

#include <gtest/gtest.h>

#include <array>
#include <new>
#include <thread>
#include <vector>

namespace
{
using Bytes = std::array<int, 4>;

// Returns the four bytes of pixel (x, y) in memory order, which is A, R, G, B per the first test.
Bytes bytesAt (const SxImageRgbaBytes& image, int x, int y)
{
    const juce::uint8* p = image.getLinePointer (y) + x * 4;
    return { p[0], p[1], p[2], p[3] };
}

// Reads the raw bytes of a framework pixel in memory order, which the tests name b, g, r, a.
Bytes frameworkBytes (const juce::Image& image, int x, int y)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    const juce::uint8* p = data.getPixelPointer (x, y);
    return { p[0], p[1], p[2], p[3] };
}

// Builds a 1×1 software ARGB image from raw bytes. This lets premultiplied input be fed in
// exactly, including invalid input where a colour byte exceeds alpha.
juce::Image oneArgbPixel (int b, int g, int r, int a)
{
    juce::Image image (juce::Image::ARGB, 1, 1, true, juce::SoftwareImageType());
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    juce::uint8* p = data.getPixelPointer (0, 0);
    p[0] = (juce::uint8) b; p[1] = (juce::uint8) g; p[2] = (juce::uint8) r; p[3] = (juce::uint8) a;
    return image;
}
} // namespace

TEST (ImageBuffers, MemoryOrderIsARGBAndPixelWordsAreLittleEndian)
{
    SxImageRgbaBytes image (3, 2);
    // New buffers start zero-filled.
    EXPECT_EQ (Bytes ({ 0, 0, 0, 0 }), bytesAt (image, 2, 1));

    image.setPixel (sxMakePixel (0x11, 0x22, 0x33, 0x44), 2, 1);
    EXPECT_EQ (Bytes ({ 0x11, 0x22, 0x33, 0x44 }), bytesAt (image, 2, 1));
    // The arguments are alpha, red, green, blue. The bytes 11 22 33 44 read back as the word
    // 0x44332211, so the pixel word is little-endian.
    EXPECT_EQ (0x44332211u, image.getPixel (2, 1));
    // Stride is width x 4 with no gap: pixel (0, 1) starts 12 bytes in.
    EXPECT_EQ (image.getPixels() + 12, image.getLinePointer (1));

    juce::uint32 out = 7;
    // Out-of-range coordinates on any side make getPixel return 0 and leave readPixel's output
    // untouched, so out keeps its 7.
    for (auto [x, y] : { std::pair { -1, 0 }, { 3, 0 }, { 0, 2 }, { 0, -1 } })
    {
        EXPECT_EQ (0u, image.getPixel (x, y));
        image.readPixel (out, x, y);
        EXPECT_EQ (7u, out);
    }
    image.readPixel (out, 2, 1);
    EXPECT_EQ (0x44332211u, out);
}

TEST (ImageBuffers, EmptyBufferAndSizeLimits)
{
    SxImageRgbaBytes empty;
    EXPECT_EQ (0, empty.width);
    EXPECT_EQ (0, empty.height);
    EXPECT_EQ (nullptr, empty.pixels);
    EXPECT_FALSE (empty.ownsPixels);

    // Negative or absurd sizes are refused before anything is allocated; 0 x n stays valid.
    EXPECT_THROW (SxImageRgbaBytes (-1, 10), std::bad_alloc);
    // 32768 × 32768 is 2^30 pixels, or 4 GiB at 4 bytes each; one row fewer is still accepted.
    EXPECT_THROW (SxImageRgbaBytes (1 << 15, 1 << 15), std::bad_alloc);
    EXPECT_THROW (SxImageAlphaByte (10, -3), std::bad_alloc);
    // 70000 × 70000 is about 4.9 billion values, so the float map is refused as well.
    EXPECT_THROW (SxFloatMap (70000, 70000), std::bad_alloc);
    EXPECT_NO_THROW (SxImageRgbaBytes (0, 5));
    EXPECT_TRUE (sxIsValidImageSize ((1 << 15) - 1, 1 << 15));
    EXPECT_FALSE (sxIsValidImageSize (1 << 15, 1 << 15));
}

TEST (ImageBuffers, ReferenceCountingAndCopies)
{
    // A buffer created with new starts at count 1; dropping the count to zero deletes it.
    auto* image = new SxImageRgbaBytes (4, 4);
    EXPECT_EQ (1, image->getReferenceCount());
    image->incReferenceCount();
    EXPECT_EQ (2, image->getReferenceCount());
    image->decReferenceCount();
    EXPECT_EQ (1, image->getReferenceCount());

    image->fill (0x80402010u);
    // clone copies the pixel bytes into new memory, takes a fresh name, and starts with its own
    // count of 1.
    auto* copy = image->clone();
    EXPECT_EQ (1, copy->getReferenceCount());
    EXPECT_NE (image->name, copy->name);
    EXPECT_NE (image->pixels, copy->pixels);
    EXPECT_EQ (0, std::memcmp (image->pixels, copy->pixels, image->getNumBytes()));
    image->decReferenceCount();   // deletes; the copy stands alone
    EXPECT_EQ (0x80402010u, copy->getPixel (3, 3));
    copy->decReferenceCount();

    SxImageAlphaByte mask (2, 2);
    mask.data[3] = 9;
    // Copying a mask copies its bytes, so changes to the source afterwards do not reach the copy.
    SxImageAlphaByte maskCopy (mask);
    mask.data[3] = 1;
    EXPECT_EQ (9, maskCopy.data[3]);
}

TEST (ImageBuffers, NamesCountUpAcrossThreads)
{
    // peekNextNameNumber reads the counter without using a number. Each construction uses one
    // number: a takes first, and 4 threads × 1000 more give first + 4001, so no number is lost
    // under concurrent construction.
    const int first = SxImageRgbaBytes::peekNextNameNumber();
    SxImageRgbaBytes a;
    EXPECT_EQ (juce::String (first), a.name);

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([] { for (int i = 0; i < 1000; ++i) SxImageRgbaBytes b (1, 1); });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ (first + 4001, SxImageRgbaBytes::peekNextNameNumber());
}

TEST (ImageBuffers, FromFrameworkImageUnpremultiplies)
{
    struct Case { Bytes bgra; Bytes expectedArgb; };
    // Each case feeds raw framework bytes in b, g, r, a order and expects buffer bytes in a, r, g,
    // b order. With alpha 128, 64 becomes 64 × 255 / 128 = 127.5, stored as 127. Alpha 0 zeroes
    // every byte. Alpha 255 only reorders the bytes.
    const Case cases[] = {
        { { 64, 64, 64, 128 }, { 128, 127, 127, 127 } },
        { { 200, 0, 200, 128 }, { 128, 255, 0, 255 } },   // invalid premultiplied colour saturates
        { { 9, 8, 7, 0 }, { 0, 0, 0, 0 } },
        { { 1, 2, 3, 255 }, { 255, 3, 2, 1 } },
    };
    for (const auto& c : cases)
    {
        const SxImageRgbaBytes image (oneArgbPixel (c.bgra[0], c.bgra[1], c.bgra[2], c.bgra[3]));
        EXPECT_EQ (c.expectedArgb, bytesAt (image, 0, 0)) << c.bgra[0] << "," << c.bgra[3];
    }

    // A single-channel level becomes an opaque grey, with the level copied into red, green and
    // blue.
    juce::Image grey (juce::Image::SingleChannel, 2, 1, true);
    grey.setPixelAt (1, 0, juce::Colour::fromRGBA (0, 0, 0, 77));
    EXPECT_EQ (Bytes ({ 255, 77, 77, 77 }), bytesAt (SxImageRgbaBytes (grey), 1, 0));

    // RGB input gets alpha 255.
    juce::Image rgb (juce::Image::RGB, 1, 1, true);
    rgb.setPixelAt (0, 0, juce::Colour (10, 20, 30));
    EXPECT_EQ (Bytes ({ 255, 10, 20, 30 }), bytesAt (SxImageRgbaBytes (rgb), 0, 0));
}

TEST (ImageBuffers, ToFrameworkImagePremultiplies)
{
    SxImageRgbaBytes image (2, 1);
    // Premultiplying with alpha 128 turns blue 1 into 0, green 100 into 50 and red 255 into 128,
    // giving framework bytes 0, 50, 128, 128.
    image.setPixel (sxMakePixel (128, 255, 100, 1), 0, 0);
    image.setPixel (sxMakePixel (255, 255, 255, 255), 1, 0);

    // toImage returns a separate copy, which the clear below shows.
    const auto copy = image.toImage();
    EXPECT_EQ (juce::Image::ARGB, copy.getFormat());
    EXPECT_EQ (Bytes ({ 0, 50, 128, 128 }), frameworkBytes (copy, 0, 0));
    EXPECT_EQ (Bytes ({ 255, 255, 255, 255 }), frameworkBytes (copy, 1, 0));

    // Later changes of the buffer do not show; a clone of the pixel data survives its source.
    image.clear();
    EXPECT_EQ (Bytes ({ 0, 50, 128, 128 }), frameworkBytes (copy, 0, 0));
    const auto duplicate = copy.createCopy();
    EXPECT_EQ (Bytes ({ 0, 50, 128, 128 }), frameworkBytes (duplicate, 0, 0));

    juce::Image target;
    SxImageRgbaBytes other (1, 1);
    other.setPixel (sxMakePixel (255, 1, 2, 3), 0, 0);
    // This overload fills a caller-supplied image instead of returning a new one.
    other.toImage (target);
    EXPECT_EQ (Bytes ({ 3, 2, 1, 255 }), frameworkBytes (target, 0, 0));
}

TEST (ImageBuffers, CopyToImageUsesIntegerPremultiplyAndClipsTheArea)
{
    SxImageRgbaBytes image (3, 1);
    image.setPixel (sxMakePixel (255, 255, 255, 255), 0, 0);
    image.setPixel (sxMakePixel (0, 90, 90, 90), 1, 0);
    image.setPixel (sxMakePixel (128, 200, 100, 50), 2, 0);

    juce::Image target (juce::Image::ARGB, 3, 1, false, juce::SoftwareImageType());
    target.clear (target.getBounds(), juce::Colours::red);
    // Premultiplying here computes (c × a + 127) >> 8. For white, (255 × 255 + 127) >> 8 = 65152
    // >> 8 = 254, while alpha stays 255.
    image.copyToImage (target, SxBoundingBox::empty, false);
    EXPECT_EQ (Bytes ({ 254, 254, 254, 255 }), frameworkBytes (target, 0, 0));   // white shows as 254
    EXPECT_EQ (Bytes ({ 0, 0, 0, 0 }), frameworkBytes (target, 1, 0));
    // The third pixel has alpha 128, so blue 50 becomes (6400 + 127) >> 8 = 25.
    EXPECT_EQ (Bytes ({ (50 * 128 + 127) >> 8, (100 * 128 + 127) >> 8, (200 * 128 + 127) >> 8, 128 }), frameworkBytes (target, 2, 0));

    // Only the area is written; a smaller target is never overrun.
    target.clear (target.getBounds(), juce::Colours::red);
    // With this area, pixel 0 keeps the red fill; it is compared with the raw bytes of an opaque
    // red built by oneArgbPixel.
    image.copyToImage (target, { 2.0f, 0.0f, 40.0f, 0.0f }, false);
    EXPECT_EQ (frameworkBytes (juce::Image (oneArgbPixel (0, 0, 255, 255)), 0, 0), frameworkBytes (target, 0, 0));
    juce::Image small (juce::Image::ARGB, 1, 1, true, juce::SoftwareImageType());
    // A 1×1 target receives only the pixel that overlaps it.
    image.copyToImage (small, SxBoundingBox::empty, false);
    EXPECT_EQ (Bytes ({ 254, 254, 254, 255 }), frameworkBytes (small, 0, 0));

    // Other formats are left alone.
    juce::Image rgb (juce::Image::RGB, 3, 1, true);
    // An RGB target stays black.
    image.copyToImage (rgb, SxBoundingBox::empty, false);
    EXPECT_EQ (juce::Colour (0, 0, 0), rgb.getPixelAt (0, 0));
}

TEST (ImageBuffers, ConvertInPlaceAndByteOrderRotations)
{
    SxImageRgbaBytes image (2, 1);
    image.setPixel (sxMakePixel (128, 255, 100, 1), 0, 0);
    image.setPixel (sxMakePixel (7, 8, 9, 10), 1, 0);
    {
        SxImageRgbaBytes copy (image);
        // convertToRgbaByteOrder rotates A, R, G, B into R, G, B, A, and convertToArgbByteOrder
        // rotates back to the original bytes.
        copy.convertToRgbaByteOrder();
        EXPECT_EQ (Bytes ({ 255, 100, 1, 128 }), bytesAt (copy, 0, 0));
        copy.convertToArgbByteOrder();
        EXPECT_EQ (0, std::memcmp (copy.pixels, image.pixels, image.getNumBytes()));
    }

    // The buffer's own memory is premultiplied and reordered, and the returned image points at
    // that same memory.
    const auto view = image.convertToImageInPlace();
    EXPECT_EQ (Bytes ({ 0, 50, 128, 128 }), bytesAt (image, 0, 0));   // bytes now B, G, R, A
    EXPECT_EQ (Bytes ({ 0, 50, 128, 128 }), frameworkBytes (view, 0, 0));
    EXPECT_EQ (image.pixels, juce::Image::BitmapData (view, juce::Image::BitmapData::readOnly).data);
}

TEST (ImageBuffers, AlphaBufferToImageAndFloatMap)
{
    SxImageAlphaByte mask (2, 1);
    mask.data[1] = 77;
    // Each mask byte becomes an opaque grey of that level in an ARGB image.
    const auto image = mask.toImage();
    EXPECT_EQ (juce::Image::ARGB, image.getFormat());
    EXPECT_EQ (juce::Colour (77, 77, 77), image.getPixelAt (1, 0));

    SxFloatMap map (3, 2);
    // Index 5 is the last value of a 3×2 map, and index 15 is the last float of a 2×2 image with
    // four floats per pixel; both read as zero.
    EXPECT_TRUE (map.ownsValues);
    EXPECT_EQ (0.0f, map.values[5]);

    SxImageRgbaFloat floats (2, 2);
    EXPECT_EQ (0.0f, floats.pixels[15]);
}

TEST (ImageBuffers, CreateImageFromDataDecodesOrAnswersNull)
{
    // Null or undecodable data yields nullptr; a decoded buffer is owned by the caller, here
    // through unique_ptr.
    EXPECT_EQ (nullptr, createImageFromData (nullptr, 10));
    const char junk[] = "not an image at all";
    EXPECT_EQ (nullptr, createImageFromData (junk, (int) sizeof (junk)));

    juce::Image source (juce::Image::ARGB, 2, 2, true);
    source.setPixelAt (1, 1, juce::Colour (10, 20, 30));
    juce::MemoryOutputStream png;
    // The test PNG is encoded by the framework's own encoder, then decoded back into an
    // unpremultiplied buffer.
    juce::PNGImageFormat().writeImageToStream (source, png);
    std::unique_ptr<SxImageRgbaBytes> decoded (createImageFromData (png.getData(), (int) png.getDataSize()));
    ASSERT_NE (nullptr, decoded);
    EXPECT_EQ (2, decoded->width);
    EXPECT_EQ (Bytes ({ 255, 10, 20, 30 }), bytesAt (*decoded, 1, 1));
}
