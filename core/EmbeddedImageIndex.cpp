#include "core/EmbeddedImageIndex.h"

#include "core/SxImageFileLoader.h"
#include "core/SxImageRgbaBytes.h"

#include <juce_graphics/juce_graphics.h>

#include <filesystem>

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

SxImageRgbaBytes* loadEmbeddedImage (const juce::String& name)
{
    const unsigned char* data = nullptr;
    int size = 0;
    if (! findEmbeddedImage (name, data, size) || size == 0)
        return nullptr;
    return createImageFromData (data, size);
}

SxImageRgbaBytes* loadImageNamed (const juce::String& name)
{
    if (auto* image = loadEmbeddedImage (name))
        return image;

    int size = 0;
    if (const char* data = BinaryData::getNamedResource (name.toRawUTF8(), size); data != nullptr && size > 4)
    {
        if (auto* image = createImageFromData (data, size))
            return image;
    }

    // Only a regular file is opened: a folder, a device or a pipe under a picture's name would
    // block or be read without end.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (name);
    std::error_code error;
    if (name.isEmpty() || ! std::filesystem::is_regular_file (file.getFullPathName().toStdString(), error))
        return nullptr;
    return loadImageFile (file.getFullPathName());
}
