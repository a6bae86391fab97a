#include "core/SxResourcePack.h"
#include "core/SxImageFileFormats.h"

#include "core/ProductInfo.h"
#include "core/SxImageAlphaByte.h"
#include "core/SxImageRgbaBytes.h"
#include "core/SxPropertySet.h"

#include <atomic>
#include <mutex>

namespace
{
struct PackTable
{
    std::vector<SxResourcePack> packs;
    int binaryFileVersion = 0;
    juce::File file;
};

// The table is replaced as a whole and never changed in place, so a reader that took it keeps a
// consistent table even while another thread loads a new one.
struct PackTableHolder
{
    std::mutex loadLock;
    std::shared_ptr<const PackTable> table;
};

PackTableHolder& holder()
{
    static PackTableHolder h;
    return h;
}

std::shared_ptr<const PackTable> loadLocked()
{
    auto table = std::make_shared<PackTable>();
    table->file = getResourcePackFile();

    if (auto stream = table->file.createInputStream(); stream != nullptr && stream->openedOk())
        table->packs = parseResourcePackIndex (*stream, table->binaryFileVersion);

    std::shared_ptr<const PackTable> result = table;
    std::atomic_store (&holder().table, result);
    return result;
}

// The table, loaded on first use and again on every call while it holds no packs.
std::shared_ptr<const PackTable> currentTable()
{
    auto table = std::atomic_load (&holder().table);
    if (table != nullptr && ! table->packs.empty())
        return table;

    std::lock_guard<std::mutex> lock (holder().loadLock);
    table = std::atomic_load (&holder().table);
    if (table != nullptr && ! table->packs.empty())
        return table; // another thread loaded it meanwhile
    return loadLocked();
}

bool readInt32 (juce::InputStream& in, int64_t position, int64_t& value)
{
    if (! in.setPosition (position))
        return false;
    uint8_t b[4];
    if (in.read (b, 4) != 4)
        return false;
    value = (int32_t) ((uint32_t) b[0] | ((uint32_t) b[1] << 8) | ((uint32_t) b[2] << 16) | ((uint32_t) b[3] << 24));
    return true;
}

// Texts from the file are used only when they are well-formed UTF-8: the framework's text
// functions step backwards over multi-byte characters and can run off a malformed one.
bool isWellFormed (const juce::String& text)
{
    return juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), (int) text.getNumBytesAsUTF8() + 1);
}

SxResourcePack makePack (const juce::String& key, const juce::String& value)
{
    SxResourcePack pack;
    pack.packName = key;

    // The property set's parser refuses what the framework's would not finish reading.
    auto xml = SxPropertySet::parseXml (value);
    if (xml == nullptr)
    {
        pack.optionText = value;
        return pack;
    }

    SxPropertySet list;
    list.restoreFromXml (*xml);
    const int count = list.getIntValue ("Count", 0);

    // Each item needs its three keys, so a count beyond a third of the keys cannot be real; such a
    // list (or a negative count) is taken as empty rather than trusted for an allocation.
    if (count <= 0 || count > list.getAllProperties().size() / 3)
        return pack;

    pack.itemCount = count;
    pack.itemNames.reserve ((size_t) count);
    pack.itemSizes.reserve ((size_t) count);
    pack.itemLocations.reserve ((size_t) count);
    for (int i = 0; i < count; ++i)
    {
        const juce::String suffix (i);
        const auto name = list.getValue ("Name" + suffix, {});
        pack.itemNames.push_back (isWellFormed (name) ? name.toStdString() : std::string());
        pack.itemLocations.push_back (list.getIntValue ("Location" + suffix, -1));
        pack.itemSizes.push_back (list.getIntValue ("Size" + suffix, -1));
    }
    return pack;
}

bool itemNameMatches (const std::string& stored, const juce::String& requested)
{
    const juce::String name (juce::CharPointer_UTF8 (stored.c_str()));
    return name == requested || getResourceNameWithoutExtension (name) == requested;
}
} // namespace

juce::File getResourcePackFile()
{
    const auto overridePath = juce::SystemStats::getEnvironmentVariable (resourcePackEnvironmentVariable, {});
    if (overridePath.isNotEmpty())
        return juce::File::getCurrentWorkingDirectory().getChildFile (overridePath);

    return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
        .getParentDirectory()
        .getChildFile (ProductInfo::getProductIdentifier() + ".bin");
}

std::vector<SxResourcePack> parseResourcePackIndex (juce::InputStream& file, int& binaryFileVersion)
{
    binaryFileVersion = 0;
    const int64_t fileSize = file.getTotalLength();

    // Every offset and length is checked against the file before it is used: a damaged or foreign
    // file reads as a pack file without packs.
    int64_t indexOffset = 0, indexLength = 0;
    if (fileSize < 8 || ! readInt32 (file, 0, indexOffset) || indexOffset < 4 || indexOffset > fileSize - 4)
        return {};
    if (! readInt32 (file, indexOffset, indexLength) || indexLength < 0 || indexLength > fileSize - indexOffset - 4)
        return {};

    juce::MemoryBlock indexBytes;
    if (file.readIntoMemoryBlock (indexBytes, (ssize_t) indexLength) != (size_t) indexLength)
        return {};

    SxPropertySet index;
    juce::MemoryInputStream indexStream (indexBytes, false);
    index.readFromStream (indexStream);
    binaryFileVersion = index.getIntValue ("binaryFileVersion", 0);

    std::vector<SxResourcePack> packs;
    const auto& pairs = index.getAllProperties();
    packs.reserve ((size_t) pairs.size());
    for (int i = 0; i < pairs.size(); ++i)
    {
        const auto& key = pairs.getAllKeys()[i];
        const auto& value = pairs.getAllValues()[i];
        if (isWellFormed (key) && isWellFormed (value)) // a damaged entry is left out
            packs.push_back (makePack (key, value));
    }
    return packs;
}

void loadResourcePacks()
{
    std::lock_guard<std::mutex> lock (holder().loadLock);
    loadLocked();
}

std::vector<SxResourcePack> getResourcePackTable()
{
    return currentTable()->packs;
}

int getResourceBinaryFileVersion()
{
    return currentTable()->binaryFileVersion;
}

void unmaskResourceData (void* buffer, int size)
{
    auto* bytes = static_cast<uint8_t*> (buffer);
    for (int i = 0; i < size; ++i)
        bytes[i] ^= resourceMaskByte;
}

juce::String getResourceNameWithoutExtension (const juce::String& name)
{
    const int slash = juce::jmax (name.lastIndexOfChar ('\\'), name.lastIndexOfChar ('/'));
    const auto fileName = name.substring (slash + 1);
    const int dot = fileName.lastIndexOfChar ('.');
    return dot >= 0 ? fileName.substring (0, dot) : fileName;
}

bool readResourceItemFrom (juce::InputStream& file, int64_t location, int64_t size, int binaryFileVersion,
                           std::unique_ptr<char[]>& bytes)
{
    bytes.reset();
    // The size is bounded by the file before anything is allocated.
    if (location < 0 || size < 0 || location > file.getTotalLength() - size || ! file.setPosition (location))
        return false;

    std::unique_ptr<char[]> buffer (new char[(size_t) size]);
    if (file.read (buffer.get(), (int) size) != (int) size)
        return false;

    if (binaryFileVersion > 0)
        unmaskResourceData (buffer.get(), (int) size);

    bytes = std::move (buffer);
    return true;
}

bool readResourceItem (const juce::String& pack, const juce::String& item, std::unique_ptr<char[]>& bytes, int& size)
{
    bytes.reset();
    size = 0;

    const auto table = currentTable();
    for (const auto& entry : table->packs)
    {
        if (entry.packName != pack)
            continue;

        for (size_t i = 0; i < entry.itemNames.size(); ++i)
        {
            if (! itemNameMatches (entry.itemNames[i], item))
                continue;

            // The first match decides; an item that lies outside the file is absent.
            juce::FileInputStream in (table->file);
            if (! in.openedOk() || ! readResourceItemFrom (in, entry.itemLocations[i], entry.itemSizes[i], table->binaryFileVersion, bytes))
                return false;
            size = entry.itemSizes[i];
            return true;
        }
    }
    return false;
}

bool readResourceItemData (const juce::String& pack, const juce::String& item, juce::MemoryBlock& out)
{
    std::unique_ptr<char[]> bytes;
    int size = 0;
    if (! readResourceItem (pack, item, bytes, size))
        return false;
    out.append (bytes.get(), (size_t) size);
    return true;
}

int getResourceItemCount (const juce::String& pack)
{
    const auto table = currentTable();
    for (const auto& entry : table->packs)
        if (entry.packName == pack)
            return entry.itemCount;
    return 0;
}

std::vector<juce::String> getResourceItemNames (const juce::String& pack, bool withExtension)
{
    std::vector<juce::String> names;
    const auto table = currentTable();
    for (const auto& entry : table->packs)
    {
        if (entry.packName != pack)
            continue;
        for (const auto& stored : entry.itemNames)
        {
            const juce::String name (juce::CharPointer_UTF8 (stored.c_str()));
            names.push_back (withExtension ? name : getResourceNameWithoutExtension (name));
        }
    }
    return names;
}

juce::String getResourceItemOption (const juce::String& pack, const juce::String& item)
{
    const auto table = currentTable();
    const auto optionPack = pack + "_optionData";
    for (const auto& entry : table->packs)
    {
        if (entry.packName != optionPack)
            continue;

        const auto tokens = tokeniseResourceOptions (entry.optionText);
        const int at = tokens.indexOf (item);
        if (at >= 0)
            return tokens[at + 1]; // empty when the item's token is the last one
    }
    return {};
}

juce::StringArray tokeniseResourceOptions (const juce::String& optionText)
{
    juce::StringArray tokens;
    tokens.addTokens (optionText, " \n\r\t", "\"");
    tokens.removeEmptyStrings (false);
    return tokens;
}

juce::Image loadResourceImage (const juce::String& pack, const juce::String& item)
{
    std::unique_ptr<char[]> bytes;
    int size = 0;
    if (! readResourceItem (pack, item, bytes, size) || size <= 4)
        return {};
    return SxImageFileFormats::loadFrom (bytes.get(), (size_t) size);
}

SxImageRgbaBytes* loadResourceSxImage (const juce::String& pack, const juce::String& item)
{
    const auto image = loadResourceImage (pack, item);
    return image.isValid() ? new SxImageRgbaBytes (image) : nullptr;
}

SxImageAlphaByte* loadResourceAlphaImage (const juce::String& pack, const juce::String& item)
{
    const auto image = loadResourceImage (pack, item);
    if (! image.isValid())
        return nullptr;

    SxImageRgbaBytes colour (image);
    auto* grey = new SxImageAlphaByte (colour.getWidth(), colour.getHeight());
    grey->setFromGrey (colour);
    return grey;
}
