#pragma once

#include "core/SxPlacement.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

class SxPlacementTool;
class GenericAppDocument;

// How the placement tool obtains the placements it edits and reports edits to their owner (the
// joiner, weave and rip effects). The owner outlives the tool. The canvas library implements the
// tool; this interface lives here so the effects can answer it without depending on the canvas.
class SxPlacementToolCallback
{
public:
    virtual ~SxPlacementToolCallback() = default;

    // `before` is the placement as it was before the change; `isFinal` is false for steps reported
    // during a drag or an arrow-key run and true once the change is complete.
    virtual void placementTransformChanged (SxPlacementTool* tool, SxPlacement* placement,
                                            SxPlacement before, bool isFinal)
    {
        juce::ignoreUnused (tool, placement, before, isFinal);
    }

    // The placements the tool works on, in drawing order (the last one on top). Asked for every event.
    virtual std::vector<SxPlacement*> getPlacements (SxPlacementTool* tool) = 0;

    // `placement` is null when the selection became empty.
    virtual void placementSelected (SxPlacementTool* tool, SxPlacement* placement)
    {
        juce::ignoreUnused (tool, placement);
    }

    virtual bool shouldRenderDuringDrag (SxPlacementTool* tool)
    {
        juce::ignoreUnused (tool);
        return true;
    }

    virtual void paintToolOverlay (SxPlacementTool* tool, juce::Graphics& g, GenericAppDocument* canvas)
    {
        juce::ignoreUnused (tool, g, canvas);
    }

    // Sent for the Delete and Backspace keys.
    virtual void deleteSelectedPlacements (SxPlacementTool* tool) { juce::ignoreUnused (tool); }

    virtual void editPlacement (SxPlacementTool* tool, SxPlacement* placement) { juce::ignoreUnused (tool, placement); }

    // `placement` is null for the whole selection.
    virtual void deletePlacement (SxPlacementTool* tool, SxPlacement* placement) { juce::ignoreUnused (tool, placement); }

    virtual void clonePlacement (SxPlacementTool* tool, SxPlacement* placement) { juce::ignoreUnused (tool, placement); }

    // Size of the tool's handles in picture pixels, and the smallest size a handle drag may leave.
    virtual juce::Point<float> getHandleSize() { return { 50.0f, 50.0f }; }
};
