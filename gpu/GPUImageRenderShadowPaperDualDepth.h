#pragma once

#include "gpu/GPUImageTextureSamplingFilter.h"
#include "gpu/ShadowPaperMarch.h"

#include <memory>

class SxFloatMap;
class SxImageAlphaByte;
class SxImageRgbaBytes;
class SxShading;

// Renders the shadow that the woven layers of two depth maps cast for one light: the shadow amount of
// every pixel of the tile lands in the second byte of the read-back. The raw input in front of it only
// gives the tile's size; the depth maps arrive as one image on texture unit 4.
class GPUImageRenderShadowPaperDualDepth : public GPUImageTextureSamplingFilter
{
public:
    GPUImageRenderShadowPaperDualDepth() = default;
    ~GPUImageRenderShadowPaperDualDepth() override;

    void deleteOutputTexture() override;
    void renderToTexture (const float* vertices, const float* textureCoordinates, GLuint texture) override;
    juce::String getFilterClassName() const override { return "GPUImageRenderShadowPaperDualDepth"; }

    // Builds the depth image and the program (the march length written into its source) and sets the
    // uniforms. A flat first map leaves the filter without a program: nothing to draw.
    virtual void initWithDepthMaps (const SxFloatMap* depth, const SxFloatMap* depth2, const SxShading* shading,
                                    unsigned lightIndex, float strength, float scale);

    const ShadowPaperMarch& getMarch() const noexcept { return march; }
    const SxImageRgbaBytes* getDepthImage() const noexcept { return depthImage.get(); }
    const juce::String& getFragmentSource() const noexcept { return fragmentSource; }

    // The shadow source as stored, and the fragment source (swizzle functions included) for a march length.
    static juce::String getShadowSource();
    static juce::String makeFragmentSource (int steps);

private:
    GLint depthImageTextureUniform = -1;
    GLuint depthTexture = 0;
    std::unique_ptr<SxImageRgbaBytes> depthImage;
    ShadowPaperMarch march;
    juce::String fragmentSource;
};

struct ShadowPaperSettings
{
    // Tile side without margins; 0 takes min (2000, 0.95 x the largest texture).
    int tileSize = 0;
    // Automatic takes the GPU unless it is unavailable or a software renderer, on which the CPU twin is
    // several times faster. The CPU twin also takes over any tile the GPU fails.
    enum class Path { automatic, gpu, cpu };
    Path path = Path::automatic;
    // Threads of the CPU twin; 0 takes the processor count.
    int cpuThreads = 0;
    // One program per march length, kept between tiles and calls; off builds every tile's program anew.
    bool cacheProgram = true;
};

// True when GL_RENDERER names a software rasteriser (llvmpipe, softpipe, SwiftShader). Call inside a GPU job.
bool isSoftwareRenderer();

// int (min (2000, 0.95 x maximumTextureSize)).
int getShadowPaperTileSize (int maximumTextureSize) noexcept;

// The tile margin for a margin displacement (dx, dy): int (max (|100 dx|, |100 dy|) + 5), limited so that a
// tile and both its margins fit a texture of maximumTexture (0: no limit) and to the map's larger side.
int getShadowPaperOverlap (float dx, float dy, int tileSize, int maximumTexture, int mapSide) noexcept;

// The shadow mask of one light at the depth maps' size, tile by tile (each tile normalised on its own).
// Returns false, with the mask zero, when there is nothing to shadow (no lights, empty or flat maps).
bool renderShadowPaperMask (const SxFloatMap& depth, const SxFloatMap& depth2, const SxShading& shading,
                            unsigned lightIndex, float strength, SxImageAlphaByte& mask,
                            const ShadowPaperSettings& settings = {});

// Blends light `lightIndex`'s shadow colour (alpha int (shadowStrength x 255)) into the output through the
// shadow mask of the two depth maps, brought to the output's size. Takes the process's GPU job for the
// whole pass; not reentrant with other users of the GPU context, so callers serialise it.
void renderShadowPaperTiled (SxImageRgbaBytes& output, SxFloatMap& depth, SxFloatMap& depth2, SxShading& shading,
                             unsigned lightIndex, float strength);
void renderShadowPaperTiled (SxImageRgbaBytes& output, const SxFloatMap& depth, const SxFloatMap& depth2,
                             const SxShading& shading, unsigned lightIndex, float strength,
                             const ShadowPaperSettings& settings);
