#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <string>
#include <vector>

class SxImageRgbaBytes;
class SxImageAlphaByte;

// The resource pack: one read-only file beside the program ("<product identifier>.bin") holding
// named packs of textures, shapes, borders and built-in presets.
//
// Layout (integers 32-bit little-endian):
//   0      index offset X
//   4..X-1 item bytes, each item one run at its recorded location
//   X      index length L
//   X+4    the index: a property set in stream form; "binaryFileVersion" plus one XML property list
//          per pack ("Count", "Name"+i, "Location"+i, "Size"+i) and pack + "_optionData" texts.
// With "binaryFileVersion" above 0 every item's bytes are stored XORed with resourceMaskByte.

// One index entry: a pack's item list, or (for entries that are not item lists) an option text.
struct SxResourcePack
{
    int32_t itemCount = 0;
    juce::String packName;
    std::vector<std::string> itemNames;
    std::vector<int32_t> itemSizes;
    std::vector<int32_t> itemLocations;
    juce::String optionText;
};

constexpr uint8_t resourceMaskByte = 0xA7;

// Environment variable naming a pack file to use instead of the one beside the program (tests).
constexpr const char* resourcePackEnvironmentVariable = "ZANDREL_RESOURCE_PACK";

// The pack file the reader opens: the override when set, else the file beside the program.
juce::File getResourcePackFile();

// Reads the index again and replaces the table. Safe while other threads read: they keep the
// table they started with.
void loadResourcePacks();

// The current table (loaded on first use; loaded again on each call while it is empty).
std::vector<SxResourcePack> getResourcePackTable();
int getResourceBinaryFileVersion();

// The item's bytes, unmasked; false and no buffer when there is no such item or it cannot be read.
bool readResourceItem (const juce::String& pack, const juce::String& item, std::unique_ptr<char[]>& bytes, int& size);

// Appends the item's bytes to `out`; leaves it unchanged when there is no such item.
bool readResourceItemData (const juce::String& pack, const juce::String& item, juce::MemoryBlock& out);

int getResourceItemCount (const juce::String& pack);
std::vector<juce::String> getResourceItemNames (const juce::String& pack, bool withExtension);
juce::String getResourceItemOption (const juce::String& pack, const juce::String& item);

// An option text split at blanks, tabs and line breaks; a double-quoted stretch stays one token,
// quotes included.
juce::StringArray tokeniseResourceOptions (const juce::String& optionText);

// The item decoded as a picture; the null image when absent or not decodable.
juce::Image loadResourceImage (const juce::String& pack, const juce::String& item);

// The decoded item as a new colour buffer, or as a new 8-bit buffer of its grey level (R + G + B) / 3;
// owned by the caller, null when the image is null.
SxImageRgbaBytes* loadResourceSxImage (const juce::String& pack, const juce::String& item);
SxImageAlphaByte* loadResourceAlphaImage (const juce::String& pack, const juce::String& item);

// XORs every byte with resourceMaskByte; masking twice gives the bytes back. Sizes of 0 or below do nothing.
void unmaskResourceData (void* buffer, int size);

// A name reduced to its file name without folder (after the last "\" or "/") and without extension.
juce::String getResourceNameWithoutExtension (const juce::String& name);

// Reads one item's bytes from a stream over the whole pack file, unmasked when `binaryFileVersion`
// is above 0; false when the recorded place lies outside the file.
bool readResourceItemFrom (juce::InputStream& file, int64_t location, int64_t size, int binaryFileVersion,
                           std::unique_ptr<char[]>& bytes);

// Reads the index of a pack file from a stream over the whole file; used by the reader and the fuzz
// harness. A file whose layout does not hold together gives an empty table; items whose location
// or size lie outside the file are left out of their pack.
std::vector<SxResourcePack> parseResourcePackIndex (juce::InputStream& file, int& binaryFileVersion);
