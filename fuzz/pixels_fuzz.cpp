// Drives the pixel code with arbitrary sizes, rectangles, coordinates (NaN and infinities
// included) and quality codes: copies, blends, scaled draws, lines and polygon fills must stay
// inside their buffers whatever they are given.
#include "core/SxImageAlphaByte.h"
#include "core/SxImageRgbaBytes.h"
#include "core/SxFloatMap.h"

#include <cstring>
#include <vector>

namespace
{
// Pulls the fuzz bytes in order and yields zeros past the end, so the loop below can read a whole
// operation from input of any length.
struct Reader
{
    const juce::uint8* data;
    size_t size, pos = 0;

    juce::uint8 byte() { return pos < size ? data[pos++] : 0; }

    float coordinate()
    {
        // Mostly near the buffers, sometimes anything a float can hold.
        const juce::uint8 kind = byte();
        // Kinds 0 to 199 give values from -64 up to just under 192, in steps of 1/256. Kinds 200
        // to 255 reinterpret four bytes as a float, which can be NaN, infinite or huge.
        if (kind < 200)
            return (float) (int) byte() - 64.0f + (float) byte() / 256.0f;
        float f = 0;
        juce::uint8 raw[4] = { byte(), byte(), byte(), byte() };
        std::memcpy (&f, raw, 4);
        return f;
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    Reader in { data, size };
    // Sides are 0 to 47, so empty images are included. The colour, mask and float buffers share
    // the sizes w1 x h1 and w2 x h2.
    const int w1 = in.byte() % 48, h1 = in.byte() % 48, w2 = in.byte() % 48, h2 = in.byte() % 48;

    SxImageRgbaBytes a (w1, h1), b (w2, h2);
    SxImageAlphaByte m1 (w1, h1), m2 (w2, h2);
    SxFloatMap f1 (w1, h1), f2 (w2, h2);
    // The sources get a fixed byte pattern so that copies and blends move non-zero data.
    for (size_t i = 0; i < b.getNumBytes(); ++i)
        b.pixels[i] = (juce::uint8) (i * 37 + 11);
    for (size_t i = 0; i < m2.getNumBytes(); ++i)
        m2.data[i] = (juce::uint8) (i * 53);

    while (in.pos < in.size)
    {
        // Each operation takes an op byte, eight coordinates of three or five bytes each and a
        // quality byte, plus extra bytes for ops 8, 10 and 11.
        const int op = in.byte() % 12;
        float c[8];
        for (auto& v : c)
            v = in.coordinate();
        const int quality = in.byte() % 8;
        SxBoundingBox box { c[0], c[1], c[2], c[3] };

        switch (op)
        {
            case 0: a.copyRectFrom (b, c[0], c[1], c[2], c[3], c[4], c[5]); break;
            case 1: m1.copyRectFrom (m2, c[0], c[1], c[2], c[3], c[4], c[5]); f1.copyRectFrom (f2, c[0], c[1], c[2], c[3], c[4], c[5]); break;
            case 2: a.drawScaledFrom (b, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], quality); break;
            case 3: m1.drawScaledFrom (m2, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], quality); break;
            case 4: m1.drawLine (c[0], c[1], c[2], c[3], 200, c[4] / 16.0f); m1.drawThinLine (c[4], c[5], c[6], c[7], 9); break;
            case 5:
            {
                std::vector<juce::Point<float>> polygon;
                for (int i = 0; i + 1 < 8; i += 2)
                    polygon.push_back ({ c[i], c[i + 1] });
                // Four vertices made from the eight coordinates, any of which may be non-finite.
                fillPolygon (polygon, m1, 77);
                break;
            }
            case 6: a.fillRect (box, 0x80ff0000u); m1.fillRect (box, 3); break;
            case 7: a.blendFrom (b, &box); a.fillColourThroughMask (0xff00ff80u, m2, &box); a.blendFromThroughMask (b, m2, &box); break;
            // Offsets of -8 to 247 and sizes of 0 to 255 reach well outside both buffers.
            case 8: copyImageRectUnclipped (a, b, (int) in.byte() - 8, (int) in.byte() - 8, in.byte(), in.byte(), (int) in.byte() - 8, (int) in.byte() - 8); break;
            case 9: { juce::uint8 out = 0; sampleAlphaImage (m2, c[0], c[1], out, 1 + quality % 2); sampleImageBilinear (b, c[2], c[3]); break; }
            // The target is 1 to 48 pixels on each side, whatever b's size is.
            case 10: { juce::Image target (juce::Image::ARGB, 1 + in.byte() % 48, 1 + in.byte() % 48, true); b.copyToImage (target, box, false); break; }
            // The colour image is resized only when it has area, while the mask's resize may be
            // given zero sizes.
            case 11: if (w1 > 0 && h1 > 0) a.resize (1 + in.byte() % 64, 1 + in.byte() % 64); m1.resize (in.byte() % 64, in.byte() % 64, quality); break;
        }
    }
    return 0;
}
