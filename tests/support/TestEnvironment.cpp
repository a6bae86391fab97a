/*
 * Makes a unique folder under /tmp and points HOME, the XDG folders and the two ZANDREL overrides
 * at subfolders of it. The destructor deletes the whole tree.
 */
#include "tests/support/TestEnvironment.h"

#include <cstdlib>

TemporaryHome::TemporaryHome()
{
    char pattern[] = "/tmp/zandrel-test-XXXXXX";
    // mkdtemp fills the XXXXXX in place; if it fails, createTempFile only names a path, which
    // createDirectory below then makes.
    if (char* made = mkdtemp (pattern))
        root = juce::File (juce::String (made));
    else
        root = juce::File::createTempFile ("zandrel-test");

    root.createDirectory();
    // Each folder is created before its variable is set, so lookups find an existing directory.
    const auto set = [] (const char* name, const juce::File& dir)
    {
        dir.createDirectory();
        setenv (name, dir.getFullPathName().toRawUTF8(), 1);
    };
    set ("HOME", root);
    set ("XDG_CONFIG_HOME", root.getChildFile (".config"));
    set ("XDG_DATA_HOME", root.getChildFile (".local/share"));
    set ("XDG_CACHE_HOME", root.getChildFile (".cache"));
    set ("ZANDREL_PICTURES_DIR", root.getChildFile ("Pictures"));
    set ("ZANDREL_PROGRAM_FILES", root.getChildFile ("ProgramFiles"));
}

TemporaryHome::~TemporaryHome()
{
    // The environment variables are left pointing at the deleted folders.
    root.deleteRecursively();
}

juce::File getTestDataFolder()
{
    return juce::File (ZANDREL_TEST_DATA_DIR);
}
