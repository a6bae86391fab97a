#include "core/EmbeddedImageIndex.h"

void EmbeddedImageIndex::add (const char* name, int size, const unsigned char* bytes)
{
    names.push_back (juce::String (juce::CharPointer_UTF8 (name)));
    sizes.push_back (size);
    data.push_back (bytes);
}

EmbeddedImageIndex& getEmbeddedImageIndex()
{
    // Filled inside the function-local static's initialisation rather than by static constructors
    // elsewhere, so that the order of static initialisation across files cannot leave it empty.
    static EmbeddedImageIndex index = []
    {
        EmbeddedImageIndex i;
        registerEmbeddedImages (i);
        registerEmbeddedImagesExtra (i);
        return i;
    }();
    return index;
}

namespace
{
bool equalsIgnoringAsciiCase (const juce::String& a, const juce::String& b)
{
    const char* x = a.toRawUTF8();
    const char* y = b.toRawUTF8();
    for (;; ++x, ++y)
    {
        char cx = *x, cy = *y;
        if (cx >= 'A' && cx <= 'Z') cx = (char) (cx - 'A' + 'a');
        if (cy >= 'A' && cy <= 'Z') cy = (char) (cy - 'A' + 'a');
        if (cx != cy) return false;
        if (cx == 0) return true;
    }
}
}

bool findEmbeddedImage (const juce::String& name, const unsigned char*& data, int& size)
{
    const auto& index = getEmbeddedImageIndex();
    for (size_t i = 0; i < index.names.size(); ++i)
    {
        if (equalsIgnoringAsciiCase (index.names[i], name))
        {
            data = index.data[i];
            size = index.sizes[i];
            return true;
        }
    }
    data = nullptr;
    size = 0;
    return false;
}
