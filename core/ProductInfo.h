#pragma once

#include <juce_core/juce_core.h>

// The product's name and identifier, answerable without a window. The main component's
// getProductName/getProductIdentifier answer from here.
struct ProductInfo
{
    static juce::String getProductName();
    static juce::String getProductIdentifier();
};
