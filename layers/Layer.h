#pragma once

#include "layers/LayerRenderContext.h"
#include "layers/LayerSaveOptions.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class SxPropertySet;
class SxImageRgbaBytes;
class SxTool;
class SxMainTabComponent;
class SxUpdateComponent;
class LayerItem;
class GenericImageList;
class SegmentController;
class GenericAppDocument;
class LayerCallback;
class LayerManager;
class Layer;

// An extension attached to a layer; the layer calls it at the places named below. Deleting one
// takes it out of its layer.
class AddonCallback
{
public:
    explicit AddonCallback (Layer* owner = nullptr) noexcept : layer (owner) {}
    virtual ~AddonCallback();

    virtual void updateUI() {}
    virtual void controlChanged (juce::Component*) = 0;
    virtual void spareOperation (int) {}
    virtual void buildTools (Layer*) = 0;
    virtual void loadSettings (SxPropertySet&, const LayerSaveOptions*) = 0;
    virtual void saveSettings (SxPropertySet&, const LayerSaveOptions*) = 0;
    virtual void sourceImageChanged (SxImageRgbaBytes*, bool) = 0;
    virtual void destroyUI() = 0;
    virtual void rescaleGeometryBack (SxImageRgbaBytes* from, SxImageRgbaBytes* to) = 0;
    virtual void rescaleGeometry (SxImageRgbaBytes* from, SxImageRgbaBytes* to) = 0;
    virtual void render (LayerRenderContext&) {}

    juce::uint32 spareWordA = 0, spareWordB = 0;
    Layer* layer = nullptr;
};

// The base of every effect and of the source layer. A layer renders into its own output buffer
// from the picture of the layer below, keeps that output while its dirty flag is clear, saves
// and loads its settings through a property set and asks its stack for a render when a setting
// changes.
//
// Every class whose objects are stored by class name answers getClassName with a fixed text
// (its own class name); stored projects, presets and undo snapshots depend on those texts.
//
// The widget-kit callback interfaces (image list, segment controller, control changed, tab page)
// are the operations of the same names below; the settings pages themselves (createTabPages and
// the page half of destroyUI) are built by the widget kit.
class Layer : public juce::Button::Listener,
              public juce::Slider::Listener,
              public juce::MultiTimer
{
public:
    Layer();
    ~Layer() override;

    // Fixed class name, stored under "ClassName" keys.
    virtual juce::String getClassName() const { return "Layer"; }

    //==============================================================================
    // Widget and tool hooks.
    virtual void imageListItemSelected (GenericImageList*, int /*index*/) {}
    virtual void segmentChanged (int /*index*/, SegmentController*) {}
    void buttonClicked (juce::Button* button) override { controlChanged (button); }
    void sliderValueChanged (juce::Slider* slider) override { controlChanged (slider); }
    void sliderDragStarted (juce::Slider*) override {}
    void sliderDragEnded (juce::Slider*) override {}
    void buttonStateChanged (juce::Button*) override {}
    // Every add-on hears it; effects override it and act by the component's name.
    virtual void controlChanged (juce::Component* component);
    // One-shot timers: the callback stops its own timer.
    void timerCallback (int timerID) override { stopTimer (timerID); }
    virtual void tabChanged (int /*index*/) {}

    virtual void deleteAllTools();
    // A new default object of the same class; every class overrides it.
    virtual Layer* createInstance();
    virtual void copySettingsFrom (Layer* other);
    virtual LayerItem* createLayerItem() { return nullptr; }
    virtual void destroyUI();
    virtual void prepareUI() {}
    virtual bool isFlagged() { return flagged; }
    virtual void loadDefaults() {}
    virtual void spareHookA() {}
    virtual void randomize() {}
    virtual juce::String getEffectName() { return "Layer"; }
    virtual juce::String getPresetFolderName() { return getEffectName(); }
    virtual juce::String getLayerName() { return layerName.isNotEmpty() ? layerName : getEffectName(); }
    virtual void addTool (SxTool* tool);
    virtual void removeTool (SxTool* tool);
    virtual SxTool* getCurrentTool() { return currentTool; }
    virtual bool hasTools() { return ! tools.empty(); }
    // Effects create their tools; the answer is the strip the shell shows them on (none by default).
    virtual juce::Component* buildTools();
    virtual bool toolSelected (SxTool*) { return true; }
    virtual void setCurrentTool (SxTool* tool);
    virtual void spareHookB (int) {}
    virtual void addAddon (AddonCallback* addon);
    virtual void removeAddon (AddonCallback* addon);
    virtual void buildUI();
    virtual void spareHookC() {}
    virtual bool hasScrollingTabPages() { return false; }
    virtual void createTabPages();
    virtual int getNumberOfTabPages() { return 0; }
    virtual void updateUI();
    virtual void notifyChanged();
    virtual std::vector<SxMainTabComponent*> getUIComponents() { return uiPages; }
    virtual SxTool* getPanTool();
    virtual bool hasPresetsFolder();
    virtual void installDefaultPresets() {}
    virtual void saveSettings (SxPropertySet& set, const LayerSaveOptions* options);
    virtual void loadSettings (SxPropertySet& set, const LayerSaveOptions* options);
    // Takes a preset in the old line-by-line text form; only marks the layer dirty.
    virtual void invalidate (const juce::StringArray& lines);
    virtual void sourceImageChanged (SxImageRgbaBytes* image, bool flag);
    virtual void releaseBuffers();
    virtual SxImageRgbaBytes* prepareSourceImage (SxImageRgbaBytes* image) { return image; }
    virtual void spareHookD (int) {}
    virtual void rescaleGeometryBack (SxImageRgbaBytes* from, SxImageRgbaBytes* to);
    virtual void rescaleGeometry (SxImageRgbaBytes* from, SxImageRgbaBytes* to);
    // Marks this layer and the dependent layers above dirty and asks for a render; null is the
    // whole picture. Needs the layer to be in a stack.
    virtual void requestRender (const SxBoundingBox* area);
    virtual bool isPinnedToBottom() { return false; }
    virtual bool isSelected() { return selected; }
    virtual void setSelected (bool shouldBeSelected) { selected = shouldBeSelected; }
    virtual int getLayerIndex() { return storedLayerIndex != -1 ? storedLayerIndex : getDefaultLayerIndex(); }
    virtual int getDefaultLayerIndex() { return 0; }
    virtual bool isVisible() { return visible; }
    virtual void setVisible (bool shouldBeVisible) { visible = shouldBeVisible; }
    virtual bool isDirty() { return dirty; }
    virtual void setDirty (bool shouldBeDirty);
    // Every effect overrides it and draws into the output after calling the base.
    virtual void render (LayerRenderContext& context);
    // The cached output while clean and of the input's size, else a fresh render.
    virtual SxImageRgbaBytes* getRenderedImage (LayerRenderContext& context);
    virtual void allocateOutput (LayerRenderContext& context);
    virtual void releaseOutput();
    virtual bool isAlwaysVisible() { return false; }
    virtual bool hasPostPass() { return false; }
    virtual SxImageRgbaBytes* renderPostPass (LayerRenderContext&) { return nullptr; }
    virtual void releasePostPassOutput();
    virtual void paintOnDocument (juce::Graphics&, GenericAppDocument*, float, float, float, float, const SxBoundingBox&) {}
    virtual bool keyPressed (const juce::KeyPress&) { return false; }
    virtual bool keyStateChanged (bool /*isKeyDown*/) { return false; }
    virtual LayerRenderContext* getRenderRect() { return &renderContext; }
    virtual void renderAreaNow (const SxBoundingBox& area, bool flag);
    virtual void renderWholeImageNow (bool flag);
    virtual void allocateSecondBuffer (LayerRenderContext& context);
    virtual void spareHookE (int) {}
    virtual void addSubLayer (Layer* layer);
    virtual void insertSubLayer (Layer* layer, int index);
    virtual void removeSubLayer (Layer* layer);
    virtual void rescaleSubLayersBack (SxImageRgbaBytes* from, SxImageRgbaBytes* to);
    virtual void rescaleSubLayers (SxImageRgbaBytes* from, SxImageRgbaBytes* to);
    virtual void forwardToSubLayers (int a, int b);
    virtual void forwardToVisibleSubLayers (float a, float b, float c, float d, float e);
    virtual void forwardToVisibleSubLayersEx (LayerRenderContext& context, float a, float b, float c, float d, float e);

    //==============================================================================
    // Presets of this effect: the folder and the writer used to install the built-in ones.
    // An empty category means the effect's own folder (getPresetFolderName).
    juce::File getPresetFolder (const juce::String& category = {});
    // Writes the bytes as the named file in the preset folder, through a temporary file that
    // replaces the old one only once it is complete. False when the file could not be written.
    bool writePresetFile (const juce::String& fileName, const void* data, size_t size, const juce::String& category = {});

    // The settings component the shell shows; a plain empty one until an effect builds its own.
    juce::Component* getSettingsPanel();

    const std::vector<Layer*>& getSubLayers() const noexcept { return subLayers; }
    const std::vector<SxTool*>& getTools() const noexcept { return tools; }
    const std::vector<AddonCallback*>& getAddons() const noexcept { return addons; }
    SxImageRgbaBytes* getOutput() const noexcept { return output; }

    //==============================================================================
    // Members, read and written directly by the stack, the shell and the effects.
    float opacity = 1.0f;
    bool flagged = false;
    juce::String layerName;
    SxTool* currentTool = nullptr;
    std::vector<SxTool*> tools;                   // owned
    std::vector<AddonCallback*> addons;           // owned
    std::vector<SxMainTabComponent*> uiPages;     // owned, deleted by destroyUI
    juce::int32 spareIndex = -1;
    std::vector<SxUpdateComponent*> refreshList;  // not owned; they live inside the pages
    juce::int32 storedLayerIndex = -1;
    SxImageRgbaBytes* output = nullptr;           // owned
    SxImageRgbaBytes* postPassOutput = nullptr;   // owned
    SxImageRgbaBytes* secondBuffer = nullptr;     // owned
    LayerCallback* callback = nullptr;
    LayerManager* manager = nullptr;
    LayerRenderContext renderContext;
    bool selected = false;
    bool visible = true;
    bool dirty = true;
    bool usesLayersBelow = true;
    bool includeInLayerPresets = true;
    juce::Component* settingsPanel = nullptr;
    bool showSubLayerRows = true;
    std::vector<Layer*> subLayers;                // owned by this layer
    Layer* parent = nullptr;
    juce::Component* toolStrip = nullptr;        // not owned; set by effects that build one

protected:
    // Replaces *buffer by a zeroed picture of the input's size unless it already has that size.
    static void allocateBufferLike (SxImageRgbaBytes*& buffer, const LayerRenderContext& context);
    static void releaseBuffer (SxImageRgbaBytes*& buffer);

private:
    std::unique_ptr<juce::Component> defaultSettingsPanel;

    JUCE_DECLARE_NON_COPYABLE (Layer)
};
