/*
 * Tests SxJpegHeaderReader through its buffer calls (read, parseExif, setExifOrientation) and
 * through readJpegFile, which fills the global JpegExifInfo record. EXIF blocks are built with
 * makeExif in either byte order, from a list of entries, trailing extra bytes and a next-directory
 * link. This lets each rule be checked in both byte orders. In the damaged-input cases, values
 * read before a bad entry must survive, and nothing must be taken from the bad entry itself.
 * QuietReader turns warnings off for the span of a call.
 */
#include "core/SxJpegHeaderReader.h"
#include "tests/core/ImageFileTestHelpers.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace imagetest;

namespace
{
// Scoped so that warnings come back on even when an ASSERT returns from the test early.
struct QuietReader
{
    QuietReader() { SxJpegHeaderReader::setWarningsEnabled (false); }
    ~QuietReader() { SxJpegHeaderReader::setWarningsEnabled (true); }
};

SxJpegExifInfo parse (const juce::MemoryBlock& app1)
{
    QuietReader quiet;
    SxJpegExifInfo info;
    // The return value is ignored; the tests judge only the fields that parseExif fills.
    SxJpegHeaderReader::parseExif (app1.getData(), app1.getSize(), info);
    return info;
}

// An 8-byte rational, numerator then denominator, in the chosen byte order, used as extra data
// that an entry's value offset points to.
std::vector<juce::uint8> rational (bool mm, juce::uint32 num, juce::uint32 den)
{
    std::vector<juce::uint8> d (8);
    put32 (d, 0, num, mm);
    put32 (d, 4, den, mm);
    return d;
}

int readFixture (const char* name)
{
    QuietReader quiet;
    resetJpegSections();
    // The tests expect 1 when the file was read, even when it is not JPEG, and 0 when it cannot be
    // opened.
    return readJpegFile (getTestDataFolder().getChildFile (name).getFullPathName().toRawUTF8());
}
}

TEST (JpegHeaderReader, CameraFilesInBothByteOrders)
{
    struct Case { const char* file; int orientation; float resolution; const char* make; };
    // Fixtures without a camera make give an empty string and a resolution of 1; each fixture has
    // a JFIF segment.
    const Case cases[] = {
        { "photo_o2_mm.jpg", 2, 1.0f, "" },
        { "photo_o3_ii.jpg", 3, 1.0f, "" },
        { "photo_o4_ii.jpg", 4, 1.0f, "" },
        { "photo_o5_mm.jpg", 5, 1.0f, "" },
        { "photo_o6_mm.jpg", 6, 300.0f, "Canon" },
        { "photo_o6_ii.jpg", 6, 300.0f, "Canon" },
        { "photo_o7_mm.jpg", 7, 1.0f, "" },
        { "photo_o8_ii.jpg", 8, 240.0f, "Nikon" },
    };

    for (const auto& c : cases)
    {
        ASSERT_EQ (readFixture (c.file), 1) << c.file;
        EXPECT_EQ (JpegExifInfo.orientation, c.orientation) << c.file;
        EXPECT_EQ (JpegExifInfo.xResolution, c.resolution) << c.file;
        EXPECT_EQ (JpegExifInfo.yResolution, c.resolution) << c.file;
        EXPECT_STREQ (JpegExifInfo.cameraMake, c.make) << c.file;
        EXPECT_TRUE (JpegExifInfo.jfifPresent) << c.file;
    }
}

TEST (JpegHeaderReader, FilesWithoutExifOrNotJpegClearTheRecord)
{
    // This leaves orientation 6 in the global record, so the reads that follow show the record is
    // cleared rather than left over.
    ASSERT_EQ (readFixture ("photo_o6_mm.jpg"), 1);
    ASSERT_EQ (JpegExifInfo.orientation, 6);

    const auto plain = writeJpeg (makeTestImage (4, 4));
    SxJpegExifInfo info;
    // Seeding 5 shows that reading a JPEG without EXIF resets orientation to 0, while the JFIF
    // density of 72 is still taken.
    info.orientation = 5;
    EXPECT_TRUE (SxJpegHeaderReader::read (plain.getData(), plain.getSize(), info));
    EXPECT_EQ (info.orientation, 0);
    EXPECT_EQ (info.xResolution, 0.0f);
    EXPECT_EQ (info.jfifXDensity, 72);

    TemporaryHome home;
    const auto png = home.getRoot().getChildFile ("image.jpeg");
    // Just a PNG signature under a .jpeg name: the read still returns 1, and the earlier
    // orientation is cleared.
    png.replaceWithData ("\x89PNG\r\n\x1a\n", 8);
    EXPECT_EQ (readJpegFile (png.getFullPathName().toRawUTF8()), 1);
    EXPECT_EQ (JpegExifInfo.orientation, 0);
    EXPECT_EQ (JpegExifInfo.xResolution, 0.0f);

    QuietReader quiet;
    EXPECT_EQ (readJpegFile (home.getRoot().getChildFile ("missing.jpg").getFullPathName().toRawUTF8()), 0);
}

TEST (JpegHeaderReader, OrientationRules)
{
    struct Case { const char* name; std::vector<unsigned> values; int expected; };
    // Only values up to 8 are kept; when the tag repeats, the first copy wins and later copies,
    // even bad ones, change nothing.
    const Case cases[] = {
        { "one tag", { 6 }, 6 },
        { "out of range", { 9 }, 0 },
        { "second tag does not override", { 8, 3 }, 8 },
        { "third tag ignored", { 6, 6, 9 }, 6 },
    };

    for (bool mm : { false, true })
    {
        for (const auto& c : cases)
        {
            std::vector<ExifEntry> entries;

            for (auto v : c.values)
                entries.push_back ({ 0x0112, 3, 1, v });

            EXPECT_EQ (parse (makeExif (mm, entries)).orientation, c.expected) << c.name << (mm ? " MM" : " II");
        }
    }
}

TEST (JpegHeaderReader, ResolutionRules)
{
    for (bool mm : { false, true })
    {
        // The offset where extra data starts after a one-entry directory; the entry's value points
        // there.
        const auto extra = exifExtraOffset (1);
        auto info = parse (makeExif (mm, { { 0x011A, 5, 1, extra } }, rational (mm, 300, 1)));
        EXPECT_EQ (info.xResolution, 300.0f);
        EXPECT_EQ (info.yResolution, 300.0f);

        // A zero denominator gives 0 instead of a division.
        info = parse (makeExif (mm, { { 0x011B, 5, 1, exifExtraOffset (1) } }, rational (mm, 150, 0)));
        EXPECT_EQ (info.yResolution, 0.0f);

        // Thumbnail directory (reached through the next-directory link): its resolution is not the photo's.
        auto thumb = rational (mm, 0, 0);
        // A zero rational, then, 8 bytes in, a second one-entry directory: count at 8, entry at
        // 10, a zero next link at 22, and the rational 96/1 at 26, which the entry points to.
        thumb.resize (8 + 2 + 12 + 4 + 8);
        put16 (thumb, 8, 1, mm);
        put16 (thumb, 10, 0x011A, mm);
        put16 (thumb, 12, 5, mm);
        put32 (thumb, 14, 1, mm);
        put32 (thumb, 18, exifExtraOffset (1) + 8 + 2 + 12 + 4, mm);
        put32 (thumb, 26, 96, mm);
        put32 (thumb, 30, 1, mm);
        // The last argument links the first directory to the second one, yet the expected x
        // resolution stays 0.
        info = parse (makeExif (mm, { { 0x0112, 3, 1, 6 } }, thumb, exifExtraOffset (1) + 8));
        EXPECT_EQ (info.orientation, 6);
        EXPECT_EQ (info.xResolution, 0.0f);

        // A float that does not fit is ignored rather than converted.
        info = parse (makeExif (mm, { { 0x011A, 11, 1, 0x7f800000 } }));
        EXPECT_EQ (info.xResolution, 0.0f);
    }
}

TEST (JpegHeaderReader, DamagedExifNeverReadsOutside)
{
    const bool mm = true;
    // The offset just past a three-entry directory, where extra bytes begin.
    const auto end = exifExtraOffset (3);

    struct Case { const char* name; std::vector<ExifEntry> entries; std::vector<juce::uint8> extra; juce::uint32 next; int orientation; };
    // Each case puts a sound orientation beside damaged entries, and that orientation must still
    // come through; for the maker-note case it is 3, read after the note. An orientation stored as
    // text gives 0.
    const std::vector<Case> cases = {
        { "value pointer past the end", { { 0x0112, 3, 1, 6 }, { 0x010F, 2, 40, 0xfffffff0 }, { 0x011A, 5, 1, 0xfffffffc } }, {}, 0, 6 },
        { "too many components", { { 0x0112, 3, 1, 6 }, { 0x010F, 2, 70000, end }, { 0x011A, 5, 0x40000000, end } }, {}, 0, 6 },
        { "illegal formats", { { 0x0112, 3, 1, 6 }, { 0x011A, 13, 1, 0 }, { 0x011A, 0, 1, 0 } }, {}, 0, 6 },
        { "sub-directory past the end", { { 0x0112, 3, 1, 6 }, { 0x8769, 4, 1, 0x7fffffff }, { 0x8825, 4, 1, 0xffffffff } }, {}, 0, 6 },
        { "directory loop through the next link", { { 0x0112, 3, 1, 6 }, { 0x8769, 4, 1, 8 }, { 0xA005, 4, 1, 8 } }, {}, 8, 6 },
        { "GPS directory running off the end", { { 0x0112, 3, 1, 6 }, { 0x8825, 4, 1, end }, { 0, 0, 0, 0 } }, { 0xff, 0xff, 0, 2 }, 0, 6 },
        { "maker note of a Canon", { { 0x010F, 2, 6, end }, { 0x927C, 7, 16, end + 6 }, { 0x0112, 3, 1, 3 } },
          { 'C', 'a', 'n', 'o', 'n', 0, 0xff, 0x0f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, 0, 3 },
        { "orientation as a text", { { 0x0112, 2, 4, 0x36000000 } }, {}, 0, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (parse (makeExif (mm, c.entries, c.extra, c.next)).orientation, c.orientation) << c.name;

    // A rational with no components as the last entry of a block that ends with its directory.
    auto block = makeExif (mm, { { 0x0112, 3, 1, 8 }, { 0x011A, 5, 0, 0 } });
    // Dropping the last 4 bytes removes the next link, so the block ends right after the rational
    // entry with no components.
    block.setSize (block.getSize() - 4);
    const auto info = parse (block);
    EXPECT_EQ (info.orientation, 8);
    EXPECT_EQ (info.xResolution, 0.0f);

    // Headers that are not EXIF at all.
    for (const auto& bad : { bytes ("Exif\0\0", 6), bytes ("Exif\0\0XX*\0\10\0\0\0", 14), bytes ("Exif\0\0II\53\0\10\0\0\0", 14),
                             bytes ("Exif\0\0II*\0\377\377\0\0", 14), bytes ("Exif\0\0II*\0\0\0\0\0", 14) })
        EXPECT_EQ (parse (bad).orientation, 0);
}

TEST (JpegHeaderReader, SectionWalkStopsSafely)
{
    const auto exif = makeExif (false, { { 0x0112, 3, 1, 6 } });
    // The EXIF block goes into a 0xe1 section of an 8 x 8 JPEG.
    const auto jpeg = insertMarker (writeJpeg (makeTestImage (8, 8)), 0xe1, exif);
    QuietReader quiet;
    SxJpegExifInfo info;

    ASSERT_TRUE (SxJpegHeaderReader::read (jpeg.getData(), jpeg.getSize(), info));
    EXPECT_EQ (info.orientation, 6);

    // Cut inside the EXIF section: the read ends there, with nothing taken from it.
    for (size_t cut : { (size_t) 3, (size_t) 5, (size_t) 30 })
    {
        // Each cut still reports success, but the orientation found before is overwritten with 0.
        EXPECT_TRUE (SxJpegHeaderReader::read (jpeg.getData(), cut, info));
        EXPECT_EQ (info.orientation, 0);
    }

    // A section length below 2, and padding bytes before a marker.
    EXPECT_TRUE (SxJpegHeaderReader::read ("\xff\xd8\xff\xe1\x00\x01rest", 10, info));
    juce::MemoryOutputStream padded;
    padded.write ("\xff\xd8", 2);
    for (int i = 0; i < 20; ++i)
        padded.writeByte ((char) 0xff);
    // Skipping the first three bytes leaves 20 fill bytes in front of the first section's marker
    // code, yet orientation 6 is still found.
    padded.write (static_cast<const char*> (jpeg.getData()) + 3, jpeg.getSize() - 3);
    EXPECT_TRUE (SxJpegHeaderReader::read (padded.getData(), padded.getDataSize(), info));
    EXPECT_EQ (info.orientation, 6);

    // An EXIF section after the start of the scan is never looked at.
    const auto plain = writeJpeg (makeTestImage (8, 8));
    juce::MemoryOutputStream late;
    // The plain picture minus its last two bytes, followed by a second copy of the two opening
    // bytes and an EXIF section.
    late.write (plain.getData(), plain.getSize() - 2);
    late << insertMarker (bytes ("\xff\xd8", 2), 0xe1, exif);
    EXPECT_TRUE (SxJpegHeaderReader::read (late.getData(), late.getDataSize(), info));
    EXPECT_EQ (info.orientation, 0);
}

TEST (JpegHeaderReader, SetsTheCarriedOrientation)
{
    for (bool mm : { false, true })
    {
        // The make is four bytes stored inside the entry. Big-endian puts 41 42 43 00 in file
        // order and reads "ABC"; little-endian puts 00 first, so it reads as empty.
        auto block = makeExif (mm, { { 0x010F, 2, 4, 0x41424300 }, { 0x0112, 3, 1, 6 } });
        EXPECT_TRUE (SxJpegHeaderReader::setExifOrientation (block, 1));
        EXPECT_EQ (parse (block).orientation, 1);
        EXPECT_STREQ (parse (block).cameraMake, mm ? "ABC" : "");
    }

    auto noOrientation = makeExif (false, { { 0x010F, 2, 4, 0 } });
    // A block without an orientation entry, or one that fails to parse as EXIF, gives false.
    EXPECT_FALSE (SxJpegHeaderReader::setExifOrientation (noOrientation, 1));
    auto notExif = bytes ("Exif\0\0II*\0\10\0\0\0\5\0", 16);
    EXPECT_FALSE (SxJpegHeaderReader::setExifOrientation (notExif, 1));
}
