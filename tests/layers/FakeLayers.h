/*
 * Supplies the layers, owner and registry that the layer-stack tests share. CountingLayer copies
 * its input into its output, adds one to the byte at offset 1 of every pixel, counts its renders
 * and settings loads, and calls an optional hook. OtherLayer differs from it only by class name,
 * and NestedLayer also differs by being a sub-layer kind. RecordingOwner counts the render
 * requests, undo stores and tool switches it receives. FakeRegistry registers the three prototypes
 * when built and clears the registries when destroyed, so it must live for the whole test.
 * TestStack builds a manager over its own picture, with layer 0 at the bottom and counting layers
 * above it.
 */
#pragma once

// Counting stand-ins for effects, and a stand-in owner, shared by the layer-stack tests.

#include "layers/EffectRegistry.h"
#include "layers/Layer.h"
#include "layers/LayerCallback.h"
#include "layers/LayerHost.h"
#include "layers/LayerManager.h"
#include "layers/LayerManagerCallback.h"
#include "layers/StaticImageLayer.h"
#include "layers/SubLayerKind.h"

#include "core/SxImageRgbaBytes.h"
#include "core/SxPropertySet.h"

#include <functional>

// Renders the input plus one to every red byte, counting its renders.
class CountingLayer : public Layer
{
public:
    juce::String getClassName() const override { return "CountingLayer"; }
    Layer* createInstance() override { return new CountingLayer(); }
    juce::String getEffectName() override { return "Counting"; }

    void render (LayerRenderContext& context) override
    {
        // The base render runs first, then the copy and the increments work on output. Without an
        // input, the increments apply to whatever output already holds.
        Layer::render (context);
        ++renders;
        if (context.input != nullptr)
            copyImagePixels (*output, *context.input);
        for (size_t i = 1; i < output->getNumBytes(); i += 4)
            ++output->getPixels()[i];
        if (onRender)
            onRender (*this);
    }

    void saveSettings (SxPropertySet& set, const LayerSaveOptions* options) override
    {
        Layer::saveSettings (set, options);
        set.setInt ("amount", amount);
    }

    void loadSettings (SxPropertySet& set, const LayerSaveOptions* options) override
    {
        amount = set.getIntValue ("amount", 0);
        // Counts loads so tests can tell which layers a reload touched.
        ++loads;
        Layer::loadSettings (set, options);
    }

    int renders = 0, loads = 0, amount = 0;
    std::function<void (CountingLayer&)> onRender;
};

class OtherLayer : public CountingLayer
{
public:
    juce::String getClassName() const override { return "OtherLayer"; }
    Layer* createInstance() override { return new OtherLayer(); }
};

// A layer made to be nested inside another one.
class NestedLayer : public CountingLayer, public SubLayerKind
{
public:
    juce::String getClassName() const override { return "NestedLayer"; }
    Layer* createInstance() override { return new NestedLayer(); }
    void subLayerReset (int, int) override { ++resets; }
    void subLayerUpdate (float, float, float, float, float) override {}
    void subLayerRender (LayerRenderContext&, float, float, float, float, float) override {}
    int resets = 0;
};

struct RecordingOwner : public LayerManagerCallback, public LayerCallback
{
    void renderRequested (bool, const SxBoundingBox* area) override
    {
        ++renderRequests;
        // A null area stands for a request to redraw the whole picture.
        lastAreaWasWhole = area == nullptr;
    }
    float getPreviewScale() override { return 0.5f; }
    void storeUndoState() override { ++undoStores; }
    void setCurrentTool (SxTool* tool) override { ++toolSwitches; lastTool = tool; }

    int renderRequests = 0, undoStores = 0, toolSwitches = 0;
    bool lastAreaWasWhole = false;
    SxTool* lastTool = nullptr;
};

// Registers the fake prototypes for the lifetime of a test.
struct FakeRegistry
{
    FakeRegistry()
    {
        registerEffect (new CountingLayer());
        registerEffect (new OtherLayer());
        registerSubLayerEffect (new NestedLayer());
    }
    ~FakeRegistry() { clearEffectRegistries(); }
};

// A stack of layer 0 over a small picture and the given effect layers.
struct TestStack
{
    explicit TestStack (int effects = 1, int width = 4, int height = 3)
        : source (width, height)
    {
        manager.callback = &owner;
        auto* zero = new StaticImageLayer();
        zero->source = &source;
        manager.appendLayer (zero);
        for (int i = 0; i < effects; ++i)
            manager.appendLayer (new CountingLayer());
    }

    // Index 0 is the StaticImageLayer, so only indices from 1 up may be cast to CountingLayer.
    CountingLayer& effect (int index) { return *static_cast<CountingLayer*> (manager.layers[(size_t) index]); }

    // Declared before owner and manager, so the manager, which points at both, is destroyed first.
    SxImageRgbaBytes source;
    RecordingOwner owner;
    LayerManager manager;
};
