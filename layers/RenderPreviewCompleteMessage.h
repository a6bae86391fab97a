#pragma once

#include "core/SxBoundingBox.h"

#include <juce_events/juce_events.h>

#include <optional>

class LayerManager;

// What the end of a preview render needs of the main component, in the order it is done.
class PreviewRenderOwner
{
public:
    virtual ~PreviewRenderOwner() = default;

    // Renders the stack again on the message thread and shows the result: the layers are clean
    // after the thread's render, so this only collects their cached outputs.
    virtual void renderNow() = 0;
    // Ends the modal state of the "Rendering..." panel, removes it from the canvas and deletes it.
    virtual void closeRenderingActivity() = 0;
    virtual void setRendering (bool isRendering) = 0;
    // The render thread has posted its last message: the owner, which keeps the one pointer to
    // it, stops it (waiting without limit), deletes it and forgets it, so that the next request
    // may start a new one. A thread the owner already deleted (at shut-down) is just ignored.
    virtual void renderThreadFinished (juce::Thread* thread) = 0;
    virtual void previewRenderFinished() {}
};

// Posted by a preview render thread when its render is done; on the message thread it brings the
// displayed picture up to date and tidies up. It only carries the thread; the owner deletes it.
class RenderPreviewCompleteMessage : public juce::CallbackMessage
{
public:
    RenderPreviewCompleteMessage (PreviewRenderOwner& owner, juce::Thread* thread);

    void messageCallback() override;

private:
    PreviewRenderOwner& owner;
    juce::Thread* thread;
};

// The preview render thread: renders the stack once (the area, or the whole picture) and posts
// the completion message that ends it.
class RenderThread : public juce::Thread
{
public:
    RenderThread (LayerManager& manager, PreviewRenderOwner& owner, const SxBoundingBox* area = nullptr);

    void run() override;

private:
    LayerManager& manager;
    PreviewRenderOwner& owner;
    std::optional<SxBoundingBox> area;
};
