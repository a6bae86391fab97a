/*
 * Declares the main window, whose close button requests application quit.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class GenericMainWindow : public juce::DocumentWindow
{
public:
    explicit GenericMainWindow (const juce::String& title);

    void closeButtonPressed() override;
};
