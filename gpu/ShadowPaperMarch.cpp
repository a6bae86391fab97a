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

juce::uint8 normaliseDepth (float value, float smallest, float step) noexcept
{
    const float d = (value - smallest) / step;
    if (! (d > 0.0f)) // also NaN
        return 0;
    return (juce::uint8) std::min (d, 255.0f);
}
} // namespace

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

int ShadowPaperMarch::clampLightIndex (const SxShading& shading, unsigned lightIndex) noexcept
{
    return (int) std::min (lightIndex, (unsigned) std::max (shading.lights.size() - 1, 0));
}

ShadowPaperMarch ShadowPaperMarch::forTile (const SxFloatMap& depth, const SxShading& shading, unsigned lightIndex,
                                            float strength, float scale)
{
    ShadowPaperMarch m;
    const auto [smallest, largest] = depth.getRange();
    m.smallest = smallest;
    m.range = std::abs (largest - smallest);
    m.steps = stepCountFor (m.range);
    if (m.isFlat() || shading.lights.isEmpty())
    {
        m.steps = 0;
        return m;
    }
    m.depthScaler = (m.range / 255.0f) / m.range;
    m.closenessCheck = 4.0f * m.depthScaler;

    const float distance = m.range * shaderDistanceFactor * strength * scale;
    const auto offset = shading.getShadowOffset (clampLightIndex (shading, lightIndex), distance);
    m.displaceX = std::isfinite (offset.x) ? offset.x : 0.0f;
    m.displaceY = std::isfinite (offset.y) ? offset.y : 0.0f;
    return m;
}

void ShadowPaperMarch::fillDepthImage (const SxFloatMap& depth, const SxFloatMap& depth2, SxImageRgbaBytes& image) const
{
    image.reallocate (depth.getWidth(), depth.getHeight());
    if (isFlat())
        return;
    const float step = range / 255.0f;
    for (int y = 0; y < depth.getHeight(); ++y)
    {
        const float* top = depth.getLinePointer (y);
        juce::uint8* out = image.getLinePointer (y);
        for (int x = 0; x < depth.getWidth(); ++x)
        {
            out[x * 4 + 0] = 0;
            out[x * 4 + 1] = normaliseDepth (top[x], smallest, step);
            out[x * 4 + 2] = normaliseDepth (depth2.getValue (x, y), smallest, step);
            out[x * 4 + 3] = 0;
        }
    }
}

void ShadowPaperMarch::computeMask (const SxImageRgbaBytes& depthImage, juce::uint8* tile, int threads) const
{
    const int width = depthImage.getWidth(), height = depthImage.getHeight();
    if (width <= 0 || height <= 0 || tile == nullptr)
        return;

    // The surface in the shader's units: the higher layer, byte / 255.
    std::vector<float> surface ((size_t) width * (size_t) height);
    for (size_t i = 0; i < surface.size(); ++i)
    {
        const juce::uint8* p = depthImage.getPixels() + i * 4;
        surface[i] = (float) std::max (p[1], p[2]) / 255.0f;
    }

    // The same float steps as the fragment shader, so that the two differ only at exact ties. Every step
    // lands on a texel centre, where nearest sampling cannot waver between two texels.
    const float soft = closenessAccuracy * depthScaler;

    auto rows = [&] (int firstRow, int endRow) {
        for (int y = firstRow; y < endRow; ++y)
        {
            juce::uint8* out = tile + (size_t) y * (size_t) width * 4;
            for (int x = 0; x < width; ++x)
            {
                const float start = surface[(size_t) y * (size_t) width + (size_t) x];
                float amount = 0.0f;
                for (int k = 1; k <= steps; ++k)
                {
                    const float ray = start + (float) k * depthScaler;
                    if (ray > 1.0f)
                        break;
                    const int sx = std::clamp (x + (int) std::floor ((float) k * displaceX + 0.5f), 0, width - 1);
                    const int sy = std::clamp (y + (int) std::floor ((float) k * displaceY + 0.5f), 0, height - 1);
                    const float rise = surface[(size_t) sy * (size_t) width + (size_t) sx] - ray - closenessCheck;
                    amount = std::max (amount, std::clamp (rise / soft, 0.0f, 1.0f));
                    if (amount >= 1.0f)
                        break;
                }
                const auto byte = (juce::uint8) (int) (amount * 255.0f + 0.5f);
                out[x * 4 + 0] = 255;
                out[x * 4 + 1] = byte;
                out[x * 4 + 2] = byte;
                out[x * 4 + 3] = byte;
            }
        }
    };

    const int count = std::clamp (threads, 1, std::max (1, height));
    std::vector<std::thread> workers;
    for (int i = 1; i < count; ++i)
        workers.emplace_back (rows, height * i / count, height * (i + 1) / count);
    rows (0, height / count);
    for (auto& w : workers)
        w.join();
}
