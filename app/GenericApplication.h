/*
 * Declares the application object, which owns the main window through a unique pointer to a
 * forward-declared type. Its destructor is defaulted in the source file, where that type is
 * complete. Several instances may run.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class GenericMainWindow;

class GenericApplication : public juce::JUCEApplication
{
public:
    GenericApplication();
    ~GenericApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;
    void anotherInstanceStarted (const juce::String&) override {}

private:
    std::unique_ptr<GenericMainWindow> mainWindow;
};
