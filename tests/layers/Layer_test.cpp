/*
 * Tests the Layer base class on its own. It checks when getRenderedImage renders and when it
 * reuses its output, which base settings are saved, and what loading defaults to. It also checks
 * how the tool list keeps a current tool through an installed LayerHost, how sub-layers are
 * ordered and follow the dirty flag, where preset files are written, and what copySettingsFrom
 * carries over.
 */
#include <gtest/gtest.h>

#include "FakeLayers.h"

#include "platform/KnownFolders.h"
#include "tests/support/TestEnvironment.h"

TEST (Layer, CleanLayerReusesItsOutputUntilTheInputChangesSize)
{
    CountingLayer layer;
    SxImageRgbaBytes small (4, 3), large (5, 3);
    LayerRenderContext context;
    context.input = &small;

    auto* first = layer.getRenderedImage (context);
    ASSERT_NE (first, nullptr);
    EXPECT_FALSE (layer.isDirty());
    // A clean layer whose input size is unchanged returns its output without rendering.
    EXPECT_EQ (layer.getRenderedImage (context), first);
    EXPECT_EQ (layer.renders, 1);

    layer.setDirty (true);
    EXPECT_EQ (layer.getRenderedImage (context), first); // same size: the buffer is reused
    EXPECT_EQ (layer.renders, 2);

    context.input = &large;
    // A new input size forces a render even though the layer was not marked dirty.
    auto* resized = layer.getRenderedImage (context);
    EXPECT_EQ (layer.renders, 3);
    EXPECT_EQ (resized->getWidth(), 5);
}

TEST (Layer, SavesItsThreeBaseKeysAndLoadsWithDefaults)
{
    Layer layer;
    layer.layerName = "Mine";
    layer.opacity = 0.25f;
    layer.visible = false;

    SxPropertySet saved;
    layer.saveSettings (saved, nullptr);
    EXPECT_EQ (saved.getAllProperties().getAllKeys(), juce::StringArray ({ "layerName", "layerOpacity", "visible" }));
    EXPECT_EQ (saved.getValue ("visible"), "0");

    struct Case { juce::StringPairArray values; juce::String name; float opacity; bool visible; };
    juce::StringPairArray none, hidden, odd;
    hidden.set ("visible", "0");
    odd.set ("visible", "7");
    odd.set ("layerOpacity", "0.5");
    // Missing keys give the name Layer, opacity 1 and visible. A visible value of 7 reads as
    // visible.
    const Case cases[] = { { none, "Layer", 1.0f, true }, { hidden, "Layer", 1.0f, false }, { odd, "Layer", 0.5f, true } };

    for (const auto& c : cases)
    {
        Layer loaded;
        // Starts opposite to the expected value and clean, so the checks prove that loading sets
        // both.
        loaded.visible = ! c.visible;
        loaded.setDirty (false);
        SxPropertySet set;
        for (auto& key : c.values.getAllKeys())
            set.setValue (key, c.values[key]);
        loaded.loadSettings (set, nullptr);
        EXPECT_EQ (loaded.getLayerName(), c.name);
        EXPECT_EQ (loaded.opacity, c.opacity);
        EXPECT_EQ (loaded.isVisible(), c.visible);
        EXPECT_TRUE (loaded.isDirty()); // loading never leaves a layer clean
    }

    Layer reloaded;
    reloaded.loadSettings (saved, nullptr);
    EXPECT_EQ (reloaded.getLayerName(), "Mine");
    EXPECT_EQ (reloaded.opacity, 0.25f);
    EXPECT_FALSE (reloaded.isVisible());
}

namespace
{
struct CountingHost : LayerHost
{
    void deleteTool (SxTool*) override { ++deleted; }
    SxTool* getCurrentTool() override { return current; }
    void clearCurrentTool() override { current = nullptr; ++cleared; }
    LayerCallback* getLayerCallback() override { return &owner; }

    int deleted = 0, cleared = 0;
    SxTool* current = nullptr;
    RecordingOwner owner;
};

// Turns the address of an int into a distinct tool pointer, so the tests can compare tools by
// identity.
SxTool* fakeTool (int& storage) { return reinterpret_cast<SxTool*> (&storage); }
} // namespace

TEST (Layer, ToolListKeepsTheFirstToolCurrent)
{
    int a = 0, b = 0, c = 0;
    CountingHost host;
    LayerHost::setInstance (&host);
    {
        Layer layer;
        layer.addTool (fakeTool (a));
        layer.addTool (fakeTool (b));
        layer.addTool (fakeTool (c));
        EXPECT_EQ (layer.getCurrentTool(), fakeTool (a));

        layer.removeTool (fakeTool (a));
        // Removing the current tool makes the next remaining one, b, current.
        EXPECT_EQ (layer.getCurrentTool(), fakeTool (b));
        layer.removeTool (fakeTool (a)); // absent: list unchanged
        EXPECT_EQ (layer.tools.size(), 2u);

        // Switching to a tool that is not active goes through the main component.
        layer.setCurrentTool (fakeTool (c));
        // The switch reaches the owner returned by the host's getLayerCallback.
        EXPECT_EQ (host.owner.lastTool, fakeTool (c));
        EXPECT_EQ (layer.getCurrentTool(), fakeTool (c));

        // Tearing the pages down switches the canvas away from the layer's tool but keeps it.
        host.current = fakeTool (c);
        layer.destroyUI();
        EXPECT_EQ (host.owner.lastTool, nullptr);
        EXPECT_EQ (layer.tools.size(), 2u);

        layer.deleteAllTools();
        // Both remaining tools, b and c, go to the host for deletion, and the canvas tool is
        // cleared once.
        EXPECT_EQ (host.deleted, 2);
        EXPECT_EQ (host.cleared, 1);
        EXPECT_EQ (layer.getCurrentTool(), nullptr);

        layer.addTool (fakeTool (a));
        layer.removeTool (fakeTool (a));
        EXPECT_EQ (layer.getCurrentTool(), nullptr);
    }
    LayerHost::setInstance (nullptr);
}

TEST (Layer, SubLayersFollowInsertionAndDirtyFlag)
{
    Layer parent;
    auto* first = new NestedLayer();
    auto* second = new NestedLayer();
    auto* third = new NestedLayer();
    parent.addSubLayer (first);
    parent.addSubLayer (third);
    parent.insertSubLayer (second, 0);
    // Inserting at 0 after adding first and third puts second between them, as listed.
    EXPECT_EQ (parent.getSubLayers(), (std::vector<Layer*> { first, second, third }));
    EXPECT_EQ (second->parent, &parent);

    parent.setDirty (false);
    EXPECT_FALSE (first->isDirty() || second->isDirty() || third->isDirty());

    third->setVisible (false);
    parent.forwardToSubLayers (1, 2);
    // The hidden third sub-layer is reset as well, giving one reset each and 3 in all.
    EXPECT_EQ (first->resets + second->resets + third->resets, 3);

    parent.removeSubLayer (third);
    EXPECT_EQ (parent.getSubLayers().size(), 2u);
    // removeSubLayer hands the layer back, so the test deletes it.
    delete third;
}

TEST (Layer, PresetFolderLivesUnderTheUserDataFolder)
{
    TemporaryHome home;
    CountingLayer layer;
    const auto expected = platform::getKnownFolder (platform::KnownFolder::roamingAppData)
                              .getChildFile ("Zandrel/EffectPresets/Counting");
    EXPECT_EQ (layer.getPresetFolder(), expected);
    EXPECT_FALSE (layer.getPresetFolder().getFullPathName().containsChar ('\\'));
    // The folder is not there until the first write creates it.
    EXPECT_FALSE (layer.hasPresetsFolder());

    ASSERT_TRUE (layer.writePresetFile ("a.pre", "long content", 12));
    EXPECT_TRUE (layer.hasPresetsFolder());
    ASSERT_TRUE (layer.writePresetFile ("a.pre", "short", 5));
    // Writing again replaces the file, so the shorter text is all that remains.
    EXPECT_EQ (expected.getChildFile ("a.pre").loadFileAsString(), "short");
    // A null buffer with length 0 writes an empty file.
    EXPECT_TRUE (layer.writePresetFile ("empty.pre", nullptr, 0));
    EXPECT_EQ (expected.getChildFile ("empty.pre").getSize(), 0);

    ASSERT_TRUE (layer.writePresetFile ("b.pre", "x", 1, "Landscapes"));
    // A named subfolder sits beside the effect's folder, not inside it.
    EXPECT_TRUE (expected.getSiblingFile ("Landscapes").getChildFile ("b.pre").existsAsFile());
    EXPECT_FALSE (expected.getChildFile ("b.pre").exists());

    // Names never climb out of the folder, and a failed write says so.
    ASSERT_TRUE (layer.writePresetFile ("..\\..\\c.pre", "y", 1));
    // The file lands directly in the effect's folder as c.pre.
    EXPECT_TRUE (expected.getChildFile ("c.pre").existsAsFile());
    expected.getSiblingFile ("Blocked").replaceWithText ("a file where a folder should be");
    // A plain file named Blocked, where the subfolder should go, makes the write fail.
    EXPECT_FALSE (layer.writePresetFile ("d.pre", "z", 1, "Blocked"));
    EXPECT_FALSE (layer.writePresetFile ("..", "z", 1));
    // Only a.pre, empty.pre and c.pre are in the effect's folder.
    EXPECT_EQ (expected.findChildFiles (juce::File::findFiles, false, "*").size(), 3);
}

TEST (Layer, CopyIsUnselectedDirtyAndCarriesSettingsAndSubLayers)
{
    FakeRegistry registry;
    RecordingOwner owner;
    CountingLayer original;
    original.amount = 7;
    original.layerName = "orig";
    original.includeInLayerPresets = false;
    original.callback = &owner;
    original.setSelected (true);
    original.addSubLayer (new NestedLayer());
    original.addSubLayer (new CountingLayer()); // not a sub-layer kind: not copied
    original.setDirty (false);

    CountingLayer copy;
    copy.setSelected (true);
    copy.copySettingsFrom (&original);
    // The copy comes out unselected and dirty, even though the target was selected and the source
    // was clean.
    EXPECT_FALSE (copy.isSelected());
    EXPECT_TRUE (copy.isDirty());
    EXPECT_EQ (copy.amount, 7);
    EXPECT_EQ (copy.layerName, "orig");
    EXPECT_FALSE (copy.includeInLayerPresets);
    EXPECT_EQ (copy.callback, &owner);
    ASSERT_EQ (copy.getSubLayers().size(), 1u);
    EXPECT_EQ (copy.getSubLayers()[0]->getClassName(), "NestedLayer");
}
