/*
 * Checks how getKnownFolder resolves per-user and program folders from environment variables,
 * using ScopedEnv to set each variable for a scope only. It covers XDG values being used, a
 * missing or relative XDG value falling back under HOME, and the two ZANDREL overrides. It also
 * checks that the test main has already redirected the folders to a temporary home.
 */
#include "platform/KnownFolders.h"

#include <gtest/gtest.h>
#include <cstdlib>

using platform::KnownFolder;

namespace
{
// Sets one variable for the length of a scope and puts the old value back.
struct ScopedEnv
{
    // Records any existing value before changing it; a null value unsets the variable.
    ScopedEnv (const char* n, const char* value) : name (n)
    {
        // The comma expression makes both assignments under the one if.
        if (const char* old = std::getenv (n))
            previous = old, hadValue = true;
        if (value != nullptr)
            setenv (n, value, 1);
        else
            unsetenv (n);
    }
    // Objects are destroyed in reverse order, so nested scopes each put back the value they found.
    ~ScopedEnv()
    {
        if (hadValue)
            setenv (name, previous.c_str(), 1);
        else
            unsetenv (name);
    }
    const char* name;
    std::string previous;
    bool hadValue = false;
};
} // namespace

TEST (KnownFolders, FollowXdgVariablesAndFallBackToHome)
{
    // A fixed HOME makes the fallback paths predictable.
    ScopedEnv home ("HOME", "/tmp/zhome");
    {
        ScopedEnv config ("XDG_CONFIG_HOME", "/tmp/zconf");
        ScopedEnv data ("XDG_DATA_HOME", "/tmp/zdata");
        EXPECT_EQ (platform::getKnownFolder (KnownFolder::roamingAppData).getFullPathName(), "/tmp/zconf");
        EXPECT_EQ (platform::getKnownFolder (KnownFolder::localAppData).getFullPathName(), "/tmp/zdata");
    }
    {
        ScopedEnv config ("XDG_CONFIG_HOME", nullptr);
        // A relative XDG_DATA_HOME is expected to be ignored, giving HOME/.local/share.
        ScopedEnv data ("XDG_DATA_HOME", "relative/ignored");
        EXPECT_EQ (platform::getKnownFolder (KnownFolder::roamingAppData).getFullPathName(), "/tmp/zhome/.config");
        EXPECT_EQ (platform::getKnownFolder (KnownFolder::localAppData).getFullPathName(), "/tmp/zhome/.local/share");
    }
}

TEST (KnownFolders, PicturesAndProgramFilesHaveOverrides)
{
    {
        ScopedEnv pictures ("ZANDREL_PICTURES_DIR", "/tmp/zpics");
        ScopedEnv programs ("ZANDREL_PROGRAM_FILES", "/opt/zprograms");
        EXPECT_EQ (platform::getKnownFolder (KnownFolder::pictures).getFullPathName(), "/tmp/zpics");
        EXPECT_EQ (platform::getKnownFolder (KnownFolder::programFiles).getFullPathName(), "/opt/zprograms");
    }
    // Without the override, programFiles is three levels above the executable, e.g.
    // /x/build/bin/app gives /x.
    ScopedEnv programs ("ZANDREL_PROGRAM_FILES", nullptr);
    const auto exe = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    EXPECT_EQ (platform::getKnownFolder (KnownFolder::programFiles),
               exe.getParentDirectory().getParentDirectory().getParentDirectory());
}

TEST (KnownFolders, TestsRunInATemporaryHome)
{
    // The test main must have moved every per-user folder away from the real home.
    const auto config = platform::getKnownFolder (KnownFolder::roamingAppData).getFullPathName();
    // Relies on the mkdtemp pattern used by TemporaryHome in the test main.
    EXPECT_TRUE (config.startsWith ("/tmp/zandrel-test-")) << config;
}
