/*
 * Checks how a LayerManager writes its stack into an SxPropertySet and rebuilds it. The cases are
 * a full save read back through XML text, undo snapshots that reload only the active layer when
 * class names match, sets with unknown classes and absurd counts, and layer presets appended under
 * a host's layer limit. Each test keeps a FakeRegistry alive so that saved class names can be
 * turned back into layers.
 */
#include <gtest/gtest.h>

#include "FakeLayers.h"

namespace
{
// Sorts case-sensitively, so the key list can be compared whatever order the set returns it in.
juce::StringArray sortedKeys (SxPropertySet& set)
{
    auto keys = set.getAllProperties().getAllKeys();
    keys.sort (false);
    return keys;
}
} // namespace

TEST (LayerManagerStorage, OneEffectStackWritesExactlyItsKeysAndRoundTripsAsXml)
{
    FakeRegistry registry;
    TestStack stack (1);
    stack.effect (1).amount = 42;
    stack.effect (1).layerName = "Top";
    stack.manager.selectLayer (&stack.effect (1), true);

    SxPropertySet saved;
    const LayerSaveOptions options;
    stack.manager.saveToPropertySet (saved, &options);
    // Keys are numbered from 1 because layer 0 is not written. LayerCount counts only effect
    // layers, so it is one here.
    EXPECT_EQ (sortedKeys (saved), juce::StringArray ({ "ClassName1", "EffectDictionary1", "LayerCount", "SelectedLayer", "SubLayerCount1" }));
    EXPECT_EQ (saved.getValue ("LayerCount"), "1");
    EXPECT_EQ (saved.getValue ("SelectedLayer"), "1");
    EXPECT_EQ (saved.getValue ("ClassName1"), "CountingLayer");
    EXPECT_EQ (saved.getValue ("SubLayerCount1"), "0");
    EXPECT_TRUE (saved.getValue ("EffectDictionary1").startsWith ("<?xml"));

    // Through the XML text of the whole set, as projects and presets store it.
    SxPropertySet restored;
    ASSERT_TRUE (restored.restoreFromXmlText (saved.createXmlText()));

    // Starts from layer 0 alone, so the loaded effect lands at index 1.
    TestStack other (0);
    other.manager.loadFromPropertySet (restored, &other.owner, &options);
    ASSERT_EQ (other.manager.layers.size(), 2u);
    auto& loaded = other.effect (1);
    EXPECT_EQ (loaded.getClassName(), "CountingLayer");
    EXPECT_EQ (loaded.amount, 42);
    EXPECT_EQ (loaded.layerName, "Top");
    EXPECT_EQ (loaded.callback, &other.owner);
    EXPECT_EQ (loaded.manager, &other.manager);
    EXPECT_TRUE (loaded.isSelected());
    EXPECT_EQ (other.owner.renderRequests, 1);
}

TEST (LayerManagerStorage, UndoSnapshotReloadsOnlyTheActiveLayerWhenTheStackMatches)
{
    FakeRegistry registry;
    TestStack stack (2);
    // Renders first so that every effect layer has an output whose reuse can be checked.
    stack.manager.renderLayers (nullptr, false, false);

    SxPropertySet snapshot;
    const auto undo = LayerSaveOptions::undoSnapshot();
    stack.effect (2).amount = 5;
    stack.manager.saveToPropertySet (snapshot, &undo);
    snapshot.setInt ("ActiveUndoLayer", 2);
    // The undo form attaches one property set per effect layer instead of writing XML text.
    EXPECT_EQ (snapshot.getNumPropertySets(), 2);
    EXPECT_FALSE (snapshot.containsKey ("EffectDictionary1")); // attached, not text

    stack.effect (2).amount = 9;
    auto* keptOutput = stack.effect (1).output;
    // The class names match, so only the layer named by ActiveUndoLayer, 2, is reloaded. Layer 1
    // sees no load and keeps its output buffer.
    stack.manager.loadFromPropertySet (snapshot, &stack.owner, &undo);
    EXPECT_EQ (stack.effect (2).amount, 5);
    EXPECT_EQ (stack.effect (1).loads, 0);
    EXPECT_EQ (stack.effect (1).output, keptOutput);
    EXPECT_EQ (stack.owner.renderRequests, 1);

    // Different class names rebuild the whole stack from the attached sets.
    snapshot.setValue ("ClassName1", "OtherLayer");
    // With class name 1 changed to OtherLayer the stacks differ, so both layers are rebuilt, and
    // layer 2 again gets amount 5.
    stack.manager.loadFromPropertySet (snapshot, &stack.owner, &undo);
    ASSERT_EQ (stack.manager.layers.size(), 3u);
    EXPECT_EQ (stack.manager.layers[1]->getClassName(), "OtherLayer");
    EXPECT_EQ (stack.effect (2).amount, 5);
}

TEST (LayerManagerStorage, UnknownClassesAndHostileCountsAreSkipped)
{
    FakeRegistry registry;
    const LayerSaveOptions options;

    SxPropertySet set;
    // This is the largest int. Only the entries actually present become layers, as the size check
    // below shows.
    set.setValue ("LayerCount", "2147483647");
    set.setValue ("ClassName1", "NoSuchEffect");
    set.setValue ("ClassName2", "OtherLayer");
    set.setValue ("SubLayerCount2", "999999999");
    set.setValue ("SubLayerClassName2Sub0", "CountingLayer"); // not a sub-layer kind
    set.setValue ("SubLayerEffectDictionary2Sub0", SxPropertySet().createXmlText());
    set.setValue ("SubLayerClassName2Sub1", "NestedLayer");
    set.setValue ("SubLayerEffectDictionary2Sub1", SxPropertySet().createXmlText());
    set.setValue ("SubLayerClassName2Sub2", "NestedLayer"); // no settings: not added
    set.setValue ("EffectDictionary2", "<not xml");

    TestStack stack (3);
    // NoSuchEffect is skipped, and OtherLayer loads despite its unparseable settings. Of its
    // sub-layers, only the NestedLayer with settings, index 1, is added.
    stack.manager.loadFromPropertySet (set, &stack.owner, &options);
    ASSERT_EQ (stack.manager.layers.size(), 2u);
    auto* loaded = stack.manager.layers[1];
    EXPECT_EQ (loaded->getClassName(), "OtherLayer");
    EXPECT_TRUE (loaded->isSelected());
    ASSERT_EQ (loaded->getSubLayers().size(), 1u);
    EXPECT_EQ (loaded->getSubLayers()[0]->getClassName(), "NestedLayer");
    EXPECT_EQ (loaded->getSubLayers()[0]->parent, loaded);

    for (const char* count : { "0", "-5", "abc" })
    {
        SxPropertySet empty;
        empty.setValue ("LayerCount", count);
        stack.manager.loadFromPropertySet (empty, &stack.owner, &options);
        EXPECT_EQ (stack.manager.layers.size(), 1u);
    }
    // One request comes from the main load and one from each of the three empty loads: 1 + 3 = 4.
    EXPECT_EQ (stack.owner.renderRequests, 4);
}

namespace
{
struct LimitedHost : LayerHost
{
    // A limit of -1 lets any number of layers in, as the second add below shows.
    int getMaximumLayerCount() override { return limit; }
    int limit = -1;
};
} // namespace

TEST (LayerManagerStorage, LayerPresetsAddSelectedLayersWithinTheLimit)
{
    FakeRegistry registry;
    TestStack stack (3);
    stack.effect (1).amount = 1;
    stack.effect (3).amount = 3;
    stack.effect (2).includeInLayerPresets = false;
    for (int i : { 1, 2, 3 })
        stack.manager.selectLayer (&stack.effect (i), false);

    SxPropertySet preset;
    stack.manager.saveSelectedLayersToPropertySet (preset);
    EXPECT_EQ (preset.getValue ("LayerCount"), "2"); // the layer kept out of presets is not counted
    EXPECT_FALSE (preset.containsKey ("SelectedLayer"));
    // Preset keys are numbered from 0, unlike stack saves. The excluded layer leaves no gap:
    // layers 1 and 3 become entries 0 and 1.
    EXPECT_TRUE (preset.containsKey ("ClassName0") && preset.containsKey ("ClassName1"));
    EXPECT_FALSE (preset.containsKey ("ClassName2"));

    LimitedHost host;
    LayerHost::setInstance (&host);

    TestStack target (1);
    host.limit = 2; // 1 + 2 would exceed it
    // The refused add leaves the stack at its two layers and sends no render request.
    EXPECT_FALSE (target.manager.addLayersFromPropertySet (preset, &target.owner));
    EXPECT_EQ (target.manager.layers.size(), 2u);

    host.limit = -1;
    EXPECT_TRUE (target.manager.addLayersFromPropertySet (preset, &target.owner));
    // Uninstalled before the assertions below, which return early on failure and would otherwise
    // leave the host pointing at a destroyed local.
    LayerHost::setInstance (nullptr);

    // Two layers join the stack, the top one selected.
    ASSERT_EQ (target.manager.layers.size(), 4u);
    // The preset's layers land at 2 and 3 in their saved order, above the existing effect.
    EXPECT_EQ (target.effect (2).amount, 1);
    EXPECT_EQ (target.effect (3).amount, 3);
    EXPECT_EQ (target.manager.getSelectedLayer(), target.manager.layers[3]);
    EXPECT_EQ (target.owner.renderRequests, 1);
}
