/*
 * Runs one preview render on a worker thread and finishes it on the message thread through a
 * posted message. The callback redraws from the cached layer outputs, closes the rendering panel,
 * clears the rendering flag and has the owner delete the thread.
 */
#include "layers/RenderPreviewCompleteMessage.h"

#include "layers/LayerManager.h"

RenderPreviewCompleteMessage::RenderPreviewCompleteMessage (PreviewRenderOwner& o, juce::Thread* t)
    : owner (o), thread (t)
{
}

void RenderPreviewCompleteMessage::messageCallback()
{
    owner.renderNow();
    owner.closeRenderingActivity();
    owner.setRendering (false);
    owner.renderThreadFinished (thread);
    owner.previewRenderFinished();
}

RenderThread::RenderThread (LayerManager& m, PreviewRenderOwner& o, const SxBoundingBox* a)
    : juce::Thread ("RenderThread"), manager (m), owner (o)
{
    if (a != nullptr)
        area = *a;
}

void RenderThread::run()
{
    // The result is not detached: renderNow later collects it from the now-clean layers.
    manager.renderLayers (area.has_value() ? &*area : nullptr, false, false);
    (new RenderPreviewCompleteMessage (owner, this))->post();
}
