#pragma once

#include "layers/Layer.h"

class SxImageAlphaByte;

// Layer 0 of every stack: hands the owner's source picture to the render, with an area mask of
// the picture's size in the context. It never renders and never copies the picture.
class StaticImageLayer : public Layer
{
public:
    StaticImageLayer() = default;
    ~StaticImageLayer() override;

    juce::String getClassName() const override { return "StaticImageLayer"; }
    Layer* createInstance() override { return new StaticImageLayer(); }

    // The source picture, or null when the owner has not set one yet.
    SxImageRgbaBytes* getRenderedImage (LayerRenderContext& context) override;

    SxImageRgbaBytes* source = nullptr; // not owned
    SxImageAlphaByte* mask = nullptr;   // owned, made on demand; all 0, and layers only read it
};
