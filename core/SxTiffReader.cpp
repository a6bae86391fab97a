/*
 * Decodes a TIFF held in memory into straight-alpha RGBA rows, top row first. A MemoryFile cursor
 * over the caller's bytes backs libtiff's client callbacks, so libtiff reads, seeks and maps the
 * buffer as it would a read-only file. decode opens the data with silenced diagnostics and an
 * allocation cap, and checks the size tags against the shared limits. It reads the whole picture
 * through libtiff's RGBA interface into a temporary raster, then flips the rows and
 * un-premultiplies each pixel into the result. The TIFF handle and the raster are released through
 * their unique_ptr deleters on every return path.
 */
#include "core/SxTiffReader.h"

#include "core/SxImageFileFormats.h"

#include <tiffio.h>

namespace
{
// Read cursor over the caller's bytes, which it does not own; they must outlive the TIFF handle.
// After a seek, position may lie past size, and reads there return 0.
struct MemoryFile
{
    const juce::uint8* data;
    toff_t size;
    toff_t position;
};

// Copies up to count bytes from the cursor and advances it, cutting a request short at the end:
// 100 bytes asked at position 90 of 120 gives 30. It returns 0 at or past the end, or for a count
// of zero or less.
tsize_t readProc (thandle_t handle, tdata_t buffer, tsize_t count)
{
    auto* f = static_cast<MemoryFile*> (handle);

    if (count <= 0 || f->position >= f->size)
        return 0;

    const auto n = (tsize_t) juce::jmin ((toff_t) count, f->size - f->position);
    std::memcpy (buffer, f->data + f->position, (size_t) n);
    f->position += (toff_t) n;
    return n;
}

// The handle is opened with mode "rm", so any write reports zero bytes.
tsize_t writeProc (thandle_t, tdata_t, tsize_t) { return 0; }

// Counts from the cursor for SEEK_CUR, from size for SEEK_END and from 0 for any other whence.
// Positions past size are accepted; readProc then returns 0.
toff_t seekProc (thandle_t handle, toff_t offset, int whence)
{
    auto* f = static_cast<MemoryFile*> (handle);
    toff_t base = 0;

    if (whence == SEEK_CUR)
        base = f->position;
    else if (whence == SEEK_END)
        base = f->size;

    // Offsets arrive as unsigned 64-bit values: refuse any that wrap.
    if (offset > std::numeric_limits<toff_t>::max() - base)
        return (toff_t) -1;

    f->position = base + offset;
    return f->position;
}

int closeProc (thandle_t) { return 0; }
toff_t sizeProc (thandle_t handle) { return static_cast<MemoryFile*> (handle)->size; }

// Hands libtiff the caller's whole buffer and its length as the mapped view. The const_cast is
// there because the callback type takes a non-const pointer.
int mapProc (thandle_t handle, tdata_t* base, toff_t* size)
{
    auto* f = static_cast<MemoryFile*> (handle);
    *base = const_cast<juce::uint8*> (f->data);
    *size = f->size;
    return 1;
}

void unmapProc (thandle_t, tdata_t, toff_t) {}

// libtiff's diagnostics are not for the user; the read's result says enough.
int quietHandler (TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Deleter that closes the handle on every return path.
struct TiffCloser
{
    void operator() (TIFF* t) const { TIFFClose (t); }
};

// Frees the raster with libtiff's own allocator, to match the _TIFFmalloc that made it.
struct RasterFree
{
    void operator() (void* p) const { _TIFFfree (p); }
};
}

namespace SxTiffReader
{
bool decode (const void* data, size_t numBytes, Pixels& result)
{
    // Cleared first, so any false return leaves the result empty.
    result = {};

    if (data == nullptr || numBytes == 0)
        return false;

    MemoryFile file { static_cast<const juce::uint8*> (data), (toff_t) numBytes, 0 };

    // The options are needed only for the open call and are freed right after it, whether or not
    // it succeeded.
    auto* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR (options, quietHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR (options, quietHandler, nullptr);
    // libtiff's own allocations for strips and tables stay within what a real picture needs.
    TIFFOpenOptionsSetMaxSingleMemAlloc (options, (tmsize_t) SxImageFileFormats::getMaxPixelCount() * 4);
    // file is the client data behind every callback. It lives on this frame and is declared before
    // tif, so it is destroyed after the handle is closed.
    std::unique_ptr<TIFF, TiffCloser> tif (TIFFClientOpenExt ("memory", "rm", &file, readProc, writeProc, seekProc,
                                                              closeProc, sizeProc, mapProc, unmapProc, options));
    TIFFOpenOptionsFree (options);

    if (tif == nullptr)
        return false;

    uint32_t width = 0, height = 0;

    // Both tags must be present. The size is refused before any pixel buffer is allocated.
    if (TIFFGetField (tif.get(), TIFFTAG_IMAGEWIDTH, &width) != 1
         || TIFFGetField (tif.get(), TIFFTAG_IMAGELENGTH, &height) != 1
         || ! SxImageFileFormats::isAcceptableSize (width, height))
        return false;

    // Sizes in 64 bits: width x height x 4 can pass 2^32 for sizes libtiff accepts.
    const juce::uint64 pixelCount = (juce::uint64) width * height;
    // One 32-bit word per pixel, unpacked below with TIFFGetR, TIFFGetG, TIFFGetB and TIFFGetA.
    std::unique_ptr<void, RasterFree> raster (_TIFFmalloc ((tmsize_t) (pixelCount * 4)));

    if (raster == nullptr || TIFFReadRGBAImage (tif.get(), width, height, static_cast<uint32_t*> (raster.get()), 0) == 0)
        return false;

    result.width = (int) width;
    result.height = (int) height;
    result.rgba.malloc (pixelCount * 4);
    const auto* src = static_cast<const uint32_t*> (raster.get());

    // d counts output rows downwards and reads raster row height - 1 - d; for height 3, output row
    // 0 takes raster row 2.
    for (uint32_t d = 0; d < height; ++d)
    {
        // The raster is bottom-up.
        const uint32_t* s = src + (size_t) (height - 1 - d) * width;
        juce::uint8* out = result.rgba + (size_t) d * width * 4;

        for (uint32_t x = 0; x < width; ++x, out += 4)
        {
            const uint32_t p = s[x];
            const unsigned a = TIFFGetA (p);

            // libtiff hands out premultiplied colour; we keep straight alpha.
            if (a == 0)
            {
                // A fully transparent pixel carries no colour, so all four bytes are zero.
                out[0] = out[1] = out[2] = out[3] = 0;
            }
            else if (a == 255)
            {
                out[0] = (juce::uint8) TIFFGetR (p);
                out[1] = (juce::uint8) TIFFGetG (p);
                out[2] = (juce::uint8) TIFFGetB (p);
                out[3] = 255;
            }
            else
            {
                // Divides with rounding and clamps. Premultiplied R 64 at alpha 128 gives (64 *
                // 255 + 64) / 128 = 128. A colour value above alpha would pass 255, hence the
                // jmin.
                out[0] = (juce::uint8) juce::jmin (255u, (TIFFGetR (p) * 255 + a / 2) / a);
                out[1] = (juce::uint8) juce::jmin (255u, (TIFFGetG (p) * 255 + a / 2) / a);
                out[2] = (juce::uint8) juce::jmin (255u, (TIFFGetB (p) * 255 + a / 2) / a);
                out[3] = (juce::uint8) a;
            }
        }
    }

    return true;
}
}
