/*
 * Keeps the ordered layer stack and owns its layers: index 0 holds the source picture layer, and
 * each layer above is an effect that renders from the picture below it. Insert methods set the
 * layer's manager pointer, while detach hands the layer back to the caller. Invalidation marks a
 * layer, and the layers above it that use layers below, dirty, so the next renderLayers redraws
 * only those and the others give back their cached outputs. renderLayers walks the stack bottom to
 * top, feeding each output in as the next input, then runs any post passes and returns the top
 * picture, which can be handed over to the caller. Selection changes and render requests go out
 * through the manager callback.
 */
#include "layers/LayerManager.h"

#include "layers/EffectRegistry.h"
#include "layers/LayerHost.h"
#include "layers/LayerManagerCallback.h"
#include "layers/StaticImageLayer.h"
#include "layers/SubLayerKind.h"

#include "core/SxImageRgbaBytes.h"

#include <algorithm>

LayerManager::LayerManager() = default;

// Only layers still in the list are deleted; a detached layer belongs to whoever detached it.
LayerManager::~LayerManager()
{
    for (auto* layer : layers)
        delete layer;
    layers.clear();
}

// Searches only the top-level list, so a sub-layer or null answers -1.
int LayerManager::indexOf (Layer* layer) const
{
    if (layer == nullptr)
        return -1;
    auto it = std::find (layers.begin(), layers.end(), layer);
    return it == layers.end() ? -1 : (int) (it - layers.begin());
}

void LayerManager::loadDefaultsAllLayers()
{
    for (auto* layer : layers)
        layer->loadDefaults();
}

void LayerManager::randomizeAllLayers()
{
    for (auto* layer : layers)
        layer->randomize();
}

void LayerManager::rescaleAllLayersBack (SxImageRgbaBytes* from, SxImageRgbaBytes* to)
{
    for (auto* layer : layers)
        layer->rescaleGeometryBack (from, to);
}

void LayerManager::rescaleAllLayers (SxImageRgbaBytes* from, SxImageRgbaBytes* to)
{
    for (auto* layer : layers)
        layer->rescaleGeometry (from, to);
}

// The new layer goes right above the selected layer, or above its parent when a sub-layer is
// selected: with [source, A, B] and A selected, the stack becomes [source, A, new, B]. With no
// selection it goes on top.
void LayerManager::insertLayer (Layer* layer)
{
    if (layer == nullptr)
        return;

    layer->manager = this;

    if (auto* selectedLayer = getSelectedLayer())
    {
        auto* anchor = selectedLayer->parent != nullptr ? selectedLayer->parent : selectedLayer;
        const int k = indexOf (anchor);
        if (k >= 0)
        {
            layers.insert (layers.begin() + k + 1, layer);
            return;
        }
    }

    layers.push_back (layer);
}

// Null answers begin() rather than end().
std::vector<Layer*>::iterator LayerManager::findLayer (Layer* layer)
{
    if (layer == nullptr)
        return layers.begin();
    return std::find (layers.begin(), layers.end(), layer);
}

// A null layer with deselectOthers clears every selection. The callback hears about it even when
// nothing changed.
void LayerManager::selectLayer (Layer* layer, bool deselectOthers)
{
    auto visit = [&] (Layer* l)
    {
        if (l == layer)
            l->setSelected (true);
        else if (deselectOthers)
            l->setSelected (false);
    };

    for (auto* l : layers)
    {
        visit (l);
        for (auto* sub : l->subLayers)
            visit (sub);
    }

    if (callback != nullptr)
        callback->layerSelectionChanged();
}

// With all set, only top-level layers are cleared, and the given layer keeps its state.
void LayerManager::deselectLayers (Layer* layer, bool all)
{
    if (! all)
    {
        if (layer != nullptr)
            layer->setSelected (false);
        return;
    }

    for (auto* l : layers)
        if (l != layer)
            l->setSelected (false);
}

// Each top-level layer is checked before its own sub-layers, so a selected parent wins over its
// selected child.
Layer* LayerManager::getSelectedLayer()
{
    for (auto* l : layers)
    {
        if (l->isSelected())
            return l;
        for (auto* sub : l->subLayers)
            if (sub->isSelected())
                return sub;
    }
    return nullptr;
}

// Top-level layers only; with none selected it answers 0, the source layer's index.
int LayerManager::getSelectedLayerIndex()
{
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i]->isSelected())
            return (int) i;
    return 0;
}

std::vector<Layer*> LayerManager::getSelectedLayers()
{
    std::vector<Layer*> result;
    for (auto* l : layers)
        if (l->isSelected())
            result.push_back (l);
    return result;
}

// The search starts at 1, so the source layer is never taken for the pinned one.
Layer* LayerManager::getPinnedLayer()
{
    for (size_t i = 1; i < layers.size(); ++i)
        if (layers[i]->isPinnedToBottom())
            return layers[i];
    return nullptr;
}

// Keeps the pinned layer just above the source: [source, A, B, P] becomes [source, P, A, B]. Only
// the first pinned layer found is moved.
void LayerManager::movePinnedLayerToBottom()
{
    if (layers.size() > 1 && layers[1]->isPinnedToBottom())
        return;

    for (size_t i = 2; i < layers.size(); ++i)
    {
        if (layers[i]->isPinnedToBottom())
        {
            auto* pinned = layers[i];
            layers.erase (layers.begin() + (std::ptrdiff_t) i);
            layers.insert (layers.begin() + 1, pinned);
            pinned->manager = this;
            return;
        }
    }
}

// True when some visible top-level layer sits above this layer, or above its parent for a
// sub-layer. False for null or for a layer outside the stack, though the manager pointer is still
// set.
bool LayerManager::attachLayer (Layer* layer)
{
    if (layer == nullptr)
        return false;

    layer->manager = this;
    const int k = indexOf (layer->parent != nullptr ? layer->parent : layer);
    if (k < 0)
        return false;

    for (size_t i = (size_t) k + 1; i < layers.size(); ++i)
        if (layers[i]->isVisible())
            return true;
    return false;
}

void LayerManager::invalidateAllLayers()
{
    for (auto* layer : layers)
        layer->setDirty (true);
}

// Walks from the top down to the layer and marks the layer itself plus every layer that uses the
// layers below; layers that ignore their input keep their cached output.
void LayerManager::invalidateFromLayer (Layer* layer, bool request)
{
    const int k = indexOf (layer);

    if (k >= 0)
        for (int i = (int) layers.size() - 1; i >= k; --i)
            if (layers[(size_t) i]->usesLayersBelow || layers[(size_t) i] == layer)
                layers[(size_t) i]->setDirty (true);

    // A sub-layer is not in the list but is invalidated all the same.
    if (layer != nullptr)
        layer->setDirty (true);

    if (request)
        requestRender (nullptr);
}

// True when some layer above uses the layers below and reports dirty after being marked. The
// render request goes out either way.
bool LayerManager::invalidateLayersAbove (Layer* layer, bool request)
{
    bool anyDirty = false;
    const int k = indexOf (layer);

    if (k >= 0)
    {
        for (int i = (int) layers.size() - 1; i > k; --i)
        {
            auto* l = layers[(size_t) i];
            if (l->usesLayersBelow)
            {
                l->setDirty (true);
                anyDirty = anyDirty || l->isDirty();
            }
        }
    }

    if (request)
        requestRender (nullptr);

    return anyDirty;
}

// A null area asks for the whole picture.
void LayerManager::requestRender (const SxBoundingBox* area)
{
    if (callback != nullptr)
        callback->renderRequested (true, area);
}

// Used once: the next renderLayers takes this context instead of building its own.
void LayerManager::setRenderArea (LayerRenderContext context)
{
    pendingContext = std::make_unique<LayerRenderContext> (context);
}

// Without detach, the result stays owned by a layer or by the source's owner. With detach, the
// caller owns it: either the top layer's output taken away from it, or a clone.
SxImageRgbaBytes* LayerManager::renderLayers (const SxBoundingBox* area, bool flag, bool detach)
{
    LayerRenderContext context;
    context.scale = callback != nullptr ? callback->getPreviewScale() : 1.0f;
    context.finalQuality = finalQuality;
    context.interactive = flag;

    // The pending context replaces scale, quality and interactive settings alike, and it is used
    // up even if the stack turns out to be empty.
    if (pendingContext != nullptr)
    {
        context = *pendingContext;
        pendingContext.reset();
    }

    if (layers.empty())
        return nullptr;

    if (area != nullptr)
    {
        context.area = *area;
    }
    else
    {
        // Layer 0 is rendered first with an empty area only to learn the picture size.
        context.area = SxBoundingBox::empty;
        auto* picture = layers[0]->getRenderedImage (context);
        if (picture == nullptr)
            return nullptr; // no source picture yet: nothing to render from
        // The area is inclusive: an 800 by 600 picture gives {0, 0, 799, 599}.
        context.area = { 0.0f, 0.0f, (float) (picture->getWidth() - 1), (float) (picture->getHeight() - 1) };
    }

    // Only effect layers can ask for a post pass.
    bool postPassWanted = false;
    for (size_t i = 1; i < layers.size(); ++i)
        postPassWanted = postPassWanted || layers[i]->hasPostPass();

    // Outputs are freed during the walk only for full-quality renders with at least two effect
    // layers.
    const bool releaseIntermediates = finalQuality && layers.size() > 2;
    auto showsUp = [] (Layer* l) { return l->isVisible() || l->isAlwaysVisible(); };

    // Index of the topmost layer whose image became the input, which decides whose output detach
    // can take.
    size_t lastRendered = 0;

    for (size_t i = 0; i < layers.size(); ++i)
    {
        auto* layer = layers[i];
        layer->renderContext = context;

        if (i == 0 || showsUp (layer))
        {
            auto* image = layer->getRenderedImage (context);

            if (image == nullptr)
            {
                if (i == 0)
                    return nullptr;
                continue; // an effect with nothing to show leaves the picture below as it is
            }

            context.input = image;
            if (i == 0)
                context.source = image;
            lastRendered = i;
        }

        // During full-resolution renders each output is dropped as soon as the layer above has
        // its own, so that at most two effect outputs are held during the walk.
        if (releaseIntermediates && i > 1 && showsUp (layer) && layer->output != nullptr)
        {
            // The output below stays when the post pass still needs it or when it is still the
            // current input.
            auto* below = layers[i - 1];
            if (below->output != nullptr && ! below->hasPostPass() && below->output != context.input)
                below->releaseOutput();
        }
    }

    // Post passes run bottom to top over the effects that show up, each result becoming the next
    // input; a null result leaves the input as it was.
    if (postPassWanted)
    {
        for (size_t i = 1; i < layers.size(); ++i)
        {
            auto* layer = layers[i];
            if (! showsUp (layer) || ! layer->hasPostPass())
                continue;

            if (auto* r = layer->renderPostPass (context))
                context.input = r;

            if (releaseIntermediates && i > 1 && layer->postPassOutput != nullptr)
            {
                auto* below = layers[i - 1];
                if (below->postPassOutput != nullptr && below->postPassOutput != context.input)
                    below->releasePostPassOutput();
            }
        }

        // The input is never null here, since layer 0 produced an image. Post-pass buffers stay
        // with their layers, so detach always clones.
        return detach ? context.input->clone() : context.input;
    }

    // Taking the top output means clearing the layer's pointer, so the layer no longer holds that
    // buffer.
    if (detach)
    {
        auto* top = layers[lastRendered];

        // The source picture stays its owner's: the caller gets a copy of it.
        if (lastRendered > 0 && top->output == context.input && context.input != context.source)
        {
            top->output = nullptr;
            return context.input;
        }
        return context.input->clone();
    }

    return context.input;
}

Layer* LayerManager::getFirstEffectLayer()
{
    return layers.size() >= 2 ? layers[1] : nullptr;
}

StaticImageLayer* LayerManager::getStaticImageLayer()
{
    return layers.empty() ? nullptr : dynamic_cast<StaticImageLayer*> (layers[0]);
}

// Each pass of the first loop removes the front layer, so the list shrinks until it is empty. The
// second loop pops from the top and keeps layer 0, without any invalidation.
void LayerManager::clearLayers (bool includingLayerZero, bool deleteThem)
{
    if (includingLayerZero)
    {
        while (! layers.empty())
        {
            if (deleteThem)
                deleteLayer (layers.front());
            else
                detachLayer (layers.front());
        }
        return;
    }

    while (layers.size() > 1)
    {
        auto* top = layers.back();
        layers.pop_back();
        if (deleteThem)
            delete top;
    }
}

// Does not delete, does not invalidate and leaves the layer's manager pointer as it was.
void LayerManager::detachLayer (Layer* layer)
{
    const int k = indexOf (layer);
    if (k >= 0)
        layers.erase (layers.begin() + k);
}

// After the erase, the layers that slid down to index k and above are marked again if they use
// layers below: deleting B from [source, A, B, C] marks C, now at index 2.
void LayerManager::deleteLayer (Layer* layer)
{
    const int k = indexOf (layer);
    if (k < 0)
        return;

    invalidateFromLayer (layer, false);
    layers.erase (layers.begin() + k);
    delete layer;

    for (int i = (int) layers.size() - 1; i >= k; --i)
        if (layers[(size_t) i]->usesLayersBelow)
            layers[(size_t) i]->setDirty (true);
}

// Does nothing for a null layer or when the existing layer is not in the stack.
void LayerManager::insertLayerBefore (Layer* layer, Layer* existing)
{
    const int k = indexOf (existing);
    if (layer == nullptr || k < 0)
        return;
    layer->manager = this;
    layers.insert (layers.begin() + k, layer);
}

// The layer at index 1 is detached, not deleted, and the new one is appended on top; it lands at
// index 1 only when the source was the only layer left.
void LayerManager::setEffectLayer (Layer* layer)
{
    if (layers.size() >= 2)
        detachLayer (layers[1]);

    if (layer == nullptr)
        return;

    layer->manager = this;
    layers.push_back (layer);
    layer->setDirty (true);
}

// The index counts effect positions above the source and is clamped: with 3 layers, index 0
// inserts at 1 and index 5 appends at 3, while -1 inserts below layer 0.
void LayerManager::insertLayerAt (Layer* layer, int index)
{
    if (layer == nullptr)
        return;
    layer->manager = this;
    const int position = juce::jlimit (0, (int) layers.size(), index + 1);
    layers.insert (layers.begin() + position, layer);
}

// Marks nothing dirty and asks for no render.
void LayerManager::appendLayer (Layer* layer)
{
    if (layer == nullptr)
        return;
    layer->manager = this;
    layers.push_back (layer);
}
