#pragma once

#include <juce_core/juce_core.h>

// How the advertisement and notification widgets talk to the main component.
class SxAdvertisementCallback
{
public:
    virtual ~SxAdvertisementCallback() = default;

    virtual bool spareQuery() { return true; }
    // Opens the address in the browser.
    virtual void openURL (const juce::String& /*address*/) {}
};
