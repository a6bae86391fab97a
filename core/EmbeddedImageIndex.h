#pragma once

#include <juce_core/juce_core.h>

#include <vector>

class SxImageRgbaBytes;

// The interface pictures compiled into the program (icons, button faces, panel pieces), found by
// name. Three parallel lists, one entry per picture, in lookup order.
class EmbeddedImageIndex
{
public:
    void add (const char* name, int size, const unsigned char* bytes);

    std::vector<juce::String> names;
    std::vector<int32_t> sizes;
    std::vector<const unsigned char*> data;
};

// The one index, filled from the two generated tables on first use (thread-safe).
EmbeddedImageIndex& getEmbeddedImageIndex();

// Append the first and the second generated table to the index; defined in the generated source.
void registerEmbeddedImages (EmbeddedImageIndex& index);
void registerEmbeddedImagesExtra (EmbeddedImageIndex& index);

// The bytes of the first picture whose name equals `name` ignoring ASCII case; false (null, 0) when
// there is none.
bool findEmbeddedImage (const juce::String& name, const unsigned char*& data, int& size);

// The embedded picture decoded into a new buffer owned by the caller; null when not found or not
// decodable.
SxImageRgbaBytes* loadEmbeddedImage (const juce::String& name);

// A new buffer owned by the caller, or null: the embedded picture of that name, else the named
// resource, else the picture file at that path (relative to the working folder; regular files only).
// Nothing is cached: every call decodes anew.
SxImageRgbaBytes* loadImageNamed (const juce::String& name);

namespace BinaryData
{
// The resource whose name hash (h = h * 31 + signed byte) matches; null and 0 otherwise.
const char* getNamedResource (const char* resourceNameUTF8, int& numBytes);
}
