#pragma once

#include <juce_core/juce_core.h>

#include <string>

// Stored GLSL sources are kept as base64 of (text XOR repeating key) and restored just before
// a filter compiles its program.

// The standard base64 alphabet, indexable by 6-bit value.
extern const std::string base64Alphabet;

// Decodes base64 up to the first "=" or the first character outside the alphabet; a final group
// of 2 or 3 characters gives 1 or 2 bytes, a single left-over character gives nothing.
std::string base64Decode (const std::string& encoded);

// Plain base64 with "=" padding; the inverse of base64Decode.
std::string base64Encode (const void* data, size_t size);

// Decodes the stored text and XORs each byte with the key, repeating; zero bytes are dropped.
// An empty key or a null text gives the empty text.
juce::String descrambleString (const juce::String& key, const char* storedText);

// The writer's side: XOR with the repeating key, then base64. An empty key gives the empty text.
std::string scrambleString (const juce::String& key, const juce::String& plainText);
