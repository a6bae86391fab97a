/*
 * Computes a shadow mask for one light from two depth maps and blends it into an RGBA image.
 * renderMask cuts the maps into overlapping tiles and fills only each tile's core. The GPU route
 * runs a GPUImageRawDataInput into a GPUImageRenderShadowPaperDualDepth chain and reads the amount
 * from the second byte. The CPU route uses ShadowPaperMarch. wantsGPU and ScopedGPUJob choose and
 * guard the GPU path, and after the first failing GPU tile every later tile goes to the CPU.
 * renderShadowPaperTiled scales the mask to the output and blends the light's shadow colour
 * wherever the mask is non-zero.
 */
#include "gpu/GPUImageRenderShadowPaperDualDepth.h"

#include "core/SxFloatMap.h"
#include "core/SxImageAlphaByte.h"
#include "core/SxImageRgbaBytes.h"
#include "core/SxStringScrambler.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/GPUImageRawDataInput.h"
#include "gpu/GPUImageResize.h"
#include "gpu/SxShading.h"
#include "gpu/TileGeometry.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace
{
const char* const shaderKey = "k4r9w2t7zq";

// getShadowSource descrambles this with shaderKey; makeFragmentSource then puts the march length
// in place of HARD_CODED_LENGTH.
const char* const storedShadowSource =
    "G0YXWh5BHVgUUQNdFVEHEhJbFRAfD3hPFkANXhQWS1wbXh9CVEEfElkUBlwPRgFFHzIEWwBdHlwVQx9KYUEcUBFdBlpaAgpZAlUS"
    "QEZzWhgFRAdNPl8VUB8lDkwGTAVXTz0PHwJSHUsaEhxeHRkbFAFYGkIYUghDLxQWXAdGHH4XEAxRJlwPRgFFH0phQRxQEV0GWloX"
    "B1sTTVdGEU8fHTxdFk0fCX5CFBgNWwBUV1QYWBsFS0AXQRJePFITFgNASTMCXB1RFQMGFBRVGFMAFxcYBXAXSQNaTz0PHwJSHUsa"
    "EhJbFRAfFB9YD3YRRw4ZUD4HVx5UG0UXUQ1YHVgDEhBSCgUDZxFYG1cGDHAEBV0UVgVfVFEWHgpAUkofUxBYDTUCRwJVFlERb0F7"
    "HlobXxhAGRccHQRVBhkEWhVTFQYvXQFJG1MXUiNKYUEcUBFdBlpaFwdbE01XVhFHDhkoWB1KElwRRAkyA1ERUkw4AVkTFwRGHxkR"
    "XhtWDlEIWB1KElwRRAkwCFcHSxZRDQxwBAVdFFYFX1RRFh4KQFJKA0ARWR0FAw94MxFeG1YOURhBAF8WURF2DlFDQhdaRRIXHnAK"
    "YRRSGVcdWxcoFApQUlgDEhJCFh1LRABcFFsHXhUfURQGURISB0ATCxFYFxkfVxhHHwMYFBNLEhIZUh4YHlkCFVdGG1haEgRVAEoS"
    "EhJYCFEEWhcZE1cEQxJRGEAXSVk4VBdaUQNdFVEHEgJSGUVLUFIEV0YRTw4EGVFAfVcaEFIKBQN9H1gQVyBSAgUeRhcVV1FdDHBR"
    "SxRSSxJGAUUUUQZVChlfVlpQVlEPGhAQTDgJPXAHBF0WGRpTHVlSWGFPeBlXElRRFh4KQFJKA1MGQ1pMS0cHSxFTF1I7BUscBlwP"
    "RgFFHzIEWwBdHlwVQx9YSx9SVB5cMFIKBQMPeBlXElRBHxJZFBZQBEIYVhkUSwlSTxJRRhdSAgNVFlYAdh1ECh0KVxdhWxIHXxsV"
    "BEM2UARCGFYZFDIdSTNXElQXDBQIBlJNEkoRW1pMS0IXWkUSXEMfCQ5YJVATRhwbWgUOTBdVP1cdUBIFQg94GVcSVFEWHgpAUkoY"
    "VAAXR1EIWB1KElwRRAkwCFcHSxZRDRdQUQ9RAk0fYRdWFhQZD3gZVxJUURYeCkBSWBpdAVkOUVYUQhdHCX4XWlFLUh1LVxodWQ5R"
    "ABRPGUYJVFxaTVYUOngldit0NTUucC11MnwzYzJKS19ZEl44VBdaURA+UhlXElQXWlENWB1YAxIGVgNRVhQBTRZAABdRUQ1YHVgD"
    "ElxcU1FBFBZcB0YcZBkQB1EAAn0SVBdaUUsUUlARElxFGwhLClJUFkowUgoFAx14GVcSVBdaUUsUUhlXUAZSGxpQPlIZVxJUF1pR"
    "HVERC1dBHF4cBUsJUl8bXRtFWlkNWB1YAxJcXFNRQRQWUARCGFYZFEsfUglZB10McFFLFFIZVxJUURYeCkBSSx5BERdHURhBAF8W"
    "URF2DlFDQBdBA0cGUjkeBEYWUBlTAFJaWktHGlARRlQdWgUOTBdVXhJZFwgQEhRfGRNXBEMSMgdbAVwZVwdEORkOVxkCfRJUF1pR"
    "SxRSWBpdAVkOUVYUH1gPElxWFx4eWgYVV1EYVhcBSxwAUARXVBhaAgRSBhVXAloHVlFaGkIQXgl+F1pRSxRSGVdbEhdSEAZbB1cD"
    "EkoKWkBFBFszVxJUF1pRSxRSGVcSFkUfEAAPeBlXElRKcFFLFFJeG20yRRsWKFseVgUSSRcMFAgAUhFGHEQbWhAGWwdXAx5UVhce"
    "HloGFVdTGVgPHx8dSTMKOA==";

// The tile margin comes from the same light and range as the march, 255 times the march's step.
constexpr float marginDistanceFactor = 0.055f;
} // namespace

//==============================================================================
GPUImageRenderShadowPaperDualDepth::~GPUImageRenderShadowPaperDualDepth() = default;

juce::String GPUImageRenderShadowPaperDualDepth::getShadowSource()
{
    return descrambleString (shaderKey, storedShadowSource);
}

juce::String GPUImageRenderShadowPaperDualDepth::makeFragmentSource (int steps)
{
    // The loop length is written into the shader text, so each step count gives a distinct source.
    // The swizzle prefix goes first.
    return juce::String (kSwizzleShaderPrefix) + "\n"
         + getShadowSource().replace ("HARD_CODED_LENGTH", juce::String (steps));
}

void GPUImageRenderShadowPaperDualDepth::deleteOutputTexture()
{
    // The depth image goes with the texture, so renderToTexture draws nothing until
    // initWithDepthMaps runs again.
    GPUImageTextureSamplingFilter::deleteOutputTexture();
    depthImage.reset();
}

void GPUImageRenderShadowPaperDualDepth::initWithDepthMaps (const SxFloatMap* depth, const SxFloatMap* depth2,
                                                            const SxShading* shading, unsigned lightIndex,
                                                            float strength, float scale)
{
    // With any input null, the filter is left as it was; on a fresh filter depthImage stays null
    // and renderToTexture returns.
    if (depth == nullptr || depth2 == nullptr || shading == nullptr)
        return;

    // The march comes from this tile's own depth copy, which matches the CPU path's per-tile
    // range.
    march = ShadowPaperMarch::forTile (*depth, *shading, lightIndex, strength, scale);
    depthImage = std::make_unique<SxImageRgbaBytes>();
    march.fillDepthImage (*depth, *depth2, *depthImage);
    // The depth image is filled even for a flat march, but no program is built, so a fresh filter
    // has nothing to draw.
    if (march.isFlat())
        return;

    // The cache holds one program per march length: the two lengths alternate between tiles and lights.
    className = getFilterClassName() + juce::String (march.steps);
    fragmentSource = makeFragmentSource (march.steps);
    initWithShaders (kPassthroughVertexShader, fragmentSource);

    depthImageTextureUniform = program->getUniformLocation ("depthImageTexture");
    const GLint minDepth = program->getUniformLocation ("minDepth");
    const GLint maxDepth = program->getUniformLocation ("maxDepth");
    const GLint depthScaler = program->getUniformLocation ("depthScaler");
    const GLint displaceX = program->getUniformLocation ("shadowDisplaceX");
    const GLint displaceY = program->getUniformLocation ("shadowDisplaceY");
    const GLint closeness = program->getUniformLocation ("depthClosenessCheck");
    const GLint accuracy = program->getUniformLocation ("closenessAccuracy");
    glUniform1f (minDepth, 0.0f);
    glUniform1f (maxDepth, 1.0f);
    glUniform1f (depthScaler, march.depthScaler);
    glUniform1f (displaceX, march.displaceX);
    glUniform1f (displaceY, march.displaceY);
    glUniform1f (closeness, march.closenessCheck);
    glUniform1f (accuracy, march.closenessAccuracy);
}

void GPUImageRenderShadowPaperDualDepth::renderToTexture (const float* vertices, const float* textureCoordinates,
                                                          GLuint texture)
{
    if (depthImage == nullptr || program == nullptr)
        return;

    GPUImageOpenGLESContext::useContext();
    // The depth image is uploaded anew on every draw into unit 4, and the sampler uniform below is
    // set to 4 to match. Nearest sampling reads each texel exactly, without interpolation between
    // neighbours.
    glActiveTexture (GL_TEXTURE4);
    glGenTextures (1, &depthTexture);
    glBindTexture (GL_TEXTURE_2D, depthTexture);
    setTextureSampling (GL_NEAREST);
    glPixelStorei (GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D (GL_TEXTURE_2D, 0, GL_RGBA, depthImage->getWidth(), depthImage->getHeight(), 0, GL_RGBA,
                  GL_UNSIGNED_BYTE, depthImage->getPixels());

    if (prepareDraw (vertices, textureCoordinates, texture))
    {
        glUseProgram (program->getProgramHandle());
        glUniform1i (depthImageTextureUniform, 4);
        glDrawArrays (GL_TRIANGLE_STRIP, 0, 4);
    }

    // Unbound and deleted whether or not prepareDraw succeeded, so no depth texture outlives the
    // draw.
    glActiveTexture (GL_TEXTURE4);
    glBindTexture (GL_TEXTURE_2D, 0);
    glDeleteTextures (1, &depthTexture);
    depthTexture = 0;
}

//==============================================================================
bool isSoftwareRenderer()
{
    // Evaluated once per process on first call; the renderer name is matched case-insensitively,
    // and a null name counts as a hardware renderer.
    static const bool software = [] {
        GPUImageOpenGLESContext::useContext();
        const auto* name = reinterpret_cast<const char*> (glGetString (GL_RENDERER));
        GPUImageOpenGLESContext::releaseContext();
        const juce::String renderer (name != nullptr ? name : "");
        return renderer.containsIgnoreCase ("llvmpipe") || renderer.containsIgnoreCase ("softpipe")
            || renderer.containsIgnoreCase ("swiftshader") || renderer.containsIgnoreCase ("software");
    }();
    return software;
}

int getShadowPaperTileSize (int maximumTextureSize) noexcept
{
    // 95% of the limit, capped at 2000: a limit of 2048 gives 1945 (1945.6 truncated), and 4096
    // gives 2000.
    return (int) std::min (2000.0, (double) maximumTextureSize * 0.95);
}

int getShadowPaperOverlap (float dx, float dy, int tileSize, int maximumTexture, int mapSide) noexcept
{
    // Reach is 100 times the larger offset component plus 5. It is limited by the map side and,
    // when a texture limit is known, by half the room the limit leaves beside the tile. For
    // example, dx 0.3, dy -0.1, tile 1945, limit 2048, side 5000: reach 35, limit min (5000, 51) =
    // 51, overlap 35. A non-finite reach falls back to the limit.
    const double reach = std::max (std::abs (100.0 * dx), std::abs (100.0 * dy)) + 5.0;
    double limit = std::max (0, mapSide);
    if (maximumTexture > 0)
        limit = std::min (limit, (double) std::max (0, (maximumTexture - tileSize) / 2));
    return std::isfinite (reach) ? (int) std::min (reach, limit) : (int) limit;
}

namespace
{
bool wantsGPU (const ShadowPaperSettings& settings)
{
    using Path = ShadowPaperSettings::Path;
    // A forced CPU path or a missing context never uses the GPU; a forced GPU path is taken even
    // on a software renderer.
    if (settings.path == Path::cpu || ! GPUImageOpenGLESContext::isAvailable())
        return false;
    if (settings.path == Path::gpu)
        return true;
    // In automatic mode, the renderer query runs inside a job, and the GPU is chosen only for a
    // hardware renderer.
    ScopedGPUJob job;
    return job.isGPUAvailable() && ! isSoftwareRenderer();
}

int cpuThreadCount (const ShadowPaperSettings& settings)
{
    // A setting of 0 or below means automatic: all cores, and at least 1.
    return settings.cpuThreads > 0 ? settings.cpuThreads : juce::jmax (1, juce::SystemStats::getNumCpus());
}

// The tile's core from a read-back (the amount in the second byte of every pixel) into the mask.
void copyTileCoreIntoMask (const juce::uint8* tile, size_t bytesPerRow, const TileRect& rect, const TileMargins& margins,
                           SxImageAlphaByte& mask)
{
    const int w = rect.getWidth(), h = rect.getHeight();
    const int cx0 = (int) margins.left, cy0 = (int) margins.top;
    // The core is the tile minus its margins. Tile-local column x is written to mask column
    // rect.x0 + x, because out already points at rect.x0.
    const int cx1 = w - (int) margins.right, cy1 = h - (int) margins.bottom;
    for (int y = cy0; y < cy1; ++y)
    {
        const juce::uint8* in = tile + (size_t) y * bytesPerRow;
        juce::uint8* out = mask.getLinePointer ((int) rect.y0 + y) + (int) rect.x0;
        for (int x = cx0; x < cx1; ++x)
            out[x] = in[(size_t) x * 4 + 1];
    }
}

// One tile on the GPU; false when the filter could not draw (the caller marches it on the CPU instead).
bool renderTileOnGPU (const SxFloatMap& tileDepth, const SxFloatMap& tileDepth2, const SxShading& shading,
                      unsigned lightIndex, float strength, float scale, bool cacheProgram,
                      const TileRect& rect, const TileMargins& margins, SxImageAlphaByte& mask)
{
    const int w = tileDepth.getWidth(), h = tileDepth.getHeight();
    GPUImageRawDataInput raw;
    // A null buffer gives the texture its size without any data.
    raw.processData (nullptr, (float) w, (float) h); // the filter never reads the input's pixels

    GPUImageRenderShadowPaperDualDepth filter;
    filter.setUsesProgramCache (cacheProgram);
    filter.setChecksFragmentSource (true);
    filter.initWithDepthMaps (&tileDepth, &tileDepth2, &shading, lightIndex, strength, scale);

    // A flat march counts as success with nothing drawn, so nothing is written for this tile.
    bool ok = filter.getMarch().isFlat();
    if (! ok)
    {
        raw.addTarget (&filter);
        raw.notifyTargetsOfNewFrame();
        // GL errors are checked after the draw and again after the read-back. The pixels are
        // copied only when both checks pass; otherwise the tile is redone on the CPU.
        ok = filter.isUsable() && glGetError() == GL_NO_ERROR;
        int bytesPerRow = 0;
        const juce::uint8* pixels = filter.newImageFromCurrentOutput (bytesPerRow);
        if (ok && glGetError() == GL_NO_ERROR)
            copyTileCoreIntoMask (pixels, (size_t) bytesPerRow, rect, margins, mask);
        filter.releaseImageBuffer();
        // The graph does not own its targets: take the filter out before it goes away.
        raw.removeAllTargets();
    }
    // Both textures are freed whether or not anything was drawn.
    raw.cleanupOutput();
    filter.cleanupOutput();
    return ok;
}

// One tile on the CPU, read straight from the whole maps; only the tile's core is marched and written.
void renderTileOnCPU (const SxFloatMap& depth, const SxFloatMap& depth2, const SxShading& shading,
                      unsigned lightIndex, float strength, float scale, int threads, const TileRect& rect,
                      const TileMargins& margins, std::vector<float>& surface, SxImageAlphaByte& mask)
{
    const int tx0 = (int) rect.x0, ty0 = (int) rect.y0, w = rect.getWidth(), h = rect.getHeight();
    // Per band, then over the bands; the start values are those of SxFloatMap::getRange.
    std::mutex rangeLock;
    // Only this tile's values, margins included, set the range, as the GPU path's per-tile march
    // does. Each band finds its own extremes, and the mutex merges them.
    float smallest = 65535.0f, largest = -65535.0f;
    ShadowPaperMarch::forEachRowBand (h, threads, [&] (int first, int end) {
        float low = 65535.0f, high = -65535.0f;
        for (int y = first; y < end; ++y)
        {
            const float* row = depth.getLinePointer (ty0 + y) + tx0;
            for (int x = 0; x < w; ++x)
            {
                low = std::min (low, row[x]);
                high = std::max (high, row[x]);
            }
        }
        const std::lock_guard<std::mutex> lock (rangeLock);
        smallest = std::min (smallest, low);
        largest = std::max (largest, high);
    });
    const auto march = ShadowPaperMarch::forRange (smallest, largest, shading, lightIndex, strength, scale);
    // A flat tile writes nothing to the mask.
    if (march.isFlat())
        return;

    // The buffer is reused across tiles; every entry of this tile is rewritten, so values left
    // from an earlier tile are never read.
    surface.resize ((size_t) w * (size_t) h);
    ShadowPaperMarch::forEachRowBand (h, threads, [&] (int first, int end) {
        for (int y = first; y < end; ++y)
        {
            const float* top = depth.getLinePointer (ty0 + y) + tx0;
            float* out = surface.data() + (size_t) y * (size_t) w;
            for (int x = 0; x < w; ++x)
                out[x] = ShadowPaperMarch::surfaceOf (march.normalise (top[x]),
                                                      march.normalise (depth2.getValue (tx0 + x, ty0 + y)));
        }
    });

    const int cx0 = (int) margins.left, cy0 = (int) margins.top;
    const int cx1 = w - (int) margins.right, cy1 = h - (int) margins.bottom;
    // Margins that cover the whole tile leave no core to march.
    if (cx1 <= cx0 || cy1 <= cy0)
        return;
    // The march reads the surface of the whole tile, margins included. The output pointer is the
    // mask at the core's top-left corner, so results land in mask coordinates.
    march.marchRegion (surface.data(), w, h, cx0, cy0, cx1, cy1, mask.getLinePointer (ty0 + cy0) + tx0 + cx0,
                       (size_t) mask.getWidth(), 1, threads);
}

// The shadow mask at the depth maps' size; false when there is nothing to shadow.
bool renderMask (const SxFloatMap& depth, const SxFloatMap& depth2, const SxShading& shading, unsigned lightIndex,
                 float strength, const ShadowPaperSettings& settings, SxImageAlphaByte& mask)
{
    const int width = depth.getWidth(), height = depth.getHeight();
    // Empty maps, missing values or no lights mean there is nothing to shadow.
    if (width <= 0 || height <= 0 || depth.getValues() == nullptr || shading.lights.isEmpty())
        return false;

    const auto [smallest, largest] = depth.getRange();
    const float range = std::abs (largest - smallest);
    // A flat map (a weave without strips) has no shadow; its step count would be garbage.
    if (ShadowPaperMarch::stepCountFor (range) == 0)
        return false;

    // The CPU twin keeps out of the GPU job, so that it never holds up other GPU users.
    std::optional<ScopedGPUJob> job;
    // Inside renderShadowPaperTiled this nests within its job on the same thread, which the
    // recursive job lock allows.
    if (wantsGPU (settings))
        job.emplace();
    const bool gpu = job.has_value() && job->isGPUAvailable();
    const int maximumTexture = gpu ? GPUImageOpenGLESContext::getMaximumTextureSize() : 0;
    // The CPU cuts the tiles the GPU would on a large device, so both paths normalise the same tiles.
    int tileSize = settings.tileSize > 0 ? settings.tileSize : (gpu ? getShadowPaperTileSize (maximumTexture) : 2000);
    if (gpu)
        tileSize = juce::jmin (tileSize, getShadowPaperTileSize (maximumTexture));
    tileSize = juce::jmax (1, tileSize);

    // The longest side divided by 1024: a 4096-pixel map gives 4.
    const float scale = (float) juce::jmax (width, height) * 0.0009765625f;
    // For example, range 1, strength 1 and scale 4 give a distance of 0.22.
    const float distance = range * marginDistanceFactor * strength * scale;
    const auto offset = shading.getShadowOffset (ShadowPaperMarch::clampLightIndex (shading, lightIndex), distance);
    const int overlap = getShadowPaperOverlap (offset.x, offset.y, tileSize, gpu ? maximumTexture : 0,
                                               juce::jmax (width, height));

    mask.reallocate (width, height);
    int columns = 0, rows = 0;
    getTileCounts (tileSize, (float) width, (float) height, columns, rows);
    const int threads = cpuThreadCount (settings);
    bool gpuWorks = gpu;
    std::vector<float> surface;
    if (gpu)
        while (glGetError() != GL_NO_ERROR) {}

    // Tiles run column by column; once a GPU tile fails, every later tile in this order goes to
    // the CPU.
    for (int c = 0; c < columns; ++c)
    {
        for (int r = 0; r < rows; ++r)
        {
            TileMargins margins;
            const TileRect rect = getTileRect (tileSize, (float) width, (float) height, c, r, overlap, margins);

            // A tile the GPU fails is marched on the CPU, and so are the rest: a broken program stays broken.
            if (gpuWorks)
            {
                const int w = rect.getWidth(), h = rect.getHeight();
                // GPU tiles get copies of their rectangle, while the CPU path reads the whole maps
                // directly.
                SxFloatMap tileDepth (w, h), tileDepth2 (w, h);
                tileDepth.copyRectFrom (depth, rect.x0, rect.y0, rect.x1, rect.y1, 0.0f, 0.0f);
                tileDepth2.copyRectFrom (depth2, rect.x0, rect.y0, rect.x1, rect.y1, 0.0f, 0.0f);
                gpuWorks = renderTileOnGPU (tileDepth, tileDepth2, shading, lightIndex, strength, scale,
                                            settings.cacheProgram, rect, margins, mask);
            }
            // A failed GPU tile wrote nothing to the mask, so the CPU march fills the same core.
            if (! gpuWorks)
                renderTileOnCPU (depth, depth2, shading, lightIndex, strength, scale, threads, rect, margins, surface,
                                 mask);
        }
    }
    return true;
}
} // namespace

bool renderShadowPaperMask (const SxFloatMap& depth, const SxFloatMap& depth2, const SxShading& shading,
                            unsigned lightIndex, float strength, SxImageAlphaByte& mask,
                            const ShadowPaperSettings& settings)
{
    if (renderMask (depth, depth2, shading, lightIndex, strength, settings, mask))
        return true;
    // On failure the mask is still sized to the maps, with negative sizes clamped to 0, so callers
    // always receive a mask of that size.
    mask.reallocate (juce::jmax (0, depth.getWidth()), juce::jmax (0, depth.getHeight()));
    return false;
}

namespace
{
// The mask at another size: through the tiled GPU resize (as four-byte pixels) when the GPU renders the
// pass, else by area averaging on the CPU.
void scaleMask (SxImageAlphaByte& mask, int width, int height, bool onGPU)
{
    // A mask already at the target size is returned untouched.
    if (mask.getWidth() == width && mask.getHeight() == height)
        return;
    if (! onGPU)
    {
        mask.resize (width, height, 3);
        return;
    }
    // Each mask byte goes into the second byte of a four-byte pixel, the same byte read back after
    // the resize. The mask then takes the resized image's size, which the caller checks.
    SxImageRgbaBytes pixels (mask.getWidth(), mask.getHeight());
    for (size_t i = 0; i < mask.getNumBytes(); ++i)
        pixels.getPixels()[i * 4 + 1] = mask.getData()[i];
    resizeImageTiled (pixels, (float) width, (float) height);
    mask.reallocate (pixels.getWidth(), pixels.getHeight());
    for (size_t i = 0; i < mask.getNumBytes(); ++i)
        mask.getData()[i] = pixels.getPixels()[i * 4 + 1];
}
} // namespace

void renderShadowPaperTiled (SxImageRgbaBytes& output, const SxFloatMap& depth, const SxFloatMap& depth2,
                             const SxShading& shading, unsigned lightIndex, float strength,
                             const ShadowPaperSettings& settings)
{
    if (output.getPixels() == nullptr || output.getWidth() <= 0 || output.getHeight() <= 0)
        return;

    // One job for the march and the resize.
    const bool gpu = wantsGPU (settings);
    std::optional<ScopedGPUJob> job;
    if (gpu)
        job.emplace();
    SxImageAlphaByte mask;
    if (! renderMask (depth, depth2, shading, lightIndex, strength, settings, mask))
        return;
    scaleMask (mask, output.getWidth(), output.getHeight(), gpu);
    // When the scaled mask does not match the output, nothing is blended.
    if (mask.getWidth() != output.getWidth() || mask.getHeight() != output.getHeight())
        return;

    const SxLight& light = *shading.lights.getUnchecked (ShadowPaperMarch::clampLightIndex (shading, lightIndex));
    // The strength times 255, truncated, becomes the low byte of the colour: 0.5 gives 127, and
    // 1.0 gives 255.
    const auto alpha = (juce::uint32) ((int) (light.shadowStrength * 255.0f) & 255);
    const juce::uint32 colour = (light.shadowColor & 0xffffff00u) | alpha;

    const size_t count = mask.getNumBytes();
    const juce::uint8* amounts = mask.getData();
    juce::uint8* pixels = output.getPixels();
    // Pixels with an amount of 0 are skipped; the others are blended at opacity m / 255.
    for (size_t i = 0; i < count; ++i)
        if (const juce::uint8 m = amounts[i]; m != 0)
            blendPixelOverWithOpacity (pixels + i * 4, (float) m / 255.0f, colour);
}

void renderShadowPaperTiled (SxImageRgbaBytes& output, SxFloatMap& depth, SxFloatMap& depth2, SxShading& shading,
                             unsigned lightIndex, float strength)
{
    // Runs with default settings.
    renderShadowPaperTiled (output, depth, depth2, shading, lightIndex, strength, ShadowPaperSettings {});
}
