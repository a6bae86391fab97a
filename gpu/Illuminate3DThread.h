#pragma once

#include "core/SxWorkerThread.h"

class SxShading;
class SxFloatMap;
class SxImageRgbaBytes;
class SxImageAlphaByte;
class SxMaterial;

// Lights one band of rows for SxShading::illuminate. Lives for one call: created,
// started, joined and deleted by the caller.
class Illuminate3DThread : public SxWorkerThread
{
public:
    Illuminate3DThread (const SxShading& shading, const SxImageRgbaBytes* source, SxImageRgbaBytes* target,
                        const SxImageAlphaByte* mask, const SxFloatMap* relief, const SxMaterial* material,
                        float strength, float x0, float y0, float x1, float y1);
    ~Illuminate3DThread() override { join(); }

    void run() override;

private:
    const SxShading& shading;
    const SxImageRgbaBytes* source;
    SxImageRgbaBytes* target;
    const SxImageAlphaByte* mask;
    const SxFloatMap* relief;
    const SxMaterial* material;
    float strength;
    float x0, y0, x1, y1;
};
