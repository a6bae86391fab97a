#pragma once

#include <juce_core/juce_core.h>

// The framework's base-64 text form ("<byte count>.<characters>", six bits per character taken
// least significant bit first from the alphabet ".A-Za-z0-9+"), with a decoder that checks the
// declared byte count against the characters present before it allocates anything. The
// framework's own decoder trusts the count: "-1." throws and a large count allocates gigabytes.
namespace SxBase64
{
// Text of the given bytes, identical to juce::MemoryBlock::toBase64Encoding.
juce::String encode (const void* data, size_t numBytes);
juce::String encode (const juce::MemoryBlock& block);

// Decodes text in the framework's form into out. Returns false, leaving out empty, when the text
// has no full stop, the count is not a plain decimal number, or the characters after the full stop
// cannot carry that many bytes. For every text the framework accepts with a sound count the bytes
// equal the framework's (characters outside its alphabet range are skipped the same way).
bool decode (juce::StringRef text, juce::MemoryBlock& out);
bool decode (const char* text, size_t numChars, juce::MemoryBlock& out);
} // namespace SxBase64
