#pragma once

struct SxBoundingBox;

// How the layer stack talks to its owner. getPreviewScale is called on the render thread, the
// others on the message thread.
class LayerManagerCallback
{
public:
    virtual ~LayerManagerCallback() = default;

    // Starts a render of the area (null: the whole picture). The stack always passes true.
    virtual void renderRequested (bool, const SxBoundingBox*) {}
    // As renderRequested, unless the user's manual-redraw setting holds renders back.
    virtual void renderRequestedIfAutomatic (bool, const SxBoundingBox*) {}
    // The scale written into every render context.
    virtual float getPreviewScale() { return 1.0f; }
    virtual void layerSelectionChanged() {}
};
