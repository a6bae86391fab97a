/*
 * Base behaviour of a layer in an effect stack. Most hooks fan out to the attached add-ons over a
 * copy of the list, so an add-on may remove itself during the call. A layer owns its sub-layers
 * and three reference-counted image buffers. A dirty flag, passed down to the sub-layers, decides
 * whether getRenderedImage reuses output or calls render, which runs the add-ons and then sizes
 * output like the input. Presets live in a per-product folder under roaming app data.
 */
#include "layers/Layer.h"

#include "layers/LayerCallback.h"
#include "layers/LayerHost.h"
#include "layers/LayerManager.h"
#include "layers/SubLayerKind.h"

#include "core/ProductInfo.h"
#include "core/SxFileWriting.h"
#include "core/SxImageRgbaBytes.h"
#include "core/SxPropertySet.h"
#include "platform/KnownFolders.h"

#include <algorithm>

namespace
{
// Removes only the first occurrence, so later duplicates stay; returns whether one was found.
template <typename T>
bool eraseFirst (std::vector<T*>& list, T* item)
{
    auto it = std::find (list.begin(), list.end(), item);
    if (it == list.end())
        return false;
    list.erase (it);
    return true;
}
} // namespace

AddonCallback::~AddonCallback()
{
    // The Layer destructor clears layer before deleting, so this call is skipped there.
    if (layer != nullptr)
        layer->removeAddon (this);
}

Layer::Layer() = default;

Layer::~Layer()
{
    releaseBuffer (output);
    releaseBuffer (postPassOutput);
    releaseBuffer (secondBuffer);

    // An add-on's destructor unregisters itself, so each leaves the list before it is deleted.
    while (! addons.empty())
    {
        auto* addon = addons.back();
        addons.pop_back();
        // With the back-pointer cleared, the add-on's destructor does not call removeAddon on a
        // list that is being emptied.
        addon->layer = nullptr;
        delete addon;
    }

    // With no host, the tool pointers are dropped without being deleted.
    deleteAllTools();

    // The parent owns its sub-layers.
    for (auto* sub : subLayers)
        delete sub;
    subLayers.clear();
}

void Layer::controlChanged (juce::Component* component)
{
    for (auto* addon : std::vector<AddonCallback*> (addons))
        addon->controlChanged (component);
}

void Layer::deleteAllTools()
{
    auto* host = LayerHost::getInstance();

    for (auto* tool : tools)
    {
        if (host != nullptr)
        {
            // The host's current tool is cleared before deleteTool, so it is not left pointing at
            // a deleted tool.
            if (host->getCurrentTool() == tool)
                host->clearCurrentTool();
            host->deleteTool (tool);
        }
    }

    tools.clear();
    currentTool = nullptr;
}

Layer* Layer::createInstance() { return new Layer(); }

void Layer::destroyUI()
{
    for (auto* addon : std::vector<AddonCallback*> (addons))
        addon->destroyUI();

    // If one of this layer's tools is the host's current one, the host's callback is told to
    // select none; the tools themselves stay.
    if (auto* host = LayerHost::getInstance(); host != nullptr && host->hasEffectTools() && hasTools())
    {
        for (auto* tool : tools)
            if (host->getCurrentTool() == tool)
                if (auto* owner = host->getLayerCallback())
                    owner->setCurrentTool (nullptr);
    }

    // The pages themselves are the widget kit's objects; it deletes them with their children.
    uiPages.clear();
    refreshList.clear();
    settingsPanel = nullptr;
}

void Layer::addTool (SxTool* tool)
{
    tools.push_back (tool);
    // The current tool is always the first in the list, not the one just added: adding A and then
    // B leaves A current.
    currentTool = tools.front();
}

void Layer::removeTool (SxTool* tool)
{
    if (tools.empty())
        return;
    eraseFirst (tools, tool);
    // Falls back to the first remaining tool, or to null once the list is empty.
    currentTool = tools.empty() ? nullptr : tools.front();
}

juce::Component* Layer::buildTools()
{
    for (auto* addon : std::vector<AddonCallback*> (addons))
        addon->buildTools (this);
    return toolStrip;
}

void Layer::setCurrentTool (SxTool* tool)
{
    auto* host = LayerHost::getInstance();

    // An owner is told only when clearing, when there is no host, or for a tool the host reports
    // inactive, and the host's callback is preferred to the layer's own. currentTool changes in
    // every case.
    if (tool == nullptr || host == nullptr || ! host->isToolActive (tool))
    {
        LayerCallback* owner = host != nullptr ? host->getLayerCallback() : nullptr;
        if (owner == nullptr)
            owner = callback;
        if (owner != nullptr)
            owner->setCurrentTool (tool);
    }

    currentTool = tool;
}

void Layer::addAddon (AddonCallback* addon)
{
    if (addon == nullptr)
        return;
    addons.push_back (addon);
    // There is no duplicate check: an add-on added twice sits in the list twice, and removeAddon
    // takes out one entry.
    addon->layer = this;
}

void Layer::removeAddon (AddonCallback* addon)
{
    eraseFirst (addons, addon);
}

void Layer::buildUI()
{
    // The tools are dropped from the list, not deleted: the new pages build their own.
    tools.clear();
    currentTool = nullptr;
    createTabPages();
}

void Layer::createTabPages()
{
    // Tab pages are widget-kit components; the kit's build of this layer creates them.
}

void Layer::updateUI()
{
    for (auto* addon : std::vector<AddonCallback*> (addons))
        addon->updateUI();
}

void Layer::notifyChanged()
{
    if (callback != nullptr)
        callback->storeUndoState();
}

SxTool* Layer::getPanTool()
{
    auto* host = LayerHost::getInstance();
    return host != nullptr ? host->getPanTool() : nullptr;
}

juce::File Layer::getPresetFolder (const juce::String& category)
{
    auto* host = LayerHost::getInstance();
    const auto product = host != nullptr ? host->getProductName() : ProductInfo::getProductName();
    // An empty category falls back to the layer's own folder name.
    const auto folderName = category.isNotEmpty() ? category : getPresetFolderName();

    // Stored names may carry the old separators; only their last component names a folder.
    auto safeName = [] (juce::String name)
    {
        // For example "Old\Glow " becomes "Glow": backslashes become slashes, then the last
        // component is kept and trimmed.
        name = name.replaceCharacter ('\\', '/');
        return name.fromLastOccurrenceOf ("/", false, false).trim();
    };

    const auto name = safeName (folderName);
    if (name.isEmpty() || name == "." || name == "..")
        return {};

    return platform::getKnownFolder (platform::KnownFolder::roamingAppData)
        .getChildFile (safeName (product))
        .getChildFile ("EffectPresets")
        .getChildFile (name);
}

bool Layer::hasPresetsFolder()
{
    const auto folder = getPresetFolder();
    return folder != juce::File() && folder.exists();
}

bool Layer::writePresetFile (const juce::String& fileName, const void* data, size_t size, const juce::String& category)
{
    const auto folder = getPresetFolder (category);
    const auto name = fileName.replaceCharacter ('\\', '/').fromLastOccurrenceOf ("/", false, false);

    // Null data is accepted only together with size 0.
    if (folder == juce::File() || name.isEmpty() || name == "." || name == ".."
        || (data == nullptr && size != 0))
        return false;

    if (! folder.createDirectory())
        return false;

    return writeFileReplacing (folder.getChildFile (name), data, size);
}

juce::Component* Layer::getSettingsPanel()
{
    // The default panel is created once and kept by defaultSettingsPanel; a panel set elsewhere is
    // returned unchanged.
    if (settingsPanel == nullptr && defaultSettingsPanel == nullptr)
    {
        defaultSettingsPanel = std::make_unique<juce::Component>();
        settingsPanel = defaultSettingsPanel.get();
    }
    return settingsPanel;
}

void Layer::saveSettings (SxPropertySet& set, const LayerSaveOptions* options)
{
    for (auto* addon : std::vector<AddonCallback*> (addons))
        addon->saveSettings (set, options);

    // Add-ons save before the layer's own keys, and loadSettings reads in the same order,
    // defaulting to opacity 1.0 and visible.
    set.setValue ("layerName", layerName);
    set.setDouble ("layerOpacity", opacity);
    set.setBool ("visible", visible);
}

void Layer::loadSettings (SxPropertySet& set, const LayerSaveOptions* options)
{
    // The second buffer is dropped before loading, and setDirty below makes the next
    // getRenderedImage render again, for the sub-layers too.
    releaseBuffer (secondBuffer);

    for (auto* addon : std::vector<AddonCallback*> (addons))
        addon->loadSettings (set, options);

    layerName = set.getValue ("layerName", {});
    opacity = (float) set.getDoubleValue ("layerOpacity", 1.0);
    visible = set.getIntValue ("visible", 1) != 0;
    setDirty (true);
}

void Layer::invalidate (const juce::StringArray&)
{
    // The changed names are ignored, so any change marks the whole layer and its sub-layers dirty.
    setDirty (true);
}

void Layer::sourceImageChanged (SxImageRgbaBytes* image, bool flag)
{
    releaseBuffer (secondBuffer);
    for (auto* addon : std::vector<AddonCallback*> (addons))
        addon->sourceImageChanged (image, flag);
    // Without output, the next getRenderedImage must render even if the layer is not dirty.
    releaseOutput();
}

void Layer::releaseBuffers()
{
    releaseBuffer (secondBuffer);
    releaseOutput();
}

void Layer::rescaleGeometryBack (SxImageRgbaBytes* from, SxImageRgbaBytes* to)
{
    for (auto* addon : std::vector<AddonCallback*> (addons))
        addon->rescaleGeometryBack (from, to);
}

void Layer::rescaleGeometry (SxImageRgbaBytes* from, SxImageRgbaBytes* to)
{
    for (auto* addon : std::vector<AddonCallback*> (addons))
        addon->rescaleGeometry (from, to);
}

void Layer::requestRender (const SxBoundingBox* area)
{
    if (manager == nullptr)
    {
        // Not in a stack: nothing can render it, but its output is stale all the same.
        setDirty (true);
        return;
    }

    if (area == nullptr)
    {
        // Whole-layer invalidation (true) needs no area. With an area, the layer is invalidated
        // without the whole flag and only that area is requested.
        manager->invalidateFromLayer (this, true);
    }
    else
    {
        manager->invalidateFromLayer (this, false);
        manager->requestRender (area);
    }
}

void Layer::setDirty (bool shouldBeDirty)
{
    dirty = shouldBeDirty;
    for (auto* sub : subLayers)
        sub->setDirty (shouldBeDirty);
}

void Layer::render (LayerRenderContext& context)
{
    for (auto* addon : std::vector<AddonCallback*> (addons))
        addon->render (context);
    allocateOutput (context);
}

SxImageRgbaBytes* Layer::getRenderedImage (LayerRenderContext& context)
{
    // Cached output is reused only when the layer is clean and the output matches the input's
    // size. An input that changes from 800x600 to 1024x768 forces a render even when the layer is
    // not dirty.
    if (! dirty && output != nullptr && context.input != nullptr
        && output->getWidth() == context.input->getWidth()
        && output->getHeight() == context.input->getHeight())
        return output;

    render (context);
    dirty = false;
    return output;
}

void Layer::allocateBufferLike (SxImageRgbaBytes*& buffer, const LayerRenderContext& context)
{
    const int w = context.input != nullptr ? context.input->getWidth() : 0;
    const int h = context.input != nullptr ? context.input->getHeight() : 0;

    if (buffer != nullptr && buffer->getWidth() == w && buffer->getHeight() == h)
        return;

    releaseBuffer (buffer);
    // Buffers are replaced, not resized, when the input's size changes; a buffer of the same size
    // is kept with its old pixels.
    buffer = new SxImageRgbaBytes (w, h);
}

void Layer::releaseBuffer (SxImageRgbaBytes*& buffer)
{
    if (buffer != nullptr)
        buffer->decReferenceCount();
    buffer = nullptr;
}

void Layer::allocateOutput (LayerRenderContext& context) { allocateBufferLike (output, context); }
void Layer::allocateSecondBuffer (LayerRenderContext& context) { allocateBufferLike (secondBuffer, context); }
void Layer::releaseOutput() { releaseBuffer (output); }
void Layer::releasePostPassOutput() { releaseBuffer (postPassOutput); }

void Layer::renderAreaNow (const SxBoundingBox& area, bool flag)
{
    if (auto* host = LayerHost::getInstance())
        host->renderAreaNow (area, flag);
}

void Layer::renderWholeImageNow (bool flag)
{
    // Does nothing before the first render. Otherwise the area is the output's inclusive bounds,
    // so 800x600 gives 0, 0, 799, 599.
    if (output == nullptr)
        return;
    renderAreaNow ({ 0.0f, 0.0f, (float) (output->getWidth() - 1), (float) (output->getHeight() - 1) }, flag);
}

void Layer::addSubLayer (Layer* layer)
{
    if (layer == nullptr)
        return;
    subLayers.push_back (layer);
    // The parent takes ownership and deletes the sub-layer in its destructor; a previous parent's
    // list is not touched.
    layer->parent = this;
}

void Layer::insertSubLayer (Layer* layer, int index)
{
    if (layer == nullptr)
        return;
    // Inserts after index: with 3 sub-layers, index 0 gives position 1, index -1 gives the front,
    // and index 5 is clamped to the end.
    const auto position = (size_t) juce::jlimit (0, (int) subLayers.size(), index + 1);
    subLayers.insert (subLayers.begin() + (std::ptrdiff_t) position, layer);
    layer->parent = this;
}

void Layer::removeSubLayer (Layer* layer)
{
    // The parent link is cleared only if the layer was found; the caller then owns it.
    if (eraseFirst (subLayers, layer))
        layer->parent = nullptr;
}

void Layer::rescaleSubLayersBack (SxImageRgbaBytes* from, SxImageRgbaBytes* to)
{
    for (auto* sub : subLayers)
        sub->rescaleGeometryBack (from, to);
}

void Layer::rescaleSubLayers (SxImageRgbaBytes* from, SxImageRgbaBytes* to)
{
    for (auto* sub : subLayers)
        sub->rescaleGeometry (from, to);
}

void Layer::forwardToSubLayers (int a, int b)
{
    for (auto* sub : subLayers)
        if (auto* kind = dynamic_cast<SubLayerKind*> (sub))
            kind->subLayerReset (a, b);
}

void Layer::forwardToVisibleSubLayers (float a, float b, float c, float d, float e)
{
    for (auto* sub : subLayers)
        if (sub->isVisible())
            if (auto* kind = dynamic_cast<SubLayerKind*> (sub))
                kind->subLayerUpdate (a, b, c, d, e);
}

void Layer::forwardToVisibleSubLayersEx (LayerRenderContext& context, float a, float b, float c, float d, float e)
{
    for (auto* sub : subLayers)
        if (sub->isVisible())
            if (auto* kind = dynamic_cast<SubLayerKind*> (sub))
                kind->subLayerRender (context, a, b, c, d, e);
}
