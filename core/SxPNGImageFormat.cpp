/*
 * Reads and writes PNG through libpng, converting between its 8-bit RGBA or RGB rows and the
 * framework's premultiplied ARGB or RGB images. decodeImage puts all state in one heap
 * PngReadState, then calls readHeader, checks the size, zeroes a pixel buffer and runs readRows
 * and makeImage, in that order. readHeader, readRows and writeAll each set their own setjmp, so a
 * libpng error returns from the step that was running. writeImageToStream turns the "resX"/"resY"
 * dots per inch into pixels per metre and writeAll emits the rows with straight alpha.
 */
#include "core/SxPNGImageFormat.h"

#include "core/SxImageFileFormats.h"

#include <png.h>

#include <climits>
#include <cmath>
#include <csetjmp>

namespace
{
// libpng reports errors by longjmp. The functions that call setjmp keep every value that must
// survive the jump in a heap state object reached through an unchanged pointer, and hold no C++
// object with a destructor of their own.
struct PngReadState
{
    juce::InputStream* input = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlace = 0, passes = 1;
    bool hasAlpha = false;
    bool hasResolution = false;
    png_uint_32 resX = 0, resY = 0;
    // Zeroed by calloc, so rows never reached stay transparent black in ARGB images and black in
    // RGB ones.
    juce::HeapBlock<png_byte> pixels;   // width x height RGBA
    // Set only after every pass of readRows completes; while false, makeImage marks the image
    // incomplete.
    bool allRowsRead = false;
};

struct PngWriteState
{
    juce::OutputStream* output = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    juce::Image image;
    png_uint_32 resX = 0, resY = 0;
    // One output row of width * 4 bytes, enough for either RGBA or RGB rows.
    juce::HeapBlock<png_byte> row;
};

// Jumps to the setjmp of whichever of readHeader, readRows or writeAll is running, which then
// returns false or stops reading.
[[noreturn]] void errorCallback (png_structp png, png_const_charp)
{
    png_longjmp (png, 1);
}

void warningCallback (png_structp, png_const_charp) {}

// The length check is needed because the stream's read takes an int count.
void readCallback (png_structp png, png_bytep data, size_t length)
{
    auto* in = static_cast<juce::InputStream*> (png_get_io_ptr (png));

    // A short read must not hand libpng bytes that were never filled.
    if (length > (size_t) INT_MAX || in->read (data, (int) length) != (int) length)
        png_error (png, "file ends early");
}

// A failed write becomes a libpng error, so writeAll returns false.
void writeCallback (png_structp png, png_bytep data, size_t length)
{
    auto* out = static_cast<juce::OutputStream*> (png_get_io_ptr (png));

    if (! out->write (data, length))
        png_error (png, "write failed");
}

void flushCallback (png_structp png)
{
    static_cast<juce::OutputStream*> (png_get_io_ptr (png))->flush();
}

// Sets transforms so every row arrives as 8-bit RGBA: 16-bit samples stripped, palette, low bit
// depth or tRNS expanded, grey made RGB, and an opaque 0xff alpha appended where none exists.
// Returns false if the row size then differs from width * 4.
bool readHeader (PngReadState* s)
{
    if (setjmp (png_jmpbuf (s->png)))
        return false;

    png_set_read_fn (s->png, s->input, readCallback);
    png_read_info (s->png, s->info);
    png_get_IHDR (s->png, s->info, &s->width, &s->height, &s->bitDepth, &s->colourType, &s->interlace,
                  nullptr, nullptr);

    png_bytep transAlpha = nullptr;
    png_color_16p transColour = nullptr;
    int numTrans = 0;
    png_get_tRNS (s->png, s->info, &transAlpha, &numTrans, &transColour);
    // A tRNS chunk counts as alpha too, so a palette image with transparency becomes ARGB.
    s->hasAlpha = (s->colourType & PNG_COLOR_MASK_ALPHA) != 0 || numTrans != 0;

    png_uint_32 x = 0, y = 0;
    int unit = 0;

    // Only pHYs in pixels per metre is kept; an aspect-ratio-only chunk leaves hasResolution
    // false.
    if (png_get_pHYs (s->png, s->info, &x, &y, &unit) != 0 && unit == PNG_RESOLUTION_METER)
    {
        s->hasResolution = true;
        s->resX = x;
        s->resY = y;
    }

    if (s->bitDepth == 16)
        png_set_strip_16 (s->png);

    if (s->colourType == PNG_COLOR_TYPE_PALETTE || s->bitDepth < 8 || numTrans != 0)
        png_set_expand (s->png);

    if (s->colourType == PNG_COLOR_TYPE_GRAY || s->colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb (s->png);

    png_set_add_alpha (s->png, 0xff, PNG_FILLER_AFTER);
    // Interlaced files take several passes, and each pass reads every row into the same place.
    s->passes = png_set_interlace_handling (s->png);
    png_read_update_info (s->png, s->info);

    return png_get_rowbytes (s->png, s->info) == (size_t) s->width * 4;
}

// On an error, rows already read stay in the buffer and allRowsRead remains false.
void readRows (PngReadState* s)
{
    if (setjmp (png_jmpbuf (s->png)))
        return;

    const size_t stride = (size_t) s->width * 4;

    for (int pass = 0; pass < s->passes; ++pass)
        for (png_uint_32 y = 0; y < s->height; ++y)
            png_read_row (s->png, s->pixels + stride * y, nullptr);

    s->allRowsRead = true;
}

juce::Image makeImage (const PngReadState& s)
{
    juce::Image image (s.hasAlpha ? juce::Image::ARGB : juce::Image::RGB, (int) s.width, (int) s.height, true);
    auto* props = image.getProperties();
    props->set ("originalImageHadAlpha", s.hasAlpha);

    // For example 2835 pixels per metre / 39.3701 gives about 72.0 dots per inch.
    if (s.hasResolution)
    {
        // Single precision, as the resolution has always been computed here.
        props->set ("resX", (double) ((float) s.resX / 39.3701f));
        props->set ("resY", (double) ((float) s.resY / 39.3701f));
    }

    const juce::Image::BitmapData dest (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < (int) s.height; ++y)
    {
        const png_byte* src = s.pixels + (size_t) y * s.width * 4;
        auto* d = dest.getLinePointer (y);

        if (image.hasAlphaChannel())
        {
            for (int x = 0; x < (int) s.width; ++x, src += 4, d += dest.pixelStride)
            {
                auto* p = reinterpret_cast<juce::PixelARGB*> (d);
                // Source bytes are R, G, B, A; the framework's ARGB pixels are premultiplied,
                // hence the premultiply.
                p->setARGB (src[3], src[0], src[1], src[2]);
                p->premultiply();
            }
        }
        else
        {
            for (int x = 0; x < (int) s.width; ++x, src += 4, d += dest.pixelStride)
                reinterpret_cast<juce::PixelRGB*> (d)->setARGB (0xff, src[0], src[1], src[2]);
        }
    }

    if (! s.allRowsRead)
        SxImageFileFormats::markIncomplete (image);

    return image;
}

// The value passes through float before scaling; 72 dpi gives about 2834.6, stored as 2834. NaN,
// zero and negative give 0, and huge values give the largest 32-bit value.
png_uint_32 toPixelsPerMetre (const juce::var& dotsPerInch)
{
    const double v = (double) (float) (double) dotsPerInch * 39.3701;

    // Truncated like the stored value always was; out-of-range values are clamped, not wrapped.
    if (! (v > 0.0))
        return 0;

    return v >= 4294967295.0 ? 0xffffffffu : (png_uint_32) v;
}

// Always writes 8-bit, non-interlaced rows, RGBA when the image has alpha and RGB otherwise.
bool writeAll (PngWriteState* s)
{
    if (setjmp (png_jmpbuf (s->png)))
        return false;

    const int width = s->image.getWidth();
    const int height = s->image.getHeight();
    const bool alpha = s->image.hasAlphaChannel();

    png_set_write_fn (s->png, s->output, writeCallback, flushCallback);
    png_set_IHDR (s->png, s->info, (png_uint_32) width, (png_uint_32) height, 8,
                  alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                  PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    // pHYs is always written; images without the properties get 72 dpi.
    png_set_pHYs (s->png, s->info, s->resX, s->resY, PNG_RESOLUTION_METER);
    png_write_info (s->png, s->info);

    const juce::Image::BitmapData src (s->image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < height; ++y)
    {
        const auto* p = src.getLinePointer (y);
        png_byte* d = s->row;

        for (int x = 0; x < width; ++x, p += src.pixelStride)
        {
            if (alpha)
            {
                auto c = *reinterpret_cast<const juce::PixelARGB*> (p);
                // PNG stores straight alpha, so a copy of each pixel is unpremultiplied.
                c.unpremultiply();
                *d++ = c.getRed();
                *d++ = c.getGreen();
                *d++ = c.getBlue();
                *d++ = c.getAlpha();
            }
            else
            {
                const auto* c = reinterpret_cast<const juce::PixelRGB*> (p);
                *d++ = c->getRed();
                *d++ = c->getGreen();
                *d++ = c->getBlue();
            }
        }

        png_write_row (s->png, s->row);
    }

    png_write_end (s->png, s->info);
    return true;
}
}

// Only bytes 1 to 3 of the signature are compared.
bool SxPNGImageFormat::canUnderstand (juce::InputStream& input)
{
    char header[4];
    return input.read (header, 4) == 4 && header[1] == 'P' && header[2] == 'N' && header[3] == 'G';
}

bool SxPNGImageFormat::usesFileExtension (const juce::File& file)
{
    return file.hasFileExtension ("png");
}

juce::Image SxPNGImageFormat::decodeImage (juce::InputStream& input)
{
    // The state lives on the heap so its pointer and contents survive a longjmp out of the
    // helpers.
    auto s = std::make_unique<PngReadState>();
    s->input = &input;
    s->png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, errorCallback, warningCallback);

    if (s->png == nullptr)
        return {};

    s->info = png_create_info_struct (s->png);
    juce::Image result;

    // The size is checked before the width * height * 4 buffer is allocated.
    if (s->info != nullptr && readHeader (s.get())
         && SxImageFileFormats::isAcceptableSize (s->width, s->height))
    {
        s->pixels.calloc ((size_t) s->width * s->height * 4);
        readRows (s.get());
        result = makeImage (*s);
    }

    // The info struct is passed only when it was created.
    png_destroy_read_struct (&s->png, s->info != nullptr ? &s->info : nullptr, nullptr);
    return result;
}

bool SxPNGImageFormat::writeImageToStream (const juce::Image& image, juce::OutputStream& output)
{
    if (! image.isValid())
        return false;

    auto s = std::make_unique<PngWriteState>();
    s->output = &output;
    // Single-channel images are widened to ARGB because writeAll handles only ARGB and RGB pixel
    // layouts.
    s->image = image.getFormat() == juce::Image::SingleChannel ? image.convertedToFormat (juce::Image::ARGB) : image;
    const auto* props = image.getProperties();
    s->resX = toPixelsPerMetre (props->getWithDefault ("resX", 72.0));
    s->resY = toPixelsPerMetre (props->getWithDefault ("resY", 72.0));
    // Allocated before the write struct; if creation fails, unique_ptr releases the state.
    s->row.malloc ((size_t) image.getWidth() * 4);
    s->png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, errorCallback, warningCallback);

    if (s->png == nullptr)
        return false;

    s->info = png_create_info_struct (s->png);
    const bool ok = s->info != nullptr && writeAll (s.get());
    png_destroy_write_struct (&s->png, s->info != nullptr ? &s->info : nullptr);
    return ok;
}
