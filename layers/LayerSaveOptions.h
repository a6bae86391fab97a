#pragma once

// How a layer's settings are being saved or loaded. Undo snapshots and layer copies stay in
// memory, so nested sets and pictures travel as attached objects; with every flag clear (presets,
// projects, host action data) they are written out as text.
struct LayerSaveOptions
{
    bool forUndo = false;      // in-memory undo snapshot
    bool forThumbnail = false; // preset loaded for a thumbnail render
    bool forLayerCopy = false; // settings copied from one layer into another

    LayerSaveOptions() noexcept = default;
    LayerSaveOptions (bool undo, bool thumbnail, bool copy) noexcept
        : forUndo (undo), forThumbnail (thumbnail), forLayerCopy (copy) {}

    static LayerSaveOptions undoSnapshot() noexcept { return { true, false, false }; }
    static LayerSaveOptions file() noexcept         { return { false, false, false }; }
    static LayerSaveOptions thumbnailLoad() noexcept { return { false, true, false }; }
    static LayerSaveOptions layerCopy() noexcept    { return { false, false, true }; }
};
