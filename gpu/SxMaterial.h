#pragma once

class SxFloatMap;
class SxImageRgbaBytes;
class SxImageAlphaByte;

// The surface the light falls on. Built fresh for every render; it owns none of the
// images and maps it points to, the render keeps them alive.
class SxMaterial
{
public:
    SxMaterial() = default;
    virtual ~SxMaterial() = default;

    // Stores the quality flag and the relief, and derives the highlight shape from `gloss`.
    void prepare (SxFloatMap* heightMap, bool finalQuality);

    bool finalQuality = false; // previews emboss the paper texture more strongly
    float specular = 0.15f;
    float gloss = 1.0f;
    float environmentMix = 0.2f;
    float refraction = 0.0f;
    float textureStrength = 0.3f;
    float textureScale = 0.5f;
    float textureOffsetX = 0.0f;
    float textureOffsetY = 0.0f;
    bool tileTexture = false;
    float overlayMix = 0.0f;
    float perspective = 0.0f;
    SxFloatMap* heightMap = nullptr;
    SxImageRgbaBytes* environmentImage = nullptr;
    SxImageRgbaBytes* overlayImage = nullptr;
    SxImageAlphaByte* paperTexture = nullptr;
    float sizeScale = 1.0f; // longer side of heightMap / 1024
    float specularScale = 0.0f;
    float specularExponent = 0.0f;
};

// Paper-texture relief at a picture position, to be subtracted from the height.
float sampleMaterialTexture (const SxMaterial* material, float x, float y, float width, float height);

// Moves the picture's pixels away from the centre where the relief is raised.
void applyHeightPerspective (SxImageRgbaBytes* picture, const SxFloatMap* relief, const SxMaterial* material);
