/*
 * Works out how a shadow ray marches through two woven depth maps for one light, and runs that
 * march on the CPU. forRange turns a depth range into a step count, a rise per step and a shift
 * per step; fillDepthImage packs both maps into bytes; computeMask folds each pixel's bytes into
 * one surface height, and marchRegion marks pixels whose ray passes under that surface, splitting
 * rows over threads through forEachRowBand.
 */
#include "gpu/ShadowPaperMarch.h"

#include "core/SxFloatMap.h"
#include "core/SxImageRgbaBytes.h"
#include "gpu/SxShading.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
// The margin displacement is 100 times larger; 0.055 * 100 / 255 makes one depth step's shift.
constexpr float shaderDistanceFactor = 0.021568628f;

// Steps above the smallest depth, truncated and capped at 255: smallest 0 and step 10/255 turn a
// value of 5 into 127.5, so 127.
juce::uint8 normaliseDepth (float value, float smallest, float step) noexcept
{
    const float d = (value - smallest) / step;
    if (! (d > 0.0f)) // also NaN
        return 0;
    return (juce::uint8) std::min (d, 255.0f);
}
} // namespace

// The count is the reciprocal of the per-step rise, 255 for an ordinary range (range 10:
// 10/255/10, so 255). A range whose step underflows pushes n outside 250..260 and gives no steps.
int ShadowPaperMarch::stepCountFor (float range) noexcept
{
    if (! (range > 0.0f) || ! std::isfinite (range))
        return 0;
    const float scaler = (range / 255.0f) / range;
    if (! (scaler > 0.0f) || ! std::isfinite (scaler))
        return 0;
    const float n = 1.0f / scaler;
    // Anything far from 255 means the step underflowed; such a map is as good as flat.
    return (n >= 250.0f && n <= 260.0f) ? (int) n : 0;
}

// Clamps to the last light: 3 lights and index 7 give 2; with no lights the bound is 0.
int ShadowPaperMarch::clampLightIndex (const SxShading& shading, unsigned lightIndex) noexcept
{
    return (int) std::min (lightIndex, (unsigned) std::max (shading.lights.size() - 1, 0));
}

ShadowPaperMarch ShadowPaperMarch::forTile (const SxFloatMap& depth, const SxShading& shading, unsigned lightIndex,
                                            float strength, float scale)
{
    const auto [smallest, largest] = depth.getRange();
    return forRange (smallest, largest, shading, lightIndex, strength, scale);
}

ShadowPaperMarch ShadowPaperMarch::forRange (float smallest, float largest, const SxShading& shading,
                                             unsigned lightIndex, float strength, float scale)
{
    ShadowPaperMarch m;
    m.smallest = smallest;
    m.range = std::abs (largest - smallest);
    m.steps = stepCountFor (m.range);
    // A flat map or no light returns with no steps, so there is nothing to march.
    if (m.isFlat() || shading.lights.isEmpty())
    {
        m.steps = 0;
        return m;
    }
    m.depthScaler = (m.range / 255.0f) / m.range;
    // A sample must stand four steps' rise above the ray before it shades it.
    m.closenessCheck = 4.0f * m.depthScaler;

    // getShadowOffset turns this distance into the displacement that marchRegion multiplies by the
    // step number; a non-finite offset becomes no displacement.
    const float distance = m.range * shaderDistanceFactor * strength * scale;
    const auto offset = shading.getShadowOffset (clampLightIndex (shading, lightIndex), distance);
    m.displaceX = std::isfinite (offset.x) ? offset.x : 0.0f;
    m.displaceY = std::isfinite (offset.y) ? offset.y : 0.0f;
    return m;
}

juce::uint8 ShadowPaperMarch::normalise (float value) const noexcept
{
    return normaliseDepth (value, smallest, range / 255.0f);
}

void ShadowPaperMarch::fillDepthImage (const SxFloatMap& depth, const SxFloatMap& depth2, SxImageRgbaBytes& image) const
{
    image.reallocate (depth.getWidth(), depth.getHeight());
    if (isFlat())
        return;
    for (int y = 0; y < depth.getHeight(); ++y)
    {
        const float* top = depth.getLinePointer (y);
        juce::uint8* out = image.getLinePointer (y);
        for (int x = 0; x < depth.getWidth(); ++x)
        {
            // Byte 1 holds the first map and byte 2 the second, both on this march's scale so they
            // stay comparable; bytes 0 and 3 stay zero.
            out[x * 4 + 0] = 0;
            out[x * 4 + 1] = normalise (top[x]);
            out[x * 4 + 2] = normalise (depth2.getValue (x, y));
            out[x * 4 + 3] = 0;
        }
    }
}

void ShadowPaperMarch::computeMask (const SxImageRgbaBytes& depthImage, juce::uint8* tile, int threads) const
{
    const int width = depthImage.getWidth(), height = depthImage.getHeight();
    if (width <= 0 || height <= 0 || tile == nullptr)
        return;
    // The whole image is marched into a tile of four bytes a pixel with a row stride of width x 4.
    std::vector<float> surface ((size_t) width * (size_t) height);
    for (size_t i = 0; i < surface.size(); ++i)
        surface[i] = surfaceOf (depthImage.getPixels()[i * 4 + 1], depthImage.getPixels()[i * 4 + 2]);
    marchRegion (surface.data(), width, height, 0, 0, width, height, tile, (size_t) width * 4, 4, threads);
}

void ShadowPaperMarch::marchRegion (const float* surfaceValues, int width, int height, int x0, int y0, int x1, int y1,
                                    juce::uint8* destination, size_t destinationStride, int bytesPerPixel,
                                    int threads) const
{
    x0 = std::max (x0, 0);
    y0 = std::max (y0, 0);
    x1 = std::min (x1, width);
    y1 = std::min (y1, height);
    if (x1 <= x0 || y1 <= y0 || surfaceValues == nullptr || destination == nullptr)
        return;

    // The same float steps as the fragment shader, so that the two differ only at exact ties. Every step
    // lands on a texel centre, where nearest sampling cannot waver between two texels. The shifts and
    // the ray's rise per step are the same for every pixel.
    const float soft = closenessAccuracy * depthScaler;
    std::vector<int> shiftX ((size_t) steps + 1), shiftY ((size_t) steps + 1);
    std::vector<float> rise ((size_t) steps + 1);
    int reachLeft = 0, reachRight = 0, reachUp = 0, reachDown = 0;
    for (int k = 1; k <= steps; ++k)
    {
        // Shifts round half up: displaceX 0.3 at step 5 gives floor (1.5 + 0.5) = 2. The reach
        // values start at 0 and keep the farthest shift each way.
        shiftX[(size_t) k] = (int) std::floor ((float) k * displaceX + 0.5f);
        shiftY[(size_t) k] = (int) std::floor ((float) k * displaceY + 0.5f);
        rise[(size_t) k] = (float) k * depthScaler;
        reachLeft = std::min (reachLeft, shiftX[(size_t) k]);
        reachRight = std::max (reachRight, shiftX[(size_t) k]);
        reachUp = std::min (reachUp, shiftY[(size_t) k]);
        reachDown = std::max (reachDown, shiftY[(size_t) k]);
    }

    auto rows = [&] (int firstRow, int endRow) {
        for (int y = firstRow; y < endRow; ++y)
        {
            juce::uint8* out = destination + (size_t) (y - y0) * destinationStride;
            // When every step of a pixel stays in the map the per-step clamp is skipped; otherwise
            // a sample past an edge reads the nearest edge texel.
            const bool rowInside = y + reachUp >= 0 && y + reachDown < height;
            for (int x = x0; x < x1; ++x)
            {
                const float start = surfaceValues[(size_t) y * (size_t) width + (size_t) x];
                const bool inside = rowInside && x + reachLeft >= 0 && x + reachRight < width;
                float amount = 0.0f;
                for (int k = 1; k <= steps; ++k)
                {
                    const float ray = start + rise[(size_t) k];
                    // The ray rises one step per sample; once it passes 1.0 the march ends.
                    if (ray > 1.0f)
                        break;
                    int sx = x + shiftX[(size_t) k], sy = y + shiftY[(size_t) k];
                    if (! inside)
                    {
                        sx = std::clamp (sx, 0, width - 1);
                        sy = std::clamp (sy, 0, height - 1);
                    }
                    // Shadow grows with how far a sample stands above the ray plus the closeness
                    // margin, full at soft above it; the strongest step wins, and full shadow ends
                    // the march early.
                    const float above = surfaceValues[(size_t) sy * (size_t) width + (size_t) sx] - ray - closenessCheck;
                    if (above > 0.0f)
                    {
                        amount = std::max (amount, std::min (above / soft, 1.0f));
                        if (amount >= 1.0f)
                            break;
                    }
                }
                // Rounded to a byte: amount 0.5 gives 128.
                const auto byte = (juce::uint8) (int) (amount * 255.0f + 0.5f);
                if (bytesPerPixel == 1)
                {
                    out[x - x0] = byte;
                }
                else
                {
                    juce::uint8* pixel = out + (size_t) (x - x0) * 4;
                    pixel[0] = 255;
                    pixel[1] = byte;
                    pixel[2] = byte;
                    pixel[3] = byte;
                }
            }
        }
    };

    forEachRowBand (y1 - y0, threads, [&] (int first, int end) { rows (y0 + first, y0 + end); });
}

// Splits rows into count near-equal bands, workers taking all but the last, which the caller runs:
// 10 rows and 3 threads give [0,3) and [3,6) to workers and [6,10) to the caller. Zero or fewer
// threads run everything on the caller; workers are joined before return, so body stays valid.
void ShadowPaperMarch::forEachRowBand (int rowCount, int threads, const std::function<void (int, int)>& body)
{
    if (rowCount <= 0)
        return;
    const int count = std::clamp (threads, 1, rowCount);
    std::vector<std::thread> workers;
    for (int i = 1; i < count; ++i)
        workers.emplace_back (body, rowCount * (i - 1) / count, rowCount * i / count);
    body (rowCount * (count - 1) / count, rowCount);
    for (auto& w : workers)
        w.join();
}
