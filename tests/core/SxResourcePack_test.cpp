/*
 * Exercises the resource pack reader: each test writes a pack file, points the environment
 * variable at it, reloads, and queries items by pack and item name. makePackFile reproduces the
 * file layout: a leading offset to the index, then the raw item bytes, then a length-prefixed
 * property-set index. In that index each pack is an XML list of item names, file locations and
 * sizes, and the bytes are masked when the version is above zero. The fixture keeps the file in a
 * temporary home and clears the variable after each test. Later tests damage this layout byte by
 * byte, race first loads across threads and check the pack produced by the build.
 */
#include "core/SxResourcePack.h"

#include "core/ProductInfo.h"
#include "core/SxImageAlphaByte.h"
#include "core/SxImageRgbaBytes.h"
#include "core/SxPropertySet.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace
{
// One named entry of a pack; name is stored exactly as given, folders and extension included, and
// bytes are the plain contents before any masking.
struct Item
{
    juce::String name;
    juce::MemoryBlock bytes;
};

// A pack to lay out: name becomes its index key, and the order of items gives the 0-based
// numbering of the Name, Location and Size keys.
struct PackSpec
{
    juce::String name;
    std::vector<Item> items;
};

// strlen leaves the terminator out of the item, so bytesOf ("a") is one byte long.
juce::MemoryBlock bytesOf (const char* text) { return juce::MemoryBlock (text, strlen (text)); }

// A transparent w by h image whose only coloured pixel is (0, 0) in opaque red, so the image tests
// can check both size and that one pixel.
juce::MemoryBlock pngOf (int w, int h)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    image.setPixelAt (0, 0, juce::Colours::red);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

// JUCE's writeInt already writes the four bytes little-endian; the wrapper only names the byte
// order.
void writeLE (juce::MemoryOutputStream& out, int value) { out.writeInt (value); }

// Lays out a pack file the way the builder does; `version` decides whether items are masked.
juce::MemoryBlock makePackFile (const std::vector<PackSpec>& packs, int version,
                                const std::vector<std::pair<juce::String, juce::String>>& extraEntries = {})
{
    juce::MemoryOutputStream out;
    // Placeholder for the index offset, patched at the end once the index position is known; items
    // therefore start at byte 4.
    writeLE (out, 0);

    SxPropertySet index;
    index.setInt ("binaryFileVersion", version);
    for (const auto& pack : packs)
    {
        SxPropertySet list;
        // Count tells the reader how many numbered Name, Location and Size triples the list holds.
        list.setInt ("Count", (int) pack.items.size());
        for (size_t i = 0; i < pack.items.size(); ++i)
        {
            // A copy, so masking never alters the caller's spec.
            auto bytes = pack.items[i].bytes;
            if (version > 0)
                unmaskResourceData (bytes.getData(), (int) bytes.getSize());
            list.setString ("Name" + juce::String ((int) i), pack.items[i].name);
            // Location is the absolute file offset of the item's first byte, for example 4 for the
            // first item of the first pack.
            list.setInt ("Location" + juce::String ((int) i), (int) out.getPosition());
            list.setInt ("Size" + juce::String ((int) i), (int) bytes.getSize());
            out.write (bytes.getData(), bytes.getSize());
        }
        // Each pack becomes one string entry holding its list as XML text, alongside the
        // binaryFileVersion entry.
        index.setString (pack.name, list.createXmlText());
    }
    // Extra entries go in verbatim, which lets tests add option data or hand-written, damaged
    // lists.
    for (const auto& [key, value] : extraEntries)
        index.setString (key, value);

    juce::MemoryOutputStream indexBytes;
    index.writeToStream (indexBytes);
    // The offset stored at byte 0 points at the length field, not at the index bytes after it.
    const int indexOffset = (int) out.getPosition();
    writeLE (out, (int) indexBytes.getDataSize());
    out.write (indexBytes.getData(), indexBytes.getDataSize());

    auto block = out.getMemoryBlock();
    // Overwrites the four placeholder bytes with the offset, copied in host byte order.
    block.copyFrom (&indexOffset, 0, 4);
    return block;
}

class ResourcePackTest : public ::testing::Test
{
protected:
    // Points the reader at the file through the environment variable and reloads, so each call
    // replaces the whole table.
    void use (const juce::File& file)
    {
        setenv (resourcePackEnvironmentVariable, file.getFullPathName().toRawUTF8(), 1);
        loadResourcePacks();
    }

    void useBytes (const juce::MemoryBlock& bytes)
    {
        // Overwrites the fixture's file, so in a loop each case fully replaces the previous pack
        // before the reload.
        ASSERT_TRUE (packFile.replaceWithData (bytes.getData(), bytes.getSize()));
        use (packFile);
    }

    // Clearing the variable keeps one test's pack from being picked up by the next.
    void TearDown() override { unsetenv (resourcePackEnvironmentVariable); }

    TemporaryHome home;
    juce::File packFile = home.getRoot().getChildFile ("pack.bin");
};

// Item bytes as a string, so that failures print readably.
std::string readItem (const juce::String& pack, const juce::String& item)
{
    juce::MemoryBlock block;
    // The block starts empty, so a lookup that finds nothing reads back as an empty string; the
    // tests use size 0 to mean absent.
    readResourceItemData (pack, item, block);
    return std::string ((const char*) block.getData(), block.getSize());
}

std::string str (const juce::MemoryBlock& b) { return std::string ((const char*) b.getData(), b.getSize()); }
} // namespace

TEST_F (ResourcePackTest, ItemsComeBackAsStoredWhetherMaskedOrNot)
{
    // Twenty-one bytes, including a zero byte and high bytes, so a read that stopped at zero or
    // treated the data as text would show.
    const juce::MemoryBlock payload ("\x00\x01\xff\xa7 plain text bytes", 21);
    // Version 0 stores plain bytes and versions 1 and 3 store masked ones; every version must read
    // back the same bytes.
    for (int version : { 0, 1, 3 })
    {
        useBytes (makePackFile ({ { "Presets", { { "a.pre", payload }, { "b.pre", bytesOf ("second") } } } }, version));
        EXPECT_EQ (getResourceBinaryFileVersion(), version);
        EXPECT_EQ (readItem ("Presets", "a.pre"), str (payload)) << version;
        EXPECT_EQ (readItem ("Presets", "b.pre"), "second") << version;

        std::unique_ptr<char[]> bytes;
        int size = -1;
        // On a miss the outputs are reset, a null pointer and size 0, even though size started at
        // -1.
        EXPECT_FALSE (readResourceItem ("Presets", "missing", bytes, size));
        EXPECT_EQ (bytes, nullptr);
        EXPECT_EQ (size, 0);
        EXPECT_FALSE (readResourceItem ("presets", "a.pre", bytes, size)); // pack names are exact
    }

    // A stored version-1 file holds the masked bytes; masking again restores them.
    auto masked = payload;
    unmaskResourceData (masked.getData(), (int) masked.getSize());
    EXPECT_NE (masked, payload);
    unmaskResourceData (masked.getData(), (int) masked.getSize());
    EXPECT_EQ (masked, payload);
    // A zero size and a null pointer with a negative size must simply return without touching
    // memory.
    unmaskResourceData (masked.getData(), 0);
    unmaskResourceData (nullptr, -5);
}

TEST_F (ResourcePackTest, NamesMatchWithOrWithoutExtensionAndFolder)
{
    useBytes (makePackFile ({ { "Maps", { { "Texture04_t.png", bytesOf ("tex") },
                                          { "C:\\art\\papers\\limestone_t.jpg", bytesOf ("lime") },
                                          { "a.b.png", bytesOf ("ab") },
                                          { "noext", bytesOf ("plain") } } } },
                            0));

    // Lookups drop the folder part and the last extension: Texture04_t matches Texture04_t.png,
    // limestone_t matches the full Windows-style path, and a.b matches a.b.png because only the
    // final extension goes.
    EXPECT_EQ (readItem ("Maps", "Texture04_t"), "tex");
    EXPECT_EQ (readItem ("Maps", "Texture04_t.png"), "tex");
    EXPECT_EQ (readItem ("Maps", "limestone_t"), "lime");
    EXPECT_EQ (readItem ("Maps", "a.b"), "ab");
    EXPECT_EQ (readItem ("Maps", "noext"), "plain");
    // Matching is case sensitive, so a lowercase first letter finds nothing.
    EXPECT_EQ (readItem ("Maps", "texture04_t").size(), 0u);

    EXPECT_EQ (getResourceItemCount ("Maps"), 4);
    EXPECT_EQ (getResourceItemCount ("Nothing"), 0);
    // With false, names come back without folder or extension in stored order; with true, the
    // stored name comes back whole, path included.
    EXPECT_EQ (getResourceItemNames ("Maps", false),
               (std::vector<juce::String> { "Texture04_t", "limestone_t", "a.b", "noext" }));
    EXPECT_EQ (getResourceItemNames ("Maps", true)[1], "C:\\art\\papers\\limestone_t.jpg");
    EXPECT_TRUE (getResourceItemNames ("Nothing", true).empty());
}

TEST_F (ResourcePackTest, OptionTextGivesTheTokenAfterTheItem)
{
    // The option entry is keyed by the pack name plus _optionData and holds whitespace-separated
    // tokens.
    useBytes (makePackFile ({ { "Paper_Texture_Maps", { { "sand.jpg", bytesOf ("s") } } } }, 1,
                            { { "Paper_Texture_Maps_optionData", "sand \"12 34\"\n\trock  1 last" } }));

    // The option is the token right after the item's name, and a quoted token keeps its quotes and
    // inner space.
    EXPECT_EQ (getResourceItemOption ("Paper_Texture_Maps", "sand"), "\"12 34\"");
    // A tab and a double space both separate tokens.
    EXPECT_EQ (getResourceItemOption ("Paper_Texture_Maps", "rock"), "1");
    // An item that is the last token, an item not listed, or a pack without option data all give
    // an empty string.
    EXPECT_EQ (getResourceItemOption ("Paper_Texture_Maps", "last"), "");
    EXPECT_EQ (getResourceItemOption ("Paper_Texture_Maps", "clay"), "");
    EXPECT_EQ (getResourceItemOption ("Crinkle_Maps", "sand"), "");

    // The option entry sits in the table as a pack without items.
    EXPECT_EQ (getResourceItemCount ("Paper_Texture_Maps_optionData"), 0);
    // binaryFileVersion is also a table entry, and likewise counts as a pack with no items.
    EXPECT_EQ (getResourceItemCount ("binaryFileVersion"), 0);
}

TEST_F (ResourcePackTest, ImagesDecodeAndTinyItemsDoNot)
{
    // tiny.png holds only four bytes, too few to decode as an image.
    useBytes (makePackFile ({ { "Shapes", { { "dot.png", pngOf (7, 5) }, { "tiny.png", bytesOf ("\x89PNG") } } } }, 1));

    const auto image = loadResourceImage ("Shapes", "dot");
    EXPECT_EQ (image.getWidth(), 7);
    EXPECT_EQ (image.getHeight(), 5);
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colours::red);
    EXPECT_FALSE (loadResourceImage ("Shapes", "tiny").isValid());

    // A null pointer rather than an empty image signals failure for this loader.
    auto* colour = loadResourceSxImage ("Shapes", "dot");
    ASSERT_NE (colour, nullptr);
    EXPECT_EQ (colour->getWidth(), 7);
    // Releases the reference the load handed back, once the checks are done.
    colour->decReferenceCount();

    // Grey level (R + G + B) / 3 of a red pixel, and 0 for transparent black.
    auto* grey = loadResourceAlphaImage ("Shapes", "dot");
    ASSERT_NE (grey, nullptr);
    EXPECT_EQ (grey->getHeight(), 5);
    // For red (255, 0, 0) the grey level is (255 + 0 + 0) / 3 = 85.
    EXPECT_EQ (grey->getValue (0, 0), 255 / 3);
    EXPECT_EQ (grey->getValue (1, 0), 0);
    grey->decReferenceCount();
    // The four-byte item fails here too, and an unknown pack gives null.
    EXPECT_EQ (loadResourceAlphaImage ("Shapes", "tiny"), nullptr);
    EXPECT_EQ (loadResourceSxImage ("Nothing", "dot"), nullptr);
    EXPECT_FALSE (loadResourceImage ("Shapes", "absent").isValid());
}

TEST_F (ResourcePackTest, AMissingPackIsLookedForAgain)
{
    use (packFile); // does not exist yet
    EXPECT_EQ (getResourceItemCount ("Presets"), 0);
    // The missing file leaves an empty table rather than an error.
    EXPECT_TRUE (getResourcePackTable().empty());

    // The file is written without calling loadResourcePacks, so the next query must retry the load
    // by itself.
    const auto bytes = makePackFile ({ { "Presets", { { "a.pre", bytesOf ("a") } } } }, 1);
    ASSERT_TRUE (packFile.replaceWithData (bytes.getData(), bytes.getSize()));
    EXPECT_EQ (getResourceItemCount ("Presets"), 1); // no explicit reload
}

TEST_F (ResourcePackTest, DamagedFilesReadAsEmptyAndStrayItemsAsAbsent)
{
    const auto good = makePackFile ({ { "Presets", { { "a.pre", bytesOf ("abcdef") } } } }, 1);
    // Reads the offset at byte 0 to find the index length field, which several damages below
    // overwrite.
    const int indexOffset = *(const int*) good.getData();

    // withInt overwrites four bytes at a given position of a copy; truncated keeps only a prefix
    // of the file.
    auto withInt = [&] (int at, int value)
    {
        auto copy = good;
        copy.copyFrom (&value, at, 4);
        return copy;
    };
    auto truncated = [&] (size_t size) { return juce::MemoryBlock (good.getData(), size); };

    // Each case must read as no packs at all. With "abcdef" at bytes 4 to 9, a cut at 9 ends
    // inside the item; offset 2 points into the offset field itself; and an index length of 1 <<
    // 30 or -1 cannot match the bytes that remain.
    const std::pair<const char*, juce::MemoryBlock> damaged[] = {
        { "empty", truncated (0) },
        { "offset only", truncated (4) },
        { "cut inside the items", truncated (9) },
        { "cut inside the index", truncated (good.getSize() - 3) },
        { "offset beyond the file", withInt (0, (int) good.getSize() + 100) },
        { "offset into its own field", withInt (0, 2) },
        { "negative offset", withInt (0, -8) },
        { "index length beyond the file", withInt (indexOffset, 1 << 30) },
        { "negative index length", withInt (indexOffset, -1) },
        { "no index", withInt (indexOffset, 0) },
        { "noise", juce::MemoryBlock ("\x10\x00\x00\x00garbage-garbage-garbage", 27) },
    };
    for (const auto& [what, bytes] : damaged)
    {
        useBytes (bytes);
        EXPECT_EQ (getResourceItemCount ("Presets"), 0) << what;
        EXPECT_EQ (readItem ("Presets", "a.pre").size(), 0u) << what;
    }

    // Items whose recorded place lies outside the file are absent; the rest of the pack is intact.
    auto listWith = [] (const char* count, const char* location, const char* size)
    {
        // Hand-written form of the XML text a pack list takes, with one item x.pre whose count,
        // location and size are chosen by each case.
        return juce::String ("<plist><dict><key>Count</key><string>") + count + "</string>"
             + "<key>Name0</key><string>x.pre</string><key>Location0</key><string>" + location + "</string>"
             + "<key>Size0</key><string>" + size + "</string></dict></plist>";
    };
    // The item still counts, so Count stays 1, but reading it gives nothing while Presets reads
    // normally. In the last case location plus size is 4294966000, past the int range.
    const std::pair<const char*, juce::String> strayLists[] = {
        { "location beyond the file", listWith ("1", "999999", "4") },
        { "size beyond the file", listWith ("1", "4", "999999") },
        { "negative location", listWith ("1", "-4", "2") },
        { "negative size", listWith ("1", "4", "-2") },
        { "size overflowing with the location", listWith ("1", "2147483000", "2147483000") },
    };
    for (const auto& [what, list] : strayLists)
    {
        useBytes (makePackFile ({ { "Presets", { { "a.pre", bytesOf ("abcdef") } } } }, 1, { { "Stray", list } }));
        EXPECT_EQ (getResourceItemCount ("Stray"), 1) << what;
        EXPECT_EQ (readItem ("Stray", "x").size(), 0u) << what;
        EXPECT_EQ (readItem ("Presets", "a"), "abcdef") << what;
    }

    // A list the framework's XML parser would never finish reading is a damaged entry.
    useBytes (makePackFile ({ { "Presets", { { "a.pre", bytesOf ("abcdef") } } } }, 1,
                            { { "Stray", "<?xml version=\"1.0\"?><plist><dict><?x?>b</dict></plist>" } }));
    // The unreadable list drops only the Stray entry; Presets still reads.
    EXPECT_EQ (getResourceItemCount ("Stray"), 0);
    EXPECT_EQ (readItem ("Presets", "a"), "abcdef");

    // Counts that cannot be real are not trusted for an allocation.
    for (const char* count : { "-3", "2000000000", "5" })
    {
        // Location 4 and size 1 lie inside the file, so only the count decides: a negative count,
        // an impossibly large one, and 5 with only Name0 present all leave the pack empty.
        useBytes (makePackFile ({}, 1, { { "Stray", listWith (count, "4", "1") } }));
        EXPECT_EQ (getResourceItemCount ("Stray"), 0) << count;
        EXPECT_TRUE (getResourceItemNames ("Stray", true).empty()) << count;
    }
}

TEST_F (ResourcePackTest, MalformedTextsInTheIndexAreLeftOut)
{
    // A hand-made index: a good option entry and one whose value is not UTF-8.
    const char index[] = "\x02\x00\x00\x00"
                         "Good_optionData\0sand 1\0"
                         "Bad_optionData\0sand \"\xc3\" \xf0 1\0";
    juce::MemoryOutputStream out;
    // The index follows the offset field directly, so the offset is 4 and the length field
    // occupies bytes 4 to 7.
    const int indexOffset = 4;
    out.writeInt (indexOffset);
    // sizeof counts the literal's implicit terminator, so subtracting 1 keeps only the explicit
    // zero that ends the last value.
    out.writeInt ((int) sizeof (index) - 1);
    out.write (index, sizeof (index) - 1);
    useBytes (out.getMemoryBlock());

    EXPECT_EQ (getResourceItemOption ("Good", "sand"), "1");
    EXPECT_EQ (getResourceItemOption ("Bad", "sand"), "");
    // Only the good entry reaches the table; a value that fails UTF-8 checking drops its whole
    // entry.
    EXPECT_EQ (getResourcePackTable().size(), 1u);
}

TEST_F (ResourcePackTest, FirstLoadFromManyThreadsGivesOneTable)
{
    const auto bytes = makePackFile ({ { "Presets", { { "a.pre", bytesOf ("a") }, { "b.pre", bytesOf ("b") } } } }, 1);
    ASSERT_TRUE (packFile.replaceWithData (bytes.getData(), bytes.getSize()));
    // Loading a missing file leaves an empty table. The variable is then switched without a
    // reload, so the eight threads' first queries all race to load the real file.
    use (home.getRoot().getChildFile ("absent.bin")); // start from an empty table
    setenv (resourcePackEnvironmentVariable, packFile.getFullPathName().toRawUTF8(), 1);

    std::atomic<int> wrong { 0 };
    std::vector<std::thread> threads;
    // Eight threads make 50 queries each; at i = 0, 10, 20, 30 and 40 each thread also reloads, 40
    // reloads in all, while others read.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back ([&] {
            for (int i = 0; i < 50; ++i)
            {
                if (getResourceItemCount ("Presets") != 2 || readItem ("Presets", "b") != "b")
                    ++wrong;
                if (i % 10 == 0)
                    loadResourcePacks(); // a reload while others read keeps their table intact
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ (wrong.load(), 0);
}

TEST_F (ResourcePackTest, TheBuiltPackHoldsEveryItemTheEffectsAskFor)
{
    // The build writes the pack into the executable folder: <build>/bin, beside <build>/tests/core.
    const auto built = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                           .getParentDirectory().getParentDirectory().getParentDirectory()
                           .getChildFile ("bin").getChildFile (ProductInfo::getProductIdentifier() + ".bin");
    ASSERT_TRUE (built.existsAsFile()) << built.getFullPathName();
    use (built);

    // The built pack is stored masked, so its version is above zero.
    EXPECT_GT (getResourceBinaryFileVersion(), 0);

    // Items looked up by name; each must decode as a valid image.
    const std::pair<const char*, const char*> required[] = {
        { "Paper_Texture_Maps", "limestone_t" }, { "Paper_Texture_Maps", "Parchment_Close_t" },
        { "ScrapbookPapers", "PaperTexture_01" }, { "Generic_Shared_Content", "Newsprint_t" },
        { "RedirUrodov_Resources", "Texture04_t" }, { "Tile_Shapes", "00_shape" }, { "Borders", "0_Square" },
    };
    for (const auto& [pack, item] : required)
        EXPECT_TRUE (loadResourceImage (pack, item).isValid()) << pack << " " << item;
    // Crinkle_Maps must hold Texture_1 through Texture_21.
    for (int i = 1; i <= 21; ++i)
        EXPECT_TRUE (loadResourceImage ("Crinkle_Maps", "Texture_" + juce::String (i)).isValid()) << i;
    EXPECT_GT (getResourceItemCount ("Puzzle_Cutout"), 0);
    EXPECT_EQ (getResourceItemNames ("Tile_Shapes", false).front(), "00_shape"); // the joiner's default shape comes first

    // Tiled textures join without a seam: their opposite edges are about as alike as neighbouring rows.
    const auto lime = loadResourceImage ("Paper_Texture_Maps", "limestone_t");
    // Sums brightness differences between the top and bottom rows, which meet when the texture is
    // tiled, and between rows 10 and 11. The seam may be at most twice the inner sum plus 1.
    double seam = 0, inside = 0;
    for (int x = 0; x < lime.getWidth(); ++x)
    {
        seam += std::abs (lime.getPixelAt (x, 0).getBrightness() - lime.getPixelAt (x, lime.getHeight() - 1).getBrightness());
        inside += std::abs (lime.getPixelAt (x, 10).getBrightness() - lime.getPixelAt (x, 11).getBrightness());
    }
    EXPECT_LT (seam, inside * 2.0 + 1.0);

    // The texture's option token must end in a positive number.
    EXPECT_GT (getResourceItemOption ("Paper_Texture_Maps", "limestone_t").getTrailingIntValue(), 0);

    // Each thumbnail pack lists its full-size pack's items in the same order.
    for (const char* pack : { "Paper_Texture_Maps", "ScrapbookPapers", "Tile_Shapes", "Borders", "Puzzle_Cutout" })
    {
        EXPECT_FALSE (getResourceItemNames (pack, false).empty()) << pack;
        EXPECT_EQ (getResourceItemNames (pack, false), getResourceItemNames (juce::String ("Thumbnail_") + pack, false)) << pack;
    }
    EXPECT_EQ (getResourceItemCount ("Thumbnail_Aspect_Shapes"), 5);
    EXPECT_EQ (getResourceItemCount ("Thumbnail_Aspect_Shapes_Strips"), 3);

    // The preset packs exist, empty until the effects add their presets.
    const auto table = getResourcePackTable();
    for (const char* pack : { "Rip_Presets", "Panographic_Presets", "PhotoStrips_Presets", "PhotoSlice_Presets", "RovuzIreda_Presets" })
        EXPECT_TRUE (std::any_of (table.begin(), table.end(), [&] (const SxResourcePack& p) { return p.packName == pack; })) << pack;
}
