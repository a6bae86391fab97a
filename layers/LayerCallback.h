#pragma once

class SxImageRgbaBytes;
class SxTool;

// How a layer talks to its owner (the main component, or the thumbnail renderer's stand-in).
// The layer never deletes it.
class LayerCallback
{
public:
    virtual ~LayerCallback() = default;

    // The picture the stack renders from; null while no picture is loaded.
    virtual SxImageRgbaBytes* getSourceImage() { return nullptr; }
    // The full-size picture.
    virtual SxImageRgbaBytes* getFullImage() { return nullptr; }
    virtual void repaintDocument() {}
    // Stores an undo snapshot of the stack.
    virtual void storeUndoState() {}
    // Makes the tool (or none) the canvas's active tool.
    virtual void setCurrentTool (SxTool*) {}
};
