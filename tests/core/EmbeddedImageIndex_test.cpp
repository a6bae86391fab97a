/*
 * Tests the embedded picture lookup. This covers the index of two tables joined into parallel
 * name, size and data lists, the case-insensitive lookup by name, the named-resource table, and
 * loadImageNamed, which tries the index, then named resources, then a file path. Every picture is
 * decoded with the framework's image formats, so a truncated entry fails. Each buffer returned by
 * loadImageNamed carries a reference that the test drops through the Held pointer.
 */
#include "core/EmbeddedImageIndex.h"

#include "core/SxImageRgbaBytes.h"
#include "tests/support/TestEnvironment.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

namespace
{
// An unknown name yields an invalid image, so the size checks below fail on width and height
// instead of crashing.
juce::Image decodeEmbedded (const juce::String& name)
{
    const unsigned char* data = nullptr;
    int size = 0;
    if (! findEmbeddedImage (name, data, size))
        return {};
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}
}

TEST (EmbeddedImageIndex, HoldsBothTablesInOrderAndEveryPictureDecodes)
{
    const auto& index = getEmbeddedImageIndex();
    // The count pins the combined length of both tables. Index 646 is the first entry of the
    // second table, so the first table holds 646 pictures and the second holds 19. Adding a
    // picture means updating these positions.
    ASSERT_EQ (index.names.size(), 665u);
    ASSERT_EQ (index.sizes.size(), index.names.size());
    ASSERT_EQ (index.data.size(), index.names.size());
    EXPECT_EQ (index.names.front(), "ui_arrow-right");   // first of the first table
    EXPECT_EQ (index.names[646], "align_center");        // first of the second table
    EXPECT_EQ (index.names.back(), "tool_text_wrap");

    for (size_t i = 0; i < index.names.size(); ++i)
    {
        const auto image = juce::ImageFileFormat::loadFrom (index.data[i], (size_t) index.sizes[i]);
        EXPECT_TRUE (image.isValid()) << index.names[i];
    }
}

TEST (EmbeddedImageIndex, LookupIgnoresCaseAndKeepsBlanks)
{
    const unsigned char* exact = nullptr;
    const unsigned char* upper = nullptr;
    int exactSize = 0, upperSize = 0;
    ASSERT_TRUE (findEmbeddedImage ("ui_slider-thumb", exact, exactSize));
    ASSERT_TRUE (findEmbeddedImage ("UI_SLIDER-THUMB", upper, upperSize));
    // Both spellings must resolve to the same stored bytes, not to a second copy.
    EXPECT_EQ (exact, upper);
    EXPECT_EQ (exactSize, upperSize);

    const unsigned char* data = nullptr;
    int size = 0;
    // The space inside the name is part of the key and is neither trimmed nor collapsed. The
    // spelling without it is therefore a miss.
    EXPECT_TRUE (findEmbeddedImage ("icon_tab_selection 2", data, size));
    EXPECT_FALSE (findEmbeddedImage ("icon_tab_selection2", data, size));
    // The failed lookup resets both outputs, even though the previous successful call had set
    // them.
    EXPECT_EQ (data, nullptr);
    EXPECT_EQ (size, 0);
    EXPECT_FALSE (findEmbeddedImage ("icon_png", data, size)); // a named resource, not an index entry
}

TEST (EmbeddedImageIndex, PicturesHaveTheSizesTheWidgetsExpect)
{
    struct Case { const char* name; int w, h; };
    for (const auto& c : { Case { "ui_slider_thumb_phone", 38, 38 }, Case { "butn_blu-dialog-r", 194, 62 },
                           Case { "butn_blu-dialog-r-down", 194, 62 }, Case { "drag-image-here", 544, 544 } })
    {
        const auto image = decodeEmbedded (c.name);
        EXPECT_EQ (image.getWidth(), c.w) << c.name;
        EXPECT_EQ (image.getHeight(), c.h) << c.name;
    }
}

TEST (EmbeddedImageIndex, NamedResourcesAreFoundByTheirHash)
{
    // Starting at -1 shows that the call really writes the size.
    int size = -1;
    const char* icon = BinaryData::getNamedResource ("icon_png", size);
    ASSERT_NE (icon, nullptr);
    const auto image = juce::ImageFileFormat::loadFrom (icon, (size_t) size);
    EXPECT_EQ (image.getWidth(), 1024);
    EXPECT_EQ (image.getHeight(), 1024);

    const char* alert = BinaryData::getNamedResource ("Shape_AlertWizard_jpg", size);
    ASSERT_NE (alert, nullptr);
    EXPECT_GT (size, 4);
    EXPECT_EQ ((unsigned char) alert[0], 0xFF); // a JPEG
    EXPECT_EQ ((unsigned char) alert[1], 0xD8);

    size = -1;
    // Unlike the index lookup, this table matches case exactly, and a miss sets the size to zero.
    EXPECT_EQ (BinaryData::getNamedResource ("icon_PNG", size), nullptr);
    EXPECT_EQ (size, 0);
    // A null name returns null.
    EXPECT_EQ (BinaryData::getNamedResource (nullptr, size), nullptr);
}

namespace
{
// Releases the caller's reference on a returned buffer.
struct Release
{
    // The deleter passes the pointer as its SxSmartPtr base, which the SxImageRgbaBytes pointer
    // converts to.
    void operator() (SxSmartPtr* p) const { p->decReferenceCount(); }
};
using Held = std::unique_ptr<SxImageRgbaBytes, Release>;
}

TEST (EmbeddedImageIndex, LoadImageNamedTriesIndexThenResourcesThenFiles)
{
    Held thumb (loadImageNamed ("ui_slider_thumb_phone"));
    Held shouting (loadImageNamed ("UI_SLIDER_THUMB_PHONE"));
    ASSERT_NE (thumb, nullptr);
    ASSERT_NE (shouting, nullptr);
    EXPECT_NE (thumb.get(), shouting.get()); // decoded anew each time
    EXPECT_EQ (shouting->getWidth(), 38);

    Held icon (loadImageNamed ("icon_png"));
    ASSERT_NE (icon, nullptr);
    EXPECT_EQ (icon->getWidth(), 1024);
    Held alert (loadImageNamed ("Shape_AlertWizard_jpg"));
    ASSERT_NE (alert, nullptr);
    EXPECT_GT (alert->getWidth(), 0);

    // The scratch home holds a real PNG file, so the last fallback, a path on disk, can be
    // reached.
    TemporaryHome home;
    const auto file = home.getRoot().getChildFile ("dot.png");
    {
        // The 3 pixel width tells this picture apart from every embedded one checked above.
        juce::Image image (juce::Image::ARGB, 3, 2, true);
        juce::FileOutputStream out (file);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    }
    // A full path matches no index entry or resource name, so only the file fallback can succeed.
    Held fromFile (loadImageNamed (file.getFullPathName()));
    ASSERT_NE (fromFile, nullptr);
    EXPECT_EQ (fromFile->getWidth(), 3);

    // Found nowhere, or a path that is not a regular file: null.
    for (auto name : { "icon_tab_selection2", "", "/dev/zero", "/tmp" })
        EXPECT_EQ (Held (loadImageNamed (name)), nullptr) << name;
    // An existing directory is refused just like /tmp above.
    EXPECT_EQ (Held (loadImageNamed (home.getRoot().getFullPathName())), nullptr);
}
