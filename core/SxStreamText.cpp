/*
 * Reads zero-terminated byte runs from a stream and turns them into text only after a strict UTF-8
 * check. readString chains readUntilZero, isValidUtf8 and the framework's UTF-8 conversion.
 */
#include "core/SxStreamText.h"

namespace SxStreamText
{
size_t readUntilZero (juce::InputStream& in, juce::MemoryBlock& buffer, size_t step, bool& sawTerminator)
{
    sawTerminator = false;
    // A step of 0 becomes 1, so the buffer always grows before a byte would be written past its
    // end.
    step = juce::jmax ((size_t) 1, step);
    size_t length = 0;

    for (;;)
    {
        char c = 0;
        if (in.read (&c, 1) != 1)
            return length;

        if (c == 0)
        {
            sawTerminator = true;
            return length;
        }

        // Writing starts at index 0 over any bytes the buffer already held, and the buffer can end
        // up larger than the returned length.
        if (length == buffer.getSize())
            buffer.setSize (buffer.getSize() + step, false);

        static_cast<char*> (buffer.getData())[length++] = c;
    }
}

bool isValidUtf8 (const void* data, size_t numBytes) noexcept
{
    auto* s = static_cast<const uint8_t*> (data);
    size_t i = 0;

    while (i < numBytes)
    {
        const uint8_t c = s[i];

        if (c == 0)
            return false;

        if (c < 0x80)
        {
            ++i;
            continue;
        }

        int extra;
        uint32_t cp, minimum;
        if ((c & 0xe0) == 0xc0)      { extra = 1; cp = c & 0x1fu; minimum = 0x80; }
        else if ((c & 0xf0) == 0xe0) { extra = 2; cp = c & 0x0fu; minimum = 0x800; }
        else if ((c & 0xf8) == 0xf0) { extra = 3; cp = c & 0x07u; minimum = 0x10000; }
        else return false;

        // The lead byte needs extra more bytes after it, so fewer than extra + 1 remaining bytes
        // means a cut-off sequence.
        if (numBytes - i <= (size_t) extra)
            return false;

        for (int k = 1; k <= extra; ++k)
        {
            const uint8_t cc = s[i + (size_t) k];
            if ((cc & 0xc0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3fu);
        }

        // Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9, which is accepted; C0 80 gives 0, below
        // 0x80, so that overlong form is refused.
        if (cp < minimum || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
            return false;

        i += (size_t) extra + 1;
    }

    return true;
}

bool readString (juce::InputStream& in, size_t step, juce::String& result)
{
    juce::MemoryBlock buffer;
    bool terminated = false;
    const size_t length = readUntilZero (in, buffer, step, terminated);
    auto* bytes = static_cast<const char*> (buffer.getData());

    // The length limit keeps the value within the int that fromUTF8 takes.
    if (length > (size_t) std::numeric_limits<int>::max() || ! isValidUtf8 (bytes, length))
    {
        result = {};
        return false;
    }

    result = juce::String::fromUTF8 (bytes, (int) length);
    return true;
}
} // namespace SxStreamText
