#pragma once

#include <juce_graphics/juce_graphics.h>

// GIF reading (the first frame, with its transparent colour), in place of the framework's decoder,
// whose LZW reader indexes outside its buffers on damaged files. Writing GIF is not supported.
class SxGIFImageFormat : public juce::ImageFileFormat
{
public:
    juce::String getFormatName() override { return "GIF"; }
    bool canUnderstand (juce::InputStream& input) override;
    bool usesFileExtension (const juce::File& file) override;
    juce::Image decodeImage (juce::InputStream& input) override;
    bool writeImageToStream (const juce::Image&, juce::OutputStream&) override { return false; }
};
