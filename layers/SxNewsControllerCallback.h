#pragma once

#include <juce_core/juce_core.h>

// How the news widget talks to the main component. The widget never deletes its owner.
class SxNewsControllerCallback
{
public:
    virtual ~SxNewsControllerCallback() = default;

    // Shows or hides the news button and sets its badge number.
    virtual void setNewsCount (bool /*show*/, int /*count*/) {}
    // The main component passes this on to its advertisement callback's openURL.
    virtual void openURL (const juce::String& /*address*/) {}
};
