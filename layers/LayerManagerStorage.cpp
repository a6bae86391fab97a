// The stored form of a layer stack and of single layers: undo snapshots, projects, layer
// presets and layer copies all go through here.

#include "layers/LayerManager.h"

#include "layers/EffectRegistry.h"
#include "layers/LayerHost.h"
#include "layers/LayerManagerCallback.h"
#include "layers/SubLayerKind.h"

namespace
{
juce::String num (int i) { return juce::String (i); }

// The layer's settings as a nested set, rebuilt from the XML text under key. False when the key
// holds no acceptable XML.
bool readXmlSettings (const SxPropertySet& set, const juce::String& key, SxPropertySet& out)
{
    auto xml = set.getXmlValue (key);
    if (xml == nullptr)
        return false;
    out.restoreFromXml (*xml);
    return true;
}
} // namespace

int LayerManager::boundedCount (const SxPropertySet& set, const juce::String& key)
{
    // Every counted item needs at least one key of its own, so a count beyond the keys present
    // describes nothing but would cost a loop of that length.
    const int count = set.getIntValue (key, 0);
    return juce::jlimit (0, set.getNumProperties() + set.getNumPropertySets(), count);
}

void LayerManager::writeLayerEntry (SxPropertySet& set, Layer& layer, const juce::String& suffix, const LayerSaveOptions& options)
{
    set.setValue ("ClassName" + suffix, layer.getClassName());

    SxPropertySet nested;
    layer.saveSettings (nested, &options);

    if (options.forUndo)
        set.addPropertySet (nested, "EffectDictionary" + suffix);
    else
        set.setValue ("EffectDictionary" + suffix, nested.createXml ("Effect").get());

    writeSubLayers (set, layer, suffix, options);
}

void LayerManager::writeSubLayers (SxPropertySet& set, Layer& layer, const juce::String& suffix, const LayerSaveOptions& options)
{
    set.setInt ("SubLayerCount" + suffix, (int) layer.subLayers.size());

    for (size_t j = 0; j < layer.subLayers.size(); ++j)
    {
        auto* sub = layer.subLayers[j];
        const auto subSuffix = suffix + "Sub" + num ((int) j);
        set.setValue ("SubLayerClassName" + subSuffix, sub->getClassName());

        SxPropertySet subSet;
        sub->saveSettings (subSet, &options);
        set.setValue ("SubLayerEffectDictionary" + subSuffix, subSet.createXml ("Effect").get());
    }
}

void LayerManager::readSubLayers (SxPropertySet& set, Layer& layer, const juce::String& suffix,
                                  LayerCallback* layerCallback, const LayerSaveOptions& options)
{
    const int n = boundedCount (set, "SubLayerCount" + suffix);

    for (int j = 0; j < n; ++j)
    {
        const auto subSuffix = suffix + "Sub" + num (j);
        std::unique_ptr<Layer> sub (createLayerByClassName (set.getValue ("SubLayerClassName" + subSuffix, {})));

        // Only a class made to live inside another layer may be nested; anything else would be
        // called through operations it does not have.
        if (sub == nullptr || dynamic_cast<SubLayerKind*> (sub.get()) == nullptr)
            continue;

        SxPropertySet subSet;
        if (! readXmlSettings (set, "SubLayerEffectDictionary" + subSuffix, subSet))
            continue;

        sub->manager = layer.manager;
        sub->callback = layerCallback;
        sub->parent = &layer;
        sub->loadSettings (subSet, &options);
        sub->manager = layer.manager;
        layer.addSubLayer (sub.release());
    }
}

std::unique_ptr<Layer> LayerManager::readLayerEntry (SxPropertySet& set, const juce::String& suffix, LayerCallback* layerCallback,
                                                    const LayerSaveOptions& options, bool onlyWithSettings)
{
    std::unique_ptr<Layer> layer (createLayerByClassName (set.getValue ("ClassName" + suffix, {})));
    if (layer == nullptr)
        return nullptr;

    layer->manager = this;
    layer->callback = layerCallback;

    SxPropertySet layerSet;
    bool haveSettings = true;
    if (options.forUndo)
        layerSet = set.getPropertySet ("EffectDictionary" + suffix);
    else
        haveSettings = readXmlSettings (set, "EffectDictionary" + suffix, layerSet);

    // A whole stack gives a layer without settings the defaults of its loadSettings; a layer
    // preset leaves such a layer as constructed.
    if (haveSettings || ! onlyWithSettings)
    {
        layer->loadSettings (layerSet, &options);
        layer->manager = this;
        readSubLayers (set, *layer, suffix, layerCallback, options);
    }
    return layer;
}

void LayerManager::saveToPropertySet (SxPropertySet& set, const LayerSaveOptions* options)
{
    const LayerSaveOptions opts = options != nullptr ? *options : LayerSaveOptions();

    set.setInt ("LayerCount", juce::jmax (0, (int) layers.size() - 1));
    set.setInt ("SelectedLayer", getSelectedLayerIndex());

    for (size_t o = 1; o < layers.size(); ++o)
        writeLayerEntry (set, *layers[o], num ((int) o), opts);
}

void LayerManager::loadFromPropertySet (SxPropertySet& set, LayerCallback* layerCallback, const LayerSaveOptions* options)
{
    const LayerSaveOptions opts = options != nullptr ? *options : LayerSaveOptions();

    int selected = set.getIntValue ("SelectedLayer", -1);
    const int count = boundedCount (set, "LayerCount");

    // Undo quick path: the same layers in the same order and selection; only the layer the
    // step belongs to reloads, every other layer keeps its cached output.
    if (opts.forUndo)
    {
        const int stackSize = (int) layers.size();
        const int active = set.getIntValue ("ActiveUndoLayer", -1);
        bool same = set.getIntValue ("LayerCount", 0) == stackSize - 1
                    && selected == getSelectedLayerIndex()
                    && active >= 0 && active < stackSize;

        for (int i = 1; same && i < stackSize; ++i)
            same = set.getValue ("ClassName" + num (i), {}) == layers[(size_t) i]->getClassName();

        if (same)
        {
            auto layerSet = set.getPropertySet ("EffectDictionary" + num (active));
            layers[(size_t) active]->loadSettings (layerSet, &opts);

            if (callback != nullptr)
            {
                auto* host = LayerHost::getInstance();
                callback->renderRequested (host != nullptr ? host->undoRenderFlag() : true, nullptr);
            }
            return;
        }
    }

    clearLayers (false, true);

    for (int i = 1; i <= count; ++i)
    {
        if (auto layer = readLayerEntry (set, num (i), layerCallback, opts, false))
            layers.push_back (layer.release());
    }

    if (getSelectedLayer() == nullptr && layers.size() > 1)
    {
        if (selected < 1 || selected >= (int) layers.size())
            selected = (int) layers.size() - 1;
        selectLayer (layers[(size_t) selected], true);
    }

    requestRender (nullptr);
}

void LayerManager::saveSelectedLayersToPropertySet (SxPropertySet& set)
{
    const LayerSaveOptions opts;
    int k = 0;
    for (size_t i = 1; i < layers.size(); ++i)
    {
        auto* layer = layers[i];
        if (layer->isSelected() && layer->includeInLayerPresets)
            writeLayerEntry (set, *layer, num (k++), opts);
    }

    // The layers actually written, so that the layer limit is checked against what loads.
    set.setInt ("LayerCount", k);
}

bool LayerManager::addLayersFromPropertySet (SxPropertySet& set, LayerCallback* layerCallback)
{
    const LayerSaveOptions opts;
    const int count = boundedCount (set, "LayerCount");

    auto* host = LayerHost::getInstance();
    const auto limit = (juce::uint64) (juce::uint32) (host != nullptr ? host->getMaximumLayerCount() : -1);
    const auto wanted = (juce::uint64) juce::jmax (0, (int) layers.size() - 1) + (juce::uint64) count;
    if (wanted > limit)
        return false;

    for (int i = 0; i < count; ++i)
    {
        if (auto layer = readLayerEntry (set, num (i), layerCallback, opts, true))
            layers.push_back (layer.release());
    }

    if (layers.size() > 1)
        selectLayer (layers.back(), true);

    requestRender (nullptr);
    return true;
}

// Copying goes through the same stored form as presets, so a copy carries exactly what a
// preset would.
void Layer::copySettingsFrom (Layer* other)
{
    if (other == nullptr)
        return;

    const auto opts = LayerSaveOptions::layerCopy();
    SxPropertySet temp;
    other->saveSettings (temp, &opts);
    LayerManager::writeSubLayers (temp, *other, {}, opts);

    setSelected (false);
    setDirty (true);
    includeInLayerPresets = other->includeInLayerPresets;
    manager = other->manager;
    callback = other->callback;
    loadSettings (temp, &opts);
    LayerManager::readSubLayers (temp, *this, {}, callback, opts);
}
