/*
 * Tests the preset file format end to end. The tests expect create to write a "VER3" tag, a
 * little-endian thumbnail offset and length, the settings, and the thumbnail last. They expect
 * read to name which of four forms it found (version3, version2, XML or plain text), and
 * readThumbnail to return nothing for offsets outside the data. writeFile must replace the whole
 * file, and isLayerPreset tells layer presets apart by extension or parent folder name.
 */
#include <gtest/gtest.h>

#include "layers/PresetFile.h"

#include "tests/support/TestEnvironment.h"

namespace
{
// One string and one int property, so every round trip can be checked against known values.
SxPropertySet sampleSettings()
{
    SxPropertySet set;
    set.setValue ("layerName", "Sunset");
    set.setInt ("amount", 12);
    return set;
}

// Adapts read to a memory block; only the plain-text case passes a lines array.
PresetFile::Form readBytes (const juce::MemoryBlock& bytes, SxPropertySet& out, juce::StringArray* lines = nullptr)
{
    return PresetFile::read (bytes.getData(), bytes.getSize(), out, lines);
}
} // namespace

TEST (PresetFile, Version3CarriesSettingsAndThumbnail)
{
    const char jpeg[] = "\xff\xd8 fake jpeg";
    const auto bytes = PresetFile::create (sampleSettings(), jpeg, sizeof (jpeg));

    // 12 bytes is the 4-byte tag plus the two 4-byte header integers.
    ASSERT_GE (bytes.getSize(), 12u);
    EXPECT_EQ (std::memcmp (bytes.getData(), "VER3", 4), 0);
    const auto* raw = static_cast<const char*> (bytes.getData());
    const auto offset = juce::ByteOrder::littleEndianInt (raw + 4);
    const auto length = juce::ByteOrder::littleEndianInt (raw + 8);
    // Offset plus length equal to the file size means the thumbnail is the final block.
    EXPECT_EQ (offset + length, bytes.getSize());

    SxPropertySet out;
    EXPECT_EQ (readBytes (bytes, out), PresetFile::Form::version3);
    EXPECT_EQ (out.getValue ("layerName"), "Sunset");
    EXPECT_EQ (out.getIntValue ("amount"), 12);
    // sizeof includes the array's terminating zero, so the round trip also covers a trailing zero
    // byte.
    EXPECT_EQ (PresetFile::readThumbnail (bytes.getData(), bytes.getSize()), juce::MemoryBlock (jpeg, sizeof (jpeg)));
}

TEST (PresetFile, ReadsOlderFormsAndRefusesBrokenOnes)
{
    // Built by hand: the tag followed directly by the property stream, with no thumbnail header.
    juce::MemoryOutputStream v2;
    v2.write ("VER2", 4);
    sampleSettings().writeToStream (v2);
    SxPropertySet fromV2;
    EXPECT_EQ (readBytes (v2.getMemoryBlock(), fromV2), PresetFile::Form::version2);
    EXPECT_EQ (fromV2.getIntValue ("amount"), 12);

    const auto xmlText = sampleSettings().createXmlText();
    SxPropertySet fromXml;
    EXPECT_EQ (readBytes (juce::MemoryBlock (xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8()), fromXml), PresetFile::Form::xml);
    EXPECT_EQ (fromXml.getValue ("layerName"), "Sunset");

    juce::StringArray lines;
    SxPropertySet fromText;
    const juce::String text ("1 2 3\n4 5\n");
    EXPECT_EQ (readBytes (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()), fromText, &lines), PresetFile::Form::text);
    EXPECT_EQ (lines.size(), 3); // the trailing line break gives an empty last line
    // Text input fills the lines array but yields no properties.
    EXPECT_EQ (fromText.getNumProperties(), 0);

    // Truncated headers, a count far beyond the data, and bytes that are not text.
    const juce::MemoryBlock broken[] = {
        juce::MemoryBlock ("VER3\x01", 5),
        juce::MemoryBlock ("VER2\xff\xff\xff\x7f" "a\0b\0", 12),
        juce::MemoryBlock ("\xc3\x28\xff\xfe", 4),
        juce::MemoryBlock(),
    };
    // Only the property count is checked, not the returned form, so a partial read of one property
    // is tolerated.
    for (const auto& bytes : broken)
    {
        SxPropertySet out;
        readBytes (bytes, out);
        EXPECT_LE (out.getNumProperties(), 1);
    }

    // Thumbnail offsets that do not point into the data give nothing.
    for (juce::uint32 offset : { 0u, 11u, 40u, 0xffffffffu })
    {
        // The written file is 16 bytes: tag, offset, length 4 and one zero int. Offsets 0 and 11
        // end inside the data but overlap the 12-byte header. 40 lies past the end. 0xffffffff
        // plus 4 wraps to 3 in 32-bit arithmetic.
        juce::MemoryOutputStream out;
        out.write ("VER3", 4);
        out.writeInt ((int) offset);
        out.writeInt (4);
        out.writeInt (0);
        EXPECT_EQ (PresetFile::readThumbnail (out.getData(), out.getDataSize()).getSize(), 0u) << offset;
    }
}

TEST (PresetFile, WritingReplacesTheWholeFile)
{
    TemporaryHome home;
    const auto file = home.getRoot().getChildFile ("presets/A.pre");
    // Writes a 40-byte thumbnail first, so the second, thumbnail-free write must shrink the file
    // rather than overwrite in place; the call also has to create the presets folder.
    ASSERT_TRUE (PresetFile::writeFile (file, sampleSettings(), "0123456789012345678901234567890123456789", 40));
    const auto longSize = file.getSize();
    ASSERT_TRUE (PresetFile::writeFile (file, sampleSettings(), nullptr, 0));
    EXPECT_LT (file.getSize(), longSize);

    SxPropertySet out;
    EXPECT_EQ (PresetFile::readFile (file, out), PresetFile::Form::version3);
    EXPECT_EQ (out.getIntValue ("amount"), 12);
    // A single entry shows no temporary or leftover file stays beside the preset.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST (PresetFile, TellsLayerPresetsApart)
{
    struct Case { const char* path; bool layerPreset; };
    // The .PREL extension counts regardless of case, and so does the immediate parent's name
    // (Layer_Presets, Layer_Presets.x). A grandparent named Layer_Presets, as in d, does not.
    const Case cases[] = { { "/p/EffectPresets/Crease/a.pre", false }, { "/p/EffectPresets/Crease/a.PREL", true },
                           { "/p/EffectPresets/Layer_Presets/b.pre", true }, { "/p/Layer_Presets.x/c.pre", true },
                           { "/p/Layer_Presets/sub/d.pre", false } };
    for (const auto& c : cases)
        EXPECT_EQ (PresetFile::isLayerPreset (juce::File (c.path)), c.layerPreset) << c.path;
}
