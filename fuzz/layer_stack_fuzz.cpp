// Reads arbitrary bytes as a preset file (any form), loads the settings as a whole stack and as
// a layer preset, renders the stack and writes it back: nothing may crash, hang or leak, and a
// stored stack must load back to the same layers.
#include "layers/EffectRegistry.h"
#include "layers/LayerManager.h"
#include "layers/PresetFile.h"
#include "layers/StaticImageLayer.h"
#include "layers/SubLayerKind.h"

#include "core/SxImageRgbaBytes.h"

#include <cstdlib>

namespace
{
class FuzzLayer : public Layer
{
public:
    juce::String getClassName() const override { return "FuzzLayer"; }
    Layer* createInstance() override { return new FuzzLayer(); }
    void render (LayerRenderContext& context) override
    {
        Layer::render (context);
        if (context.input != nullptr && output->getNumBytes() == context.input->getNumBytes())
            std::memcpy (output->getPixels(), context.input->getPixels(), output->getNumBytes());
    }
};

class FuzzSubLayer : public FuzzLayer, public SubLayerKind
{
public:
    juce::String getClassName() const override { return "FuzzSubLayer"; }
    Layer* createInstance() override { return new FuzzSubLayer(); }
    void subLayerReset (int, int) override {}
    void subLayerUpdate (float, float, float, float, float) override {}
    void subLayerRender (LayerRenderContext&, float, float, float, float, float) override {}
};

struct Registry
{
    Registry()
    {
        registerEffect (new FuzzLayer());
        registerSubLayerEffect (new FuzzSubLayer());
    }
};

juce::StringArray classNames (LayerManager& manager)
{
    juce::StringArray names;
    for (auto* layer : manager.layers)
    {
        names.add (layer->getClassName() + "/" + juce::String ((int) layer->getSubLayers().size()));
        for (auto* sub : layer->getSubLayers())
            names.add (sub->getClassName());
    }
    return names;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Registry registry;
    static SxImageRgbaBytes source (3, 2);

    SxPropertySet settings;
    juce::StringArray lines;
    PresetFile::read (data, size, settings, &lines);
    PresetFile::readThumbnail (data, size);

    LayerManager manager;
    auto* zero = new StaticImageLayer();
    zero->source = &source;
    manager.appendLayer (zero);

    manager.loadFromPropertySet (settings, nullptr, nullptr);
    manager.addLayersFromPropertySet (settings, nullptr);
    manager.renderLayers (nullptr, false, false);
    if (auto* detached = manager.renderLayers (nullptr, true, true))
        detached->decReferenceCount();

    // What the stack writes, it reads back to the same layers.
    SxPropertySet stored;
    manager.saveToPropertySet (stored, nullptr);
    LayerManager reloaded;
    reloaded.appendLayer (new StaticImageLayer());
    reloaded.loadFromPropertySet (stored, nullptr, nullptr);
    if (classNames (reloaded) != classNames (manager))
        std::abort();

    return 0;
}
