/*
 * Reads a JPEG's marker sections up to the start of the scan, taking the JFIF densities from APP0
 * and walking the TIFF directories of an APP1 "Exif" block for orientation, resolution and camera
 * make. readSections finds each marker, loads its length-prefixed section into one reused buffer
 * and dispatches on the code. For EXIF it calls openExifBlock to check the headers and then hands
 * the TIFF data to an ExifWalker, which recurses through linked and pointed-to directories.
 * Diagnostics pass through warn, which an atomic flag mutes for all threads and quietHere mutes
 * for one. setExifOrientation patches the orientation bytes of the main directory in place.
 */
#include "core/SxJpegHeaderReader.h"

#include <atomic>
#include <cfloat>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

// Filled only by readJpegFile, which clears it first.
SxJpegExifInfo JpegExifInfo;

namespace
{
// Atomic so that setWarningsEnabled can flip it while other threads are calling warn.
std::atomic<bool> warningsEnabled { true };

// Per-thread mute, so a rewrite on one thread does not silence reads on another.
thread_local bool quietHere = false;

void warn (const char* format, ...)
{
    if (quietHere || ! warningsEnabled.load())
        return;

    // vsnprintf truncates longer messages to fit the 256 bytes instead of overflowing.
    char message[256];
    va_list args;
    va_start (args, format);
    std::vsnprintf (message, sizeof (message), format, args);
    va_end (args);
    std::fprintf (stderr, "\nNonfatal Error : %s\n", message);
}

// Size in bytes of one component for each TIFF format code 1-12; index 0 is a zero-sized
// placeholder. For example, code 5 (rational) is 8: two 32-bit values.
constexpr int bytesPerFormat[13] = { 0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8 };

// Real files have a handful of directories (main, EXIF, interoperability, GPS, thumbnail); the
// limit keeps a crafted block whose links fan out from costing more than a few microseconds.
constexpr int maxDirectoriesPerBlock = 32;

// Walks the TIFF structure inside an EXIF block. Every read is checked against the block's
// length first; offsets are 32-bit values from the file and are compared in 64 bits.
class ExifWalker
{
public:
    // The record and the date counter are references, so results outlive the walker; the visited
    // list and the orientation count belong to this one block.
    ExifWalker (const juce::uint8* tiffData, size_t tiffLength, bool motorolaOrder, SxJpegExifInfo& record, int& dates)
        : tiff (tiffData), length (tiffLength), motorola (motorolaOrder), info (record), dateCount (dates)
    {
    }

    // Reads one directory at start (an offset into the TIFF data): a 2-byte count, 12-byte
    // entries, then a 4-byte link to a next directory, which is walked one level deeper. The level
    // limit and the visited list stop deep or cyclic chains.
    void walkDirectory (juce::uint64 start, int level)
    {
        if (level > 4)
        {
            warn ("Maximum Exif directory nesting exceeded (corrupt Exif header)");
            return;
        }

        for (auto v : visited)
        {
            if (v == start)
            {
                warn ("Exif directory loop at offset %u", (unsigned) start);
                return;
            }
        }

        if ((int) visited.size() >= maxDirectoriesPerBlock)
        {
            warn ("Too many Exif directories");
            return;
        }

        visited.push_back (start);

        // The 2-byte entry count itself must lie inside the block.
        if (start + 2 > length)
        {
            warn ("Illegally sized Exif subdirectory (%d entries)", 0);
            return;
        }

        const unsigned numEntries = get16 (start);
        // For example, 3 entries at offset 8 end at 8 + 2 + 36 = 46, and the link would occupy
        // bytes 46-49.
        const juce::uint64 dirEnd = start + 2 + 12 * (juce::uint64) numEntries;

        // Accepts entries that end exactly at the block end or two bytes short of it (no link, or
        // a cut-off link); any other shortfall rejects the whole directory.
        if (dirEnd + 4 > length && dirEnd != length && dirEnd + 2 != length)
        {
            warn ("Illegally sized Exif subdirectory (%d entries)", (int) numEntries);
            return;
        }

        for (unsigned i = 0; i < numEntries; ++i)
            processEntry (start + 2 + 12 * (juce::uint64) i, level);

        // The link is followed only when all four of its bytes are inside the block.
        if (dirEnd + 4 <= length)
        {
            const juce::uint64 next = get32 (dirEnd);

            if (next != 0)
            {
                // A link past the block is dropped; it is reported only when it points 20 or more
                // bytes beyond.
                if (next >= length)
                {
                    if (next >= length + 20)
                        warn ("Illegal subdirectory link in Exif header");
                }
                else
                {
                    walkDirectory (next, level + 1);
                }
            }
        }
    }

private:
    // Where an entry's value lies and how many bytes convert may read there.
    struct Value
    {
        juce::uint64 offset = 0;
        juce::uint64 available = 0;   // bytes readable at offset
        juce::uint64 byteCount = 0;
        int format = 0;
    };

    // Reads without a bounds check: the caller must keep offset + 2 within the block, as get32
    // needs offset + 4.
    unsigned get16 (juce::uint64 offset) const
    {
        const auto* p = tiff + offset;
        return motorola ? (unsigned) ((p[0] << 8) | p[1]) : (unsigned) ((p[1] << 8) | p[0]);
    }

    juce::uint32 get32 (juce::uint64 offset) const
    {
        const auto* p = tiff + offset;
        return motorola ? ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | p[3]
                        : ((juce::uint32) p[3] << 24) | ((juce::uint32) p[2] << 16) | ((juce::uint32) p[1] << 8) | p[0];
    }

    // Gives the first component as a double. Formats 2 and 7 (text, raw bytes) and unknown codes
    // warn and give 0; a known number format with too few readable bytes gives 0 silently.
    double convert (const Value& v) const
    {
        if (v.format < 1 || v.format > 12 || v.available < (juce::uint64) bytesPerFormat[v.format])
        {
            if (v.format == 2 || v.format == 7 || v.format < 1 || v.format > 12)
                warn ("Illegal format code %d in Exif header", v.format);

            return 0.0;
        }

        const auto o = v.offset;

        switch (v.format)
        {
            case 1:  return tiff[o];
            case 6:  return (signed char) tiff[o];
            case 3:  return get16 (o);
            case 8:  return (juce::int16) get16 (o);
            case 4:  return get32 (o);
            case 9:  return (juce::int32) get32 (o);
            // Unsigned rational: for example 72/1 gives 72.0. A zero denominator gives 0 rather
            // than infinity.
            case 5:
            {
                const auto den = get32 (o + 4);
                return den == 0 ? 0.0 : (double) get32 (o) / (double) den;
            }
            case 10:
            {
                const auto den = (juce::int32) get32 (o + 4);
                return den == 0 ? 0.0 : (double) (juce::int32) get32 (o) / (double) den;
            }
            case 11:
            {
                const auto bits = get32 (o);
                float f;
                std::memcpy (&f, &bits, 4);
                return f;
            }
            case 12:
            {
                const juce::uint64 a = get32 (o), b = get32 (o + 4);
                // The two 32-bit halves are joined in block order: in big-endian ('MM') blocks the
                // high half comes first.
                const juce::uint64 bits = motorola ? (a << 32) | b : (b << 32) | a;
                double d;
                std::memcpy (&d, &bits, 8);
                return d;
            }
            default:
                warn ("Illegal format code %d in Exif header", v.format);
                return 0.0;
        }
    }

    // Locates an entry's value; false (after a warning) when it lies outside the block.
    bool locateValue (juce::uint64 entry, unsigned tag, Value& v, const char* formatWarning,
                      const char* countWarning, const char* pointerWarning) const
    {
        // Entry layout: tag (2 bytes), format (2), component count (4), then the value or its
        // offset (4).
        v.format = (int) get16 (entry + 2);
        const juce::uint64 components = get32 (entry + 4);

        if (v.format > 12)
        {
            warn (formatWarning, v.format, tag);
            return false;
        }

        // The cap keeps byteCount at most 65536 * 8, so the sum with a 32-bit offset below cannot
        // overflow.
        if (components > 65536)
        {
            warn (countWarning, (int) components, tag);
            return false;
        }

        v.byteCount = components * (juce::uint64) bytesPerFormat[v.format];

        // Values over four bytes are stored elsewhere at the given offset; smaller ones sit in the
        // entry's last field, where all four bytes are readable. For example, one rational (8
        // bytes) is stored elsewhere, while two shorts (4 bytes) are inline.
        if (v.byteCount > 4)
        {
            v.offset = get32 (entry + 8);

            if (v.offset + v.byteCount > length)
            {
                warn (pointerWarning, tag);
                return false;
            }

            v.available = v.byteCount;
        }
        else
        {
            v.offset = entry + 8;
            v.available = 4;
        }

        return true;
    }

    void processEntry (juce::uint64 entry, int level)
    {
        const unsigned tag = get16 (entry);
        Value v;

        if (! locateValue (entry, tag, v, "Illegal number format %d for tag %04x in Exif",
                           "Too many components %d for tag %04x in Exif", "Illegal value pointer for tag %04x in Exif"))
            return;

        switch (tag)
        {
            case 0x0112:
            {
                // The first orientation tag sets the value and the second is only counted. Only
                // from the third on does it warn and skip the range check.
                if (orientationCount >= 2)
                {
                    warn ("More than two orientation in Exif");
                    break;
                }

                if (orientationCount++ == 0)
                {
                    const double d = convert (v);
                    // Out-of-range values and NaN become 1000 before the int conversion, and the
                    // 0-8 check below turns that into 0.
                    info.orientation = (d >= -1000.0 && d <= 1000.0) ? (int) d : 1000;
                }

                // Anything outside 0-8 warns and is stored as 0, meaning none.
                if (info.orientation < 0 || info.orientation > 8)
                {
                    warn ("Undefined rotation value %d in Exif", info.orientation);
                    info.orientation = 0;
                }
                break;
            }

            case 0x011A:
            case 0x011B:
            {
                // Directories reached by a link or a pointer are at level 1 or deeper, so only the
                // main directory sets the resolution.
                if (level != 0)
                    break;

                // Out-of-range values would not survive the conversion to float: ignored.
                const double d = convert (v);

                // NaN fails both comparisons and is ignored as well.
                if (! (d >= 0.0 && d <= FLT_MAX))
                    break;

                auto& mine = tag == 0x011A ? info.xResolution : info.yResolution;
                auto& other = tag == 0x011A ? info.yResolution : info.xResolution;
                mine = (float) d;

                // A lone X or Y value fills the other axis until that axis's own tag arrives; for
                // example, only X = 300 gives 300 x 300.
                if (other == 0.0f)
                    other = mine;
                break;
            }

            case 0x010F:
            {
                // Copies at most 31 bytes and stops at a zero, so cameraMake always keeps a
                // terminating zero in its 32 bytes.
                const auto n = (size_t) juce::jmin ((juce::uint64) 31, v.byteCount, v.available);
                std::memset (info.cameraMake, 0, sizeof (info.cameraMake));

                for (size_t i = 0; i < n && tiff[v.offset + i] != 0; ++i)
                    info.cameraMake[i] = (char) tiff[v.offset + i];
                break;
            }

            case 0x0132:
            case 0x9003:
            case 0x9004:
                // Dates are only counted. The counter is the caller's, so it runs across all the
                // directories of one read.
                if (++dateCount > 10)
                    warn ("More than %d date fields in Exif.  This is nuts", 10);
                break;

            // EXIF sub-directory and interoperability pointers: walked one level deeper, sharing
            // the visited list and its limit.
            case 0x8769:
            case 0xA005:
            {
                const juce::uint64 target = get32 (v.offset);

                if (target >= length)
                    warn ("Illegal Exif or interop ofset directory link");
                else
                    walkDirectory (target, level + 1);
                break;
            }

            // The GPS directory is checked for warnings only; nothing from it reaches the record.
            case 0x8825:
            {
                const juce::uint64 target = get32 (v.offset);

                if (target >= length)
                    warn ("Illegal GPS directory link in Exif");
                else
                    walkGps (target);
                break;
            }

            // Depends on order: the make tag must already have been read when this entry is
            // reached, or the maker note is skipped.
            case 0x927C:
                if (std::strstr (info.cameraMake, "Canon") != nullptr)
                    walkCanonMakerNote (v.offset);
                break;

            default:
                break;
        }
    }

    // Checks each GPS entry's format and value pointer and warns about problems. It stops at the
    // first entry that runs past the block.
    void walkGps (juce::uint64 start)
    {
        if (start + 2 > length)
        {
            warn ("GPS info directory goes past end of exif");
            return;
        }

        const unsigned numEntries = get16 (start);

        for (unsigned i = 0; i < numEntries; ++i)
        {
            const juce::uint64 entry = start + 2 + 12 * (juce::uint64) i;

            if (entry + 12 > length)
            {
                warn ("GPS info directory goes past end of exif");
                return;
            }

            const unsigned tag = get16 (entry);
            const int format = (int) get16 (entry + 2);
            const juce::uint64 components = get32 (entry + 4);

            if (format < 1 || format > 12)
            {
                warn ("Illegal number format %d for Exif gps tag %04x", format, tag);
                continue;
            }

            const juce::uint64 byteCount = components * (juce::uint64) bytesPerFormat[format];

            if (byteCount > 4 && (juce::uint64) get32 (entry + 8) + byteCount > length)
            {
                warn ("Illegal value pointer for Exif gps tag %04x", tag);
                continue;
            }

            // GPS tags 2 and 4 hold latitude and longitude, which are expected as rationals.
            if ((tag == 2 || tag == 4) && format != 5)
                warn ("Inappropriate format (%d) for Exif GPS coordinates!", format);
        }
    }

    // Runs locateValue over the maker note entries for its warnings only; the values are
    // discarded.
    void walkCanonMakerNote (juce::uint64 start)
    {
        // Canon maker notes are Intel-ordered whatever the block says.
        const bool blockOrder = motorola;
        motorola = false;

        if (start + 2 <= length)
        {
            const unsigned numEntries = get16 (start);

            if (start + 2 + 12 * (juce::uint64) numEntries > length)
            {
                warn ("Illegally sized Exif makernote subdir (%d entries)", (int) numEntries);
            }
            else
            {
                for (unsigned i = 0; i < numEntries; ++i)
                {
                    const juce::uint64 entry = start + 2 + 12 * (juce::uint64) i;
                    Value v;
                    locateValue (entry, get16 (entry), v, "Illegal Exif number format %d for maker tag %04x",
                                 "Too many components (%d) for Exif maker tag %04x",
                                 "Illegal value pointer for Exif maker tag %04x");
                }
            }
        }

        // Restores the block's order, because the enclosing directory's remaining entries are
        // still read with this walker.
        motorola = blockOrder;
    }

    const juce::uint8* tiff;
    // Length of the TIFF data; every offset in the block is relative to tiff.
    const juce::uint64 length;
    bool motorola;
    SxJpegExifInfo& info;
    int& dateCount;
    int orientationCount = 0;
    // Directory offsets already walked in this block; its size is also the directory count checked
    // against the limit.
    std::vector<juce::uint64> visited;
};

// Checks the "Exif" header and the TIFF header; gives the TIFF data, its order and first directory.
bool openExifBlock (const juce::uint8* data, size_t numBytes, bool& motorola, juce::uint64& firstDirectory)
{
    // The data must start with "Exif" and two zero bytes, followed by an 8-byte TIFF header
    // (byte-order mark, 42, first directory offset); hence at least 14 bytes.
    if (numBytes < 6 || std::memcmp (data, "Exif\0\0", 6) != 0)
    {
        warn ("Incorrect Exif header");
        return false;
    }

    if (numBytes < 14)
    {
        warn ("Invalid Exif start (1)");
        return false;
    }

    const auto* tiff = data + 6;

    if (tiff[0] == 'I' && tiff[1] == 'I')
        motorola = false;
    else if (tiff[0] == 'M' && tiff[1] == 'M')
        motorola = true;
    else
    {
        warn ("Invalid Exif alignment marker.");
        return false;
    }

    const unsigned magic = motorola ? (unsigned) ((tiff[2] << 8) | tiff[3]) : (unsigned) ((tiff[3] << 8) | tiff[2]);

    if (magic != 42)
    {
        warn ("Invalid Exif start (1)");
        return false;
    }

    firstDirectory = motorola ? ((juce::uint64) tiff[4] << 24) | ((juce::uint64) tiff[5] << 16) | ((juce::uint64) tiff[6] << 8) | tiff[7]
                              : ((juce::uint64) tiff[7] << 24) | ((juce::uint64) tiff[6] << 16) | ((juce::uint64) tiff[5] << 8) | tiff[4];

    // The section length counts the two length bytes in front of this data.
    const juce::uint64 sectionLength = numBytes + 2;

    // Example: 100 bytes of data give a section length of 102, so the first directory must lie
    // between offsets 8 and 86.
    if (firstDirectory < 8 || firstDirectory + 16 > sectionLength)
    {
        warn ("invalid offset for first Exif IFD value");
        return false;
    }

    // Only warns; the block is still walked.
    if (firstDirectory > 16)
        warn ("Suspicious offset of first Exif IFD value");

    return true;
}

// Date counter for readJpegFile, reset together with JpegExifInfo.
int readDates = 0;

// Returns false only when the first two bytes are not FF D8. A truncated or malformed header still
// returns true with whatever was read. Without an APP0, the record keeps 300 x 300 in units 1.
bool readSections (juce::InputStream& in, SxJpegExifInfo& info, int& dateCount)
{
    auto next = [&in]() -> int
    {
        unsigned char c;
        return in.read (&c, 1) == 1 ? (int) c : -1;
    };

    info = {};

    if (next() != 0xff || next() != 0xd8)
        return false;

    info.jfifXDensity = 300;
    info.jfifYDensity = 300;
    info.jfifUnits = 1;
    info.orientation = 0;

    std::vector<juce::uint8> section;

    for (;;)
    {
        // Skips bytes until a non-FF byte follows an FF; a run of FF bytes is padding. count
        // includes the marker byte.
        int count = 0, previous = 0, marker = 0;

        for (;;)
        {
            const int c = next();

            if (c < 0)
                return true;

            ++count;

            if (previous == 0xff && c != 0xff)
            {
                marker = c;
                break;
            }

            previous = c;
        }

        // A plain "FF E1" gives count 2 and no warning. The reported number leaves out the final
        // FF and the marker byte.
        if (count - 1 > 10)
            warn ("Extraneous %d padding bytes before section %02X", count - 2, marker);

        const int high = next();
        const int low = next();

        if (high < 0 || low < 0)
            return true;

        // Big-endian length that includes its own two bytes: "00 10" means 16 bytes, 14 of them
        // data.
        const int length = (high << 8) | low;

        // A section must at least hold its own length; anything shorter ends the read.
        if (length < 2)
            return true;

        // The buffer is reused for every section. The length bytes are copied in so that the
        // section's data starts at index 2, matching the offsets used below.
        section.resize ((size_t) length);
        section[0] = (juce::uint8) high;
        section[1] = (juce::uint8) low;

        if (length > 2 && in.read (section.data() + 2, length - 2) != length - 2)
            return true;

        switch (marker)
        {
            // Start of scan: the header is over, and the image data is not read.
            case 0xda:
                return true;

            case 0xd9:
                warn ("No image in jpeg!");
                return true;

            case 0xe0:
                if (length < 7 || std::memcmp (section.data() + 2, "JFIF\0", 5) != 0)
                    warn ("Header missing JFIF marker");

                // A 16-byte APP0 holds units at 9 and X and Y densities at 10-11 and 12-13. These
                // are taken even when the "JFIF" identifier was missing.
                if (length >= 16)
                {
                    info.jfifPresent = true;
                    info.jfifUnits = section[9];
                    info.jfifXDensity = (section[10] << 8) | section[11];
                    info.jfifYDensity = (section[12] << 8) | section[13];
                }
                else
                {
                    warn ("Jfif header too short");
                }
                break;

            case 0xe1:
                // openExifBlock gets the data after the length bytes; the walker gets the TIFF
                // data, 2 + 6 bytes further in.
                if (length >= 6 && std::memcmp (section.data() + 2, "Exif", 4) == 0)
                {
                    bool motorola = false;
                    juce::uint64 first = 0;

                    if (openExifBlock (section.data() + 2, section.size() - 2, motorola, first))
                        ExifWalker (section.data() + 8, section.size() - 8, motorola, info, dateCount).walkDirectory (first, 0);
                }
                break;

            default:
                break;
        }
    }
}
}

void resetJpegSections()
{
    // Sections are parsed one at a time and never kept past a read: nothing to release here.
}

// Returns 1 whatever readSections returns, as long as the file opens.
int readJpegFile (const char* path)
{
    JpegExifInfo = {};
    readDates = 0;

    if (path == nullptr)
        return 0;

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path));
    juce::FileInputStream stream (file);

    if (! stream.openedOk())
    {
        std::fprintf (stderr, "can't open '%s'\n", path);
        return 0;
    }

    // readSections reads single bytes while looking for markers; buffering keeps that from being
    // one file read per byte.
    juce::BufferedInputStream buffered (stream, 4096);
    readSections (buffered, JpegExifInfo, readDates);
    return 1;
}

namespace SxJpegHeaderReader
{
bool read (juce::InputStream& input, SxJpegExifInfo& info)
{
    // A fresh date counter per call, so calls on different threads share no state other than the
    // warning flag.
    int dates = 0;
    return readSections (input, info, dates);
}

bool read (const void* data, size_t numBytes, SxJpegExifInfo& info)
{
    // Null data clears the record and reports the stream as not a JPEG.
    if (data == nullptr)
    {
        info = {};
        return false;
    }

    juce::MemoryInputStream stream (data, numBytes, false);
    return read (stream, info);
}

// Does not clear info first: only the fields the block supplies are overwritten.
void parseExif (const void* app1Data, size_t numBytes, SxJpegExifInfo& info)
{
    const auto* data = static_cast<const juce::uint8*> (app1Data);
    bool motorola = false;
    juce::uint64 first = 0;
    int dates = 0;

    if (data != nullptr && openExifBlock (data, numBytes, motorola, first))
        ExifWalker (data + 6, numBytes - 6, motorola, info, dates).walkDirectory (first, 0);
}

// Edits only the main directory; links and sub-directories are not followed. Only entries in the
// SHORT format are changed, each one that matches.
bool setExifOrientation (juce::MemoryBlock& app1Data, int orientation)
{
    auto* data = static_cast<juce::uint8*> (app1Data.getData());
    const size_t numBytes = app1Data.getSize();
    bool motorola = false;
    juce::uint64 first = 0;

    // Rewriting is not reading a file: whatever is wrong with the block was reported when it was read.
    quietHere = true;
    const bool ok = data != nullptr && openExifBlock (data, numBytes, motorola, first);
    quietHere = false;

    if (! ok)
        return false;

    auto* tiff = data + 6;
    const juce::uint64 length = numBytes - 6;

    auto get16 = [&] (juce::uint64 o) { return motorola ? (unsigned) ((tiff[o] << 8) | tiff[o + 1]) : (unsigned) ((tiff[o + 1] << 8) | tiff[o]); };

    // The entry count must be inside the block before it is read.
    if (first + 2 > length)
        return false;

    const unsigned numEntries = get16 (first);
    bool changed = false;

    for (unsigned i = 0; i < numEntries; ++i)
    {
        const juce::uint64 entry = first + 2 + 12 * (juce::uint64) i;

        // Stops at the first entry that runs past the block; earlier changes stay.
        if (entry + 12 > length)
            break;

        // The orientation is one SHORT, stored in the entry itself.
        if (get16 (entry) == 0x0112 && get16 (entry + 2) == 3)
        {
            auto* p = tiff + entry + 8;
            const auto value = (unsigned) orientation;
            // Writes the low 16 bits in block order; for example, 6 in little-endian ('II') order
            // is stored as 06 00.
            p[motorola ? 0 : 1] = (juce::uint8) (value >> 8);
            p[motorola ? 1 : 0] = (juce::uint8) (value & 0xff);
            changed = true;
        }
    }

    // False when no SHORT orientation entry was found; the block is then left unchanged.
    return changed;
}

void setWarningsEnabled (bool enabled) noexcept
{
    // Applies to every thread. setExifOrientation's per-thread mute is separate and does not touch
    // this flag.
    warningsEnabled.store (enabled);
}
}
