// The byte forms of the image buffers: inside a property set (compressed or raw), the "IMAG"
// stream block, and the unedited-copy file.
#include "core/SxImageAlphaByte.h"
#include "core/SxImageRgbaBytes.h"

#include "core/ProductInfo.h"
#include "core/SxBase64.h"
#include "core/SxPropertySet.h"
#include "platform/KnownFolders.h"

namespace
{
// Compared with the first four bytes of a stream read little-endian; a stream that does not start
// with it is read as bare compressed content.
constexpr int imageMagic = 0x47414D49; // "IMAG"
constexpr int maxFormSide = 32767;     // the forms store sizes as signed 16-bit values
// Growth step for readAvailable: the block is never more than 64 KB larger than the bytes read so
// far.
constexpr size_t readChunk = 1 << 16;

// The common content after inflating: swap flag, 16-bit width and height, then the pixels.
struct ImageContent
{
    bool swap = false;
    int width = 0, height = 0;
    juce::MemoryBlock pixels;
    bool complete = false; // every pixel byte the sizes call for arrived
};

int readInt16 (juce::InputStream& in)
{
    char b[2];
    // Sign-extended, so stored values above 32767 come back negative. A short read gives 0, which
    // the callers treat as an empty picture.
    return in.read (b, 2) == 2 ? (int) (int16_t) juce::ByteOrder::littleEndianShort (b) : 0;
}

// Reads up to maxBytes into out, growing it only as data arrives, so a length or size taken from
// damaged data never becomes an allocation larger than the bytes actually present.
size_t readAvailable (juce::InputStream& in, juce::MemoryBlock& out, size_t maxBytes)
{
    size_t got = 0;
    out.reset();

    while (got < maxBytes)
    {
        const size_t want = juce::jmin (readChunk, maxBytes - got);
        out.setSize (got + want, false);
        // Each pass asks for at most 64 KB. A result of zero or less means end of data or an
        // error; it stops the loop, and the block is trimmed to what arrived.
        const int n = in.read (static_cast<char*> (out.getData()) + got, (int) want);
        if (n <= 0)
            break;
        got += (size_t) n;
    }

    out.setSize (got, false);
    return got;
}

ImageContent readContent (juce::InputStream& inflater, int bytesPerPixel)
{
    ImageContent c;
    char flag = 0;
    // Any nonzero flag byte means the channel order must be swapped; a missing byte counts as no
    // swap.
    c.swap = inflater.read (&flag, 1) == 1 && flag != 0;
    c.width = readInt16 (inflater);
    // With zero width the height is not read and stays 0.
    if (c.width != 0)
        c.height = readInt16 (inflater);

    if (c.width > 0 && c.height > 0)
    {
        // A 100x50 RGBA picture needs 100*50*4 = 20000 bytes; if fewer arrive, complete stays
        // false.
        const size_t needed = (size_t) c.width * (size_t) c.height * (size_t) bytesPerPixel;
        c.complete = readAvailable (inflater, c.pixels, needed) == needed;
    }

    return c;
}

ImageContent inflateContent (const void* data, size_t size, int bytesPerPixel)
{
    juce::MemoryInputStream source (data, size, false);
    // The source is not owned by the inflater, so both live only for this call and the caller's
    // data is never freed here.
    juce::GZIPDecompressorInputStream inflater (&source, false, juce::GZIPDecompressorInputStream::zlibFormat);
    return readContent (inflater, bytesPerPixel);
}

juce::MemoryBlock compressContent (const void* pixels, int width, int height, int bytesPerPixel)
{
    juce::MemoryOutputStream block;
    {
        juce::GZIPCompressorOutputStream zip (block);
        // Negative sizes count as zero pixels, so nothing follows the header for them.
        const size_t numBytes = (size_t) juce::jmax (0, width) * (size_t) juce::jmax (0, height) * (size_t) bytesPerPixel;
        // The layout is a flag byte 0 (no swap), then width and height as little-endian 16-bit
        // values, then the pixels; the && chain stops at the first failed write.
        if (zip.writeByte (0) && zip.writeShort ((short) width) && zip.writeShort ((short) height) && numBytes > 0)
            zip.write (pixels, numBytes);
        // The compressor is destroyed at the closing brace, which finishes the zlib stream before
        // the memory block is taken.
        zip.flush();
    }
    return block.getMemoryBlock();
}

bool fitsForm (int width, int height)
{
    return width >= 0 && height >= 0 && width <= maxFormSide && height <= maxFormSide;
}

void saveForm (SxPropertySet& set, const juce::String& prefix, bool raw,
               const void* pixels, int width, int height, int bytesPerPixel)
{
    const auto dataKey = prefix + "_data";

    if (raw)
    {
        // The raw form stores the sizes as separate numbers and has no swap flag, so the 16-bit
        // side limit does not apply to it.
        set.setFloat (prefix + "_width", (float) width);
        set.setFloat (prefix + "_height", (float) height);
        const size_t numBytes = (size_t) juce::jmax (0, width) * (size_t) juce::jmax (0, height) * (size_t) bytesPerPixel;
        set.setString (dataKey, SxBase64::encode (pixels, numBytes));
        return;
    }

    // A side above 32767 would come back negative or as a different size: store nothing rather
    // than a wrong picture, so that readers see the picture as absent.
    if (! fitsForm (width, height))
    {
        set.removeValue (dataKey);
        return;
    }

    set.setString (dataKey, SxBase64::encode (compressContent (pixels, width, height, bytesPerPixel)));
}

int sizeFromText (const SxPropertySet& set, const juce::String& key)
{
    const double v = set.getDoubleValue (key, 0.0);
    // Negative, NaN and too-large values all become 0, so the cast to int is always defined.
    return v >= 0.0 && v < 2147483647.0 ? (int) v : 0;
}

// Fills content from the raw or compressed form; false when the picture is absent or refused.
bool readForm (const juce::String& prefix, const SxPropertySet& set, bool raw, int bytesPerPixel, ImageContent& c)
{
    const auto text = set.getValue (prefix + "_data");
    juce::MemoryBlock bytes;

    if (raw)
    {
        // Never null: sizes the decoded bytes cannot fill give an empty buffer.
        SxBase64::decode (text, bytes);
        c.width = sizeFromText (set, prefix + "_width");
        c.height = sizeFromText (set, prefix + "_height");
        const auto needed = (juce::uint64) c.width * (juce::uint64) c.height * (juce::uint64) bytesPerPixel;
        // Zero sides, 2^30 pixels or more, or fewer decoded bytes than needed give an empty
        // picture, not a failure. For example, a 10x10 RGBA picture with 399 bytes needs 400 and
        // comes back empty.
        if (c.width == 0 || c.height == 0 || (juce::uint64) c.width * (juce::uint64) c.height >= (1u << 30)
            || needed > bytes.getSize())
        {
            c.width = c.height = 0;
            return true;
        }

        // Only the bytes the sizes call for are kept; extra decoded bytes are dropped.
        c.pixels.replaceAll (bytes.getData(), (size_t) needed);
        c.complete = true;
        return true;
    }

    // An empty text in compressed form means no picture, so null is returned rather than an empty
    // image.
    if (text.isEmpty())
        return false;

    // If base64 decoding fails, c keeps its zero sizes; that passes the check below and gives an
    // empty picture.
    if (SxBase64::decode (text, bytes))
        c = inflateContent (bytes.getData(), bytes.getSize(), bytesPerPixel);

    // Negative sizes (a side above 32767 written by an old version) and pixel data cut short are
    // refused: the sizes alone could otherwise ask for gigabytes.
    if (c.width < 0 || c.height < 0 || (c.width > 0 && c.height > 0 && ! c.complete))
        return false;

    return true;
}

juce::File tempFileFor (const juce::String& fileName)
{
    // Inside the roaming application-data folder, in a subfolder named after the product.
    return platform::getKnownFolder (platform::KnownFolder::roamingAppData)
        .getChildFile (ProductInfo::getProductName())
        .getChildFile (fileName);
}
} // namespace

//==============================================================================
void SxImageRgbaBytes::saveToPropertySet (SxPropertySet& set, const juce::String& prefix, bool raw) const
{
    saveForm (set, prefix, raw, pixels, width, height, 4);
}

void SxImageAlphaByte::saveToPropertySet (SxPropertySet& set, const juce::String& prefix, bool raw) const
{
    saveForm (set, prefix, raw, data, width, height, 1);
}

static SxImageRgbaBytes* makeRgbaImage (const ImageContent& c)
{
    // Non-positive sizes give an empty buffer. Otherwise the copy length is the pixel block's
    // size, which every caller here has checked equals width*height*4.
    if (c.width <= 0 || c.height <= 0)
        return new SxImageRgbaBytes();

    auto* image = new SxImageRgbaBytes (c.width, c.height);
    std::memcpy (image->getPixels(), c.pixels.getData(), c.pixels.getSize());
    return image;
}

SxImageRgbaBytes* SxImageRgbaBytes::readFromPropertySet (const juce::String& prefix, const SxPropertySet& set, bool raw)
{
    ImageContent c;
    if (! readForm (prefix, set, raw, 4, c))
        return nullptr;

    auto* image = makeRgbaImage (c);

    // Only the compressed form carries the flag; the swap reverses the four bytes of each pixel.
    if (c.swap && ! raw)
    {
        auto* p = image->getPixels();
        for (size_t i = 0, n = (size_t) image->width * (size_t) image->height; i < n; ++i, p += 4)
        {
            std::swap (p[0], p[3]);
            std::swap (p[1], p[2]);
        }
    }

    return image;
}

SxImageAlphaByte* SxImageAlphaByte::readFromPropertySet (const juce::String& prefix, const SxPropertySet& set, bool raw)
{
    ImageContent c;
    if (! readForm (prefix, set, raw, 1, c))
        return nullptr;

    // An absent-size picture that was still accepted becomes an empty mask rather than null.
    if (c.width <= 0 || c.height <= 0)
        return new SxImageAlphaByte();

    auto* image = new SxImageAlphaByte (c.width, c.height);
    std::memcpy (image->data, c.pixels.getData(), c.pixels.getSize());
    return image;
}

SxImageRgbaBytes* SxImageRgbaBytes::readFromStream (juce::InputStream& in)
{
    const auto start = in.getPosition();
    char magic[4];

    // A block that starts with the magic has a length-prefixed compressed body; anything else is
    // read as bare compressed content from the start.
    if (in.read (magic, 4) == 4 && (int) juce::ByteOrder::littleEndianInt (magic) == imageMagic)
    {
        char lengthBytes[4];
        if (in.read (lengthBytes, 4) != 4)
            return nullptr;

        const int length = (int) juce::ByteOrder::littleEndianInt (lengthBytes);
        if (length < 0)
            return nullptr;

        juce::MemoryBlock block;
        // Reads at most length bytes, fewer if the stream ends, so inflating never runs into data
        // that follows the block.
        readAvailable (in, block, (size_t) length);
        const auto c = inflateContent (block.getData(), block.getSize(), 4);

        // Unlike the bare form, a block holding an empty picture is refused.
        if (c.width <= 0 || c.height <= 0 || ! c.complete)
            return nullptr;
        return makeRgbaImage (c);
    }

    // Rewound so the inflater also sees the four bytes used by the probe.
    in.setPosition (start);
    juce::GZIPDecompressorInputStream inflater (&in, false, juce::GZIPDecompressorInputStream::zlibFormat);
    const auto c = readContent (inflater, 4);

    // Zero sizes give an empty buffer; negative sizes or short pixel data give null.
    if (c.width < 0 || c.height < 0 || (c.width > 0 && c.height > 0 && ! c.complete))
        return nullptr;
    return makeRgbaImage (c);
}

//==============================================================================
bool SxImageRgbaBytes::saveToTempFile (const juce::String& fileName) const
{
    const auto file = tempFileFor (fileName);
    // The old file is deleted first, so a refused or failed save leaves no file behind rather than
    // a stale picture.
    file.deleteFile();

    // The file keeps 16-bit sizes: larger pictures would read back with a wrong size.
    if (! fitsForm (width, height))
        return false;

    // Writes go to a temporary file beside the target, which is moved over it only after every
    // write has succeeded.
    juce::TemporaryFile temp (file);
    {
        juce::FileOutputStream out (temp.getFile(), 16384);
        if (! out.openedOk())
            return false;

        const size_t numBytes = (size_t) width * (size_t) height * 4;
        // No flag and no compression here: the file is just two 16-bit sizes and the raw pixels.
        bool ok = out.writeShort ((short) width) && out.writeShort ((short) height);
        if (ok && numBytes > 0)
            ok = out.write (pixels, numBytes);
        out.flush();
        if (! ok || out.getStatus().failed())
            return false;
    }

    return temp.overwriteTargetFileWithTemporary();
}

bool SxImageRgbaBytes::loadFromTempFile (const juce::String& fileName, bool deleteAfterReading)
{
    const auto file = tempFileFor (fileName);
    auto in = std::make_unique<juce::FileInputStream> (file);

    int w = 0, h = 0;
    if (in->openedOk())
    {
        w = readInt16 (*in);
        // With zero width the height is not read, so the load fails.
        if (w != 0)
            h = readInt16 (*in);
    }

    bool success = false;
    SxImageRgbaBytes incoming;

    if (w > 0 && h > 0)
    {
        // The data goes into a separate buffer that is moved into this object only on success.
        SxImageRgbaBytes image (w, h);
        const size_t numBytes = (size_t) w * (size_t) h * 4;
        size_t got = 0;
        while (got < numBytes)
        {
            // Reads in pieces of at most 16 MB so each count fits the int that read takes.
            const int n = in->read (image.getPixels() + got, (int) juce::jmin (numBytes - got, (size_t) 1 << 24));
            if (n <= 0)
                break;
            got += (size_t) n;
        }

        // Any bytes at all count as success, so a file cut short still loads, with only its first
        // bytes taken from the file.
        success = got > 0;
        if (success)
            incoming.takePixelsFrom (image);
    }

    // On failure incoming is empty, so this object's old pixels are replaced by an empty buffer
    // either way.
    takePixelsFrom (incoming);
    ownsPixels = true;
    name = {};
    // The stream is closed before the delete, so the file is no longer open when it is removed.
    in.reset();

    if (success && deleteAfterReading)
        file.deleteFile();
    return success;
}

void SxImageRgbaBytes::deleteTempFile (const juce::String& fileName)
{
    tempFileFor (fileName).deleteFile();
}
