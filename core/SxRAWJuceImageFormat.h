#pragma once

#include <juce_graphics/juce_graphics.h>

// The program's raw image format "JRA": the bytes 'J', 'R', 'A', then width, height and an alpha
// flag as 32-bit little-endian integers, then the rows top first exactly as the framework's software
// image keeps them (premultiplied B, G, R, A with alpha; B, G, R rows padded to 4 bytes without).
class SxRAWJuceImageFormat : public juce::ImageFileFormat
{
public:
    static constexpr int headerSize = 15;

    juce::String getFormatName() override { return "JRA"; }
    bool canUnderstand (juce::InputStream& input) override;
    bool usesFileExtension (const juce::File& file) override;
    juce::Image decodeImage (juce::InputStream& input) override;
    bool writeImageToStream (const juce::Image& image, juce::OutputStream& output) override;

    // Bytes per row as stored: pixel bytes rounded up to a multiple of 4.
    static int getLineStride (int width, bool hasAlpha) noexcept;
};
