/*
 * Runs one band of SxShading's lighting on its own thread: the constructor only stores what it is
 * given, and run hands it all, with the band's bounds, to illuminateRows.
 */
#include "gpu/Illuminate3DThread.h"

#include "gpu/SxShading.h"

// Keeps a reference to the shading and plain pointers to the rest, so all of them must outlive the
// thread.
Illuminate3DThread::Illuminate3DThread (const SxShading& shadingToUse, const SxImageRgbaBytes* sourcePicture,
                                        SxImageRgbaBytes* targetPicture, const SxImageAlphaByte* coverage,
                                        const SxFloatMap* reliefMap, const SxMaterial* surface, float amount,
                                        float left, float top, float right, float bottom)
    : SxWorkerThread ("Illuminate3DThread"),
      shading (shadingToUse),
      source (sourcePicture),
      target (targetPicture),
      mask (coverage),
      relief (reliefMap),
      material (surface),
      strength (amount),
      x0 (left),
      y0 (top),
      x1 (right),
      y1 (bottom)
{
}

void Illuminate3DThread::run()
{
    shading.illuminateRows (source, target, mask, relief, material, strength, x0, y0, x1, y1);
}
