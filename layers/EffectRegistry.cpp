/*
 * Keeps two global lists of prototype layers. A new layer is created by the first prototype whose
 * class name matches, and clearing deletes every prototype.
 */
#include "layers/EffectRegistry.h"

#include "layers/Layer.h"

std::vector<Layer*> gEffectRegistry;
std::vector<Layer*> gSubLayerEffectRegistry;

void registerEffect (Layer* prototype)
{
    // Null is dropped, so the lookup loops need no null check.
    if (prototype != nullptr)
        gEffectRegistry.push_back (prototype);
}

void registerSubLayerEffect (Layer* prototype)
{
    if (prototype != nullptr)
        gSubLayerEffectRegistry.push_back (prototype);
}

Layer* createLayerByClassName (const juce::String& className)
{
    for (auto* registry : { &gEffectRegistry, &gSubLayerEffectRegistry })
        for (auto* prototype : *registry)
            if (prototype->getClassName() == className)
                return prototype->createInstance();
    return nullptr;
}

void clearEffectRegistries()
{
    for (auto* registry : { &gEffectRegistry, &gSubLayerEffectRegistry })
    {
        for (auto* prototype : *registry)
            delete prototype;
        // The list is emptied after deletion so no lookup reaches a deleted prototype.
        registry->clear();
    }
}
