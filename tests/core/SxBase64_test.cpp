/*
 * Checks SxBase64 against the framework's MemoryBlock base64 form. Encoding must give identical
 * text, and decoding must round-trip through both decoders. Malformed count prefixes must be
 * refused with the output emptied.
 */
#include "core/SxBase64.h"

#include <gtest/gtest.h>

TEST (SxBase64, EncodingMatchesTheFrameworkAndDecodesBack)
{
    juce::Random random (7);
    // These sizes cover empty input, every remainder modulo three, and a larger block.
    for (size_t size : { 0, 1, 2, 3, 4, 5, 31, 1000 })
    {
        juce::MemoryBlock block (size);
        random.fillBitsRandomly (block.getData(), size);

        const auto text = SxBase64::encode (block);
        EXPECT_EQ (text, block.toBase64Encoding()) << size;

        juce::MemoryBlock back;
        ASSERT_TRUE (SxBase64::decode (text, back)) << size;
        EXPECT_EQ (back, block) << size;

        juce::MemoryBlock framework;
        ASSERT_TRUE (framework.fromBase64Encoding (text));
        EXPECT_EQ (framework, block);
    }
}

TEST (SxBase64, SkipsCharactersOutsideTheAlphabetRangeLikeTheFramework)
{
    juce::MemoryBlock block ("picture bytes", 13);
    auto text = SxBase64::encode (block);
    text = text.substring (0, 6) + " \n\t" + text.substring (6) + "\r\n";

    juce::MemoryBlock back;
    ASSERT_TRUE (SxBase64::decode (text, back));
    EXPECT_EQ (back, block);
}

TEST (SxBase64, RefusesCountsTheTextCannotCarry)
{
    juce::MemoryBlock out ("x", 1);
    // The output starts with one byte and must be emptied on every refusal. The cases are a
    // missing count, a negative or oversized count, a count the characters cannot carry, and a
    // leading space, letter or dot.
    for (const char* text : { "", "12", "-1.", "1.", "3.AAA", "99999999999999999999999.AAAA", "4096.AAAA", " 1.AA", "a.AA", ".AA" })
    {
        EXPECT_FALSE (SxBase64::decode (juce::String (text), out)) << text;
        EXPECT_EQ (out.getSize(), 0u) << text;
    }

    EXPECT_TRUE (SxBase64::decode (juce::String ("0."), out));
    // Four characters carry 24 bits, exactly the three bytes the prefix claims, whereas "3.AAA"
    // carried only 18.
    EXPECT_TRUE (SxBase64::decode (juce::String ("3.AAAA"), out));
    EXPECT_EQ (out.getSize(), 3u);
}
