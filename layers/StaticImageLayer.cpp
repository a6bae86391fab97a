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

    if (! context.area.isEmpty())
        mask->fillRect (context.area, 0);

    context.areaMask = mask;
    return source;
}
