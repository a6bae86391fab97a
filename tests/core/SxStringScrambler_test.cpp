#include "core/SxStringScrambler.h"

#include <gtest/gtest.h>

TEST (StringScrambler, Base64TailsAndStopRules)
{
    struct Case { const char* encoded; std::string bytes; };
    const Case cases[] = {
        { "TWFu", "Man" },
        { "TWE=", "Ma" },     // padded
        { "TWE", "Ma" },      // same without its padding: three characters give two bytes
        { "TQ==", "M" },
        { "TQ", "M" },        // two characters give one byte
        { "TWFuT", "Man" },   // a single left-over character gives nothing
        { "TWFu\nTWFu", "Man" }, // a line break ends the text
        { "TWFu TWFu", "Man" },
        { "TWFu=TWFu", "Man" },
        { "", "" },
        { "////", "\xff\xff\xff" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (base64Decode (c.encoded), c.bytes) << c.encoded;
}

TEST (StringScrambler, EncodeDecodeRoundTripAllLengths)
{
    std::string bytes;
    for (int i = 0; i < 40; ++i)
    {
        EXPECT_EQ (base64Decode (base64Encode (bytes.data(), bytes.size())), bytes);
        bytes.push_back ((char) (i * 37 + 1));
    }
}

TEST (StringScrambler, DescrambleRestoresTextForAnyKey)
{
    const juce::String shader ("precision mediump float;\nvarying vec2 v;\nvoid main() { gl_FragColor = vec4(v, 0.0, 1.0); }\n");
    for (auto key : { "a1b2c3d4e5", "zzzzzzzzzz", "0", "q" })
    {
        const std::string stored = scrambleString (key, shader);
        EXPECT_EQ (descrambleString (key, stored.c_str()), shader) << key;
    }
}

TEST (StringScrambler, ZeroBytesAreDroppedAndEmptyKeyGivesNothing)
{
    // The text "a", zero, "b" scrambled with key "k": the zero byte does not come back.
    const std::string mixed { (char) ('a' ^ 'k'), (char) (0 ^ 'k'), (char) ('b' ^ 'k') };
    const std::string stored = base64Encode (mixed.data(), mixed.size());
    EXPECT_EQ (descrambleString ("k", stored.c_str()), "ab");
    EXPECT_EQ (descrambleString ("", stored.c_str()), juce::String());
    EXPECT_EQ (descrambleString ("k", nullptr), juce::String());
}
