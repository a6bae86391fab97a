/*
 * Implements the settings dictionary: string pairs live in the framework's PropertySet, while
 * colour images, 8-bit images and nested sets sit in pointer vectors with name arrays kept
 * index-aligned, so entry i of images belongs to name i of imageNames. Copying takes one reference
 * on each shared image and deep-copies nested sets, and releaseAttachments drops them in the
 * destructor and in assignment. createXml writes images into a copy's string pairs through
 * saveAttachments. restoreFromXml loads the pairs first and only then rebuilds images from them
 * through restoreAttachments. parseXml runs isAcceptableXmlShape before the framework parser, and
 * XML and stream reading merge pairs through PairMerger's hash index.
 */
#include "core/SxPropertySet.h"

#include "core/SxImageAlphaByte.h"
#include "core/SxImageRgbaBytes.h"
#include "core/SxStreamText.h"

#include <charconv>
#include <climits>
#include <unordered_map>

namespace
{
// Appends and replaces pairs of a StringPairArray through a hash index. The framework's own
// StringPairArray::set scans every key, which makes reading a long stream or list quadratic.
class PairMerger
{
public:
    // Builds the index from the keys already present; if a key appears twice, emplace keeps its
    // first position, so later sets change that first entry.
    explicit PairMerger (juce::StringPairArray& target)
        : pairs (target),
          keys (const_cast<juce::StringArray&> (target.getAllKeys())),
          values (const_cast<juce::StringArray&> (target.getAllValues()))
    {
        for (int i = 0; i < keys.size(); ++i)
            index.emplace (keys[i], i);
    }

    // A known key has its value replaced at its old index, leaving order unchanged; a new key is
    // appended to both lists. Example: keys {a, b}, set (b, 2) rewrites index 1, set (c, 3) adds c
    // at index 2.
    void set (const juce::String& key, const juce::String& value)
    {
        const auto found = index.find (key);
        if (found != index.end())
        {
            values.set (found->second, value);
            return;
        }

        // The index is recorded before the add, while keys.size() still equals the new entry's
        // position.
        index.emplace (key, keys.size());
        keys.add (key);
        values.add (value);
        jassert (keys.size() == values.size() && pairs.size() == keys.size());
    }

private:
    // pairs is read only by the assertion in set.
    juce::StringPairArray& pairs;
    juce::StringArray& keys;
    juce::StringArray& values;
    // Maps each key's full text to its position in keys and values.
    std::unordered_map<juce::String, int> index;
};

// Checks the shape of a document before the framework's recursive parser sees it, refusing:
// - document type and other "<!" declarations besides comments and CDATA (writers emit none);
// - processing instructions after the first element (the framework's parser loops forever on one
//   followed by text inside an element).
// These two are refused wherever they stand, inside quoted values too, since the parser and this
// scan may disagree on where a quoted value is after a broken tag.
// - nesting deeper than maxDepth. The count follows the parser's reading of tags (quoted values
//   only after '=', a '<' ends a broken tag) and errs on the high side, never the low.
bool isAcceptableXmlShape (const char* s, size_t n, int maxDepth)
{
    // True when word lies wholly inside the buffer at position at; comparing the remaining length
    // first keeps memcmp within the n bytes.
    auto startsWith = [&] (size_t at, const char* word)
    {
        const size_t len = std::strlen (word);
        return n - at >= len && std::memcmp (s + at, word, len) == 0;
    };
    // Returns the index just past the first match at or after from, or n when there is none, so an
    // unterminated comment or section runs to the end and ends the scan.
    auto skipPast = [&] (size_t from, const char* word) -> size_t
    {
        const size_t len = std::strlen (word);
        for (size_t k = from; k + len <= n; ++k)
            if (std::memcmp (s + k, word, len) == 0)
                return k + len;
        return n;
    };

    bool seenElement = false;
    // First pass: each '<' is classified by its next character alone, ignoring quotes and
    // comments. Example: "<a><?p?>x</a>" sets seenElement at "<a" and is refused at "<?".
    for (size_t k = 0; k + 1 < n; ++k)
    {
        if (s[k] != '<')
            continue;

        if (s[k + 1] == '!')
        {
            if (! startsWith (k, "<!--") && ! startsWith (k, "<![CDATA["))
                return false;
        }
        else if (s[k + 1] == '?')
        {
            // A processing instruction, the XML declaration among them, passes only before the
            // first element.
            if (seenElement)
                return false;
        }
        else
            seenElement = true;
    }

    // Second pass counts depth; comments, CDATA and processing instructions are skipped whole, so
    // a '<' inside them opens nothing.
    int depth = 0;
    size_t i = 0;

    while (i < n)
    {
        if (s[i] != '<')
        {
            ++i;
            continue;
        }

        if (startsWith (i, "<!--"))
        {
            i = skipPast (i + 4, "-->");
            continue;
        }
        if (startsWith (i, "<![CDATA["))
        {
            i = skipPast (i + 9, "]]>");
            continue;
        }
        if (startsWith (i, "<?"))
        {
            i = skipPast (i + 2, "?>");
            continue;
        }
        // Only the "</" is consumed; the rest of the closing tag contains no '<' and is passed
        // over as text.
        if (startsWith (i, "</"))
        {
            --depth;
            i += 2;
            continue;
        }

        // Scans an opening tag up to '>' or to the next '<', which the parser takes as the end of
        // a broken tag.
        size_t k = i + 1;
        bool afterEquals = false;

        while (k < n && s[k] != '>' && s[k] != '<')
        {
            const char c = s[k];
            // A quote opens a value only after '=' with at most white space between; any other
            // character resets afterEquals, so a quote in a tag name is an ordinary character.
            if (c == '=')
                afterEquals = true;
            else if ((c == '"' || c == '\'') && afterEquals)
            {
                // The value runs to the matching quote even across '>' or '<'; with no closing
                // quote k becomes n - 1 and the ++k below ends the scan at n.
                auto* close = static_cast<const char*> (std::memchr (s + k + 1, c, n - k - 1));
                k = close != nullptr ? (size_t) (close - s) : n - 1;
                afterEquals = false;
            }
            else if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
                afterEquals = false;
            ++k;
        }

        // Self-closing needs '>' directly after a '/' that is not the tag's first character.
        // Example: "<b/>" adds no depth, while "<b>" and a tag cut off by '<' or by the end each
        // add one.
        const bool selfClosing = k < n && s[k] == '>' && s[k - 1] == '/' && k - 1 > i;
        // With maxDepth 64, the 65th open tag still open refuses the document.
        if (! selfClosing && ++depth > maxDepth)
            return false;

        // After a broken tag i stays on the '<' that stopped it, so that '<' is read as the next
        // tag.
        i = k < n && s[k] == '>' ? k + 1 : k;
    }

    return true;
}

// Example: imageKey ("propertyPath", 3) gives "propertyPath3".
juce::String imageKey (const char* prefix, int i)
{
    return juce::String (prefix) + juce::String (i);
}

template <typename Image>
bool attachNamed (std::vector<Image*>& list, juce::StringArray& names, Image* image, const juce::String& name)
{
    // A null image or a name already in the list is refused before any reference is taken, which
    // keeps names unique per list and the two arrays the same length.
    if (image == nullptr || names.contains (name))
        return false;

    image->incReferenceCount();
    list.push_back (image);
    names.add (name);
    return true;
}

template <typename Image>
Image* findNamed (const std::vector<Image*>& list, const juce::StringArray& names, const juce::String& name)
{
    const int i = names.indexOf (name);
    // indexOf finds the first equal name; with names unique it is the only one.
    return i >= 0 ? list[(size_t) i] : nullptr;
}

// The attachment keys of the XML list: the count, then per image its data and its name.
struct AttachmentKeys
{
    const char* count;
    const char* data;
    const char* path;
};

constexpr AttachmentKeys imageKeys { "propertyImageCount", "propertyImage", "propertyPath" };
constexpr AttachmentKeys alphaImageKeys { "propertyAlphaImageCount", "propertyAlphaImage", "propertyAlphaPath" };

template <typename Image>
void saveAttachments (SxPropertySet& target, const std::vector<Image*>& list, const juce::StringArray& names, AttachmentKeys keys)
{
    // The count goes first; restoreAttachments reads it back to know how many data and path keys
    // to look for.
    target.setInt (keys.count, (int) list.size());
    for (int i = 0; i < (int) list.size(); ++i)
    {
        list[(size_t) i]->saveToPropertySet (target, imageKey (keys.data, i), false);
        // The name is stored under the same index as the data, so restoreAttachments pairs data i
        // with path i.
        target.setString (imageKey (keys.path, i), names[i]);
    }
}

// Each attachment needs a data key, so the pairs present bound the count read from the list.
template <typename Image>
void restoreAttachments (SxPropertySet& set, AttachmentKeys keys, bool (SxPropertySet::*attach) (Image*, const juce::String&))
{
    // Example: a count of 1000000 in a set holding 12 pairs gives 12 tries; a negative or missing
    // count gives none.
    const int count = juce::jmin (set.getIntValue (keys.count, 0), set.getNumProperties());
    for (int i = 0; i < count; ++i)
    {
        const auto pathKey = imageKey (keys.path, i);
        // An index whose data cannot be read is passed over, yet its path key is still removed
        // below.
        if (auto* image = Image::readFromPropertySet (imageKey (keys.data, i), set, false))
        {
            // The set keeps the only reference; an image refused for its name is thereby deleted.
            (set.*attach) (image, set.getValue (pathKey));
            image->decReferenceCount();
        }
        // Removing the path key keeps the names out of the restored string pairs.
        set.removeValue (pathKey);
    }
}
} // namespace

//==============================================================================
juce::String formatFloatG (double value)
{
    char buffer[64];
    // Precision 6 in general form matches %g: 1234567.0 gives "1.23457e+06" and 0.5 gives "0.5";
    // to_chars uses no locale, so the decimal point is '.'.
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::general, 6);
    // to_chars writes no terminator; result.ptr marks the end, so the length is passed explicitly.
    return juce::String (buffer, (size_t) (result.ptr - buffer));
}

int parseIntLikeAtoi (juce::StringRef text) noexcept
{
    auto p = text.text;
    // Leading white space and one sign are taken as atoi does; anything after the digits is
    // ignored.
    while (p.isWhitespace())
        ++p;

    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }

    long long v = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        v = v * 10 + (*p - '0');
        // Holding v at INT_MAX + 1 keeps long digit runs from overflowing while the negative side
        // still reaches INT_MIN. Example: "-99999999999" stops at 2147483648 and negates to
        // INT_MIN; "+99999999999" is limited to INT_MAX.
        if (v > (long long) INT_MAX + 1)
            v = (long long) INT_MAX + 1;
    }

    if (negative)
        v = -v;
    return (int) juce::jlimit ((long long) INT_MIN, (long long) INT_MAX, v);
}

float getFloatPropertyValue (const juce::PropertySet& set, juce::StringRef key, float defaultValue)
{
    return (float) set.getDoubleValue (key, (double) defaultValue);
}

//==============================================================================
SxPropertySet::SxPropertySet() : juce::PropertySet (false) {}

// The framework's copy constructor copies the pairs; the attachment vectors start empty and are
// filled from other.
SxPropertySet::SxPropertySet (const SxPropertySet& other) : juce::PropertySet (other)
{
    copyAttachmentsFrom (other);
}

SxPropertySet& SxPropertySet::operator= (const SxPropertySet& other)
{
    if (&other != this)
    {
        // Take the new attachments before releasing the old: other may live inside this set.
        SxPropertySet incoming;
        incoming.copyAttachmentsFrom (other);
        releaseAttachments();
        std::swap (images, incoming.images);
        std::swap (imageNames, incoming.imageNames);
        std::swap (alphaImages, incoming.alphaImages);
        std::swap (alphaImageNames, incoming.alphaImageNames);
        std::swap (propertySets, incoming.propertySets);
        std::swap (propertySetNames, incoming.propertySetNames);
        // The string pairs are copied last, after the new attachment lists are swapped in and the
        // old ones have gone with incoming.
        juce::PropertySet::operator= (other);
    }

    return *this;
}

SxPropertySet::~SxPropertySet()
{
    releaseAttachments();
}

// Appends without clearing, so it is used only on sets with no attachments yet: the copy
// constructor's and the fresh incoming set in assignment. Each image gains one reference; nested
// sets are copied recursively through the copy constructor.
void SxPropertySet::copyAttachmentsFrom (const SxPropertySet& other)
{
    for (size_t i = 0; i < other.images.size(); ++i)
        attachNamed (images, imageNames, other.images[i], other.imageNames[(int) i]);
    for (size_t i = 0; i < other.alphaImages.size(); ++i)
        attachNamed (alphaImages, alphaImageNames, other.alphaImages[i], other.alphaImageNames[(int) i]);

    for (size_t i = 0; i < other.propertySets.size(); ++i)
    {
        propertySets.push_back (std::make_unique<SxPropertySet> (*other.propertySets[i]));
        propertySetNames.add (other.propertySetNames[(int) i]);
    }
}

void SxPropertySet::releaseAttachments()
{
    // Each decrement matches the reference taken in attachNamed.
    for (auto* image : images)
        image->decReferenceCount();
    for (auto* image : alphaImages)
        image->decReferenceCount();

    images.clear();
    imageNames.clear();
    alphaImages.clear();
    alphaImageNames.clear();
    // Clearing propertySets deletes the owned nested sets.
    propertySets.clear();
    propertySetNames.clear();
}

//==============================================================================
void SxPropertySet::setBool (const juce::String& key, bool value)        { setString (key, value ? "1" : "0"); }
void SxPropertySet::setInt (const juce::String& key, int value)          { setString (key, juce::String (value)); }
void SxPropertySet::setFloat (const juce::String& key, float value)      { setString (key, formatFloatG ((double) value)); }
void SxPropertySet::setDouble (const juce::String& key, double value)    { setString (key, formatFloatG (value)); }

void SxPropertySet::setString (const juce::String& key, const juce::String& value)
{
    // An empty key is dropped here, so every typed setter keeps the same rule.
    if (key.isNotEmpty())
        juce::PropertySet::setValue (key, juce::var (value));
}

void SxPropertySet::setValue (juce::StringRef key, const juce::XmlElement* xml)
{
    if (key.isEmpty())
        return;

    // A null element stores a void var under the key.
    juce::PropertySet::setValue (key, xml == nullptr ? juce::var()
                                                      : juce::var (xml->toString (juce::XmlElement::TextFormat().singleLine())));
}

int SxPropertySet::getIntValue (juce::StringRef key, int defaultValue) const noexcept
{
    // The lock keeps the key from vanishing between containsKey and getValue.
    const juce::ScopedLock sl (getLock());
    // A stored key is read with the atoi rule even when it holds no digits: "12abc" gives 12 and
    // "abc" gives 0, not the default.
    if (containsKey (key))
        return parseIntLikeAtoi (getValue (key));

    // An SxPropertySet fallback is asked through this class's version so the atoi reading holds
    // down the chain; any other fallback answers by the framework's reading.
    if (auto* fallback = dynamic_cast<const SxPropertySet*> (getFallbackPropertySet()))
        return fallback->getIntValue (key, defaultValue);
    if (auto* fallback = getFallbackPropertySet())
        return fallback->getIntValue (key, defaultValue);
    return defaultValue;
}

bool SxPropertySet::getBoolValue (juce::StringRef key, bool defaultValue) const noexcept
{
    // Example: "yes" reads as 0 and so false, " 2" as true; a missing key without fallback gives
    // the default.
    return getIntValue (key, defaultValue ? 1 : 0) != 0;
}

float SxPropertySet::getFloatPropertyValue (juce::StringRef key, float defaultValue) const noexcept
{
    return ::getFloatPropertyValue (*this, key, defaultValue);
}

std::unique_ptr<juce::XmlElement> SxPropertySet::getXmlValue (juce::StringRef key) const
{
    return parseXml (getValue (key));
}

int SxPropertySet::getNumProperties() const
{
    const juce::ScopedLock sl (getLock());
    // Counts string pairs only; attachments become pairs only in the copy createXml writes.
    return const_cast<SxPropertySet*> (this)->getAllProperties().size();
}

//==============================================================================
bool SxPropertySet::addImage (SxImageRgbaBytes* image, const juce::String& name)
{
    return attachNamed (images, imageNames, image, name);
}

SxImageRgbaBytes* SxPropertySet::getImage (const juce::String& name) const
{
    return findNamed (images, imageNames, name);
}

bool SxPropertySet::addAlphaImage (SxImageAlphaByte* image, const juce::String& name)
{
    return attachNamed (alphaImages, alphaImageNames, image, name);
}

SxImageAlphaByte* SxPropertySet::getAlphaImage (const juce::String& name) const
{
    return findNamed (alphaImages, alphaImageNames, name);
}

bool SxPropertySet::addPropertySet (const SxPropertySet& set, const juce::String& name)
{
    // The set passed in is copied, so later changes to it do not reach the stored one.
    if (propertySetNames.contains (name))
        return false;

    propertySets.push_back (std::make_unique<SxPropertySet> (set));
    propertySetNames.add (name);
    return true;
}

SxPropertySet SxPropertySet::getPropertySet (const juce::String& name) const
{
    const int i = propertySetNames.indexOf (name);
    // Returning a copy leaves the stored nested set unchanged by whatever the caller does with it.
    return i >= 0 ? SxPropertySet (*propertySets[(size_t) i]) : SxPropertySet();
}

SxImageRgbaBytes* SxPropertySet::getImageAt (int index) const noexcept
{
    // Out-of-range indices, negatives included, give null.
    return juce::isPositiveAndBelow (index, (int) images.size()) ? images[(size_t) index] : nullptr;
}

// StringArray's index operator gives an empty string for an index out of range.
juce::String SxPropertySet::getImageName (int index) const { return imageNames[index]; }

SxImageAlphaByte* SxPropertySet::getAlphaImageAt (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, (int) alphaImages.size()) ? alphaImages[(size_t) index] : nullptr;
}

juce::String SxPropertySet::getAlphaImageName (int index) const { return alphaImageNames[index]; }

//==============================================================================
std::unique_ptr<juce::XmlElement> SxPropertySet::createXml (const juce::String&) const
{
    // Attachments are written into a copy, so this set's own pairs gain no image keys.
    SxPropertySet copy (*this);

    saveAttachments (copy, images, imageNames, imageKeys);
    saveAttachments (copy, alphaImages, alphaImageNames, alphaImageKeys);

    const juce::ScopedLock sl (getLock());
    auto top = std::make_unique<juce::XmlElement> ("plist");
    auto* dict = top->createNewChildElement ("dict");
    // The copy's pairs hold this set's pairs in their order followed by the attachment keys; each
    // becomes a key element and a string element.
    const auto& pairs = copy.getAllProperties();

    for (int i = 0; i < pairs.size(); ++i)
    {
        dict->createNewChildElement ("key")->addTextElement (pairs.getAllKeys()[i]);
        dict->createNewChildElement ("string")->addTextElement (pairs.getAllValues()[i]);
    }

    return top;
}

juce::String SxPropertySet::createXmlText() const
{
    return createXml()->toString (juce::XmlElement::TextFormat().singleLine());
}

void SxPropertySet::restoreFromXml (const juce::XmlElement& top)
{
    const juce::ScopedLock sl (getLock());
    auto& pairs = getAllProperties();

    if (pairs.size() > 0)
    {
        // propertyChanged is empty in this class, so these calls matter only to a subclass that
        // overrides it.
        pairs.clear();
        propertyChanged();
    }

    if (auto* dict = top.getFirstChildElement())
    {
        PairMerger merger (pairs);
        // Children are read two at a time as key then value, and a lone last key gets an empty
        // value. Example: key a, string 1, key a, string 2 leaves one pair a = 2 at the first
        // position.
        for (auto* child = dict->getFirstChildElement(); child != nullptr;)
        {
            auto* partner = child->getNextElement();
            merger.set (child->getAllSubText(), partner != nullptr ? partner->getAllSubText() : juce::String());
            child = partner != nullptr ? partner->getNextElement() : nullptr;
        }
    }

    // Images are rebuilt only after all pairs are in, since their counts, data and names are
    // pairs.
    restoreAttachments<SxImageRgbaBytes> (*this, imageKeys, &SxPropertySet::addImage);
    restoreAttachments<SxImageAlphaByte> (*this, alphaImageKeys, &SxPropertySet::addAlphaImage);

    if (pairs.size() > 0)
        propertyChanged();
}

bool SxPropertySet::restoreFromXmlText (const juce::String& text)
{
    if (auto xml = parseXml (text))
    {
        restoreFromXml (*xml);
        return true;
    }

    // clear empties the string pairs; the attachment lists are left as they are.
    clear();
    return false;
}

std::unique_ptr<juce::XmlElement> SxPropertySet::parseXml (const juce::String& text)
{
    const char* raw = text.toRawUTF8();
    // The byte length excludes the terminator, so the shape check sees exactly the document's
    // bytes.
    if (! isAcceptableXmlShape (raw, text.getNumBytesAsUTF8(), maxXmlDepth))
        return nullptr;

    return juce::parseXML (text);
}

//==============================================================================
bool SxPropertySet::writeToStream (juce::OutputStream& out) const
{
    auto& pairs = const_cast<SxPropertySet*> (this)->getAllProperties();
    const auto& keys = pairs.getAllKeys();
    const auto& values = pairs.getAllValues();

    // writeInt writes the count as 32-bit little-endian, as readFromStream reads it. Example: the
    // single pair a = 1 takes 8 bytes: the count, "a" and a zero, "1" and a zero.
    bool ok = out.writeInt (keys.size());
    for (int i = 0; i < keys.size() && ok; ++i)
    {
        const auto& key = keys.getReference (i);
        const juce::String value = values[i];
        // Each text goes out with its terminating zero, which marks its end for the reader; the
        // loop stops at the first failed write.
        ok = out.write (key.toRawUTF8(), key.getNumBytesAsUTF8() + 1)
             && out.write (value.toRawUTF8(), value.getNumBytesAsUTF8() + 1);
    }

    return ok;
}

void SxPropertySet::readFromStream (juce::InputStream& source)
{
    juce::BufferedInputStream in (source, streamBufferSize);

    char countBytes[4];
    // A stream shorter than the count field leaves the set unchanged.
    if (in.read (countBytes, 4) != 4)
        return;

    // The count is only an upper bound: every pair costs at least two bytes, so a damaged count
    // ends at the end of the stream and nothing is sized from it.
    const int count = (int) juce::ByteOrder::littleEndianInt (countBytes);
    PairMerger merger (getAllProperties());
    juce::MemoryBlock keyBytes, valueBytes;

    // A negative count runs no iterations; isExhausted stops a large count at the end of the data.
    for (int i = 0; i < count && ! in.isExhausted(); ++i)
    {
        bool terminated = false;
        const size_t keyLength = SxStreamText::readUntilZero (in, keyBytes, 256, terminated);
        // Long values grow in large steps, but never beyond what the stream still holds.
        const auto left = in.getNumBytesRemaining();
        // Example: with 10 bytes left the step is 10; with more than streamBufferSize left, or a
        // stream that cannot tell its remaining length (negative), it is streamBufferSize.
        const auto step = left >= 0 ? juce::jlimit ((juce::int64) 1, (juce::int64) streamBufferSize, left) : streamBufferSize;
        const size_t valueLength = SxStreamText::readUntilZero (in, valueBytes, (size_t) step, terminated);
        auto* key = static_cast<const char*> (keyBytes.getData());
        auto* value = static_cast<const char*> (valueBytes.getData());

        // Empty keys, lengths beyond the int that String::fromUTF8 takes and malformed UTF-8 drop
        // only this pair; reading goes on with the next.
        if (keyLength == 0 || keyLength > INT_MAX || valueLength > INT_MAX
            || ! SxStreamText::isValidUtf8 (key, keyLength) || ! SxStreamText::isValidUtf8 (value, valueLength))
            continue;

        merger.set (juce::String::fromUTF8 (key, (int) keyLength), juce::String::fromUTF8 (value, (int) valueLength));
    }
}
