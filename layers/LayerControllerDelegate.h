#pragma once

class Layer;
class SxPopoverComboBox;

// How the layers panel asks the main component to make, select and save layers.
class LayerControllerDelegate
{
public:
    virtual ~LayerControllerDelegate() = default;

    virtual bool spareQuery (int) { return false; }
    // A new randomized layer of that effect, attached to the stack's owner.
    virtual Layer* createLayerFromEffect (Layer* /*effect*/) { return nullptr; }
    // Shows the pages and tools of the one selected layer, or none for null.
    virtual void layerSelected (Layer*) {}
    // One item per effect of the current category.
    virtual void fillLayerStyleList (SxPopoverComboBox*) {}
    virtual void addLayerFromRegistry (SxPopoverComboBox*, int /*index*/) {}
    virtual void saveSelectedLayersAsPreset() {}
};
