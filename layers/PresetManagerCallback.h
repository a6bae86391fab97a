#pragma once

#include <juce_core/juce_core.h>

#include <vector>

class SxImageRgbaBytes;

// How the preset browser talks to the main component. Deliberately without a virtual destructor:
// nothing deletes the owner through this interface.
class PresetManagerCallback
{
public:
    // True while a preview render is under way; preset choices are ignored then.
    virtual bool isRendering() { return false; }
    virtual void presetSelected (const juce::File&) {}
    virtual void restartPreviewTimer (const juce::File&) {}
    virtual void randomizeSelectedLayer() {}
    virtual void effectSelected (int /*index*/) {}
    virtual std::vector<SxImageRgbaBytes*> getCategoryImages() { return {}; }
    virtual std::vector<juce::String> getCategoryNames() { return {}; }
    virtual void setCurrentCategory (int /*index*/, int /*effectIndex*/, bool) {}
    virtual void setCurrentCategoryByName (const juce::String&) {}
    virtual void restartPreviewTimerShort (int, bool, bool) {}

protected:
    ~PresetManagerCallback() = default;
};
