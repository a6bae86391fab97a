/*
 * Tests SxPropertySet, a string-keyed store whose typed setters and getters convert to and from
 * text. It covers the set's plist-style XML, its binary stream form, and its named image and
 * nested-set attachments. The tests pin the exact text of floats in any locale, atoi-like reading
 * with clamping, and change notification. They also check key order after a restore, the XML
 * parser's refusals and the bounds kept on damaged stream input. The attachment test follows
 * reference counts through adding, copying, assigning, nesting and destruction.
 */
#include "core/SxImageAlphaByte.h"
#include "core/SxImageRgbaBytes.h"
#include "core/SxPropertySet.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>

namespace
{
// Counts propertyChanged calls, which the set makes when a stored value changes.
struct CountingSet : SxPropertySet
{
    int changes = 0;
    void propertyChanged() override { ++changes; }
};

std::vector<uint8_t> bytesOf (const juce::MemoryOutputStream& out)
{
    auto* p = static_cast<const uint8_t*> (out.getData());
    return { p, p + out.getDataSize() };
}

juce::StringArray keysOf (SxPropertySet& set) { return set.getAllProperties().getAllKeys(); }

// Joins keys and values by index in stored order, so one string shows both content and order.
juce::String describe (SxPropertySet& set)
{
    juce::StringArray pairs;
    for (int i = 0; i < set.getNumProperties(); ++i)
        pairs.add (set.getAllProperties().getAllKeys()[i] + "=" + set.getAllProperties().getAllValues()[i]);
    return pairs.joinIntoString (",");
}
} // namespace

TEST (SxPropertySet, TypedSettersStoreTheirTextForms)
{
    struct Case { float value; const char* text; };
    // Floats are written with six significant digits in %g style, so 1234567 becomes 1.23457e+06
    // and reads back as 1234570.
    for (auto c : { Case { 0.5f, "0.5" }, Case { 1200.0f, "1200" }, Case { 1234567.0f, "1.23457e+06" },
                    Case { 0.1f, "0.1" }, Case { -2.25f, "-2.25" }, Case { 0.0f, "0" }, Case { 1e-5f, "1e-05" } })
    {
        SxPropertySet set;
        set.setFloat ("f", c.value);
        EXPECT_EQ (set.getValue ("f"), c.text);
    }

    SxPropertySet set;
    set.setFloat ("big", 1234567.0f);
    EXPECT_EQ (set.getFloatPropertyValue ("big", 0.0f), 1234570.0f);

    set.setInt ("i", -42);
    set.setBool ("yes", true);
    set.setBool ("no", false);
    set.setString ("s", "text");
    EXPECT_EQ (set.getValue ("i"), "-42");
    EXPECT_EQ (set.getValue ("yes"), "1");
    EXPECT_EQ (set.getValue ("no"), "0");
    EXPECT_EQ (set.getValue ("s"), "text");
}

TEST (SxPropertySet, FloatTextIgnoresTheLocale)
{
    // Saves the current numeric locale and tries one that uses a decimal comma, where a
    // locale-dependent formatter would give 0,5. If neither locale exists the check runs in the
    // current one.
    const char* previous = std::setlocale (LC_NUMERIC, nullptr);
    const std::string saved = previous != nullptr ? previous : "C";
    if (std::setlocale (LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        std::setlocale (LC_NUMERIC, "fr_FR.UTF-8");

    EXPECT_EQ (formatFloatG (0.5), "0.5");
    std::setlocale (LC_NUMERIC, saved.c_str());
}

TEST (SxPropertySet, GettersReadLikeAtoiAndDefaultOnlyForMissingKeys)
{
    SxPropertySet set;
    struct Case { const char* text; int value; };
    // Leading spaces and a sign are read and trailing text is ignored, like atoi. Out-of-range
    // numbers clamp to INT_MAX or INT_MIN, and the bool getter is just int != 0.
    for (auto c : { Case { "12abc", 12 }, Case { "abc", 0 }, Case { "  -7x", -7 }, Case { "+5", 5 },
                    Case { "99999999999999", INT_MAX }, Case { "-99999999999999", INT_MIN }, Case { "", 0 } })
    {
        set.setString ("k", c.text);
        EXPECT_EQ (set.getIntValue ("k", 5), c.value) << c.text;
        EXPECT_EQ (set.getBoolValue ("k", true), c.value != 0) << c.text;
    }

    // Only a missing key gives the default; the empty text above read as 0, not 5.
    EXPECT_EQ (set.getIntValue ("missing", 5), 5);
    EXPECT_TRUE (set.getBoolValue ("missing", true));
    EXPECT_EQ (set.getFloatPropertyValue ("missing", 2.5f), 2.5f);

    SxPropertySet fallback;
    fallback.setInt ("only", 9);
    // A key missing here is looked up in the fallback set.
    set.setFallbackPropertySet (&fallback);
    EXPECT_EQ (set.getIntValue ("only", 0), 9);
}

TEST (SxPropertySet, SettingNotifiesOnlyOnChangeAndIgnoresEmptyKeys)
{
    CountingSet set;
    set.setString ("a", "1");
    // Same text "1" as before, so there is no second notification.
    set.setInt ("a", 1);
    EXPECT_EQ (set.changes, 1);
    set.setString ("", "x");
    set.setBool ("", true);
    EXPECT_EQ (set.getNumProperties(), 1);
}

TEST (SxPropertySet, NestedXmlValueKeepsTheDeclarationOnOneLine)
{
    SxPropertySet inner;
    inner.setString ("colour", "red");

    SxPropertySet outer;
    auto xml = inner.createXml ("Effect");
    // The root is plist whatever name createXml is given.
    EXPECT_TRUE (xml->hasTagName ("plist"));
    // Storing an XmlElement keeps its text form on one line, the same as createXmlText, with the
    // declaration in front.
    outer.setValue ("inner", xml.get());

    const auto text = outer.getValue ("inner");
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << text;
    EXPECT_FALSE (text.containsChar ('\n'));
    EXPECT_EQ (text, inner.createXmlText());

    auto back = outer.getXmlValue ("inner");
    ASSERT_NE (back, nullptr);
    SxPropertySet restored;
    restored.restoreFromXml (*back);
    EXPECT_EQ (restored.getValue ("colour"), "red");
}

TEST (SxPropertySet, XmlListHoldsOwnPairsThenAttachmentKeys)
{
    SxPropertySet set;
    set.setString ("colour", "red");
    auto xml = set.createXml();

    auto* dict = xml->getChildByName ("dict");
    ASSERT_NE (dict, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), 1);

    juce::StringArray texts;
    for (auto* child : dict->getChildIterator())
        texts.add (child->getTagName() + "=" + child->getAllSubText());
    // Own pairs come first as key/string children, then the two attachment counts, both 0 here.
    EXPECT_EQ (texts.joinIntoString (","),
               "key=colour,string=red,key=propertyImageCount,string=0,key=propertyAlphaImageCount,string=0");

    SxPropertySet restored;
    restored.setString ("stale", "x");
    // Restoring replaces the whole set: the stale key is gone and the count keys become ordinary
    // properties.
    restored.restoreFromXml (*xml);
    EXPECT_EQ (keysOf (restored).joinIntoString (","), "colour,propertyImageCount,propertyAlphaImageCount");
    EXPECT_EQ (restored.getNumImages() + restored.getNumAlphaImages(), 0);
}

TEST (SxPropertySet, XmlRestoreReadsChildrenInPairsWhateverTheirNames)
{
    // Children are taken two at a time by position, not by tag name. A repeated key replaces the
    // value but keeps its first position, and an unpaired last key gets an empty value.
    auto xml = SxPropertySet::parseXml ("<plist><dict><a>k1</a><b>v1</b><key>k1</key><string>v2</string>"
                                        "<key>lonely</key></dict></plist>");
    ASSERT_NE (xml, nullptr);
    SxPropertySet set;
    set.restoreFromXml (*xml);
    EXPECT_EQ (keysOf (set).joinIntoString (","), "k1,lonely");
    EXPECT_EQ (set.getValue ("k1"), "v2");
    EXPECT_TRUE (set.containsKey ("lonely"));
    EXPECT_EQ (set.getValue ("lonely", "default"), "");

    SxPropertySet empty;
    empty.setString ("old", "1");
    // A plist with no dict child still clears the set.
    empty.restoreFromXml (juce::XmlElement ("plist"));
    EXPECT_EQ (empty.getNumProperties(), 0);
}

TEST (SxPropertySet, XmlParserRefusesDeclarationsAndDeepNesting)
{
    // A DOCTYPE is refused in either case, so no entities can be declared.
    EXPECT_EQ (SxPropertySet::parseXml ("<!DOCTYPE plist [<!ENTITY a \"aaaa\">]><plist><dict/></plist>"), nullptr);
    EXPECT_EQ (SxPropertySet::parseXml ("<?xml version=\"1.0\"?>\n<!doctype plist><plist/>"), nullptr);

    // The framework's parser would loop forever on this one.
    EXPECT_EQ (SxPropertySet::parseXml ("<plist><dict><key>a</key><string>2<?pi?>3</string></dict></plist>"), nullptr);
    EXPECT_EQ (SxPropertySet::parseXml ("<plist><t><<e=\"x<k>y<?8\"?>]<=="), nullptr);
    EXPECT_EQ (SxPropertySet::parseXml ("<a><?x?>["), nullptr);

    // Deep nesting, also where a broken tag or a quoted "/>" could hide it from a naive count.
    for (juce::String tag : { "<a>", "<a b=\"/>\">", "<a \"<a>" })
    {
        juce::String deep;
        for (int i = 0; i < SxPropertySet::maxXmlDepth + 1; ++i)
            deep << tag;
        EXPECT_EQ (SxPropertySet::parseXml (deep), nullptr) << tag;
    }

    // A declaration, a comment, a > inside a quoted attribute and CDATA holding markup are all
    // accepted.
    juce::String fine = "<?xml version=\"1.0\"?><!-- a comment --><plist a='>'><dict><key><![CDATA[<x>]]></key><string/></dict></plist>";
    auto ok = SxPropertySet::parseXml (fine);
    ASSERT_NE (ok, nullptr);

    SxPropertySet set;
    set.setString ("a", "1");
    // A failed parse returns false and still empties the set.
    EXPECT_FALSE (set.restoreFromXmlText ("not xml"));
    EXPECT_EQ (set.getNumProperties(), 0);
}

TEST (SxPropertySet, StreamFormIsExact)
{
    SxPropertySet set;
    set.setString ("a", "1");
    set.setString ("b", "");
    juce::MemoryOutputStream out;
    EXPECT_TRUE (set.writeToStream (out));
    // A 32-bit little-endian count of 2, then each key and value as text ended by a zero byte; the
    // empty value is a lone zero.
    EXPECT_EQ (bytesOf (out), (std::vector<uint8_t> { 2, 0, 0, 0, 'a', 0, '1', 0, 'b', 0, 0 }));

    set.setString ("\xc3\xa4", "\xe2\x82\xac long value");
    juce::MemoryOutputStream again;
    set.writeToStream (again);
    SxPropertySet back;
    juce::MemoryInputStream in (again.getData(), again.getDataSize(), false);
    back.readFromStream (in);
    // Multi-byte UTF-8 keys and values survive the round trip.
    EXPECT_EQ (back.getAllProperties(), set.getAllProperties());
}

TEST (SxPropertySet, StreamReaderMergesAndStopsAtTheEnd)
{
    struct Case { std::vector<uint8_t> bytes; const char* pairs; };
    const Case cases[] = {
        { { 3, 0, 0, 0, 'a', 0, '1', 0 }, "a=1" },                 // count larger than the pairs present
        { { 2, 0, 0, 0, 'a', 0, '1', 0, 'b', 0, 'x' }, "a=1,b=x" }, // value cut by the end
        { { 2, 0, 0, 0, 0, 'v', 0, 'c', 0, '2', 0 }, "a=5,c=2" },  // empty key dropped
        { { 1, 0, 0, 0, 'a', 0, '1', 0 }, "a=1" },                  // replaces in place
        { { 1, 0, 0 }, "a=5" },                                      // short count
        { { 0xff, 0xff, 0xff, 0xff, 'c', 0, '1', 0 }, "a=5" },       // negative count
        { { 2, 0, 0, 0, 0xc3, 0x28, 0, '1', 0, 'k', 0, 0xed, 0xa0, 0x80, 0 }, "a=5" }, // not UTF-8
    };

    // Each case reads into a set already holding a=5. Pairs merge into it, and a truncated pair
    // keeps what was read. A short or negative count, or invalid UTF-8, leaves the set as it was.
    for (const auto& c : cases)
    {
        SxPropertySet set;
        set.setString ("a", "5");
        juce::MemoryInputStream in (c.bytes.data(), c.bytes.size(), false);
        set.readFromStream (in);
        EXPECT_EQ (describe (set), c.pairs);
    }
}

TEST (SxPropertySet, AttachmentsAreNamedOnceAndCounted)
{
    auto* first = new SxImageRgbaBytes (2, 2);
    auto* second = new SxImageRgbaBytes (1, 1);
    auto* mask = new SxImageAlphaByte (1, 1);
    {
        SxPropertySet set;
        EXPECT_TRUE (set.addImage (first, "pic"));
        // A second image under a taken name is refused and not retained, so second's count stays
        // 1.
        EXPECT_FALSE (set.addImage (second, "pic"));
        EXPECT_TRUE (set.addAlphaImage ("mask", mask));
        EXPECT_EQ (set.getImage ("pic"), first);
        EXPECT_EQ (set.getImage ("none"), nullptr);
        EXPECT_EQ (set.getAlphaImage ("mask"), mask);
        // Each count is the test's own reference plus one for every set holding the image.
        EXPECT_EQ (first->getReferenceCount(), 2);
        EXPECT_EQ (second->getReferenceCount(), 1);

        {
            SxPropertySet copy (set);
            SxPropertySet assigned;
            assigned = copy;
            // The copy and the assigned set each add a reference: 2 + 2 = 4, and the same for the
            // mask.
            EXPECT_EQ (first->getReferenceCount(), 4);
            EXPECT_EQ (mask->getReferenceCount(), 4);
        }
        EXPECT_EQ (first->getReferenceCount(), 2);

        SxPropertySet outer;
        outer.setString ("x", "1");
        // Nesting stores a copy of the set under child, which holds its own references (3 for
        // first). A second child under the same name is refused.
        EXPECT_TRUE (outer.addPropertySet (set, "child"));
        EXPECT_FALSE (outer.addPropertySet (SxPropertySet(), "child"));
        EXPECT_EQ (first->getReferenceCount(), 3);
        auto child = outer.getPropertySet ("child");
        EXPECT_EQ (child.getImage ("pic"), first);
        child.setString ("changed", "1");
        // getPropertySet returns a copy, so changing it leaves the stored child as it was; an
        // unknown name gives an empty set.
        EXPECT_FALSE (outer.getPropertySet ("child").containsKey ("changed"));
        EXPECT_EQ (outer.getPropertySet ("missing").getNumProperties(), 0);

        // Assigning a set its own nested set must not free what it copies from.
        outer = *std::make_unique<SxPropertySet> (outer.getPropertySet ("child"));
        EXPECT_EQ (outer.getImage ("pic"), first);
    }
    // Only the test's own references remain, and they are released below.
    EXPECT_EQ (first->getReferenceCount(), 1);
    first->decReferenceCount();
    second->decReferenceCount();
    mask->decReferenceCount();
}
