/*
 * Checks that StaticImageLayer hands out its source picture, clamps the requested area to the
 * picture, and supplies a mask the size of the source. The mask is reused while the size is
 * unchanged and replaced when it changes.
 */
#include <gtest/gtest.h>

#include "layers/StaticImageLayer.h"

#include "core/SxImageAlphaByte.h"
#include "core/SxImageRgbaBytes.h"

TEST (StaticImageLayer, HandsOutTheSourceWithAMaskOfItsSize)
{
    SxImageRgbaBytes source (6, 4), larger (8, 5);
    StaticImageLayer layer;
    EXPECT_EQ (layer.getClassName(), "StaticImageLayer");
    EXPECT_EQ (layer.getEffectName(), "Layer");

    LayerRenderContext context;
    EXPECT_EQ (layer.getRenderedImage (context), nullptr); // no source yet
    EXPECT_FALSE (layer.isDirty());

    layer.source = &source;
    EXPECT_EQ (layer.getRenderedImage (context), &source);
    // Bounds are inclusive: a 6×4 picture gives a far corner of 5,3.
    EXPECT_EQ (context.area, (SxBoundingBox { 0, 0, 5, 3 })); // empty area: the whole picture
    auto* mask = layer.mask;
    ASSERT_NE (mask, nullptr);
    EXPECT_EQ (context.areaMask, mask);

    context.area = { -10, 2, 100, 100 };
    layer.getRenderedImage (context);
    // -10 clamps to 0, 100 clamps to 5 and 3, and y 2 stays.
    EXPECT_EQ (context.area, (SxBoundingBox { 0, 2, 5, 3 }));
    EXPECT_EQ (layer.mask, mask); // same size: reused

    // An 8×5 source no longer matches the 6×4 mask, so a new one is made.
    layer.source = &larger;
    layer.getRenderedImage (context);
    EXPECT_EQ (layer.mask->getWidth(), 8);
    EXPECT_EQ (layer.mask->getHeight(), 5);
    EXPECT_EQ (context.areaMask, layer.mask);
}
