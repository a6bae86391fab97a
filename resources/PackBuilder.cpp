// Writes the resource pack from folders of sources:
//   PackBuilder <pack file or program folder> <source folder>...
// Given a folder, the pack file is "<product identifier>.bin" inside it.
// Every sub-folder of a source folder is one pack, named after the folder; its files are the items,
// in the byte order of their names (so a thumbnail pack lists its items in the order of its
// full-size pack). A file "_options.txt" is the pack's option text; names starting with "." are
// skipped. Packs of the same name in several source folders are merged. Items are stored masked.

#include "core/ProductInfo.h"
#include "core/SxPropertySet.h"
#include "core/SxResourcePack.h"

#include <juce_core/juce_core.h>

#include <cstdio>
#include <map>

namespace
{
constexpr const char* optionFileName = "_options.txt";

struct Pack
{
    std::map<juce::String, juce::File> items; // ordered by name
    juce::String options;
};

void writeInt32 (juce::OutputStream& out, int64_t value)
{
    out.writeInt ((int) value); // the framework writes little-endian
}

int fail (const juce::String& message)
{
    std::fprintf (stderr, "PackBuilder: %s\n", message.toRawUTF8());
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
        return fail ("usage: PackBuilder <pack file> <source folder>...");

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    auto target = cwd.getChildFile (argv[1]);
    if (target.isDirectory())
        target = target.getChildFile (ProductInfo::getProductIdentifier() + ".bin");

    std::map<juce::String, Pack> packs;
    for (int a = 2; a < argc; ++a)
    {
        const auto root = cwd.getChildFile (argv[a]);
        if (! root.isDirectory())
            return fail ("no such folder: " + root.getFullPathName());

        for (const auto& folder : root.findChildFiles (juce::File::findDirectories, false))
        {
            auto& pack = packs[folder.getFileName()];
            for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
            {
                const auto name = file.getFileName();
                if (name.startsWith ("."))
                    continue;
                if (name == optionFileName)
                    pack.options << file.loadFileAsString();
                else
                    pack.items[name] = file;
            }
        }
    }

    const auto temporary = target.getSiblingFile (target.getFileName() + ".tmp");
    temporary.deleteFile();
    {
        juce::FileOutputStream out (temporary);
        if (! out.openedOk())
            return fail ("cannot write " + temporary.getFullPathName());

        writeInt32 (out, 0); // index offset, filled in at the end

        SxPropertySet index;
        index.setInt ("binaryFileVersion", 1);

        for (auto& [packName, pack] : packs)
        {
            SxPropertySet list;
            list.setInt ("Count", (int) pack.items.size());
            int i = 0;
            for (auto& [itemName, file] : pack.items)
            {
                juce::MemoryBlock data;
                if (! file.loadFileAsData (data))
                    return fail ("cannot read " + file.getFullPathName());
                if (out.getPosition() + (int64_t) data.getSize() > std::numeric_limits<int32_t>::max())
                    return fail ("the pack outgrows 32-bit offsets");

                const juce::String suffix (i++);
                list.setString ("Name" + suffix, itemName);
                list.setInt ("Location" + suffix, (int) out.getPosition());
                list.setInt ("Size" + suffix, (int) data.getSize());

                unmaskResourceData (data.getData(), (int) data.getSize()); // masking is the same XOR
                out.write (data.getData(), data.getSize());
            }

            index.setString (packName, list.createXmlText());
            if (pack.options.isNotEmpty())
                index.setString (packName + "_optionData", pack.options);
        }

        juce::MemoryOutputStream indexBytes;
        if (! index.writeToStream (indexBytes))
            return fail ("cannot write the index");

        const int64_t indexOffset = out.getPosition();
        writeInt32 (out, (int64_t) indexBytes.getDataSize());
        out.write (indexBytes.getData(), indexBytes.getDataSize());
        if (! out.setPosition (0))
            return fail ("cannot seek in " + temporary.getFullPathName());
        writeInt32 (out, indexOffset);
        out.flush();
        if (out.getStatus().failed())
            return fail (out.getStatus().getErrorMessage());
    }

    if (! temporary.moveFileTo (target))
        return fail ("cannot replace " + target.getFullPathName());
    return 0;
}
