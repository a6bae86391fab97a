/*
 * Base64 coding with a repeating-key XOR layered on it. scrambleString XORs a text's UTF-8 bytes
 * with the key and encodes the result; descrambleString decodes and XORs again at the same key
 * positions, which gives the bytes back. base64Decode stops at the first character outside the
 * alphabet and drops a lone trailing value.
 */
#include "core/SxStringScrambler.h"

const std::string base64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

namespace
{
int base64Value (char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

void appendGroup (std::string& out, const int* c, int count)
{
    // count is the number of characters of the group (2..4); missing ones count as 0.
    const int c0 = c[0], c1 = c[1], c2 = count > 2 ? c[2] : 0, c3 = count > 3 ? c[3] : 0;
    // Four 6-bit values make three bytes. Example: values 19, 22, 4 with count 3 give (19 << 2) +
    // 1 = 77 and ((22 & 0x0F) << 4) + 1 = 97.
    out.push_back ((char) (uint8_t) ((c0 << 2) + ((c1 & 0x30) >> 4)));
    if (count > 2)
        out.push_back ((char) (uint8_t) (((c1 & 0x0F) << 4) + ((c2 & 0x3C) >> 2)));
    if (count > 3)
        out.push_back ((char) (uint8_t) (((c2 & 0x03) << 6) + c3));
}
}

std::string base64Decode (const std::string& encoded)
{
    std::string out;
    out.reserve (encoded.size() / 4 * 3 + 3);
    int group[4] = {};
    int n = 0;

    for (char ch : encoded)
    {
        const int v = base64Value (ch);
        if (v < 0)
            break; // "=", blanks, line breaks and anything else end the text

        group[n++] = v;
        if (n == 4)
        {
            appendGroup (out, group, 4);
            n = 0;
        }
    }

    // A single left-over value holds only 6 bits, too few for a byte, so it is dropped.
    if (n >= 2)
        appendGroup (out, group, n);

    return out;
}

std::string base64Encode (const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*> (data);
    std::string out;
    out.reserve ((size + 2) / 3 * 4);

    for (size_t i = 0; i < size; i += 3)
    {
        const uint32_t b0 = bytes[i];
        const uint32_t b1 = i + 1 < size ? bytes[i + 1] : 0;
        const uint32_t b2 = i + 2 < size ? bytes[i + 2] : 0;
        const uint32_t v = (b0 << 16) | (b1 << 8) | b2;
        out.push_back (base64Alphabet[(v >> 18) & 63]);
        out.push_back (base64Alphabet[(v >> 12) & 63]);
        // Example: 4 input bytes give one full group plus a last group from a single byte, written
        // as two characters and "==", 8 characters in all.
        out.push_back (i + 1 < size ? base64Alphabet[(v >> 6) & 63] : '=');
        out.push_back (i + 2 < size ? base64Alphabet[v & 63] : '=');
    }
    return out;
}

juce::String descrambleString (const juce::String& key, const char* storedText)
{
    const int keyLength = key.length();
    if (keyLength == 0 || storedText == nullptr)
        return {};

    const std::string decoded = base64Decode (storedText);
    std::string result;
    result.reserve (decoded.size());

    for (size_t i = 0; i < decoded.size(); ++i)
    {
        // key[] yields a character code, and only its low 8 bits survive the mask, so key
        // characters that differ by a multiple of 256 act alike.
        const auto k = (uint32_t) key[(int) (i % (size_t) keyLength)];
        const auto x = (uint8_t) (((uint32_t) (uint8_t) decoded[i] ^ k) & 0xFF);
        // A byte that is zero after the XOR is left out, so the result never holds one.
        if (x != 0)
            result.push_back ((char) x);
    }

    return juce::String::fromUTF8 (result.data(), (int) result.size());
}

std::string scrambleString (const juce::String& key, const juce::String& plainText)
{
    const int keyLength = key.length();
    if (keyLength == 0)
        return {};

    const char* utf8 = plainText.toRawUTF8();
    const size_t size = plainText.getNumBytesAsUTF8();
    std::string mixed (size, '\0');

    for (size_t i = 0; i < size; ++i)
        mixed[i] = (char) (uint8_t) (((uint32_t) (uint8_t) utf8[i] ^ (uint32_t) key[(int) (i % (size_t) keyLength)]) & 0xFF);

    return base64Encode (mixed.data(), mixed.size());
}
