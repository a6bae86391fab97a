/*
 * Both the product name and the identifier return the same fixed text.
 */
#include "core/ProductInfo.h"

juce::String ProductInfo::getProductName()       { return "Zandrel"; }
juce::String ProductInfo::getProductIdentifier() { return "Zandrel"; }
