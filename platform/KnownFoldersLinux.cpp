/*
 * Resolves each known folder from an absolute environment variable when one is set, otherwise from
 * the XDG default under the home folder or a framework location.
 */
#include "platform/KnownFolders.h"

namespace platform
{
namespace
{
// An unset, empty or relative value yields the empty File, which callers compare against
// juce::File() to choose their fallback.
juce::File fromEnvironment (const char* name)
{
    const auto value = juce::SystemStats::getEnvironmentVariable (name, {});
    // Relative values are ignored, as the XDG rules ask.
    if (value.isNotEmpty() && juce::File::isAbsolutePath (value))
        return juce::File (value);
    return {};
}

juce::File home()
{
    // A HOME that is unset or relative falls back to the framework's home directory.
    if (auto dir = fromEnvironment ("HOME"); dir != juce::File())
        return dir;
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

juce::File installPrefix()
{
    // The program lives in <prefix>/bin (or a build folder); its prefix is the folder above that.
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory().getParentDirectory();
}
} // namespace

juce::File getKnownFolder (KnownFolder which)
{
    switch (which)
    {
        case KnownFolder::roamingAppData:
            if (auto dir = fromEnvironment ("XDG_CONFIG_HOME"); dir != juce::File())
                return dir;
            return home().getChildFile (".config");

        case KnownFolder::localAppData:
            if (auto dir = fromEnvironment ("XDG_DATA_HOME"); dir != juce::File())
                return dir;
            return home().getChildFile (".local").getChildFile ("share");

        case KnownFolder::pictures:
            if (auto dir = fromEnvironment ("ZANDREL_PICTURES_DIR"); dir != juce::File())
                return dir;
            return juce::File::getSpecialLocation (juce::File::userPicturesDirectory);

        case KnownFolder::programFiles:
            if (auto dir = fromEnvironment ("ZANDREL_PROGRAM_FILES"); dir != juce::File())
                return dir;
            // Example: for an executable at /usr/bin/app the prefix is /usr, so this returns /.
            return installPrefix().getParentDirectory();
    }
    // Every enumerator returns above, so this is reached only for a value outside them.
    return {};
}
} // namespace platform
