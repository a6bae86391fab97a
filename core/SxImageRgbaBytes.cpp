/*
 * Manages the lifetime of the straight-alpha colour buffer and its bridges to the framework's
 * premultiplied images. Buffers get zeroed pixels from allocateZeroed and a decimal name from a
 * shared atomic counter. ownsPixels decides whether freePixels deletes the memory, and
 * takePixelsFrom moves that ownership. The framework constructor turns premultiplied B, G, R, A
 * into straight A, R, G, B, and toImage, convertToImageInPlace and copyToImage go the other way.
 * The two pixel-data classes show either a premultiplied copy or the buffer's own memory to the
 * software renderer.
 */
#include "core/SxImageRgbaBytes.h"
#include "core/SxImageFileFormats.h"
#include "core/SxImageAlphaByte.h"
#include "core/SxPixelLoops.h"

#include <atomic>
#include <new>

namespace
{
// Names are the decimal form of a creation counter; atomic so that buffers made on render and
// worker threads at the same time never corrupt it.
std::atomic<int> nameCounter { 1 };
} // namespace

bool sxIsValidImageSize (int width, int height) noexcept
{
    // The multiply is done in 64 bits so that it cannot overflow int: 40000 x 40000 is 1.6e9,
    // above 2^30, and is refused; a zero side is allowed.
    return width >= 0 && height >= 0 && (std::int64_t) width * (std::int64_t) height < sxMaxPixelCount;
}

int SxImageRgbaBytes::peekNextNameNumber() noexcept
{
    // Only a snapshot; another thread may take that number first.
    return nameCounter.load();
}

void SxImageRgbaBytes::assignNewName()
{
    // fetch_add returns the value before the increment, so each call gets a distinct name.
    name = juce::String (nameCounter.fetch_add (1));
}

SxImageRgbaBytes::SxImageRgbaBytes()
{
    assignNewName();
}

SxImageRgbaBytes::SxImageRgbaBytes (int w, int h)
{
    // Allocation comes before naming, so a refused size throws without using up a name.
    allocateZeroed (w, h);
    assignNewName();
}

SxImageRgbaBytes::SxImageRgbaBytes (const SxImageRgbaBytes& other)
    : SxSmartPtr()
{
    // The base is default-constructed rather than copied, and the copy gets a new name. Equal
    // sizes let copyImagePixels copy one block.
    allocateZeroed (other.width, other.height);
    assignNewName();
    copyImagePixels (*this, other);
}

SxImageRgbaBytes::~SxImageRgbaBytes()
{
    freePixels();
}

SxImageRgbaBytes* SxImageRgbaBytes::clone() const
{
    return new SxImageRgbaBytes (*this);
}

void SxImageRgbaBytes::allocateZeroed (int w, int h)
{
    juce::uint8* fresh = sxpixels::allocateZeroedPixels<juce::uint8> (w, h, 4);
    // The new block is allocated before the old one is freed, so a throw leaves the buffer as it
    // was.
    freePixels();
    pixels = fresh;
    width = w;
    height = h;
    ownsPixels = true;
}

void SxImageRgbaBytes::freePixels() noexcept
{
    // Borrowed pixels are only dropped, never deleted; width and height are not changed here.
    if (ownsPixels)
        delete[] pixels;
    pixels = nullptr;
    ownsPixels = false;
}

void SxImageRgbaBytes::reallocate (int newWidth, int newHeight)
{
    allocateZeroed (newWidth, newHeight);
}

void SxImageRgbaBytes::takePixelsFrom (SxImageRgbaBytes& other) noexcept
{
    // Without this check freePixels would delete the very pixels about to be taken.
    if (&other == this)
        return;
    freePixels();
    pixels = other.pixels;
    width = other.width;
    height = other.height;
    ownsPixels = other.ownsPixels;
    // The other buffer is left empty and owning nothing, so its destructor frees nothing.
    other.pixels = nullptr;
    other.width = other.height = 0;
    other.ownsPixels = false;
}

juce::uint32 SxImageRgbaBytes::getPixel (int x, int y) const noexcept
{
    // Outside the buffer the result is 0, a transparent black pixel; readPixel instead leaves out
    // unchanged.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    return sxLoadPixel (pixels + ((size_t) y * (size_t) width + (size_t) x) * 4);
}

void SxImageRgbaBytes::readPixel (juce::uint32& out, int x, int y) const noexcept
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return;
    out = sxLoadPixel (pixels + ((size_t) y * (size_t) width + (size_t) x) * 4);
}

//==============================================================================
// From the framework: premultiplied B, G, R, A (or B, G, R, or one grey byte) to straight A, R, G, B.
SxImageRgbaBytes::SxImageRgbaBytes (const juce::Image& image)
{
    allocateZeroed (image.getWidth(), image.getHeight());
    assignNewName();
    // Zero-sized images stop here. Any format other than the three below keeps the zeroed,
    // transparent pixels.
    if (width == 0 || height == 0)
        return;

    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readOnly);
    const auto format = bitmap.pixelFormat;

    for (int y = 0; y < height; ++y)
    {
        const juce::uint8* in = bitmap.getLinePointer (y);
        juce::uint8* out = getLinePointer (y);

        if (format == juce::Image::ARGB)
        {
            for (int x = 0; x < width; ++x, in += bitmap.pixelStride, out += 4)
            {
                const int a = in[3];
                if (a == 0)
                {
                    out[0] = out[1] = out[2] = out[3] = 0;
                }
                else if (a == 255)
                {
                    out[0] = 255; out[1] = in[2]; out[2] = in[1]; out[3] = in[0];
                }
                else
                {
                    out[0] = (juce::uint8) a;
                    // Premultiplication is undone by truncating integer division, and min caps a
                    // channel larger than its alpha. Alpha 128 with channel 64 gives 64 x 255 /
                    // 128 = 127.
                    out[1] = (juce::uint8) std::min (in[2] * 255 / a, 255);
                    out[2] = (juce::uint8) std::min (in[1] * 255 / a, 255);
                    out[3] = (juce::uint8) std::min (in[0] * 255 / a, 255);
                }
            }
        }
        else if (format == juce::Image::RGB)
        {
            for (int x = 0; x < width; ++x, in += bitmap.pixelStride, out += 4)
            {
                out[0] = 255; out[1] = in[2]; out[2] = in[1]; out[3] = in[0];
            }
        }
        else if (format == juce::Image::SingleChannel)
        {
            for (int x = 0; x < width; ++x, in += bitmap.pixelStride, out += 4)
            {
                out[0] = 255; out[1] = out[2] = out[3] = in[0];
            }
        }
    }
}

SxImageRgbaBytes* createImageFromData (const void* data, int size)
{
    if (data == nullptr || size <= 0)
        return nullptr;
    // Null when the bytes do not decode; otherwise the caller owns the new buffer.
    const auto image = SxImageFileFormats::loadFrom (data, (size_t) size);
    if (! image.isValid())
        return nullptr;
    return new SxImageRgbaBytes (image);
}

//==============================================================================
namespace
{
// Straight A, R, G, B to the framework's premultiplied B, G, R, A with k = A / 255 in single
// precision and truncation. Safe in place (reads all four bytes before writing).
inline void premultiplyPixelFloat (const juce::uint8* in, juce::uint8* out) noexcept
{
    const juce::uint8 a = in[0], r = in[1], g = in[2], b = in[3];
    const float k = (float) a / 255.0f;
    out[0] = (juce::uint8) (int) ((float) b * k);
    out[1] = (juce::uint8) (int) ((float) g * k);
    out[2] = (juce::uint8) (int) ((float) r * k);
    out[3] = a;
}

void premultiplyRows (const SxImageRgbaBytes& src, juce::uint8* dest, int destLineStride) noexcept
{
    for (int y = 0; y < src.height; ++y)
    {
        const juce::uint8* in = src.getLinePointer (y);
        juce::uint8* out = dest + (size_t) y * (size_t) destLineStride;
        for (int x = 0; x < src.width; ++x)
            premultiplyPixelFloat (in + x * 4, out + x * 4);
    }
}
} // namespace

// A zero width still gets a 4-byte stride, so allocations below always get at least one non-empty
// row.
ImageRGBAPixelDataBase::ImageRGBAPixelDataBase (int w, int h)
    : juce::ImagePixelData (juce::Image::ARGB, w, h),
      lineStride (std::max (1, w) * 4)
{
}

std::unique_ptr<juce::LowLevelGraphicsContext> ImageRGBAPixelDataBase::createLowLevelContext()
{
    // Listeners are told first, since the returned renderer writes into these pixels.
    sendDataChangeMessage();
    return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (*this));
}

std::unique_ptr<juce::ImageType> ImageRGBAPixelDataBase::createType() const
{
    return std::make_unique<juce::SoftwareImageType>();
}

void ImageRGBAPixelDataBase::initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y, juce::Image::BitmapData::ReadWriteMode)
{
    // Width 10 (stride 40), height 5 and (x, y) = (2, 1) give offset 48 and size 200 - 48 = 152.
    // The mode is ignored; reads and writes see the same memory.
    const size_t offset = (size_t) x * 4 + (size_t) y * (size_t) lineStride;
    bitmap.data = getPixelBase() + offset;
    bitmap.size = (size_t) height * (size_t) lineStride - offset;
    bitmap.pixelFormat = juce::Image::ARGB;
    bitmap.lineStride = lineStride;
    bitmap.pixelStride = 4;
}

ImageRGBAPixelData::ImageRGBAPixelData (const SxImageRgbaBytes& src)
    : ImageRGBAPixelDataBase (src.width, src.height),
      source (&src)
{
    // At least one row is allocated and cleared even for an empty source, and then the rows are
    // premultiplied into it.
    imageData.allocate ((size_t) std::max (1, src.height) * (size_t) lineStride, true);
    premultiplyRows (src, imageData, lineStride);
}

ImageRGBAPixelData::ImageRGBAPixelData (const ImageRGBAPixelData& other)
    : ImageRGBAPixelDataBase (other.width, other.height),
      source (other.source)
{
    const size_t bytes = (size_t) std::max (1, other.height) * (size_t) lineStride;
    // Not cleared, since the copy overwrites every byte.
    imageData.allocate (bytes, false);
    std::memcpy (imageData, other.imageData, bytes);
}

ImageRGBAPixelData::~ImageRGBAPixelData() = default;

juce::ImagePixelData::Ptr ImageRGBAPixelData::clone()
{
    // Copies our own premultiplied bytes: the source buffer may be gone by now.
    return *new ImageRGBAPixelData (*this);
}

ImageRGBAPixelDataNoCopy::ImageRGBAPixelDataNoCopy (SxImageRgbaBytes& src)
    : ImageRGBAPixelDataBase (src.width, src.height),
      source (&src)
{
}

juce::ImagePixelData::Ptr ImageRGBAPixelDataNoCopy::clone()
{
    // Another view over the same buffer memory, not a copy.
    return *new ImageRGBAPixelDataNoCopy (*source);
}

juce::Image SxImageRgbaBytes::toImage() const
{
    // The premultiplied copy is made now, so later changes to this buffer do not reach the image.
    return juce::Image (*new ImageRGBAPixelData (*this));
}

juce::Image SxImageRgbaBytes::convertToImageInPlace()
{
    const size_t count = (size_t) width * (size_t) height;
    // After this loop the pixels are in premultiplied B, G, R, A order, no longer the usual A, R,
    // G, B.
    for (size_t i = 0; i < count; ++i)
        premultiplyPixelFloat (pixels + i * 4, pixels + i * 4);
    return juce::Image (*new ImageRGBAPixelDataNoCopy (*this));
}

void SxImageRgbaBytes::copyToImage (juce::Image& target, SxBoundingBox area, bool notify) const
{
    if (! target.isValid() || target.getFormat() != juce::Image::ARGB || width == 0 || height == 0)
        return;

    area.intersectWith ({ 0.0f, 0.0f, (float) (width - 1), (float) (height - 1) });
    // Also kept inside the target, so that a smaller target is never written past its end.
    const int xStart = sxTruncToInt (area.x0), yStart = sxTruncToInt (area.y0);
    const int xEnd = std::min (sxTruncToInt (area.x1), target.getWidth() - 1);
    const int yEnd = std::min (sxTruncToInt (area.y1), target.getHeight() - 1);
    if (xEnd < xStart || yEnd < yStart)
        return;

    {
        // The bitmap lives in its own block, so it is released before the change message below.
        juce::Image::BitmapData bitmap (target, xStart, yStart, xEnd - xStart + 1, yEnd - yStart + 1,
                                        juce::Image::BitmapData::readWrite);
        for (int y = yStart; y <= yEnd; ++y)
        {
            const juce::uint8* in = getLinePointer (y) + xStart * 4;
            juce::uint8* out = bitmap.getLinePointer (y - yStart);
            for (int x = xStart; x <= xEnd; ++x, in += 4, out += bitmap.pixelStride)
            {
                const int a = in[0];
                if (a == 0)
                {
                    out[0] = out[1] = out[2] = out[3] = 0;
                }
                else
                {
                    // Divides by 256, so full white shows as 254; the canvas is drawn this way.
                    out[0] = (juce::uint8) ((in[3] * a + 127) >> 8);
                    // Channel 255 at alpha 128 gives (32640 + 127) >> 8 = 127.
                    out[1] = (juce::uint8) ((in[2] * a + 127) >> 8);
                    out[2] = (juce::uint8) ((in[1] * a + 127) >> 8);
                    out[3] = (juce::uint8) a;
                }
            }
        }
    }

    // With no pixel data, no message is sent.
    if (notify)
        if (auto* data = target.getPixelData())
            data->sendDataChangeMessage();
}

void SxImageRgbaBytes::convertToRgbaByteOrder() noexcept
{
    const size_t count = (size_t) width * (size_t) height;
    for (size_t i = 0; i < count; ++i)
    {
        const juce::uint32 v = sxLoadPixel (pixels + i * 4);
        // The word A | R << 8 | G << 16 | B << 24, rotated right by 8, becomes memory order R, G,
        // B, A.
        sxStorePixel (pixels + i * 4, (v >> 8) | (v << 24));
    }
}

void SxImageRgbaBytes::convertToArgbByteOrder() noexcept
{
    const size_t count = (size_t) width * (size_t) height;
    for (size_t i = 0; i < count; ++i)
    {
        const juce::uint32 v = sxLoadPixel (pixels + i * 4);
        // Rotating left by 8 undoes convertToRgbaByteOrder.
        sxStorePixel (pixels + i * 4, (v << 8) | (v >> 24));
    }
}
