#pragma once

#include <juce_core/juce_core.h>

struct SxBoundingBox;
class SxTool;
class LayerCallback;

// What layers need of the application's one main component that is not part of their owner
// callback: its canvas tools, synchronous renders, its pan tool and a few product answers. The
// canvas and the shell live above this library, so the main component registers itself here
// (setInstance) and layers ask through it. Without a registered host every answer is the
// harmless default below.
class LayerHost
{
public:
    virtual ~LayerHost() = default;

    static LayerHost* getInstance() noexcept;
    static void setInstance (LayerHost* host) noexcept;

    // Tools belong to the canvas library; layers own them but delete and query them through here.
    virtual void deleteTool (SxTool*) {}
    virtual bool isToolActive (SxTool*) { return false; }
    // The main component's current canvas tool.
    virtual SxTool* getCurrentTool() { return nullptr; }
    // Clears the main component's current tool and the canvas's tool pointer.
    virtual void clearCurrentTool() {}
    virtual SxTool* getPanTool() { return nullptr; }
    virtual bool hasEffectTools() { return true; }
    // The main component's own LayerCallback (switches the canvas tool).
    virtual LayerCallback* getLayerCallback() { return nullptr; }

    // Renders an area at once on the calling thread (the flag is passed to the layers).
    virtual void renderAreaNow (const SxBoundingBox&, bool) {}

    // Largest stack a layer preset may produce; -1 is no limit (compared unsigned).
    virtual int getMaximumLayerCount() { return -1; }
    // Passed as the first argument of renderRequested on the undo quick path.
    virtual bool undoRenderFlag() { return true; }
    virtual juce::String getProductName();
};
