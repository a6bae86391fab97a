/*
 * Checks that SxStreamText::readString reads the same zero-terminated texts as JUCE's
 * MemoryInputStream::readString. It also checks that a text failing UTF-8 gives false and clears
 * the output, and that a final unterminated text is still read and exhausts the stream.
 */
#include "core/SxStreamText.h"

#include <gtest/gtest.h>

TEST (SxStreamText, SteppedReadEqualsTheFrameworkReadAndChecksUtf8)
{
    const char bytes[] = "h\xc3\xa9llo long enough to grow\0second\0\xc3\x28\0cut";
    juce::MemoryInputStream ours (bytes, sizeof (bytes) - 1, false);
    juce::MemoryInputStream framework (bytes, sizeof (bytes) - 1, false);

    for (int i = 0; i < 2; ++i)
    {
        juce::String text;
        ASSERT_TRUE (SxStreamText::readString (ours, 3, text));
        EXPECT_EQ (text, framework.readString());
    }

    juce::String bad = "x";
    EXPECT_FALSE (SxStreamText::readString (ours, 3, bad));
    EXPECT_EQ (bad, "");

    juce::String cut;
    EXPECT_TRUE (SxStreamText::readString (ours, 3, cut));
    EXPECT_EQ (cut, "cut");
    EXPECT_TRUE (ours.isExhausted());
}
