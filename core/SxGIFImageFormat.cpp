/*
 * Decodes the first frame of a GIF into an ARGB picture. The whole stream is read into memory and
 * walked by a bounds-checked Reader. Extension blocks are skipped, except that the graphic-control
 * block supplies the transparent index. The first image descriptor is LZW-decoded through
 * CodeReader, and the put lambda places each pixel, aware of interlacing, using the local or the
 * global Palette. A frame whose data ends early still returns its picture, marked incomplete.
 */
#include "core/SxGIFImageFormat.h"

#include "core/SxImageFileFormats.h"

namespace
{
// Bounds-checked reading of the file's bytes.
struct Reader
{
    const juce::uint8* data;
    size_t size;
    size_t pos = 0;

    // With pos kept at or below size, writing the test as n <= size - pos avoids the overflow that
    // pos + n could cause.
    bool has (size_t n) const { return n <= size - pos; }
    int byte() { return pos < size ? data[pos++] : -1; }
    int word()
    {
        if (! has (2))
            return -1;
        // Little-endian: bytes 0x40, 0x01 give 0x140, which is 320.
        const int v = data[pos] | (data[pos + 1] << 8);
        pos += 2;
        return v;
    }

    // Skips a chain of data sub-blocks; false when the file ends inside it.
    bool skipSubBlocks()
    {
        for (;;)
        {
            const int n = byte();
            if (n < 0)
                return false;
            if (n == 0)
                return true;
            if (! has ((size_t) n))
                return false;
            pos += (size_t) n;
        }
    }
};

// Reads LZW codes, least significant bit first, across the frame's data sub-blocks.
struct CodeReader
{
    Reader& in;
    int blockLeft = 0;
    bool ended = false;
    juce::uint32 bits = 0;
    int bitCount = 0;

    // Example: with codeSize 3 and the byte 0b10110101, the code is the low bits 101 = 5, and
    // 10110 remains with bitCount 5.
    int next (int codeSize)
    {
        while (bitCount < codeSize)
        {
            if (blockLeft == 0)
            {
                // A zero length byte or the end of the file ends the chain; ended makes later
                // calls return -1 without reading any further bytes.
                const int n = ended ? -1 : in.byte();
                if (n <= 0)
                {
                    ended = true;
                    return -1;
                }
                blockLeft = n;
            }

            const int b = in.byte();
            if (b < 0)
            {
                ended = true;
                return -1;
            }

            --blockLeft;
            bits |= (juce::uint32) b << bitCount;
            bitCount += 8;
        }

        const int code = (int) (bits & ((1u << codeSize) - 1));
        bits >>= codeSize;
        bitCount -= codeSize;
        return code;
    }
};

struct Palette
{
    juce::uint8 rgb[256 * 3] = {};
    int size = 0;

    bool read (Reader& in, int packed)
    {
        // The low three bits n give 2^(n+1) entries: 7 gives 256, which fills rgb exactly, and 0
        // gives 2.
        size = 2 << (packed & 7);
        if (! in.has ((size_t) size * 3))
            return false;
        std::memcpy (rgb, in.data + in.pos, (size_t) size * 3);
        in.pos += (size_t) size * 3;
        return true;
    }
};

// Row of the n-th decoded line of an interlaced frame.
int interlacedRow (int n, int height)
{
    const int passStart[4] = { 0, 4, 2, 1 }, passStep[4] = { 8, 8, 4, 2 };

    for (int pass = 0; pass < 4; ++pass)
    {
        const int rows = passStart[pass] < height ? (height - passStart[pass] + passStep[pass] - 1) / passStep[pass] : 0;
        if (n < rows)
            return passStart[pass] + n * passStep[pass];
        n -= rows;
    }

    return -1;
}
}

bool SxGIFImageFormat::canUnderstand (juce::InputStream& input)
{
    char header[4];
    // This consumes four bytes of the stream and checks only the "GIF8" prefix.
    return input.read (header, 4) == 4 && header[0] == 'G' && header[1] == 'I' && header[2] == 'F' && header[3] == '8';
}

bool SxGIFImageFormat::usesFileExtension (const juce::File& file)
{
    return file.hasFileExtension ("gif");
}

juce::Image SxGIFImageFormat::decodeImage (juce::InputStream& input)
{
    juce::MemoryBlock block;
    input.readIntoMemoryBlock (block);
    Reader in { static_cast<const juce::uint8*> (block.getData()), block.getSize() };

    // The 13 bytes are the 6-byte signature plus the 7-byte logical screen descriptor.
    if (! in.has (13) || std::memcmp (in.data, "GIF8", 4) != 0)
        return {};

    in.pos = 6;
    const int screenWidth = in.word(), screenHeight = in.word();
    const int screenPacked = in.byte();
    in.pos += 2;   // background colour and aspect ratio

    Palette global;
    if ((screenPacked & 0x80) != 0 && ! global.read (in, screenPacked))
        return {};

    int transparentIndex = -1;

    for (;;)
    {
        const int blockType = in.byte();

        if (blockType == 0x21)
        {
            const int label = in.byte();

            // Inside a graphic control block, the first byte is its size (4), bit 0 of the next
            // byte flags transparency, and the fourth byte after the size is the index; the last
            // such block before the frame wins.
            if (label == 0xf9 && in.has (6) && in.data[in.pos] == 4)
                transparentIndex = (in.data[in.pos + 1] & 1) != 0 ? in.data[in.pos + 4] : -1;

            if (label < 0 || ! in.skipSubBlocks())
                return {};

            continue;
        }

        // Only the first image descriptor is decoded, because the loop returns from inside this
        // branch.
        if (blockType != 0x2c)
            return {};   // the trailer or damage before any frame: no picture

        const int left = in.word(), top = in.word(), width = in.word(), height = in.word();
        const int packed = in.byte();

        if (packed < 0)
            return {};

        Palette local;
        if ((packed & 0x80) != 0 && ! local.read (in, packed))
            return {};

        const Palette& palette = (packed & 0x80) != 0 ? local : global;
        const bool interlaced = (packed & 0x40) != 0;

        // The canvas is the logical screen when its size is nonzero, otherwise the frame itself;
        // the frame is drawn at (left, top) inside it.
        const int imageWidth = screenWidth > 0 ? screenWidth : width;
        const int imageHeight = screenHeight > 0 ? screenHeight : height;

        if (! SxImageFileFormats::isAcceptableSize (imageWidth, imageHeight))
            return {};

        const int minCodeSize = in.byte();

        if (minCodeSize < 1 || minCodeSize > 11)
            return {};

        juce::Image image (juce::Image::ARGB, imageWidth, imageHeight, true);
        image.getProperties()->set ("originalImageHadAlpha", true);
        const juce::Image::BitmapData dest (image, juce::Image::BitmapData::writeOnly);

        // A zero-width frame gives a total of 0, so put, which divides by width, is never called.
        const juce::int64 total = (juce::int64) width * height;
        juce::int64 written = 0;

        auto put = [&] (int index)
        {
            const int x = (int) (written % width);
            const int n = (int) (written / width);
            const int y = interlaced ? interlacedRow (n, height) : n;
            ++written;

            const int px = left + x, py = top + y;

            if (px >= imageWidth || py >= imageHeight || y < 0 || index == transparentIndex || index >= palette.size)
                return;

            auto* p = reinterpret_cast<juce::PixelARGB*> (dest.getPixelPointer (px, py));
            p->setARGB (0xff, palette.rgb[index * 3], palette.rgb[index * 3 + 1], palette.rgb[index * 3 + 2]);
        };

        // LZW with the usual 12-bit table; every code is checked against the table before use.
        const int clear = 1 << minCodeSize, endOfData = clear + 1;
        std::vector<juce::uint16> prefix (4096);
        std::vector<juce::uint8> suffix (4096), stack;
        stack.reserve (4097);

        for (int i = 0; i < clear; ++i)
            suffix[(size_t) i] = (juce::uint8) i;

        CodeReader codes { in };
        int codeSize = minCodeSize + 1, nextCode = clear + 2, previous = -1, first = 0;

        while (written < total)
        {
            const int code = codes.next (codeSize);

            if (code < 0 || code == endOfData)
                break;

            if (code == clear)
            {
                codeSize = minCodeSize + 1;
                nextCode = clear + 2;
                previous = -1;
                continue;
            }

            // After a clear, only a literal (a code below clear) is accepted.
            if (previous < 0)
            {
                if (code > clear)
                    break;
                put (code);
                first = previous = code;
                continue;
            }

            // Only a code already in the table, or the one about to be added, is accepted; once
            // the table is full, that next code is refused.
            if (code > nextCode || (code == nextCode && nextCode >= 4096))
                break;

            stack.clear();
            int c = code;

            // When the code is not yet defined, its string is the previous string plus that
            // string's first byte, pushed first so it comes out last.
            if (code == nextCode)
            {
                stack.push_back ((juce::uint8) first);
                c = previous;
            }

            // Walks the prefix chain, pushing suffixes in reverse order; the size cap bounds the
            // walk even if the chain is damaged.
            while (c > endOfData && stack.size() < 4096)
            {
                stack.push_back (suffix[(size_t) c]);
                c = prefix[(size_t) c];
            }

            first = c < clear ? c : 0;
            stack.push_back ((juce::uint8) first);

            // The table stops growing at 4096 entries, and the code size stays at 12 until a
            // clear.
            if (nextCode < 4096)
            {
                prefix[(size_t) nextCode] = (juce::uint16) previous;
                suffix[(size_t) nextCode] = (juce::uint8) first;

                // Example: starting at minCodeSize 8, the width becomes 10 bits once nextCode
                // reaches 512.
                if (++nextCode == (1 << codeSize) && codeSize < 12)
                    ++codeSize;
            }

            previous = code;

            // The stack holds the string reversed, and output stops at total, so surplus data is
            // discarded.
            for (auto it = stack.rbegin(); it != stack.rend() && written < total; ++it)
                put (*it);
        }

        if (written < total)
            SxImageFileFormats::markIncomplete (image);

        return image;
    }
}
