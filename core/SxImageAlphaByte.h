#pragma once

#include "core/SxSmartPtr.h"
#include "core/SxBoundingBox.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

class SxImageRgbaBytes;
class SxPropertySet;

// An 8-bit single-channel buffer (masks, coverage, grey height maps): width x height bytes,
// rows top to bottom, stride = width. It always owns its data.
class SxImageAlphaByte : public SxSmartPtr
{
public:
    SxImageAlphaByte();
    SxImageAlphaByte (int width, int height);
    // The alpha bytes of a colour buffer.
    explicit SxImageAlphaByte (const SxImageRgbaBytes& rgba);
    SxImageAlphaByte (const SxImageAlphaByte& other);
    SxImageAlphaByte& operator= (const SxImageAlphaByte&) = delete;
    ~SxImageAlphaByte() override;

    SxImageAlphaByte* clone() const;

    juce::uint8* getData() const noexcept { return data; }
    juce::uint8* getLinePointer (int y) const noexcept { return data + (size_t) y * (size_t) width; }
    juce::uint8 getValue (int x, int y) const noexcept { return (x >= 0 && y >= 0 && x < width && y < height) ? data[(size_t) y * (size_t) width + (size_t) x] : 0; }
    void setValue (int x, int y, juce::uint8 v) noexcept { if (x >= 0 && y >= 0 && x < width && y < height) data[(size_t) y * (size_t) width + (size_t) x] = v; }
    int getWidth() const noexcept  { return width; }
    int getHeight() const noexcept { return height; }
    size_t getNumBytes() const noexcept { return (size_t) width * (size_t) height; }
    juce::Rectangle<int> getBounds() const noexcept { return { 0, 0, width, height }; }

    // Frees the data and takes w x h new zero bytes.
    void reallocate (int newWidth, int newHeight);
    void takeDataFrom (SxImageAlphaByte& other) noexcept;

    // An opaque grey framework image (v, v, v, 255) of the same size.
    juce::Image toImage() const;

    // Copies and fills.
    void copyPixelsFrom (const SxImageAlphaByte& src) noexcept;
    void copyRectFrom (const SxImageAlphaByte& src, float sx0, float sy0, float sx1, float sy1, float dx, float dy) noexcept;
    void copyRectFrom (const SxImageAlphaByte& src, SxBoundingBox srcBox, float dx, float dy) noexcept
    { copyRectFrom (src, srcBox.x0, srcBox.y0, srcBox.x1, srcBox.y1, dx, dy); }
    void setFromAlphaChannel (const SxImageRgbaBytes& rgba);
    void setFromGrey (const SxImageRgbaBytes& rgba);
    void fill (juce::uint8 v) noexcept;
    void clear() noexcept;
    // Columns x0..x1 and rows y0..y1 (truncated, inclusive) become v; limited to the buffer.
    void fillRect (float x0, float y0, float x1, float y1, juce::uint8 v) noexcept;
    void fillRect (SxBoundingBox box, juce::uint8 v) noexcept { fillRect (box.x0, box.y0, box.x1, box.y1, v); }

    // Box of the values above 200 (whole numbers); (width, height, 0, 0) when none is.
    SxBoundingBox getContentBounds() const noexcept;

    // Every value v becomes 255 - v.
    void invert() noexcept;
    // Every value becomes 255 from 128 on, else 0.
    void threshold() noexcept;
    // Cleans a user's custom cut-out shape in place (two-valued, light on dark, specks filtered
    // away) and says whether it is usable: 1 to 30 pieces. Unusable shapes are left unchanged.
    // Defined with the mask operations of the gpu library.
    bool prepareCustomShapeMask();

    // Scaling: 0 nearest, 1 bilinear, 2 bicubic, 3 area average, 4 automatic; others draw nothing
    // unless the (truncated) spans are equal.
    void drawScaledFrom (const SxImageAlphaByte& src, SxBoundingBox srcRect, SxBoundingBox dstRect, int quality);
    void drawScaledFrom (const SxImageAlphaByte& src, float sx0, float sy0, float sx1, float sy1,
                         float dx0, float dy0, float dx1, float dy1, int quality)
    { drawScaledFrom (src, SxBoundingBox { sx0, sy0, sx1, sy1 }, SxBoundingBox { dx0, dy0, dx1, dy1 }, quality); }
    // Quality as drawScaledFrom; 50 gives a blank buffer of the new size.
    void resize (int newWidth, int newHeight, int quality);

    // Lines: one pixel wide, and of a given width (1 is the thin line).
    void drawThinLine (float x0, float y0, float x1, float y1, juce::uint8 value) noexcept;
    void drawLine (float x0, float y0, float x1, float y1, juce::uint8 value, float lineWidth) noexcept;

    // Serialised forms: defined with the property-set code.
    void saveToPropertySet (SxPropertySet& set, const juce::String& prefix, bool raw = false) const;
    static SxImageAlphaByte* readFromPropertySet (const juce::String& prefix, const SxPropertySet& set, bool raw = false);

    juce::uint8* data = nullptr;
    int width = 0, height = 0;

private:
    void allocateZeroed (int w, int h);
};

// Samples at a float position: mode 1 bilinear (8-bit fixed point), mode 2 bicubic.
// Stores the value in out and returns it.
juce::uint8 sampleAlphaImage (const SxImageAlphaByte& image, float x, float y, juce::uint8& out, int mode) noexcept;
// Every value d becomes (d x (256 - e) + s x e + 127) >> 8 with e = trunc(amount x 256).
void mixAlphaImages (SxImageAlphaByte& dst, float amount, const SxImageAlphaByte& src) noexcept;
inline void mixAlphaImages (SxImageAlphaByte& dst, const SxImageAlphaByte& src, float amount) noexcept { mixAlphaImages (dst, amount, src); }

// Integer scan-line fill of a closed polygon into a mask (edge pixels excluded). Closes the
// polygon in place by appending its first point when the last differs.
void fillPolygon (std::vector<juce::Point<float>>& polygon, SxImageAlphaByte& mask, juce::uint8 value);
