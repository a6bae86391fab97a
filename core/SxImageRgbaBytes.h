#pragma once

#include "core/SxSmartPtr.h"
#include "core/SxBoundingBox.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <cstring>

class SxImageAlphaByte;
class SxPropertySet;

// Largest pixel count a buffer may have; anything at or above it, or a negative size, is
// refused with std::bad_alloc before anything is allocated.
constexpr std::int64_t sxMaxPixelCount = std::int64_t (1) << 30;

// True when width x height pixels may be allocated (both non-negative, count below the cap).
bool sxIsValidImageSize (int width, int height) noexcept;

// Reads and writes one pixel as a little-endian 32-bit word: alpha in bits 0-7, red 8-15,
// green 16-23, blue 24-31 (memory order A, R, G, B).
inline juce::uint32 sxLoadPixel (const void* p) noexcept { juce::uint32 v; std::memcpy (&v, p, 4); return v; }
inline void sxStorePixel (void* p, juce::uint32 v) noexcept { std::memcpy (p, &v, 4); }
inline juce::uint32 sxMakePixel (int a, int r, int g, int b) noexcept
{
    return (juce::uint32) (a & 255) | ((juce::uint32) (r & 255) << 8) | ((juce::uint32) (g & 255) << 16) | ((juce::uint32) (b & 255) << 24);
}

// The colour image of the whole system: width x height pixels of 4 bytes in memory order
// A, R, G, B, straight (not premultiplied) alpha, rows without gaps (stride width x 4).
class SxImageRgbaBytes : public SxSmartPtr
{
public:
    SxImageRgbaBytes();
    SxImageRgbaBytes (int width, int height);
    explicit SxImageRgbaBytes (const juce::Image& image);
    SxImageRgbaBytes (const SxImageRgbaBytes& other);
    SxImageRgbaBytes& operator= (const SxImageRgbaBytes&) = delete;
    ~SxImageRgbaBytes() override;

    // A new heap copy; the caller holds its one reference.
    SxImageRgbaBytes* clone() const;

    // Access -----------------------------------------------------------------------------------
    juce::uint8* getPixels() const noexcept { return pixels; }
    juce::uint8* getLinePointer (int y) const noexcept { return pixels + (size_t) y * (size_t) width * 4; }
    juce::uint32 getPixel (int x, int y) const noexcept;
    void readPixel (juce::uint32& out, int x, int y) const noexcept;
    void setPixel (juce::uint32 value, int x, int y) noexcept { sxStorePixel (pixels + ((size_t) y * (size_t) width + (size_t) x) * 4, value); }
    juce::Rectangle<int> getBounds() const noexcept { return { 0, 0, width, height }; }
    int getWidth() const noexcept  { return width; }
    int getHeight() const noexcept { return height; }
    size_t getNumBytes() const noexcept { return (size_t) width * (size_t) height * 4; }

    // Frees the pixels (when owned) and takes w x h new zeroed pixels.
    void reallocate (int newWidth, int newHeight);
    // Takes over another buffer's pixels and size, leaving that buffer empty.
    void takePixelsFrom (SxImageRgbaBytes& other) noexcept;

    // Conversions to the framework ----------------------------------------------------------------
    juce::Image toImage() const;
    void toImage (juce::Image& target) const { target = toImage(); }
    // Premultiplies this buffer's own bytes into the framework's layout and returns an image over
    // them; afterwards this buffer is only a backing store and must outlive the image.
    juce::Image convertToImageInPlace();
    void copyToImage (juce::Image& target, SxBoundingBox area, bool notify) const;
    void convertToRgbaByteOrder() noexcept;
    void convertToArgbByteOrder() noexcept;

    // Copies and fills ---------------------------------------------------------------------------
    void copyRectFrom (const SxImageRgbaBytes& src, float sx0, float sy0, float sx1, float sy1, float dx, float dy);
    void copyRectFrom (const SxImageRgbaBytes& src, SxBoundingBox srcBox, float dx, float dy)
    { copyRectFrom (src, srcBox.x0, srcBox.y0, srcBox.x1, srcBox.y1, dx, dy); }
    void setFromAlphaImage (const SxImageAlphaByte& alpha);
    void fill (juce::uint32 pixel) noexcept;
    void clear() noexcept;
    void fillRect (SxBoundingBox area, juce::uint32 pixel) noexcept;
    void fillRect (float x0, float y0, float x1, float y1, juce::uint32 pixel) noexcept { fillRect (SxBoundingBox { x0, y0, x1, y1 }, pixel); }

    // Blends (straight alpha); a null area means the whole buffer --------------------------------
    void blendFrom (const SxImageRgbaBytes& src, const SxBoundingBox* area = nullptr);
    void fillColourThroughMask (juce::uint32 colour, const SxImageAlphaByte* mask, const SxBoundingBox* area = nullptr);
    void fillColourThroughMask (juce::uint32 colour, const SxImageAlphaByte& mask, const SxBoundingBox* area = nullptr)
    { fillColourThroughMask (colour, &mask, area); }
    void blendFromThroughMask (const SxImageRgbaBytes& src, const SxImageAlphaByte& mask, const SxBoundingBox* area = nullptr);
    void flattenOntoColour (juce::uint32 colour) noexcept;
    void multiplyAlpha (const SxImageRgbaBytes& other) noexcept;

    // Quarter turns; each returns a new buffer whose one reference the caller holds.
    SxImageRgbaBytes* createRotated180() const;
    SxImageRgbaBytes* createRotated90Clockwise() const;
    SxImageRgbaBytes* createRotated90CounterClockwise() const;

    // Box of the pixels whose alpha is above 10; (width, height, 0, 0) when none is.
    SxBoundingBox getContentBounds() const noexcept;

    // Scaling ------------------------------------------------------------------------------------
    // Quality: 0 nearest, 1/2/5 bilinear, 3 area average, 4 automatic (bilinear when enlarging
    // horizontally, else area average); any other code draws nothing unless the spans are equal.
    void drawScaledFrom (const SxImageRgbaBytes& src, float sx0, float sy0, float sx1, float sy1,
                         float dx0, float dy0, float dx1, float dy1, int quality);
    void drawScaledFrom (const SxImageRgbaBytes& src, SxBoundingBox srcRect, SxBoundingBox dstRect, int quality)
    { drawScaledFrom (src, srcRect.x0, srcRect.y0, srcRect.x1, srcRect.y1, dstRect.x0, dstRect.y0, dstRect.x1, dstRect.y1, quality); }
    void resize (int newWidth, int newHeight);
    void resizeToFill (float x0, float y0, float x1, float y1);
    void resizeToFill (SxBoundingBox box) { resizeToFill (box.x0, box.y0, box.x1, box.y1); }

    // Serialised forms: defined with the property-set code, not in this library's pixel code.
    void saveToPropertySet (SxPropertySet& set, const juce::String& prefix, bool raw = false) const;
    static SxImageRgbaBytes* readFromPropertySet (const juce::String& prefix, const SxPropertySet& set, bool raw = false);
    static SxImageRgbaBytes* readFromStream (juce::InputStream& in);
    bool saveToTempFile (const juce::String& fileName) const;
    bool loadFromTempFile (const juce::String& fileName, bool deleteAfterReading);
    static void deleteTempFile (const juce::String& fileName);

    // Fields, in the documented order; read directly by many callers.
    juce::uint8* pixels = nullptr;
    int width = 0, height = 0;
    bool ownsPixels = false;
    juce::String name;

    // The next value of the process-wide creation counter behind the names (for tests).
    static int peekNextNameNumber() noexcept;
    void assignNewName();

private:
    void allocateZeroed (int w, int h);
    void freePixels() noexcept;
};

// Decodes encoded image bytes (any format the framework reads); null when nothing decodes.
SxImageRgbaBytes* createImageFromData (const void* data, int size);

// Pixel helpers: a pixel passed as one value is the little-endian word described above --------
juce::uint8 clampToByte (int v) noexcept;
// The straight-alpha over rule with the source's own alpha.
void blendPixelOver (juce::uint32& dst, juce::uint32 src) noexcept;
void blendPixelOver (juce::uint8* dst, juce::uint32 src) noexcept;
// The over rule with the source alpha scaled by opacity/255 (rounded).
void blendPixelWithOpacity (juce::uint32& dst, const juce::uint32& src, juce::uint8 opacity) noexcept;
void blendPixelWithOpacity (juce::uint8* dst, const juce::uint8* src, juce::uint8 opacity) noexcept;
// The over rule with the colour's alpha multiplied by a float opacity.
void blendPixelOverWithOpacity (juce::uint8* pixel, float opacity, juce::uint32 colour) noexcept;
inline void blendPixelOverWithOpacity (juce::uint8* pixel, juce::uint32 colour, float opacity) noexcept { blendPixelOverWithOpacity (pixel, opacity, colour); }
void blendPixelOverWithOpacity (juce::uint32& pixel, float opacity, juce::uint32 colour) noexcept;
inline void blendPixelOverWithOpacity (juce::uint32& pixel, juce::uint32 colour, float opacity) noexcept { blendPixelOverWithOpacity (pixel, opacity, colour); }
// p becomes the per-channel mix of p and q by t (q x t + p x (1 - t), truncated, limited).
void mixPixels (juce::uint32& p, float t, juce::uint32 q) noexcept;
inline void mixPixels (juce::uint32& p, juce::uint32 q, float t) noexcept { mixPixels (p, t, q); }
// Bilinear sample at a float position, clamped to the edges.
juce::uint32 sampleImageBilinear (const SxImageRgbaBytes& image, float x, float y) noexcept;

// Whole-buffer copy: one block when the sizes match, else the common top-left overlap.
void copyImagePixels (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src);
// Rectangle copy: source rows sy0..sy1 to destination rows from dy (limited to both buffers).
void copyImageRectUnclipped (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, int sx0, int sy0, int sx1, int sy1, int dx, int dy);
// Every alpha becomes A x (1 - amount), truncated.
void fadeImageAlpha (SxImageRgbaBytes& image, float amount) noexcept;

// What the two framework views of a buffer share: ARGB pixels, 4 bytes each, rows of width x 4,
// drawn on by the framework's software renderer.
class ImageRGBAPixelDataBase : public juce::ImagePixelData
{
public:
    ImageRGBAPixelDataBase (int width, int height);

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override;
    std::unique_ptr<juce::ImageType> createType() const override;
    void initialiseBitmapData (juce::Image::BitmapData&, int x, int y, juce::Image::BitmapData::ReadWriteMode) override;

    const int pixelStride = 4;
    const int lineStride;

protected:
    virtual juce::uint8* getPixelBase() const noexcept = 0;
};

// A framework image that shows a buffer as a premultiplied copy (made by toImage).
class ImageRGBAPixelData : public ImageRGBAPixelDataBase
{
public:
    explicit ImageRGBAPixelData (const SxImageRgbaBytes& source);
    ~ImageRGBAPixelData() override;

    juce::ImagePixelData::Ptr clone() override;

    juce::HeapBlock<juce::uint8> imageData;
    // Not counted: the view may outlive it, so clone copies our own bytes instead.
    const SxImageRgbaBytes* source;

protected:
    juce::uint8* getPixelBase() const noexcept override { return imageData.get(); }

private:
    ImageRGBAPixelData (const ImageRGBAPixelData& other);
};

// A framework image over a buffer's own (premultiplied in place) memory.
class ImageRGBAPixelDataNoCopy : public ImageRGBAPixelDataBase
{
public:
    explicit ImageRGBAPixelDataNoCopy (SxImageRgbaBytes& source);

    juce::ImagePixelData::Ptr clone() override;

    SxImageRgbaBytes* source;

protected:
    juce::uint8* getPixelBase() const noexcept override { return source->pixels; }
};
