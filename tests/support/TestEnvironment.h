#pragma once

#include <juce_core/juce_core.h>

// Points HOME and the XDG folders at a fresh temporary folder for the lifetime of the object.
class TemporaryHome
{
public:
    TemporaryHome();
    ~TemporaryHome();

    juce::File getRoot() const { return root; }

private:
    juce::File root;
};

// The folder that holds the test fixtures kept in the source tree.
juce::File getTestDataFolder();
