/*
 * Reads preset bytes by checking for the binary stream tags first, then valid UTF-8 text parsed as
 * XML, then any other text as lines. Writing always produces the "VER3" form. create reserves an
 * 8-byte offset and length slot ahead of the settings stream and patches it once the thumbnail's
 * position is known, and readThumbnail reads that slot back.
 */
#include "layers/PresetFile.h"

#include "core/SxFileWriting.h"

namespace
{
bool startsWith (const void* data, size_t size, const char* magic)
{
    return size >= 4 && std::memcmp (data, magic, 4) == 0;
}
} // namespace

PresetFile::Form PresetFile::read (const void* data, size_t size, SxPropertySet& settings, juce::StringArray* lines)
{
    if (data == nullptr || size == 0)
        return Form::unreadable;

    if (startsWith (data, size, "VER3") || startsWith (data, size, "VER2"))
    {
        const bool v3 = startsWith (data, size, "VER3");
        // "VER3" carries 12 header bytes (tag, offset, length) before the stream, while "VER2" has
        // only its 4-byte tag.
        const size_t header = v3 ? 12 : 4;
        if (size < header)
            return Form::unreadable;

        juce::MemoryInputStream in (static_cast<const char*> (data) + header, size - header, false);
        settings.readFromStream (in);
        return v3 ? Form::version3 : Form::version2;
    }

    const auto* text = static_cast<const char*> (data);
    // Lengths are clamped to int range because these calls take int sizes. A binary file without a
    // known tag fails the UTF-8 check and is rejected here.
    if (! juce::CharPointer_UTF8::isValidString (text, (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max())))
        return Form::unreadable;

    const auto content = juce::String::fromUTF8 (text, (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max()));

    if (auto xml = SxPropertySet::parseXml (content))
    {
        settings.restoreFromXml (*xml);
        return Form::xml;
    }

    // Whitespace-only text has no lines worth handing over.
    if (content.trim().isEmpty())
        return Form::unreadable;

    if (lines != nullptr)
        lines->addLines (content);
    return Form::text;
}

PresetFile::Form PresetFile::readFile (const juce::File& file, SxPropertySet& settings, juce::StringArray* lines)
{
    if (! file.existsAsFile() || file.getSize() > maxFileSize)
        return Form::unreadable;

    juce::MemoryBlock block;
    if (! file.loadFileAsData (block))
        return Form::unreadable;

    return read (block.getData(), block.getSize(), settings, lines);
}

juce::MemoryBlock PresetFile::create (const SxPropertySet& settings, const void* jpeg, size_t jpegSize)
{
    juce::MemoryOutputStream out;
    out.write ("VER3", 4);
    // Placeholders for the thumbnail offset and length, filled in below. For example, a 100-byte
    // settings stream puts the thumbnail at offset 112.
    out.writeInt (0);
    out.writeInt (0);
    settings.writeToStream (out);

    const auto offset = (juce::int64) out.getPosition();
    if (jpeg != nullptr && jpegSize > 0)
        out.write (jpeg, jpegSize);

    auto block = out.getMemoryBlock();
    // Without a thumbnail, or with an offset beyond int32, both slots stay 0, and readThumbnail
    // then rejects offset 0 as below 12.
    if (jpeg != nullptr && jpegSize > 0 && offset <= std::numeric_limits<juce::int32>::max())
    {
        const auto o = juce::ByteOrder::swapIfBigEndian ((juce::uint32) offset);
        const auto l = juce::ByteOrder::swapIfBigEndian ((juce::uint32) jpegSize);
        block.copyFrom (&o, 4, 4);
        block.copyFrom (&l, 8, 4);
    }
    return block;
}

bool PresetFile::writeFile (const juce::File& file, const SxPropertySet& settings, const void* jpeg, size_t jpegSize)
{
    // A default File has no path. createDirectory also succeeds when the folder already exists.
    if (file == juce::File() || ! file.getParentDirectory().createDirectory())
        return false;

    const auto bytes = create (settings, jpeg, jpegSize);
    return writeFileReplacing (file, bytes.getData(), bytes.getSize());
}

juce::MemoryBlock PresetFile::readThumbnail (const void* data, size_t size)
{
    if (! startsWith (data, size, "VER3") || size < 12)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    // Little-endian, matching swapIfBigEndian in create.
    const auto offset = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    const auto length = (size_t) juce::ByteOrder::littleEndianInt (bytes + 8);

    if (offset < 12 || offset >= size)
        return {};

    auto available = size - offset;
    // A stored length of 0, or one reaching past the data, means the thumbnail runs to the end.
    // For example, size 500, offset 112 and length 0 give 388 bytes.
    if (length > 0 && length < available)
        available = length;
    return juce::MemoryBlock (bytes + offset, available);
}

bool PresetFile::isLayerPreset (const juce::File& file)
{
    return file.getFullPathName().endsWithIgnoreCase (".prel")
        || file.getParentDirectory().getFileNameWithoutExtension() == "Layer_Presets";
}
