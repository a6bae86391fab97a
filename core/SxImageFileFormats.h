#pragma once

#include <juce_graphics/juce_graphics.h>

// The program's own image-format list. The framework's list is closed (PNG, JPEG, GIF), so every
// load in the program goes through these functions instead of juce::ImageFileFormat::loadFrom.
// Formats are tried in the order PNG, JPEG, GIF, JRA.
namespace SxImageFileFormats
{
    juce::ImageFileFormat* getPNGFormat();
    juce::ImageFileFormat* getJPEGFormat();   // quality -1 (0.85 when writing)
    juce::ImageFileFormat* getGIFFormat();
    juce::ImageFileFormat* getJRAFormat();

    // The first format whose canUnderstand accepts the stream; the stream is left where it was.
    juce::ImageFileFormat* findImageFormatForStream (juce::InputStream& input);
    // By file extension, for writers.
    juce::ImageFileFormat* findImageFormatForFileExtension (const juce::File& file);

    juce::Image loadFrom (juce::InputStream& input);
    juce::Image loadFrom (const juce::File& file);
    juce::Image loadFrom (const void* data, size_t numBytes);

    // Decoders refuse pictures with more pixels than this (or with a side below 1 or above 2^20)
    // before allocating anything for them. Fuzzers lower it to stay in their memory budget.
    juce::int64 getMaxPixelCount() noexcept;
    void setMaxPixelCount (juce::int64 maxPixels) noexcept;
    bool isAcceptableSize (juce::int64 width, juce::int64 height) noexcept;

    // Set (true) on a picture whose file ended or failed part-way through the pixels: the rows
    // read so far are kept, the rest is cleared. Such a picture must never be written back over
    // the file it came from.
    extern const juce::Identifier incompleteProperty;
    bool isIncomplete (const juce::Image& image);
    void markIncomplete (juce::Image& image);
}
