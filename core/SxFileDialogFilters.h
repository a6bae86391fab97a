#pragma once

#include <juce_core/juce_core.h>

// The fixed filter lists of the program's file dialogs. Which list a dialog offers depends only on
// the pattern text its caller passes, and for a save dialog on the starting file's extension.
struct SxFileDialogFilters
{
    struct Entry
    {
        juce::String title;
        juce::String patterns;   // ";"-separated

        bool operator== (const Entry& o) const { return title == o.title && patterns == o.patterns; }
    };

    juce::Array<Entry> entries;
    int selected = 1;                          // 1-based, as the dialogs count
    juce::String defaultExtension = "png";     // added to a typed name without one

    const Entry& getSelectedEntry() const { return entries.getReference (selected - 1); }

    static SxFileDialogFilters forPatterns (const juce::String& patternText, bool isSaveDialog,
                                            const juce::File& startingFile = {});

    // The chosen file with the default extension added when the user typed a name without one.
    juce::File withDefaultExtension (const juce::File& chosen) const;
};

// Open and save dialogs with those lists, behind the framework's file chooser. The chooser shows
// the selected entry's patterns. Return the chosen file, or a default File when cancelled.
namespace SxFileDialogs
{
    juce::File browseForFileToOpen (const juce::String& title, const juce::String& patternText,
                                    const juce::File& startingFile = {});
    juce::File browseForFileToSave (const juce::String& title, const juce::String& patternText,
                                    const juce::File& startingFile = {});
}

// The open dialog for a picture ("Image Selection"): the full path of the chosen file, or an empty
// string when the user cancels.
juce::String chooseImageFileToOpen();
