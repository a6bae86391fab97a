#pragma once

#include <juce_core/juce_core.h>

// Reading zero-terminated texts from a stream with a buffer that grows in large steps, so that
// long values (base-64 pictures) need few reallocations, and with the bytes checked as UTF-8
// before they become text.
namespace SxStreamText
{
// Reads the bytes up to the next zero byte (consumed, not stored) or to the end of the stream into
// buffer, which grows by step bytes at a time. Returns the number of bytes stored; sets
// sawTerminator when the text ended at a zero byte rather than at the end of the stream.
size_t readUntilZero (juce::InputStream& in, juce::MemoryBlock& buffer, size_t step, bool& sawTerminator);

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values above
// U+10FFFF). Zero bytes are refused too: a text cannot hold them.
bool isValidUtf8 (const void* data, size_t numBytes) noexcept;

// The framework's InputStream::readString with a growth step for its buffer. Returns false, and
// an empty text, when the bytes read are not UTF-8.
bool readString (juce::InputStream& in, size_t step, juce::String& result);
} // namespace SxStreamText
