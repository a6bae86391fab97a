#pragma once

#include <juce_graphics/juce_graphics.h>

// PNG on the system libpng. Adds to the framework's behaviour: the print resolution travels as
// the image properties "resX"/"resY" (dots per inch, from and to the pHYs chunk), and a file that
// fails part-way through its rows keeps the rows read so far and is marked incomplete.
class SxPNGImageFormat : public juce::ImageFileFormat
{
public:
    juce::String getFormatName() override { return "PNG"; }
    bool canUnderstand (juce::InputStream& input) override;
    bool usesFileExtension (const juce::File& file) override;
    juce::Image decodeImage (juce::InputStream& input) override;
    bool writeImageToStream (const juce::Image& image, juce::OutputStream& output) override;
};
