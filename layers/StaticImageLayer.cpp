#include "layers/StaticImageLayer.h"

#include "core/SxImageAlphaByte.h"
#include "core/SxImageRgbaBytes.h"

StaticImageLayer::~StaticImageLayer()
{
    if (mask != nullptr)
        mask->decReferenceCount();
}

SxImageRgbaBytes* StaticImageLayer::getRenderedImage (LayerRenderContext& context)
{
    dirty = false;

    if (source == nullptr)
        return nullptr;

    const int w = source->getWidth(), h = source->getHeight();

    if (mask == nullptr || mask->getWidth() != w || mask->getHeight() != h)
    {
        if (mask != nullptr)
            mask->decReferenceCount();
        mask = new SxImageAlphaByte (w, h);
    }

    // An empty area means the whole picture.
    const SxBoundingBox whole { 0.0f, 0.0f, (float) (w - 1), (float) (h - 1) };
    if (context.area.isEmpty())
        context.area = whole;
    else
        context.area.intersectWith (whole);

    // The area's mask bytes are 0. A new mask is all 0 and layers only read it, so it stays so:
    // the catch-up pass after every preview render does not sweep a picture-sized mask again.

    context.areaMask = mask;
    return source;
}
