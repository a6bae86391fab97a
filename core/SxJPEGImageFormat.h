#pragma once

#include <juce_graphics/juce_graphics.h>

class SxImageRgbaBytes;

// JPEG on the system libjpeg. Adds to the framework's behaviour:
// - resolution: "resX"/"resY" (dots per inch) from the JFIF densities, written back as densities;
// - the file's application (APP0-APP15) and comment markers travel as the image properties
//   "markerCount", "Marker<k>" (the code) and "MarkerData<k>" (the bytes in the framework's base-64
//   form) and are written back once each, in order, after libjpeg's own JFIF header;
// - CMYK and YCCK files decode (the first three channels taken as red, green, blue).
class SxJPEGImageFormat : public juce::ImageFileFormat
{
public:
    SxJPEGImageFormat() = default;

    // 0 to 1; below 0 means the default, 0.85.
    void setQuality (float newQuality) noexcept { quality = newQuality; }
    float getQuality() const noexcept { return quality; }

    juce::String getFormatName() override { return "JPEG"; }
    bool canUnderstand (juce::InputStream& input) override;
    bool usesFileExtension (const juce::File& file) override;
    juce::Image decodeImage (juce::InputStream& input) override;
    bool writeImageToStream (const juce::Image& image, juce::OutputStream& output) override;

    // One carried marker, as stored in the image properties.
    struct Marker
    {
        int code = 0;
        juce::MemoryBlock data;
    };

    // The markers an image carries, in order; entries whose data does not decode are skipped.
    static juce::Array<Marker> getMarkers (const juce::Image& image);
    static juce::Array<Marker> getMarkers (const juce::NamedValueSet& properties);
    // Replaces the carried markers of an image (removes them all for an empty list).
    static void setMarkers (juce::Image& image, const juce::Array<Marker>& markers);
    static void setMarkers (juce::NamedValueSet& properties, const juce::Array<Marker>& markers);

    // Decodes JPEG bytes straight into a new buffer (reference count 1) with the properties the
    // framework image would carry; null when nothing decodes. The load path of the program.
    static SxImageRgbaBytes* decodeToBuffer (const void* data, size_t numBytes, juce::NamedValueSet& properties);

    // Whether the writer passes a carried marker on. It drops a JFIF APP0 (libjpeg writes its own),
    // any "Adobe" marker (it would declare our YCbCr output as RGB or CMYK), codes other than
    // APP0-APP15 and comments, and data too long for one marker.
    static bool shouldWriteMarker (int code, const juce::MemoryBlock& data);

private:
    float quality = -1.0f;
};
