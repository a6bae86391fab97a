#pragma once

#include <juce_graphics/juce_graphics.h>

class SxImageRgbaBytes;

// Loading photo files the right way up.
//
// The file name alone decides the path: names ending in "tif"/"tiff" (any case) go through libtiff,
// every other file through the program's format list (PNG, JPEG, GIF, JRA). A JPEG by name is then
// turned upright from its EXIF orientation (3, 6 and 8; the mirrored forms stay as decoded), and
// its carried EXIF marker is set to orientation 1 so that viewers do not turn the picture again.
namespace SxImageFileLoader
{
    bool isTiffFileName (const juce::String& fileNameOrPath);
    bool isJpegFileName (const juce::String& fileNameOrPath);

    // The framework image with its properties ("resX", "resY", the JPEG markers and
    // "incomplete"), or an invalid image.
    juce::Image loadImage (const juce::File& file);
    juce::Image loadImage (const void* data, size_t numBytes, const juce::String& fileName);

    // Turns a decoded picture for an EXIF orientation: 3 by 180 degrees, 6 clockwise, 8 counter-
    // clockwise; any other value gives the image back unchanged. Properties are kept.
    juce::Image applyOrientation (const juce::Image& image, int orientation);

    // Sets the orientation inside the EXIF markers an image carries.
    void setCarriedOrientation (juce::Image& image, int orientation);
    void setCarriedOrientation (juce::NamedValueSet& properties, int orientation);

    // The turn a JPEG (by name) needs from its EXIF orientation: 3, 6 or 8, else 0.
    int getTurnForJpeg (const void* data, size_t numBytes, const juce::String& fileName);
}

// The one loader of the program: a new buffer (reference count 1, owned by the caller) the right way
// up, or null when the file cannot be read or decoded. When `properties` is given it receives the
// decoded image's properties: "resX"/"resY", the JPEG markers (with the orientation already set to
// 1 for a turned photo) and "incomplete" for a file that ended part-way, which no flow may write
// back over its original.
SxImageRgbaBytes* loadImageFile (const juce::String& path, juce::NamedValueSet* properties = nullptr);
SxImageRgbaBytes* loadImageFromMemory (const void* data, size_t numBytes, const juce::String& fileName,
                                       juce::NamedValueSet* properties = nullptr);
