/*
 * Exercises the serialized forms of the RGBA and alpha-byte images. These are a compressed
 * property whose zlib content holds a swap flag byte, two 16-bit sizes and the pixel bytes; a raw
 * property form with separate width and height keys; an optional IMAG-tagged stream block; and a
 * temp file in the product's roaming app-data folder. Helpers build images with a varying byte
 * pattern, compress and expand zlib data, and own images through their reference counts. Each test
 * writes or hand-builds a form, reads it back, and checks the exact bytes, the sizes, and how
 * damaged or oversized input is refused.
 */
#include "core/ProductInfo.h"
#include "core/SxBase64.h"
#include "core/SxImageAlphaByte.h"
#include "core/SxImageRgbaBytes.h"
#include "core/SxPropertySet.h"
#include "platform/KnownFolders.h"

#include <gtest/gtest.h>

namespace
{
// Deleter for the unique_ptr aliases: the images are reference counted, so a test drops its
// reference instead of deleting. A null result from a refused read is skipped.
struct Released
{
    void operator() (SxSmartPtr* p) const { if (p != nullptr) p->decReferenceCount(); }
};
using RgbaPtr = std::unique_ptr<SxImageRgbaBytes, Released>;
using AlphaPtr = std::unique_ptr<SxImageAlphaByte, Released>;

// Fills every byte with i * 7 + 1 truncated to 8 bits. Since 7 is odd, the first 256 bytes all
// differ, so a swapped, shifted or missing byte shows up in the memcmp checks. For a 2x1 image
// that gives 1, 8, 15, 22, 29, 36, 43, 50.
RgbaPtr makeRgba (int w, int h)
{
    RgbaPtr image (new SxImageRgbaBytes (w, h));
    for (int i = 0; i < w * h * 4; ++i)
        image->getPixels()[i] = (uint8_t) (i * 7 + 1);
    return image;
}

// Expands zlib-wrapped data, the wrapper the stored compressed form uses, reading the stream to
// its end into a new block.
juce::MemoryBlock inflate (const juce::MemoryBlock& z)
{
    juce::MemoryInputStream source (z, false);
    juce::GZIPDecompressorInputStream in (&source, false, juce::GZIPDecompressorInputStream::zlibFormat);
    juce::MemoryBlock out;
    in.readIntoMemoryBlock (out);
    return out;
}

juce::MemoryBlock deflate (const void* data, size_t size)
{
    juce::MemoryOutputStream out;
    {
        // The compressor lives in its own scope so that its destructor finishes the compressed
        // stream into out before the block is taken; taking the block inside the scope would give
        // unfinished data.
        juce::GZIPCompressorOutputStream zip (out);
        zip.write (data, size);
    }
    return out.getMemoryBlock();
}

// Builds the text a property holds for the compressed form from hand-written content, so tests can
// feed headers that a save would never produce.
juce::String compressedText (std::vector<uint8_t> content)
{
    return SxBase64::encode (deflate (content.data(), content.size()));
}

// Folder the temp-file methods use; the temp-file test finds the file there by its bare name.
juce::File productFolder()
{
    return platform::getKnownFolder (platform::KnownFolder::roamingAppData).getChildFile (ProductInfo::getProductName());
}
} // namespace

TEST (SxImageForms, CompressedFormRoundTripsWithTheExactContent)
{
    auto image = makeRgba (2, 1);
    SxPropertySet set;
    // false selects the compressed form, which stores everything under the single key
    // ORIG_IMAGE_data.
    image->saveToPropertySet (set, "ORIG_IMAGE", false);
    EXPECT_EQ (set.getNumProperties(), 1);

    juce::MemoryBlock z;
    ASSERT_TRUE (SxBase64::decode (set.getValue ("ORIG_IMAGE_data"), z));
    ASSERT_GE (z.getSize(), 2u);
    EXPECT_EQ ((uint8_t) z[0], 0x78); // zlib wrapper, not gzip
    const auto content = inflate (z);
    // Five header bytes plus 2 * 1 * 4 pixel bytes give 13: a zero flag byte, then width 2 and
    // height 1 as little-endian 16-bit values, then the pixels.
    ASSERT_EQ (content.getSize(), 13u);
    EXPECT_EQ (std::memcmp (content.getData(), "\x00\x02\x00\x01\x00", 5), 0);
    EXPECT_EQ (std::memcmp (content.begin() + 5, image->getPixels(), 8), 0);

    RgbaPtr back (SxImageRgbaBytes::readFromPropertySet ("ORIG_IMAGE", set, false));
    ASSERT_NE (back, nullptr);
    ASSERT_EQ (back->width, 2);
    ASSERT_EQ (back->height, 1);
    EXPECT_EQ (std::memcmp (back->getPixels(), image->getPixels(), 8), 0);

    AlphaPtr mask (new SxImageAlphaByte (3, 2));
    mask->data[4] = 200;
    mask->saveToPropertySet (set, "shapeMask", false);
    AlphaPtr maskBack (SxImageAlphaByte::readFromPropertySet ("shapeMask", set, false));
    ASSERT_NE (maskBack, nullptr);
    // Packs both sizes into one number: width 3 and height 2 give 32.
    EXPECT_EQ (maskBack->width * 10 + maskBack->height, 32);
    EXPECT_EQ (maskBack->data[4], 200);
}

// Content {1, 1, 0, 1, 0, ...} is a 1x1 image with the flag byte set. The colour image comes back
// with its four bytes reversed, while the one-byte mask keeps its value.
TEST (SxImageForms, SwapFlagReversesColourPixelsOnly)
{
    SxPropertySet set;
    set.setString ("c_data", compressedText ({ 1, 1, 0, 1, 0, 10, 20, 30, 40 }));
    set.setString ("m_data", compressedText ({ 1, 1, 0, 1, 0, 10 }));

    RgbaPtr colour (SxImageRgbaBytes::readFromPropertySet ("c", set, false));
    ASSERT_NE (colour, nullptr);
    EXPECT_EQ (std::vector<uint8_t> (colour->getPixels(), colour->getPixels() + 4), (std::vector<uint8_t> { 40, 30, 20, 10 }));

    AlphaPtr mask (SxImageAlphaByte::readFromPropertySet ("m", set, false));
    ASSERT_NE (mask, nullptr);
    EXPECT_EQ (mask->data[0], 10);
}

TEST (SxImageForms, MissingOrDamagedCompressedData)
{
    SxPropertySet set;
    // With no key the compressed reader returns null, while the raw reader (true) returns an empty
    // 0x0 image instead.
    EXPECT_EQ (SxImageRgbaBytes::readFromPropertySet ("none", set, false), nullptr);
    RgbaPtr raw (SxImageRgbaBytes::readFromPropertySet ("none", set, true));
    ASSERT_NE (raw, nullptr);
    EXPECT_EQ (raw->width + raw->height, 0);

    // Sizes that the data does not back, negative sizes and undecodable text.
    set.setString ("huge_data", compressedText ({ 0, 0xff, 0x7f, 0xff, 0x7f, 1, 2, 3 }));
    set.setString ("negative_data", compressedText ({ 0, 0x40, 0x9c, 1, 0, 1, 2, 3, 4 }));
    set.setString ("count_data", "-1.AAAA");
    set.setString ("zero_data", compressedText ({ 0, 0, 0 }));
    // huge claims 32767 by 32767 with only three pixel bytes behind it, and negative sets the high
    // bit of its 16-bit width. Both are refused with null rather than allocated.
    EXPECT_EQ (SxImageRgbaBytes::readFromPropertySet ("huge", set, false), nullptr);
    EXPECT_EQ (SxImageAlphaByte::readFromPropertySet ("huge", set, false), nullptr);
    EXPECT_EQ (SxImageRgbaBytes::readFromPropertySet ("negative", set, false), nullptr);

    // Unlike the refused sizes, undecodable text and a zero width both give a non-null empty image
    // with no pixel buffer.
    for (const char* prefix : { "count", "zero" })
    {
        RgbaPtr empty (SxImageRgbaBytes::readFromPropertySet (prefix, set, false));
        ASSERT_NE (empty, nullptr) << prefix;
        EXPECT_EQ (empty->width, 0) << prefix;
        EXPECT_EQ (empty->getPixels(), nullptr) << prefix;
    }

    // Too wide for the 16-bit sizes: nothing is stored.
    SxImageRgbaBytes wide (40000, 1);
    // A stale value is planted first so the check shows that a refused save removes the key
    // instead of leaving old data behind.
    set.setString ("wide_data", "stale");
    wide.saveToPropertySet (set, "wide", false);
    EXPECT_FALSE (set.containsKey ("wide_data"));
}

// The raw form (true) writes the sizes as float text under _width and _height and the pixels
// uncompressed under _data.
TEST (SxImageForms, RawFormStoresSizesAsFloatsAndBareBytes)
{
    auto image = makeRgba (3, 2);
    SxPropertySet set;
    image->saveToPropertySet (set, "p", true);
    EXPECT_EQ (set.getValue ("p_width"), "3");
    EXPECT_EQ (set.getValue ("p_height"), "2");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (SxBase64::decode (set.getValue ("p_data"), bytes));
    EXPECT_EQ (bytes, juce::MemoryBlock (image->getPixels(), 24));

    RgbaPtr back (SxImageRgbaBytes::readFromPropertySet ("p", set, true));
    ASSERT_EQ (back->width * 10 + back->height, 32);
    EXPECT_EQ (std::memcmp (back->getPixels(), image->getPixels(), 24), 0);

    // 3000 by 2 needs 24000 bytes but only 24 are stored, so the reader returns an empty image,
    // not null.
    set.setFloat ("p_width", 3000.0f); // more pixels than the data holds
    RgbaPtr refused (SxImageRgbaBytes::readFromPropertySet ("p", set, true));
    ASSERT_NE (refused, nullptr);
    EXPECT_EQ (refused->width, 0);
}

// A stream block is the tag IMAG, a 32-bit length and the zlib data. The reader must stop at the
// block's end, leaving the four tail bytes unread.
TEST (SxImageForms, StreamBlockWithAndWithoutHeader)
{
    auto image = makeRgba (2, 2);
    std::vector<uint8_t> content { 0, 2, 0, 2, 0 };
    content.insert (content.end(), image->getPixels(), image->getPixels() + 16);
    const auto z = deflate (content.data(), content.size());

    juce::MemoryOutputStream block;
    block.write ("IMAG", 4);
    block.writeInt ((int) z.getSize());
    block << z;
    block.write ("tail", 4);

    juce::MemoryInputStream in (block.getData(), block.getDataSize(), false);
    RgbaPtr back (SxImageRgbaBytes::readFromStream (in));
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (std::memcmp (back->getPixels(), image->getPixels(), 16), 0);
    EXPECT_EQ (in.getPosition(), (juce::int64) block.getDataSize() - 4);

    // Without the IMAG tag the same bytes are read as bare zlib data.
    juce::MemoryInputStream bare (z, false);
    RgbaPtr bareBack (SxImageRgbaBytes::readFromStream (bare));
    ASSERT_NE (bareBack, nullptr);
    EXPECT_EQ (bareBack->width, 2);

    // A zero width: null inside the block, an empty buffer without it.
    const auto zeroWidth = deflate ("\0\0\0", 3);
    juce::MemoryOutputStream zeroBlock;
    zeroBlock.write ("IMAG", 4);
    zeroBlock.writeInt ((int) zeroWidth.getSize());
    zeroBlock << zeroWidth;
    juce::MemoryInputStream zeroIn (zeroBlock.getData(), zeroBlock.getDataSize(), false);
    EXPECT_EQ (SxImageRgbaBytes::readFromStream (zeroIn), nullptr);
    juce::MemoryInputStream zeroBare (zeroWidth, false);
    RgbaPtr empty (SxImageRgbaBytes::readFromStream (zeroBare));
    ASSERT_NE (empty, nullptr);
    EXPECT_EQ (empty->width, 0);

    // A block length far beyond the bytes present allocates nothing of that size.
    juce::MemoryOutputStream lying;
    lying.write ("IMAG", 4);
    // The length claims about 2 GB though only the zlib data follows; the reader still decodes the
    // 2x2 image from the bytes actually present.
    lying.writeInt (0x7fffffff);
    lying << z;
    juce::MemoryInputStream lyingIn (lying.getData(), lying.getDataSize(), false);
    RgbaPtr fromLying (SxImageRgbaBytes::readFromStream (lyingIn));
    ASSERT_NE (fromLying, nullptr);
    EXPECT_EQ (fromLying->width, 2);
}

TEST (SxImageForms, TempFileLayoutAndLifecycle)
{
    ASSERT_TRUE (productFolder().createDirectory());
    const auto file = productFolder().getChildFile ("origBeforeEdit.tmp");

    auto image = makeRgba (300, 200);
    ASSERT_TRUE (image->saveToTempFile ("origBeforeEdit.tmp"));
    // Four header bytes plus 300 * 200 * 4 = 240000 pixel bytes. The header holds 300 (0x012c) and
    // 200 (0x00c8) as little-endian 16-bit values.
    ASSERT_EQ (file.getSize(), 240004);
    juce::MemoryBlock head;
    file.loadFileAsData (head);
    EXPECT_EQ (std::memcmp (head.getData(), "\x2c\x01\xc8\x00", 4), 0);

    SxImageRgbaBytes loaded (5, 5);
    loaded.name = "old";
    // Loading replaces the 5x5 size and clears the name; false keeps the file on disk.
    ASSERT_TRUE (loaded.loadFromTempFile ("origBeforeEdit.tmp", false));
    EXPECT_EQ (loaded.width * 1000 + loaded.height, 300200);
    EXPECT_EQ (loaded.name, "");
    EXPECT_EQ (std::memcmp (loaded.getPixels(), image->getPixels(), 240000), 0);
    EXPECT_TRUE (file.existsAsFile());

    // true deletes the file after a successful load, so the next load fails and leaves the image
    // with no pixels.
    ASSERT_TRUE (loaded.loadFromTempFile ("origBeforeEdit.tmp", true));
    EXPECT_FALSE (file.existsAsFile());
    EXPECT_FALSE (loaded.loadFromTempFile ("origBeforeEdit.tmp", true));
    EXPECT_EQ (loaded.getPixels(), nullptr);

    // Sizes the 16-bit fields cannot hold are refused, and the old file is gone.
    ASSERT_TRUE (image->saveToTempFile ("origBeforeEdit.tmp"));
    SxImageRgbaBytes wide (40000, 1);
    // 40000 does not fit the 16-bit width field. The failed save also removes the file written
    // just before.
    EXPECT_FALSE (wide.saveToTempFile ("origBeforeEdit.tmp"));
    EXPECT_FALSE (file.existsAsFile());

    SxImageRgbaBytes::deleteTempFile ("origBeforeEdit.tmp");
    // The temp-file save does not create the missing subfolder, so it fails.
    EXPECT_FALSE (image->saveToTempFile ("missing-folder/origBeforeEdit.tmp"));
}

TEST (SxImageForms, XmlListCarriesAttachmentsAndRestoreDropsOnlyPathKeys)
{
    auto image = makeRgba (4, 3);
    AlphaPtr mask (new SxImageAlphaByte (2, 2));
    mask->data[3] = 9;

    SxPropertySet set;
    set.setString ("colour", "red");
    set.addImage (image.get(), "pic");
    set.addAlphaImage (mask.get(), "edge");

    // createXml adds the image and alpha-image counts and their data to the XML only; the set
    // itself keeps its one property.
    auto xml = set.createXml ("Effect");
    EXPECT_EQ (set.getNumProperties(), 1); // the set itself is unchanged

    SxPropertySet restored;
    restored.restoreFromXml (*xml);
    // Restoring keeps the count and data keys as ordinary properties in document order, and
    // rebuilds the attachments under their names.
    EXPECT_EQ (restored.getAllProperties().getAllKeys().joinIntoString (","),
               "colour,propertyImageCount,propertyImage0_data,propertyAlphaImageCount,propertyAlphaImage0_data");
    ASSERT_NE (restored.getImage ("pic"), nullptr);
    // Only the restored set holds the rebuilt image, so its count is 1.
    EXPECT_EQ (restored.getImage ("pic")->getReferenceCount(), 1);
    EXPECT_EQ (std::memcmp (restored.getImage ("pic")->getPixels(), image->getPixels(), 48), 0);
    ASSERT_NE (restored.getAlphaImage ("edge"), nullptr);
    EXPECT_EQ (restored.getAlphaImage ("edge")->data[3], 9);

    // Writing the restored set again keeps the attachment keys in their places.
    auto again = restored.createXml();
    SxPropertySet twice;
    twice.restoreFromXml (*again);
    EXPECT_EQ (twice.getAllProperties().getAllKeys(), restored.getAllProperties().getAllKeys());

    // A count far above the data present restores what is there and stops.
    auto text = set.createXmlText();
    ASSERT_TRUE (text.contains ("<key>propertyImageCount</key><string>1</string>"));
    // The count is raised to 2000000000 while only one image's data is present. Restoring must
    // stop at the data rather than loop or allocate by the count.
    text = text.replace ("<key>propertyImageCount</key><string>1</string>",
                         "<key>propertyImageCount</key><string>2000000000</string>");
    SxPropertySet bounded;
    ASSERT_TRUE (bounded.restoreFromXmlText (text));
    EXPECT_EQ (bounded.getNumImages(), 1);
}
