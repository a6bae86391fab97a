#pragma once

#include "core/SxBoundingBox.h"

class SxImageRgbaBytes;
class SxImageAlphaByte;

// The record handed to every layer's render, copied by value. The lighting code takes the
// values it needs (quality flag, scale) as plain arguments, never this record.
struct LayerRenderContext
{
    float scale = 1.0f;                   // preview scale; sizes of shadows, grain and bevels follow it
    SxImageRgbaBytes* input = nullptr;    // output of the layer below
    void* reserved = nullptr;             // always null
    SxImageRgbaBytes* source = nullptr;   // output of layer 0, the unedited working picture
    SxImageAlphaByte* areaMask = nullptr; // set by layer 0
    bool finalQuality = false;            // full-resolution render
    bool interactive = false;             // passed through from the caller: a tool asked for an immediate area render
                                          // and wants its on-canvas previews drawn
    bool thumbnail = false;               // render of the preset-thumbnail thread
    SxBoundingBox area;                   // inclusive; the empty box means the whole picture
};
