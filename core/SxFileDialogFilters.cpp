/*
 * Builds a dialog's filter list from the caller's pattern text. A known project, palette or "*.*"
 * needle yields a single entry; otherwise fixed picture entries are offered, and the dialog kind
 * and the starting file's extension pick the selected one. browse hands only the selected entry's
 * patterns to the framework's chooser and, for saves, appends the default extension to a name
 * typed without one.
 */
#include "core/SxFileDialogFilters.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
const SxFileDialogFilters::Entry jpgEntry  { "JPG", "*.jpg;*.JPG;*.JPEG;*.jpeg" };
const SxFileDialogFilters::Entry pngEntry  { "PNG", "*.png;*.PNG" };
const SxFileDialogFilters::Entry tiffEntry { "TIFF", "*.tiff;*.tif;*.TIFF" };
}

SxFileDialogFilters SxFileDialogFilters::forPatterns (const juce::String& patternText, bool isSaveDialog,
                                                      const juce::File& startingFile)
{
    SxFileDialogFilters f;

    struct Special { const char* needle; Entry entry; };
    // The needles are tried in table order against the whole text, and the first one found
    // anywhere wins, so "*.qhp;*.*" gets only the Project entry.
    static const Special specials[] = {
        { "qhp", { "Project", "*.qhp" } },
        { "qrp", { "Project", "*.qrp" } },
        { "qpl", { "Color Palette", "*.qpl" } },
        { "qipp", { "Project", "*.qipp" } },
        { "binproj", { "Bin Project", "*.binproj" } },
        { "*.*", { "Anything", "*.*" } },
    };

    for (const auto& s : specials)
    {
        if (patternText.contains (s.needle))
        {
            f.entries.add (s.entry);
            break;
        }
    }

    // With no needle found, an open dialog gets an "All" entry first and selects it, while a save
    // dialog gets only the three single formats.
    if (f.entries.isEmpty())
    {
        if (! isSaveDialog)
        {
            f.entries.add ({ "All", "*.jpg;*.JPG;*.JPEG;*.jpeg;*.png;*.PNG;*.tiff;*.tif;*.TIFF" });
            f.entries.add (jpgEntry);
            f.entries.add (pngEntry);
            f.entries.add (tiffEntry);
            f.selected = 1;
        }
        else
        {
            f.entries.add (jpgEntry);
            f.entries.add (pngEntry);
            f.entries.add (tiffEntry);
            const auto ext = startingFile.getFileExtension().toLowerCase();
            // Selection is 1-based: ".JPEG" lowercases to ".jpeg" and selects 1 (JPG), ".tif"
            // selects 3 (TIFF), and any other or missing extension selects 2 (PNG).
            f.selected = (ext == ".jpg" || ext == ".jpeg") ? 1 : (ext == ".tiff" || ext == ".tif") ? 3 : 2;
        }
    }

    // A save dialog given one pattern with an extension ("*.qhp") adds that extension by default.
    const auto single = patternText.trim();

    // Example: "*.qhp" passes every test and sets "qhp"; "*.jpg;*.png" contains ';' and "*.*" has
    // '*' after the prefix, so both keep the default "png".
    if (isSaveDialog && ! single.containsAnyOf (";, ") && single.startsWith ("*.") && single.length() > 2
         && ! single.substring (2).containsAnyOf ("*?"))
        f.defaultExtension = single.substring (2);

    return f;
}

juce::File SxFileDialogFilters::withDefaultExtension (const juce::File& chosen) const
{
    // A default File, a name that already has an extension, or an empty default is returned as it
    // is; otherwise "scene" becomes "scene.png" under the default.
    if (chosen == juce::File() || chosen.getFileExtension().isNotEmpty() || defaultExtension.isEmpty())
        return chosen;

    return chosen.withFileExtension (defaultExtension);
}

namespace SxFileDialogs
{
namespace
{
    juce::File browse (const juce::String& title, const juce::String& patternText, const juce::File& startingFile, bool save)
    {
        const auto filters = SxFileDialogFilters::forPatterns (patternText, save, startingFile);
        // Only the selected entry's pattern string goes to the chooser; the other entries in the
        // list are not passed on.
        juce::FileChooser chooser (title, startingFile, filters.getSelectedEntry().patterns, true);
        // For saves, the true argument asks the chooser to warn before overwriting an existing
        // file.
        const bool chosen = save ? chooser.browseForFileToSave (true) : chooser.browseForFileToOpen();

        if (! chosen)
            return {};

        // Only save results get the default extension; an opened file is returned exactly as
        // chosen.
        return save ? filters.withDefaultExtension (chooser.getResult()) : chooser.getResult();
    }
}

juce::File browseForFileToOpen (const juce::String& title, const juce::String& patternText, const juce::File& startingFile)
{
    return browse (title, patternText, startingFile, false);
}

juce::File browseForFileToSave (const juce::String& title, const juce::String& patternText, const juce::File& startingFile)
{
    return browse (title, patternText, startingFile, true);
}
}

juce::String chooseImageFileToOpen()
{
    const auto file = SxFileDialogs::browseForFileToOpen ("Image Selection", "*.jpg;*.jpeg;*.png;*.tiff;*.tif");
    // A cancelled dialog yields a default File, which becomes an empty string here.
    return file == juce::File() ? juce::String() : file.getFullPathName();
}
