/*
 * Writes bytes as a decimal byte count, a full stop and six-bit characters packed least
 * significant bit first, and reads that form back. The encoder turns each three bytes into four
 * characters and a short tail into two or three. The decoder first counts the characters that
 * carry bits and refuses any count they cannot fill, and only then allocates and unpacks bits into
 * bytes until the count is reached.
 */
#include "core/SxBase64.h"

#include <array>
#include <cstring>
#include <string>

namespace
{
constexpr char alphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

// Characters from '+' to 'z' carry six bits (those not in the alphabet count as 0, as in the
// framework's decoder); every other byte is skipped.
constexpr int firstChar = '+', lastChar = 'z';

// Built at compile time: `used` marks every byte from '+' to 'z', and `value` gives each alphabet
// character its index; bytes in that range that are not in the alphabet keep the value 0.
struct DecodeTable
{
    std::array<uint8_t, 256> value {};
    std::array<bool, 256> used {};

    constexpr DecodeTable()
    {
        for (int c = firstChar; c <= lastChar; ++c)
            used[(size_t) c] = true;
        for (int i = 0; i < 64; ++i)
            value[(size_t) (uint8_t) alphabet[i]] = (uint8_t) i;
    }
};

constexpr DecodeTable table;
} // namespace

namespace SxBase64
{
juce::String encode (const void* data, size_t numBytes)
{
    auto* src = static_cast<const uint8_t*> (data);
    // Character count, for example 4 bytes gives (32 + 5) / 6 = 6 characters.
    const size_t numChars = (numBytes * 8 + 5) / 6;
    const std::string count = std::to_string (numBytes);

    // Written straight into the text's own buffer: the text is ASCII, so bytes are characters.
    juce::String result;
    // Room for the count's digits, the full stop, the characters and the terminator.
    result.preallocateBytes (count.size() + 1 + numChars + 1);
    char* out = result.getCharPointer().getAddress();
    std::memcpy (out, count.data(), count.size());
    out += count.size();
    *out++ = '.';

    size_t i = 0;
    for (; i + 3 <= numBytes; i += 3)
    {
        // The first byte goes into the lowest bits, so the first character takes its low six bits.
        const uint32_t w = (uint32_t) src[i] | ((uint32_t) src[i + 1] << 8) | ((uint32_t) src[i + 2] << 16);
        out[0] = alphabet[w & 63];
        out[1] = alphabet[(w >> 6) & 63];
        out[2] = alphabet[(w >> 12) & 63];
        out[3] = alphabet[(w >> 18) & 63];
        out += 4;
    }

    if (i < numBytes)
    {
        uint32_t w = src[i];
        if (i + 1 < numBytes)
            w |= (uint32_t) src[i + 1] << 8;
        // One leftover byte needs (8 + 5) / 6 = 2 characters; two leftover bytes need (16 + 5) / 6
        // = 3.
        const size_t tailChars = ((numBytes - i) * 8 + 5) / 6;
        for (size_t k = 0; k < tailChars; ++k)
            *out++ = alphabet[(w >> (6 * k)) & 63];
    }

    *out = 0;
    return result;
}

juce::String encode (const juce::MemoryBlock& block)
{
    return encode (block.getData(), block.getSize());
}

bool decode (const char* text, size_t numChars, juce::MemoryBlock& out)
{
    out.reset();

    if (text == nullptr)
        return false;

    const char* end = text + numChars;
    const char* dot = text;
    while (dot < end && *dot != '.')
        ++dot;

    // Text with no full stop, or with nothing before it, has no count.
    if (dot == end || dot == text)
        return false;

    // The count: decimal digits only, checked for overflow before the multiplication.
    size_t count = 0;
    for (const char* p = text; p < dot; ++p)
    {
        if (*p < '0' || *p > '9')
            return false;
        const size_t digit = (size_t) (*p - '0');
        // Refuses any count that would pass SIZE_MAX after the next multiply and add.
        if (count > (SIZE_MAX - digit) / 10)
            return false;
        count = count * 10 + digit;
    }

    size_t usable = 0;
    for (const char* p = dot + 1; p < end; ++p)
        usable += table.used[(uint8_t) *p] ? 1 : 0;

    // Each four characters carry three bytes and r leftover characters carry r * 6 / 8 more; for
    // example 6 characters hold 3 + 1 = 4 bytes, just what 4 encoded bytes produce.
    if (count > usable / 4 * 3 + (usable % 4) * 6 / 8)
        return false;

    out.setSize (count, false);
    auto* dst = static_cast<uint8_t*> (out.getData());
    size_t written = 0;
    uint32_t bits = 0;
    int numBits = 0;

    // Stops as soon as `count` bytes are written; any further characters are ignored.
    for (const char* p = dot + 1; p < end && written < count; ++p)
    {
        const auto c = (uint8_t) *p;
        if (! table.used[c])
            continue;

        bits |= (uint32_t) table.value[c] << numBits;
        numBits += 6;

        // At most 7 bits wait before a character adds 6, so each character completes at most one
        // byte.
        if (numBits >= 8)
        {
            dst[written++] = (uint8_t) (bits & 0xff);
            bits >>= 8;
            numBits -= 8;
        }
    }

    jassert (written == count);
    return true;
}

bool decode (juce::StringRef text, juce::MemoryBlock& out)
{
    const char* raw = text.text.getAddress();
    // A null text has length 0, and decode then returns false.
    return decode (raw, raw != nullptr ? std::strlen (raw) : 0, out);
}
} // namespace SxBase64
