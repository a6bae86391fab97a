#pragma once

struct LayerRenderContext;

// The operations a layer class must add to be nested inside another layer as a sub-layer. The
// parent reaches them through its forwardTo... operations; only layers of such a class are ever
// loaded as sub-layers.
class SubLayerKind
{
public:
    virtual ~SubLayerKind() = default;

    virtual void subLayerReset (int a, int b) = 0;
    virtual void subLayerUpdate (float a, float b, float c, float d, float e) = 0;
    virtual void subLayerRender (LayerRenderContext& context, float a, float b, float c, float d, float e) = 0;
};
