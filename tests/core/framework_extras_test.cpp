/*
 * Checks two helpers by what they return. The file dialog filter builder turns a
 * semicolon-separated pattern list, a save flag and a start file into titled entries with one of
 * them selected. The component extras store per-component flags and text, and decide whether a
 * mouse event reaches listeners. A small panel is driven through blocked clicks and mouse-ups to
 * show when the dismiss hook runs. Each test builds its own objects, so no state carries from one
 * test to the next.
 */
#include "core/SxComponentExtras.h"
#include "core/SxFileDialogFilters.h"

#include <gtest/gtest.h>

namespace
{
// Collects the entry titles in order, so a whole filter list can be compared as one comma-joined
// string.
juce::StringArray titles (const SxFileDialogFilters& f)
{
    juce::StringArray t;
    for (auto& e : f.entries)
        t.add (e.title);
    return t;
}
}

TEST (FileDialogFilters, ListsAndSelectedEntry)
{
    // Each row gives the patterns, the save flag, the start file, the expected titles and the
    // expected selection; the one-entry rows show that selected counts from 1.
    struct Case { const char* patterns; bool save; const char* start; const char* titles; int selected; const char* selectedPatterns; };
    // Open image lists get a leading "All" entry and save lists do not. On save, the start file's
    // extension picks the entry case-insensitively: ".TIF" picks 3 and ".JPEG" picks 1. An unknown
    // ".bmp" falls back to 2, the same as an empty start. An unrecognised "*.QHP" yields the image
    // list.
    const Case cases[] = {
        { "*.jpg;*.jpeg;*.png;*.tiff;*.tif", false, "", "All,JPG,PNG,TIFF", 1, "*.jpg;*.JPG;*.JPEG;*.jpeg;*.png;*.PNG;*.tiff;*.tif;*.TIFF" },
        { "*.jpg;*.png;*.tif", true, "/p/photo.TIF", "JPG,PNG,TIFF", 3, "*.tiff;*.tif;*.TIFF" },
        { "*.jpg;*.png;*.tif", true, "/p/photo.bmp", "JPG,PNG,TIFF", 2, "*.png;*.PNG" },
        { "*.jpg;*.png;*.tif", true, "/p/photo.JPEG", "JPG,PNG,TIFF", 1, "*.jpg;*.JPG;*.JPEG;*.jpeg" },
        { "*.jpg;*.png;*.tif", true, "", "JPG,PNG,TIFF", 2, "*.png;*.PNG" },
        { "*.qrp;*.qhp", false, "", "Project", 1, "*.qhp" },
        { "*.qrp", true, "", "Project", 1, "*.qrp" },
        { "*.qpl", false, "", "Color Palette", 1, "*.qpl" },
        { "*.qipp", false, "", "Project", 1, "*.qipp" },
        { "*.binproj", true, "", "Bin Project", 1, "*.binproj" },
        { "*.*", false, "", "Anything", 1, "*.*" },
        { "*.QHP", false, "", "All,JPG,PNG,TIFF", 1, "*.jpg;*.JPG;*.JPEG;*.jpeg;*.png;*.PNG;*.tiff;*.tif;*.TIFF" },
    };

    // Each failure message carries the row's patterns and start file, so the failing row can be
    // found.
    for (const auto& c : cases)
    {
        const auto f = SxFileDialogFilters::forPatterns (c.patterns, c.save, juce::File (c.start));
        EXPECT_EQ (titles (f).joinIntoString (","), c.titles) << c.patterns << " " << c.start;
        EXPECT_EQ (f.selected, c.selected) << c.patterns << " " << c.start;
        EXPECT_EQ (f.getSelectedEntry().patterns, c.selectedPatterns) << c.patterns;
    }
}

TEST (FileDialogFilters, DefaultExtension)
{
    const auto images = SxFileDialogFilters::forPatterns ("*.jpg;*.png", true);
    // A save list for jpg and png adds ".png" to a bare name but keeps a name that already ends in
    // ".jpg".
    EXPECT_EQ (images.withDefaultExtension (juce::File ("/p/name")), juce::File ("/p/name.png"));
    EXPECT_EQ (images.withDefaultExtension (juce::File ("/p/name.jpg")), juce::File ("/p/name.jpg"));

    const auto project = SxFileDialogFilters::forPatterns ("*.qhp", true);
    EXPECT_EQ (project.withDefaultExtension (juce::File ("/p/work")), juce::File ("/p/work.qhp"));
    // Only the save list takes its default extension from the project pattern; the open list still
    // reports "png".
    EXPECT_EQ (SxFileDialogFilters::forPatterns ("*.qhp", false).defaultExtension, "png");
}

TEST (ComponentExtras, DefaultsAndStoredValues)
{
    juce::Component unnamed;
    juce::Component named ("panel");

    // Unset values read back as defaults: the first flag is true, the skip flag is false, and the
    // extra text is "this" for an unnamed component but empty for a named one.
    EXPECT_TRUE (SxComponentExtras::getFirstExtraFlag (unnamed));
    EXPECT_FALSE (SxComponentExtras::getSkipMouseListeners (unnamed));
    EXPECT_EQ (SxComponentExtras::getExtraText (unnamed), "this");
    EXPECT_EQ (SxComponentExtras::getExtraText (named), "");
    EXPECT_EQ (SxComponentExtras::getLayoutText (named), "");

    // Once set, each value reads back exactly as stored and replaces its default.
    SxComponentExtras::setFirstExtraFlag (named, false);
    SxComponentExtras::setExtraText (named, "x");
    SxComponentExtras::setLayoutText (named, "left,10,top,20");
    EXPECT_FALSE (SxComponentExtras::getFirstExtraFlag (named));
    EXPECT_EQ (SxComponentExtras::getExtraText (named), "x");
    EXPECT_EQ (SxComponentExtras::getLayoutText (named), "left,10,top,20");
}

TEST (ComponentExtras, SkipFlagHidesOneDispatchFromListeners)
{
    juce::Component slider;
    const juce::Point<float> at (3.0f, 4.0f);

    // No flag: every listener sees every event.
    EXPECT_TRUE (SxComponentExtras::shouldPassToListeners (slider, 100, at));

    // The press that started a drag: all listeners of that dispatch skip it.
    SxComponentExtras::setSkipMouseListeners (slider);
    // Two identical queries (same time and position) are both refused, so the flag is not used up
    // by the first listener of a dispatch.
    EXPECT_FALSE (SxComponentExtras::shouldPassToListeners (slider, 200, at));
    EXPECT_FALSE (SxComponentExtras::shouldPassToListeners (slider, 200, at));

    // The slider sets it again for its drag; a drag it does not flag passes and clears the flag.
    SxComponentExtras::setSkipMouseListeners (slider);
    // An event that follows a fresh flag is still hidden, even at a new position.
    EXPECT_FALSE (SxComponentExtras::shouldPassToListeners (slider, 210, { 9.0f, 4.0f }));
    // The next event passes and clears the flag, so the later event at 230 passes too.
    EXPECT_TRUE (SxComponentExtras::shouldPassToListeners (slider, 220, { 12.0f, 4.0f }));
    EXPECT_FALSE (SxComponentExtras::getSkipMouseListeners (slider));
    EXPECT_TRUE (SxComponentExtras::shouldPassToListeners (slider, 230, at));
}

namespace
{
// Sends blocked input on to noteBlockedInput, counts dismiss calls, and exposes the protected
// handleMouseUp for the test to call.
struct Panel : public juce::Component, public SxModalDismissHook
{
    int dismissed = 0;
    void inputAttemptWhenModal() override { noteBlockedInput(); }
    void dismissAttemptWhenModal() override { ++dismissed; }
    void simulateMouseUp() { handleMouseUp(); }
};
}

TEST (ComponentExtras, DismissHookRunsOnTheMouseUpAfterABlockedClick)
{
    Panel panel;
    // A mouse-up with no blocked click before it must not dismiss.
    panel.simulateMouseUp();
    EXPECT_EQ (panel.dismissed, 0);

    // Two blocked inputs arm a single wait: of the two mouse-ups that follow, only the first
    // dismisses, and it also ends the wait.
    panel.inputAttemptWhenModal();
    panel.inputAttemptWhenModal();
    EXPECT_TRUE (panel.isWaitingForMouseUp());
    panel.simulateMouseUp();
    panel.simulateMouseUp();
    EXPECT_EQ (panel.dismissed, 1);
    EXPECT_FALSE (panel.isWaitingForMouseUp());
}
