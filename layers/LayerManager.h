#pragma once

#include "layers/Layer.h"
#include "layers/LayerRenderContext.h"
#include "layers/LayerSaveOptions.h"

#include "core/SxPropertySet.h"

#include <memory>
#include <vector>

class LayerCallback;
class LayerManagerCallback;
class StaticImageLayer;

// The ordered stack of layers of the open picture: layer 0 holds the source picture, the
// layers above are effects. Renders bottom to top reusing every clean layer's cached output,
// tracks which layers must re-render after a change, keeps the selection, and writes and reads
// the stack as a property set (undo snapshots, projects, layer presets).
//
// No lock: structure and settings change on the message thread, and the owner runs at most one
// render of a stack at a time.
class LayerManager
{
public:
    LayerManager();
    virtual ~LayerManager();

    virtual void loadDefaultsAllLayers();
    virtual void randomizeAllLayers();
    virtual void rescaleAllLayersBack (SxImageRgbaBytes* from, SxImageRgbaBytes* to);
    virtual void rescaleAllLayers (SxImageRgbaBytes* from, SxImageRgbaBytes* to);
    // Above the selected layer (above its parent for a sub-layer), else at the top.
    virtual void insertLayer (Layer* layer);
    virtual std::vector<Layer*> getLayers() { return layers; }
    // Position in the list; layers.end() when absent; a null layer gives the first position.
    virtual std::vector<Layer*>::iterator findLayer (Layer* layer);
    virtual void selectLayer (Layer* layer, bool deselectOthers);
    virtual void deselectLayers (Layer* layer, bool all);
    virtual Layer* getSelectedLayer();
    // Index of the first selected layer of the list; 0 when none is.
    virtual int getSelectedLayerIndex();
    virtual std::vector<Layer*> getSelectedLayers();
    virtual Layer* getPinnedLayer();
    virtual void movePinnedLayerToBottom();
    // Sets the layer's manager without adding it; true when a layer above it (or its parent) is visible.
    virtual bool attachLayer (Layer* layer);
    virtual void invalidateAllLayers();
    virtual void invalidateFromLayer (Layer* layer, bool request);
    virtual bool invalidateLayersAbove (Layer* layer, bool request);
    virtual void requestRender (const SxBoundingBox* area);
    // The next renderLayers starts from a copy of this context instead of the default one.
    virtual void setRenderArea (LayerRenderContext context);
    // Renders the stack and returns the top picture: owned by its layer, or, with detach, by the
    // caller. Null when layer 0 has no picture (no source set yet); callers then skip.
    virtual SxImageRgbaBytes* renderLayers (const SxBoundingBox* area, bool flag, bool detach);

    Layer* getFirstEffectLayer();
    StaticImageLayer* getStaticImageLayer();
    void clearLayers (bool includingLayerZero, bool deleteThem);
    void detachLayer (Layer* layer);
    void deleteLayer (Layer* layer);
    void insertLayerBefore (Layer* layer, Layer* existing);
    // Detaches (does not delete) layer 1 and appends the new layer at the top, dirty.
    void setEffectLayer (Layer* layer);
    // Directly above the layer at index.
    void insertLayerAt (Layer* layer, int index);
    void appendLayer (Layer* layer);

    //==============================================================================
    // Stored form. Keys: "LayerCount", "SelectedLayer", and per layer o from 1: "ClassName"+o,
    // "EffectDictionary"+o, "SubLayerCount"+o, "SubLayerClassName"+o+"Sub"+j,
    // "SubLayerEffectDictionary"+o+"Sub"+j. Undo snapshots attach the layers' sets; every
    // other use stores them as XML text.
    void saveToPropertySet (SxPropertySet& set, const LayerSaveOptions* options);
    void loadFromPropertySet (SxPropertySet& set, LayerCallback* layerCallback, const LayerSaveOptions* options);
    // A layer preset: the selected layers from index 1 up, numbered from 0, always as XML text.
    void saveSelectedLayersToPropertySet (SxPropertySet& set);
    // Appends a layer preset's layers; false, changing nothing, when the stack would exceed the
    // application's layer limit.
    bool addLayersFromPropertySet (SxPropertySet& set, LayerCallback* layerCallback);

    // One layer's entry (class name, settings, sub-layers) under the given key suffix.
    static void writeLayerEntry (SxPropertySet& set, Layer& layer, const juce::String& suffix, const LayerSaveOptions& options);
    static void writeSubLayers (SxPropertySet& set, Layer& layer, const juce::String& suffix, const LayerSaveOptions& options);
    // Reads "SubLayerCount"+suffix sub-layers of that entry into the layer. Only classes that
    // really are sub-layer kinds are taken; the rest are skipped and freed.
    static void readSubLayers (SxPropertySet& set, Layer& layer, const juce::String& suffix,
                               LayerCallback* layerCallback, const LayerSaveOptions& options);
    // A count read from stored data, limited to what the set can describe.
    static int boundedCount (const SxPropertySet& set, const juce::String& key);

    //==============================================================================
    SxPropertySet spareSet;
    std::unique_ptr<LayerRenderContext> pendingContext;
    bool finalQuality = false;
    std::vector<Layer*> layers; // owned, index 0 at the bottom
    LayerManagerCallback* callback = nullptr;

private:
    int indexOf (Layer* layer) const;
    std::unique_ptr<Layer> readLayerEntry (SxPropertySet& set, const juce::String& suffix, LayerCallback* layerCallback,
                                           const LayerSaveOptions& options, bool onlyWithSettings);

    JUCE_DECLARE_NON_COPYABLE (LayerManager)
};
