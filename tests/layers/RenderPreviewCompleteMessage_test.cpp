/*
 * Runs a real RenderThread over a two-effect TestStack with a fake owner that records each
 * callback. It pumps the message loop until the owner deletes the thread, then checks the callback
 * order, the final rendering flag, and that the catch-up render reused outputs instead of
 * rendering again.
 */
#include <gtest/gtest.h>

#include "FakeLayers.h"

#include "layers/RenderPreviewCompleteMessage.h"

namespace
{
// Keeps the displayed picture and the order of the completion steps.
struct FakeMainComponent : PreviewRenderOwner
{
    // Keeps a reference, so the manager must outlive this fake.
    explicit FakeMainComponent (LayerManager& m) : manager (m) {}

    // Keeps whatever renderLayers returns so the test can compare it with the last effect's
    // output.
    void renderNow() override
    {
        steps.add ("renderNow");
        displayed = manager.renderLayers (nullptr, false, false);
    }
    void closeRenderingActivity() override { steps.add ("closeActivity"); }
    void setRendering (bool r) override { steps.add (r ? "rendering" : "notRendering"); rendering = r; }
    // stopThread with -1 waits without a time limit before deletion. Clearing the pointer is what
    // ends the wait loop in the test.
    void renderThreadFinished (juce::Thread* t) override
    {
        steps.add ("threadFinished");
        if (t != thread)
            return;
        thread->stopThread (-1);
        delete thread;
        thread = nullptr;
    }
    void previewRenderFinished() override { steps.add ("finished"); }

    LayerManager& manager;
    juce::StringArray steps;
    SxImageRgbaBytes* displayed = nullptr;
    juce::Thread* thread = nullptr;
    bool rendering = false;
};
} // namespace

TEST (RenderPreviewCompleteMessage, ShowsTheCaughtUpPictureAndEndsTheThread)
{
    TestStack stack (2);
    FakeMainComponent main (stack.manager);

    main.setRendering (true);
    main.thread = new RenderThread (stack.manager, main);
    main.thread->startThread();

    // Waits at most 500 × 10 ms, about five seconds, for the thread to finish.
    for (int i = 0; i < 500 && main.thread != nullptr; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    ASSERT_EQ (main.thread, nullptr);
    EXPECT_EQ (main.steps, juce::StringArray ({ "rendering", "renderNow", "closeActivity", "notRendering", "threadFinished", "finished" }));
    EXPECT_FALSE (main.rendering);

    // The catch-up render only collected the outputs the thread made.
    EXPECT_EQ (main.displayed, stack.effect (2).output);
    // One render per effect means renderNow only collected results the thread had already
    // produced.
    EXPECT_EQ (stack.effect (1).renders, 1);
    EXPECT_EQ (stack.effect (2).renders, 1);
}
