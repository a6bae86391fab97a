/*
 * Decodes JPEG bytes with libjpeg(-turbo) either into a framework RGB image or into a four-byte
 * buffer, and encodes framework images to an output stream. Each libjpeg stage runs in its own
 * small function with its own setjmp, and errorExit jumps back into whichever stage is active. All
 * state lives in one heap object, so values survive the jump. Decoding reads the header, checks
 * the size, starts decompression, creates the target, reads rows, blanks any unread rows, then
 * records density and the saved APPn/COM markers as properties (markerCount, MarkerN, MarkerDataN
 * in base64). On encode, those properties are read back and filtered through shouldWriteMarker.
 */
#include "core/SxJPEGImageFormat.h"

#include "core/SxBase64.h"
#include "core/SxImageFileFormats.h"
#include "core/SxImageRgbaBytes.h"

#include <cstdio>   // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
#include <jerror.h>

#include <cmath>
#include <csetjmp>
#include <cstring>

#if JUCE_LINUX
 #include <sys/mman.h>
#endif

namespace
{
// shouldWriteMarker drops any larger block instead of splitting it.
constexpr int maxMarkerDataSize = 65533;   // 65535 less the two length bytes

// libjpeg reports fatal errors through error_exit, which must not return: it jumps back to the
// setjmp of the stage that called into the library. Values that must survive the jump live in a
// heap state object reached through an unchanged pointer.
struct ErrorManager
{
    // Must stay the first member: errorExit and emitMessage reinterpret the jpeg_error_mgr pointer
    // as the whole ErrorManager.
    jpeg_error_mgr pub;
    // Re-armed by each stage with setjmp before it calls libjpeg; a jump into a stage that has
    // already returned would be invalid.
    jmp_buf jump;
    // Set by emitMessage and read by decode to mark the result incomplete.
    bool endedEarly = false;
};

// Also called directly by the destination callbacks when the output stream fails to write, so
// encoding stops at writeAll's setjmp.
[[noreturn]] void errorExit (j_common_ptr cinfo)
{
    longjmp (reinterpret_cast<ErrorManager*> (cinfo->err)->jump, 1);
}

// Negative levels are warnings; every other message is dropped without output.
void emitMessage (j_common_ptr cinfo, int level)
{
    // libjpeg pads a file that ends early with grey and only warns: remember it.
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF)
        reinterpret_cast<ErrorManager*> (cinfo->err)->endedEarly = true;
}

// Suppresses libjpeg's printed messages.
void outputMessage (j_common_ptr) {}

// Must run before jpeg_create_compress or jpeg_create_decompress, which already report errors
// through these handlers.
void setUpErrors (ErrorManager& e)
{
    jpeg_std_error (&e.pub);
    e.pub.error_exit = errorExit;
    e.pub.emit_message = emitMessage;
    e.pub.output_message = outputMessage;
}

// The 12 bytes include the terminating NUL of the identifier.
bool isIccProfile (const JOCTET* data, unsigned int size)
{
    return size >= 12 && std::memcmp (data, "ICC_PROFILE\0", 12) == 0;
}

bool startsWith (const void* data, size_t size, const char* text, size_t textSize)
{
    return size >= textSize && std::memcmp (data, text, textSize) == 0;
}

// Where decoded rows go: a framework image (B, G, R per pixel) or one of our buffers (A, R, G, B),
// both filled by libjpeg-turbo's own colour conversion straight into their memory.
struct RowTarget
{
    // create is called once after the header is read; getRow is then used for rows 0 … height - 1.
    virtual ~RowTarget() = default;
    virtual void create (int width, int height) = 0;
    virtual juce::uint8* getRow (int y) = 0;
    virtual J_COLOR_SPACE getColourSpace() const = 0;
    virtual int getBytesPerPixel() const = 0;
    // Rows that were never decoded become opaque black.
    virtual void blankRowsFrom (int y) = 0;
};

// The BGR output with 3 bytes per pixel matches the framework RGB image's memory, so libjpeg
// writes each row straight into the image.
struct ImageTarget final : RowTarget
{
    juce::Image image;
    std::unique_ptr<juce::Image::BitmapData> data;

    void create (int w, int h) override
    {
        image = juce::Image (juce::Image::RGB, w, h, false, juce::SoftwareImageType());
        // The write-only bitmap is kept until decodeImage resets it after decoding.
        data = std::make_unique<juce::Image::BitmapData> (image, juce::Image::BitmapData::writeOnly);
    }

    juce::uint8* getRow (int y) override          { return data->getLinePointer (y); }
    J_COLOR_SPACE getColourSpace() const override  { return JCS_EXT_BGR; }
    int getBytesPerPixel() const override          { return 3; }

    // Zeroes the whole line stride, which gives black.
    void blankRowsFrom (int y) override
    {
        for (; y < image.getHeight(); ++y)
            std::memset (getRow (y), 0, (size_t) data->lineStride);
    }
};

// A photo's pixel block is written once from start to end right after it is allocated. With 4 kB
// pages every first touch faults (expensive on virtual machines); large pages cut that 512-fold.
void adviseLargePages (void* block, size_t numBytes)
{
   #if JUCE_LINUX
    // A 2 MiB large page.
    constexpr uintptr_t page = 2u << 20;

    // Blocks under two large pages are skipped.
    if (numBytes < 2 * page)
        return;

    // start is rounded up and end rounded down to 2 MiB, so only whole large pages inside the
    // block are advised; a 5 MiB block at 0x100000 advises 0x200000 to 0x600000.
    const auto start = ((uintptr_t) block + page - 1) & ~(page - 1);
    const auto end = ((uintptr_t) block + numBytes) & ~(page - 1);

    if (end > start)
        madvise ((void*) start, end - start, MADV_HUGEPAGE);
   #else
    juce::ignoreUnused (block, numBytes);
   #endif
}

// Holds a reference to the new buffer until decodeToBuffer takes it; if the buffer is still held
// here, the destructor drops that reference.
struct BufferTarget final : RowTarget
{
    SxImageRgbaBytes* buffer = nullptr;

    ~BufferTarget() override
    {
        if (buffer != nullptr)
            buffer->decReferenceCount();
    }

    void create (int w, int h) override
    {
        // Every row is decoded or blanked: no need to clear the memory first.
        buffer = new SxImageRgbaBytes();
        // 64-bit size arithmetic keeps width × height × 4 from overflowing int.
        buffer->pixels = new juce::uint8[(size_t) w * (size_t) h * 4];
        adviseLargePages (buffer->pixels, (size_t) w * (size_t) h * 4);
        buffer->width = w;
        buffer->height = h;
        buffer->ownsPixels = true;
    }

    juce::uint8* getRow (int y) override          { return buffer->getLinePointer (y); }
    // libjpeg-turbo fills the alpha byte with 255, so decoded pixels are opaque.
    J_COLOR_SPACE getColourSpace() const override  { return JCS_EXT_ARGB; }
    int getBytesPerPixel() const override          { return 4; }

    void blankRowsFrom (int y) override
    {
        for (; y < buffer->height; ++y)
        {
            auto* row = getRow (y);
            for (int x = 0; x < buffer->width; ++x)
                sxStorePixel (row + x * 4, sxMakePixel (255, 0, 0, 0));
        }
    }
};

// Lives on the heap so that fields changed between a setjmp and its longjmp keep their values.
// created tells decodeInto whether to destroy cinfo, row is the CMYK scratch row, and rowsRead
// counts rows already written into the target.
struct ReadState
{
    jpeg_decompress_struct cinfo {};
    ErrorManager err;
    bool created = false;
    const unsigned char* data = nullptr;
    size_t size = 0;
    bool cmyk = false;
    int width = 0, height = 0;
    juce::HeapBlock<JSAMPLE> row;
    RowTarget* target = nullptr;
    int rowsRead = 0;
};

// Saves COM and all sixteen APPn markers at full length so storeMarkers can copy them. CMYK and
// YCCK files are decoded as CMYK and converted by readRows; all others decode straight into the
// target's colour space.
bool readHeader (ReadState* s)
{
    if (setjmp (s->err.jump))
        return false;

    jpeg_create_decompress (&s->cinfo);
    s->created = true;
    jpeg_mem_src (&s->cinfo, s->data, (unsigned long) s->size);
    jpeg_save_markers (&s->cinfo, JPEG_COM, 0xffff);

    for (int i = 0; i < 16; ++i)
        jpeg_save_markers (&s->cinfo, JPEG_APP0 + i, 0xffff);

    if (jpeg_read_header (&s->cinfo, TRUE) != JPEG_HEADER_OK)
        return false;

    s->cmyk = s->cinfo.jpeg_color_space == JCS_CMYK || s->cinfo.jpeg_color_space == JCS_YCCK;
    s->cinfo.out_color_space = s->cmyk ? JCS_CMYK : s->target->getColourSpace();
    // Fills output_width and output_height before decompression starts, so the size check sees the
    // final dimensions.
    jpeg_calc_output_dimensions (&s->cinfo);
    s->width = (int) s->cinfo.output_width;
    s->height = (int) s->cinfo.output_height;
    return true;
}

bool startDecompress (ReadState* s)
{
    if (setjmp (s->err.jump))
        return false;

    return jpeg_start_decompress (&s->cinfo) != FALSE;
}

// Up to 16 rows per call go straight into the target's memory. An error or a call that yields no
// rows stops the loop, and rowsRead then tells decode where blanking begins.
void readRows (ReadState* s)
{
    if (setjmp (s->err.jump))
        return;

    const int step = s->target->getBytesPerPixel();
    // A 4-byte target is the A, R, G, B buffer; a 3-byte target is the B, G, R image.
    const bool alphaFirst = step == 4;

    while (s->rowsRead < s->height)
    {
        if (! s->cmyk)
        {
            JSAMPROW rows[16];
            const int n = juce::jmin (16, s->height - s->rowsRead);

            for (int i = 0; i < n; ++i)
                rows[i] = s->target->getRow (s->rowsRead + i);

            const auto got = (int) jpeg_read_scanlines (&s->cinfo, rows, (JDIMENSION) n);

            if (got <= 0)
                return;

            s->rowsRead += got;
            continue;
        }

        // CMYK: the first three channels are taken as red, green and blue as they stand.
        JSAMPROW rowPointer = s->row;

        // CMYK rows come one at a time through the scratch row, 4 bytes per pixel.
        if (jpeg_read_scanlines (&s->cinfo, &rowPointer, 1) != 1)
            return;

        const JSAMPLE* src = s->row;
        auto* d = s->target->getRow (s->rowsRead);

        for (int x = 0; x < s->width; ++x, src += 4, d += step)
        {
            if (alphaFirst)
            {
                d[0] = 255; d[1] = src[0]; d[2] = src[1]; d[3] = src[2];
            }
            else
            {
                d[0] = src[2]; d[1] = src[1]; d[2] = src[0];
            }
        }

        ++s->rowsRead;
    }
}

// Copies the saved markers in file order and replaces any marker properties already present.
void storeMarkers (ReadState& s, juce::NamedValueSet& props)
{
    juce::Array<SxJPEGImageFormat::Marker> markers;

    for (auto m = s.cinfo.marker_list; m != nullptr; m = m->next)
    {
        // A CMYK file's colour profile and Adobe marker describe colours our RGB output no longer has.
        if (s.cmyk && ((m->marker == JPEG_APP0 + 2 && isIccProfile (m->data, m->data_length))
                        || startsWith (m->data, m->data_length, "Adobe", 5)))
            continue;

        SxJPEGImageFormat::Marker marker;
        marker.code = m->marker;
        marker.data.append (m->data, m->data_length);
        markers.add (std::move (marker));
    }

    SxJPEGImageFormat::setMarkers (props, markers);
}

// Decodes into the target; false when nothing could be decoded. Properties go to props.
bool decode (ReadState& s, juce::NamedValueSet& props)
{
    setUpErrors (s.err);
    s.cinfo.err = &s.err.pub;

    // Oversized or unreadable files are rejected before anything is allocated for the pixels.
    if (! readHeader (&s) || ! SxImageFileFormats::isAcceptableSize (s.width, s.height))
        return false;

    // Decoding starts before anything is allocated for the picture.
    if (! startDecompress (&s))
        return false;

    // Width × 4 bytes covers one CMYK row; it is allocated even when the row is not needed.
    s.row.malloc ((size_t) s.width * 4);
    s.target->create (s.width, s.height);
    readRows (&s);
    // After an error or an early stop, every row not yet written becomes black.
    s.target->blankRowsFrom (s.rowsRead);

    props.set ("originalImageHadAlpha", false);
    props.set ("resX", 72);
    props.set ("resY", 72);
    storeMarkers (s, props);

    // Densities of 0 or 1 are no resolution at all; 72 stays.
    if (s.cinfo.density_unit == 1 && s.cinfo.X_density > 1 && s.cinfo.Y_density > 1)
    {
        props.set ("resX", (int) s.cinfo.X_density);
        props.set ("resY", (int) s.cinfo.Y_density);
    }

    // Short rows or libjpeg's premature-end warning both mark the image incomplete, although
    // decoding still counts as successful.
    if (s.rowsRead < s.height || s.err.endedEarly)
        props.set (SxImageFileFormats::incompleteProperty, true);

    return true;
}

// Null input or 16 bytes or fewer is rejected. cinfo is destroyed only if it was created, so
// failures before creation need no cleanup.
bool decodeInto (const void* data, size_t size, RowTarget& target, juce::NamedValueSet& props)
{
    if (data == nullptr || size <= 16)
        return false;

    auto s = std::make_unique<ReadState>();
    s->data = static_cast<const unsigned char*> (data);
    s->size = size;
    s->target = &target;
    const bool ok = decode (*s, props);

    if (s->created)
        jpeg_destroy_decompress (&s->cinfo);

    return ok;
}

// Non-finite values fall back to 72; others are clamped to 1..65535 to fit the 16-bit JFIF fields
// and truncated, so 300.7 becomes 300.
int toDensity (const juce::var& value)
{
    const double v = value;

    if (! std::isfinite (v))
        return 72;

    return (int) juce::jlimit (1.0, 65535.0, v);
}

// Heap state shared with the destination callbacks through client_data. buffer is the 16 KB output
// chunk, row is a 3-byte-per-pixel scratch line, and src is a read-only view of the image.
struct WriteState
{
    jpeg_compress_struct cinfo {};
    ErrorManager err;
    jpeg_destination_mgr dest {};
    bool created = false;
    juce::OutputStream* output = nullptr;
    juce::HeapBlock<JOCTET> buffer;
    static constexpr size_t bufferSize = 16384;
    juce::Image image;
    std::unique_ptr<juce::Image::BitmapData> src;
    juce::HeapBlock<JSAMPLE> row;
    juce::Array<SxJPEGImageFormat::Marker> markers;
    int xDensity = 72, yDensity = 72, quality = 85;
};

WriteState* stateOf (j_compress_ptr cinfo)
{
    return static_cast<WriteState*> (cinfo->client_data);
}

// Points libjpeg at the start of the empty chunk.
void initDestination (j_compress_ptr cinfo)
{
    auto* s = stateOf (cinfo);
    cinfo->dest->next_output_byte = s->buffer;
    cinfo->dest->free_in_buffer = WriteState::bufferSize;
}

// libjpeg calls this when the chunk is full, and the whole chunk must be written regardless of
// free_in_buffer.
boolean emptyOutputBuffer (j_compress_ptr cinfo)
{
    auto* s = stateOf (cinfo);

    if (! s->output->write (s->buffer, WriteState::bufferSize))
        errorExit (reinterpret_cast<j_common_ptr> (cinfo));

    initDestination (cinfo);
    return TRUE;
}

// Flushes whatever the last, partly filled chunk holds.
void termDestination (j_compress_ptr cinfo)
{
    auto* s = stateOf (cinfo);
    const size_t used = WriteState::bufferSize - cinfo->dest->free_in_buffer;

    if (used > 0 && ! s->output->write (s->buffer, used))
        errorExit (reinterpret_cast<j_common_ptr> (cinfo));
}

// Writes a JFIF header with density in dots per inch, uses the float DCT and optimized Huffman
// tables, and returns false if any libjpeg error or stream write failure jumps back here.
bool writeAll (WriteState* s)
{
    if (setjmp (s->err.jump))
        return false;

    auto& c = s->cinfo;
    jpeg_create_compress (&c);
    s->created = true;
    c.client_data = s;
    s->dest.init_destination = initDestination;
    s->dest.empty_output_buffer = emptyOutputBuffer;
    s->dest.term_destination = termDestination;
    c.dest = &s->dest;

    c.image_width = (JDIMENSION) s->image.getWidth();
    c.image_height = (JDIMENSION) s->image.getHeight();
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults (&c);
    jpeg_set_quality (&c, s->quality, TRUE);
    c.dct_method = JDCT_FLOAT;
    c.optimize_coding = TRUE;
    c.write_JFIF_header = TRUE;
    c.density_unit = 1;
    c.X_density = (UINT16) s->xDensity;
    c.Y_density = (UINT16) s->yDensity;

    jpeg_start_compress (&c, TRUE);

    // Markers have to go after jpeg_start_compress and before the first scanline. JFIF APP0 and
    // Adobe markers are filtered out because libjpeg writes its own JFIF header.
    for (auto& m : s->markers)
        if (SxJPEGImageFormat::shouldWriteMarker (m.code, m.data))
            jpeg_write_marker (&c, m.code, static_cast<const JOCTET*> (m.data.getData()), (unsigned int) m.data.getSize());

    // For ARGB images the colour channels are copied and alpha is dropped.
    const bool alpha = s->image.getFormat() == juce::Image::ARGB;
    JSAMPROW rowPointer = s->row;

    for (int y = 0; y < s->image.getHeight(); ++y)
    {
        const auto* p = s->src->getLinePointer (y);
        JSAMPLE* d = s->row;

        for (int x = 0; x < s->image.getWidth(); ++x, p += s->src->pixelStride)
        {
            // Transparent parts come out over black, as the framework has always written them.
            if (alpha)
            {
                const auto* px = reinterpret_cast<const juce::PixelARGB*> (p);
                *d++ = px->getRed();
                *d++ = px->getGreen();
                *d++ = px->getBlue();
            }
            else
            {
                const auto* px = reinterpret_cast<const juce::PixelRGB*> (p);
                *d++ = px->getRed();
                *d++ = px->getGreen();
                *d++ = px->getBlue();
            }
        }

        // One scanline at a time from the scratch row.
        jpeg_write_scanlines (&c, &rowPointer, 1);
    }

    jpeg_finish_compress (&c);
    return true;
}
}

// Checks for the start-of-image bytes FF D8 followed by another marker's FF, but requires the
// stream to supply 10 bytes.
bool SxJPEGImageFormat::canUnderstand (juce::InputStream& input)
{
    unsigned char header[10];
    return input.read (header, 10) == 10 && header[0] == 0xff && header[1] == 0xd8 && header[2] == 0xff;
}

bool SxJPEGImageFormat::usesFileExtension (const juce::File& file)
{
    return file.hasFileExtension ("jpeg;jpg");
}

// Reads the whole stream into memory first. The bitmap view is released before the image is
// returned, and the properties are copied onto the image.
juce::Image SxJPEGImageFormat::decodeImage (juce::InputStream& input)
{
    juce::MemoryBlock data;
    input.readIntoMemoryBlock (data);

    ImageTarget target;
    juce::NamedValueSet props;

    if (! decodeInto (data.getData(), data.getSize(), target, props))
        return {};

    target.data.reset();
    *target.image.getProperties() = props;
    return target.image;
}

// properties is cleared even when decoding fails. std::exchange hands the buffer's reference to
// the caller and leaves the target's destructor nothing to release.
SxImageRgbaBytes* SxJPEGImageFormat::decodeToBuffer (const void* data, size_t numBytes, juce::NamedValueSet& properties)
{
    properties.clear();
    BufferTarget target;

    if (! decodeInto (data, numBytes, target, properties))
        return nullptr;

    return std::exchange (target.buffer, nullptr);
}

bool SxJPEGImageFormat::writeImageToStream (const juce::Image& image, juce::OutputStream& output)
{
    if (! image.isValid())
        return false;

    auto s = std::make_unique<WriteState>();
    // Single-channel images are converted to ARGB first; properties are still read from the image
    // passed in.
    s->image = image.getFormat() == juce::Image::SingleChannel ? image.convertedToFormat (juce::Image::ARGB) : image;
    s->output = &output;
    s->buffer.malloc (WriteState::bufferSize);
    s->row.malloc ((size_t) image.getWidth() * 3);
    s->src = std::make_unique<juce::Image::BitmapData> (s->image, juce::Image::BitmapData::readOnly);

    const auto* props = image.getProperties();
    s->xDensity = toDensity (props->getWithDefault ("resX", 72));
    s->yDensity = toDensity (props->getWithDefault ("resY", 72));
    s->markers = getMarkers (image);

    // A negative quality means 0.85; 0.923 gives roundToInt(92.3) = 92.
    const float q = quality < 0.0f ? 0.85f : quality;
    s->quality = juce::jlimit (0, 100, juce::roundToInt (q * 100.0f));

    setUpErrors (s->err);
    s->cinfo.err = &s->err.pub;
    const bool ok = writeAll (s.get());

    if (s->created)
        jpeg_destroy_compress (&s->cinfo);

    return ok;
}

juce::Array<SxJPEGImageFormat::Marker> SxJPEGImageFormat::getMarkers (const juce::Image& image)
{
    if (! image.isValid())
        return {};

    return getMarkers (*image.getProperties());
}

// The count is limited to 0..100000 and keys are 1-based. A marker is kept when its data decodes
// or when it has no data key at all (it then has empty data); entries whose data fails to decode
// are dropped, and a missing code reads as 0.
juce::Array<SxJPEGImageFormat::Marker> SxJPEGImageFormat::getMarkers (const juce::NamedValueSet& properties)
{
    juce::Array<Marker> markers;
    const auto* props = &properties;
    const int count = juce::jlimit (0, 100000, (int) props->getWithDefault ("markerCount", 0));

    for (int k = 1; k <= count; ++k)
    {
        Marker m;
        m.code = props->getWithDefault ("Marker" + juce::String (k), 0);

        if (SxBase64::decode (props->getWithDefault ("MarkerData" + juce::String (k), {}).toString(), m.data)
             || ! props->contains ("MarkerData" + juce::String (k)))
            markers.add (std::move (m));
    }

    return markers;
}

void SxJPEGImageFormat::setMarkers (juce::Image& image, const juce::Array<Marker>& markers)
{
    if (image.isValid())
        setMarkers (*image.getProperties(), markers);
}

// Removes entries up to the larger of the old and new counts so no stale keys remain; an empty
// list leaves no markerCount at all.
void SxJPEGImageFormat::setMarkers (juce::NamedValueSet& properties, const juce::Array<Marker>& markers)
{
    auto* props = &properties;
    const int old = juce::jlimit (0, 100000, (int) props->getWithDefault ("markerCount", 0));

    for (int k = 1; k <= juce::jmax (old, markers.size()); ++k)
    {
        props->remove ("Marker" + juce::String (k));
        props->remove ("MarkerData" + juce::String (k));
    }

    props->remove ("markerCount");

    if (markers.isEmpty())
        return;

    props->set ("markerCount", markers.size());

    for (int k = 1; k <= markers.size(); ++k)
    {
        const auto& m = markers.getReference (k - 1);
        props->set ("Marker" + juce::String (k), m.code);
        props->set ("MarkerData" + juce::String (k), SxBase64::encode (m.data));
    }
}

// Only APP0–APP15 and COM markers up to 65533 bytes pass. A JFIF APP0 is skipped because the
// encoder writes its own header, and any marker whose data begins with Adobe is skipped.
bool SxJPEGImageFormat::shouldWriteMarker (int code, const juce::MemoryBlock& data)
{
    const bool appOrComment = (code >= JPEG_APP0 && code <= JPEG_APP0 + 15) || code == JPEG_COM;

    if (! appOrComment || data.getSize() > (size_t) maxMarkerDataSize)
        return false;

    if (code == JPEG_APP0 && startsWith (data.getData(), data.getSize(), "JFIF\0", 5))
        return false;

    return ! startsWith (data.getData(), data.getSize(), "Adobe", 5);
}
