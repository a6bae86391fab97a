/*
 * Builds a resizable top-level window with the native title bar, centred at 1024 by 660 and never
 * smaller, whose close button forwards to the application's quit request.
 */
#include "app/GenericMainWindow.h"

GenericMainWindow::GenericMainWindow (const juce::String& title)
    : juce::DocumentWindow (title, juce::Colours::darkgrey, juce::DocumentWindow::allButtons)
{
    setUsingNativeTitleBar (true);
    setResizable (true, false);
    setResizeLimits (1024, 660, 15000, 15000);
    centreWithSize (1024, 660);
    setVisible (true);
}

void GenericMainWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}
