/*
 * Exercises LayerManager::renderLayers and the stack edits around it, on TestStack stacks of
 * counting layers. The tests check what comes back with and without effects or a source, and which
 * render context each layer gets. They check that clean layers are reused rather than rendered
 * again, and how a detached result and hidden layers behave. They also check how many effect
 * outputs stay alive in final quality, how invalidation spreads upward, and where selection,
 * insertion and replacement place layers.
 */
#include <gtest/gtest.h>

#include "FakeLayers.h"

#include <memory>

TEST (LayerManager, SourceOnlyStackGivesTheSourceOrACopyOfIt)
{
    TestStack stack (0);
    // With no effect layers and no detach request, the picture itself comes back, not a copy.
    EXPECT_EQ (stack.manager.renderLayers (nullptr, false, false), &stack.source);

    // Detaching returns a new reference-counted copy. The deleter releases it even when an
    // assertion below ends the test.
    std::unique_ptr<SxImageRgbaBytes, void (*) (SxImageRgbaBytes*)> copy (
        stack.manager.renderLayers (nullptr, false, true), [] (SxImageRgbaBytes* p) { p->decReferenceCount(); });
    ASSERT_NE (copy.get(), nullptr);
    EXPECT_NE (copy.get(), &stack.source);
    EXPECT_EQ (copy->getWidth(), 4);
}

TEST (LayerManager, MissingSourceRendersNothing)
{
    TestStack stack (1);
    stack.manager.getStaticImageLayer()->source = nullptr;
    EXPECT_EQ (stack.manager.renderLayers (nullptr, false, false), nullptr);
    EXPECT_EQ (stack.manager.renderLayers (nullptr, false, true), nullptr);
    const SxBoundingBox area { 0, 0, 1, 1 };
    EXPECT_EQ (stack.manager.renderLayers (&area, false, false), nullptr);
    EXPECT_EQ (stack.effect (1).renders, 0);
    EXPECT_EQ (LayerManager().renderLayers (nullptr, false, false), nullptr);
}

TEST (LayerManager, RenderFillsTheContextAndReusesCleanLayers)
{
    TestStack stack (2);
    auto* result = stack.manager.renderLayers (nullptr, true, false);
    ASSERT_EQ (result, stack.effect (2).output);
    EXPECT_EQ (result->getPixels()[1], 2); // both layers added one

    const auto& seen = stack.effect (2).renderContext;
    // The whole 4 by 3 picture is passed as last-pixel coordinates: 4 - 1 = 3 and 3 - 1 = 2.
    EXPECT_EQ (seen.area, (SxBoundingBox { 0, 0, 3, 2 }));
    EXPECT_EQ (seen.scale, 0.5f);
    EXPECT_TRUE (seen.interactive);
    EXPECT_EQ (seen.source, &stack.source);
    EXPECT_EQ (seen.input, stack.effect (1).output);
    EXPECT_NE (seen.areaMask, nullptr);

    // The catch-up pass after an unchanged stack only collects outputs.
    EXPECT_EQ (stack.manager.renderLayers (nullptr, false, false), result);
    // Each layer rendered once in all, because the second call found both clean.
    EXPECT_EQ (stack.effect (1).renders + stack.effect (2).renders, 2);

    // A pending context wins, except for the area, which is the picture's again.
    LayerRenderContext pending;
    pending.scale = 0.1f;
    pending.thumbnail = true;
    pending.area = { 1, 1, 2, 2 };
    stack.manager.setRenderArea (pending);
    stack.effect (2).setDirty (true);
    stack.manager.renderLayers (nullptr, false, false);
    EXPECT_EQ (stack.effect (2).renderContext.scale, 0.1f);
    EXPECT_TRUE (stack.effect (2).renderContext.thumbnail);
    EXPECT_EQ (stack.effect (2).renderContext.area, (SxBoundingBox { 0, 0, 3, 2 }));
    EXPECT_EQ (stack.manager.pendingContext, nullptr);
}

TEST (LayerManager, DetachHandsOverTheTopOutputAndHiddenLayersAreSkipped)
{
    TestStack stack (2);
    // Each detaching call renders the top layer again, since its previous output was handed over,
    // so two distinct buffers come back.
    auto* first = stack.manager.renderLayers (nullptr, false, true);
    auto* second = stack.manager.renderLayers (nullptr, false, true);
    EXPECT_NE (first, second);
    EXPECT_EQ (stack.effect (2).renders, 2);
    first->decReferenceCount();
    second->decReferenceCount();

    stack.effect (2).setVisible (false);
    // A hidden top layer is passed over: the result is layer 1's output, and layer 2 is not
    // rendered.
    EXPECT_EQ (stack.manager.renderLayers (nullptr, false, false), stack.effect (1).output);
    EXPECT_EQ (stack.effect (2).renders, 2);
}

TEST (LayerManager, FinalQualityKeepsAtMostTwoEffectOutputs)
{
    for (const bool finalQuality : { false, true })
    {
        TestStack stack (5);
        stack.manager.finalQuality = finalQuality;
        size_t mostAlive = 0;
        for (int i = 1; i <= 5; ++i)
            stack.effect (i).onRender = [&] (CountingLayer&)
            {
                size_t alive = 0;
                // Counts the effect layers, index 1 up, that hold an output at the moment each
                // render runs.
                for (size_t k = 1; k < stack.manager.layers.size(); ++k)
                    alive += stack.manager.layers[k]->output != nullptr ? 1 : 0;
                mostAlive = std::max (mostAlive, alive);
            };

        auto* result = stack.manager.renderLayers (nullptr, false, false);
        EXPECT_EQ (result, stack.effect (5).output);
        EXPECT_EQ (result->getPixels()[1], 5);
        // In final quality, only the input and the output being written are alive at once, and
        // layer 4's output has been released after the top layer renders. Preview keeps all five.
        EXPECT_EQ (mostAlive, finalQuality ? 2u : 5u);
        EXPECT_EQ (stack.effect (4).output == nullptr, finalQuality);
    }
}

TEST (LayerManager, InvalidationReachesOnlyDependentLayersAbove)
{
    struct Case { std::vector<bool> usesBelow; int target; std::vector<bool> dirty; };
    // Each row gives which layers use the layers below, the layer invalidated, and which layers
    // must end dirty. In row 3, layer 2 is invalidated and layer 3 uses its input, so both are
    // dirty while layer 1 below stays clean. Row 4 shows that the target is dirtied whatever its
    // own flag is.
    const Case cases[] = {
        { { true, true, true }, 1, { true, true, true } },
        { { true, true, false }, 1, { true, true, false } },
        { { true, false, true }, 2, { false, true, true } },
        { { false, false, false }, 2, { false, true, false } },
        { { true, true, true }, 3, { false, false, true } },
    };

    for (const auto& c : cases)
    {
        TestStack stack (3);
        stack.manager.renderLayers (nullptr, false, false);
        for (int i = 1; i <= 3; ++i)
            stack.effect (i).usesLayersBelow = c.usesBelow[(size_t) i - 1];

        stack.manager.invalidateFromLayer (&stack.effect (c.target), true);
        for (int i = 1; i <= 3; ++i)
            EXPECT_EQ (stack.effect (i).isDirty(), c.dirty[(size_t) i - 1]) << "target " << c.target << " layer " << i;
        EXPECT_EQ (stack.owner.renderRequests, 1);

        // A slider change costs the renders of the dirty layers only.
        stack.manager.renderLayers (nullptr, false, false);
        for (int i = 1; i <= 3; ++i)
            EXPECT_EQ (stack.effect (i).renders, c.dirty[(size_t) i - 1] ? 2 : 1);
    }
}

TEST (LayerManager, InvalidatingAboveAndDeletingMarkDependents)
{
    TestStack stack (3);
    stack.manager.renderLayers (nullptr, false, false);
    stack.effect (3).usesLayersBelow = false;

    // Returns true because layer 1 is in the stack. Only layers above it that use their input are
    // dirtied.
    EXPECT_TRUE (stack.manager.invalidateLayersAbove (&stack.effect (1), false));
    EXPECT_FALSE (stack.effect (1).isDirty());
    EXPECT_TRUE (stack.effect (2).isDirty());
    EXPECT_FALSE (stack.effect (3).isDirty());

    CountingLayer outside;
    EXPECT_FALSE (stack.manager.invalidateLayersAbove (&outside, true));
    EXPECT_EQ (stack.owner.renderRequests, 1);

    stack.manager.renderLayers (nullptr, false, false);
    // Deleting shifts the layers down by one. The old layer 2 becomes index 1 and is dirtied
    // because it used the deleted layer's output.
    stack.manager.deleteLayer (&stack.effect (1));
    ASSERT_EQ (stack.manager.layers.size(), 3u);
    EXPECT_TRUE (stack.effect (1).isDirty());   // was layer 2
    EXPECT_FALSE (stack.effect (2).isDirty());  // does not use the layers below
    stack.manager.deleteLayer (&outside);       // absent: nothing happens
    EXPECT_EQ (stack.manager.layers.size(), 3u);
}

TEST (LayerManager, SelectionAndPlacement)
{
    TestStack stack (2);
    EXPECT_EQ (stack.manager.getSelectedLayerIndex(), 0);
    EXPECT_EQ (stack.manager.getSelectedLayer(), nullptr);

    auto* sub = new NestedLayer();
    stack.effect (1).addSubLayer (sub);
    stack.manager.selectLayer (sub, true);
    EXPECT_EQ (stack.manager.getSelectedLayer(), sub);
    EXPECT_EQ (stack.manager.getSelectedLayerIndex(), 0); // sub-layers are not counted

    // Inserting next to a selected sub-layer goes above its parent.
    auto* inserted = new CountingLayer();
    stack.manager.insertLayer (inserted);
    // The layers are now 0, effect 1, inserted and effect 2, so index 2 is just above the
    // sub-layer's parent.
    EXPECT_EQ (stack.manager.layers[2], inserted);
    EXPECT_EQ (inserted->manager, &stack.manager);

    auto* atZero = new CountingLayer();
    stack.manager.insertLayerAt (atZero, 0);
    // Index 0 puts the layer just above layer 0, which stays at the bottom.
    EXPECT_EQ (stack.manager.layers[1], atZero);

    stack.manager.selectLayer (inserted, false);
    stack.manager.selectLayer (atZero, false);
    // Selected layers come back in stack order, atZero at index 1 before inserted at index 3, not
    // in the order they were selected.
    EXPECT_EQ (stack.manager.getSelectedLayers(), (std::vector<Layer*> { atZero, inserted }));

    auto* oldEffect = stack.manager.layers[1];
    auto* replacement = new CountingLayer();
    // Replaces the effect at index 1 with a layer put at the top of the stack. The old layer is
    // taken out but not deleted, so the test deletes it.
    stack.manager.setEffectLayer (replacement);
    EXPECT_EQ (stack.manager.layers.back(), replacement);
    EXPECT_TRUE (replacement->isDirty());
    EXPECT_EQ (std::find (stack.manager.layers.begin(), stack.manager.layers.end(), oldEffect), stack.manager.layers.end());
    delete oldEffect;

    stack.manager.clearLayers (false, true);
    EXPECT_EQ (stack.manager.layers.size(), 1u);
    EXPECT_EQ (stack.manager.getFirstEffectLayer(), nullptr);
}

TEST (LayerManager, RequestRenderFromALayerAsksTheOwner)
{
    TestStack stack (2);
    stack.manager.renderLayers (nullptr, false, false);
    // A request from layer 1 reaches the owner as a whole-picture render and dirties layer 2 above
    // it.
    stack.effect (1).requestRender (nullptr);
    EXPECT_EQ (stack.owner.renderRequests, 1);
    EXPECT_TRUE (stack.owner.lastAreaWasWhole);
    EXPECT_TRUE (stack.effect (2).isDirty());

    const SxBoundingBox area { 1, 1, 2, 2 };
    stack.effect (2).requestRender (&area);
    EXPECT_EQ (stack.owner.renderRequests, 2);
    EXPECT_FALSE (stack.owner.lastAreaWasWhole);
}
