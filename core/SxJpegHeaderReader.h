#pragma once

#include <juce_core/juce_core.h>

// What the JPEG header reader keeps of a file: the EXIF orientation and resolution of the main
// image, the camera make, and the JFIF header.
struct SxJpegExifInfo
{
    int orientation = 0;          // 0 none or invalid, 1-8 the EXIF values
    float xResolution = 0.0f;     // EXIF XResolution of the top directory, 0 = not given
    float yResolution = 0.0f;
    char cameraMake[32] = {};     // at most 31 characters

    bool jfifPresent = false;
    int jfifUnits = 0;
    int jfifXDensity = 0;
    int jfifYDensity = 0;
};

// The process-wide record that readJpegFile fills (message thread only). Code that may run on
// other threads uses SxJpegHeaderReader::read with a record of its own.
extern SxJpegExifInfo JpegExifInfo;

// Empties the reader's section table; called before every readJpegFile.
void resetJpegSections();

// Clears JpegExifInfo and reads the header sections of the file (UTF-8 path) into it. Returns 0
// only when the file cannot be opened; any other outcome, a file that is not a JPEG included, is 1.
int readJpegFile (const char* path);

namespace SxJpegHeaderReader
{
    // Reads the marker sections up to the start of the scan into a cleared record. Returns false
    // when the stream does not start like a JPEG. Never reads past the stream or a section.
    bool read (juce::InputStream& input, SxJpegExifInfo& info);
    bool read (const void* data, size_t numBytes, SxJpegExifInfo& info);

    // Parses the data of an APP1 "Exif" marker (the bytes after the marker's length field).
    void parseExif (const void* app1Data, size_t numBytes, SxJpegExifInfo& info);

    // Rewrites the orientation tags of the main image directory inside the data of an APP1 "Exif"
    // marker. Returns true when at least one was found and set.
    bool setExifOrientation (juce::MemoryBlock& app1Data, int orientation);

    // The reader's diagnostics go to the standard error stream; tests and fuzzers silence them.
    void setWarningsEnabled (bool enabled) noexcept;
}
