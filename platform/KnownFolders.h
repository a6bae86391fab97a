#pragma once

#include <juce_core/juce_core.h>

// Per-user and per-machine folders that the program keeps its data in. On Windows these came from
// the shell's known folders; here each answers from the XDG variables or an override, so tests can
// run inside a temporary home.
namespace platform
{
enum class KnownFolder
{
    roamingAppData, // $XDG_CONFIG_HOME, else ~/.config
    localAppData,   // $XDG_DATA_HOME, else ~/.local/share
    pictures,       // $ZANDREL_PICTURES_DIR, else the framework's pictures location
    programFiles    // $ZANDREL_PROGRAM_FILES, else the parent of the program's install prefix
};

juce::File getKnownFolder (KnownFolder which);
} // namespace platform
