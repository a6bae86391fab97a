#pragma once

#include <juce_core/juce_core.h>

#include <vector>

class Layer;

// Prototype objects, one per registered effect, in registration order. Layers stored by class
// name are re-created from them. Filled once at start-up on the message thread, read from any
// thread afterwards.
extern std::vector<Layer*> gEffectRegistry;
// Effects offered as sub-layers.
extern std::vector<Layer*> gSubLayerEffectRegistry;

// Appends a prototype; the registry owns it from then on.
void registerEffect (Layer* prototype);
void registerSubLayerEffect (Layer* prototype);

// A new default layer of the named class (exact, case-sensitive match of getClassName), searching
// the effect registry first, then the sub-layer registry; null when no prototype matches.
Layer* createLayerByClassName (const juce::String& className);

// Deletes every prototype of both registries (at exit, and between tests).
void clearEffectRegistries();
