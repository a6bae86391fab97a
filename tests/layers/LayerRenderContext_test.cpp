#include <gtest/gtest.h>

#include "layers/LayerRenderContext.h"

TEST (LayerRenderContext, StartsAsAFullPreviewRender)
{
    // The stack's starting context: scale 1, no pictures, no flags, the whole picture.
    const LayerRenderContext context;
    EXPECT_EQ (context.scale, 1.0f);
    EXPECT_EQ (context.input, nullptr);
    EXPECT_EQ (context.source, nullptr);
    EXPECT_EQ (context.areaMask, nullptr);
    EXPECT_FALSE (context.finalQuality || context.interactive || context.thumbnail);
    EXPECT_TRUE (context.area.isEmpty());
}
