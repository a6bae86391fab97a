#pragma once

#include <GLES2/gl2.h>

struct GPUImageSize
{
    float width = 0.0f;
    float height = 0.0f;
};

// A target in the filter graph: something that receives a source's output texture and size and is told
// when a new frame is ready.
class GPUImageInput
{
public:
    virtual ~GPUImageInput() = default;

    virtual void newFrameReady() {}
    virtual void setInputTexture (GLuint /*texture*/, int /*index*/) {}
    virtual int nextAvailableTextureIndex() { return 0; }
    virtual void setInputSize (float /*width*/, float /*height*/, int /*index*/) {}
    virtual void setInputRotation (int /*rotation*/, int /*index*/) {}
    virtual GPUImageSize maximumOutputSize() { return {}; }
    virtual void endProcessing() {}
    virtual bool shouldIgnoreUpdatesToThisTarget() { return false; }
};
