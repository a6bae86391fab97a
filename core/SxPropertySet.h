#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

class SxImageRgbaBytes;
class SxImageAlphaByte;

// The settings dictionary: the framework's PropertySet (text keys to text values, in insertion
// order, guarded by the set's own re-entrant lock) plus three named attachment lists: colour
// images, 8-bit images and nested sets. The set holds one reference on every attached image.
//
// Byte forms: createXml/restoreFromXml (the "plist" property list, which carries the attached
// images as string properties) and writeToStream/readFromStream (int32 count, then zero-terminated
// UTF-8 key and value texts). Neither carries the nested-set list.
class SxPropertySet : public juce::PropertySet
{
public:
    SxPropertySet();
    SxPropertySet (const SxPropertySet& other);
    SxPropertySet& operator= (const SxPropertySet& other);
    ~SxPropertySet() override;

    //==============================================================================
    // Typed setters. Values are stored as text: bools as "1"/"0", ints in decimal, floats as
    // printf's %g with six significant digits (written without the locale). An empty key stores
    // nothing; setting a key to the text it already has changes nothing.
    void setBool (const juce::String& key, bool value);
    void setInt (const juce::String& key, int value);
    void setFloat (const juce::String& key, float value);
    void setDouble (const juce::String& key, double value);
    void setString (const juce::String& key, const juce::String& value);

    // The framework's setValue, except that an XML element is stored as its one-line document
    // with the XML declaration (the framework's own version drops the declaration).
    using juce::PropertySet::setValue;
    void setValue (juce::StringRef key, const juce::XmlElement* xml);

    //==============================================================================
    // Getters. A missing key gives the fallback set's answer, else the default. Integers and bools
    // read the text as the C library's atoi does (leading white space, a sign, digits up to the
    // first other character; 0 when there are none), saturating instead of overflowing.
    int getIntValue (juce::StringRef key, int defaultValue = 0) const noexcept;
    bool getBoolValue (juce::StringRef key, bool defaultValue = false) const noexcept;
    float getFloatPropertyValue (juce::StringRef key, float defaultValue = 0.0f) const noexcept;

    // The value parsed as an XML document (see parseXml); null when missing or not acceptable XML.
    std::unique_ptr<juce::XmlElement> getXmlValue (juce::StringRef key) const;

    // Number of string properties.
    int getNumProperties() const;

    //==============================================================================
    // Attachments. An add under a name already used in that list is refused and returns false
    // (no reference is taken then). Getters return the first entry with the name, or null, and
    // add no reference: the set keeps its own.
    bool addImage (SxImageRgbaBytes* image, const juce::String& name);
    bool addImage (const juce::String& name, SxImageRgbaBytes* image) { return addImage (image, name); }
    SxImageRgbaBytes* getImage (const juce::String& name) const;

    bool addAlphaImage (SxImageAlphaByte* image, const juce::String& name);
    bool addAlphaImage (const juce::String& name, SxImageAlphaByte* image) { return addAlphaImage (image, name); }
    SxImageAlphaByte* getAlphaImage (const juce::String& name) const;

    // Stores a copy of the set (images shared, nested sets copied) under the name.
    bool addPropertySet (const SxPropertySet& set, const juce::String& name);
    bool addPropertySet (const juce::String& name, const SxPropertySet& set) { return addPropertySet (set, name); }
    // A copy of the nested set with the name, or an empty set.
    SxPropertySet getPropertySet (const juce::String& name) const;

    int getNumImages() const noexcept { return (int) images.size(); }
    SxImageRgbaBytes* getImageAt (int index) const noexcept;
    juce::String getImageName (int index) const;
    int getNumAlphaImages() const noexcept { return (int) alphaImages.size(); }
    SxImageAlphaByte* getAlphaImageAt (int index) const noexcept;
    juce::String getAlphaImageName (int index) const;
    int getNumPropertySets() const noexcept { return (int) propertySets.size(); }

    //==============================================================================
    // XML property list: "plist" > "dict" > alternating "key" and "string" elements, the set's
    // own pairs first, then "propertyImageCount", "propertyImage<i>_data", "propertyPath<i>" and
    // the same for the 8-bit images ("propertyAlpha..."). The name is accepted for the callers'
    // sake and does not change the "plist" tag. The caller owns the element.
    std::unique_ptr<juce::XmlElement> createXml (const juce::String& name = {}) const;

    // createXml as a one-line document with the XML declaration, as nested sets are stored.
    juce::String createXmlText() const;

    // Replaces the string pairs by the list's (children of top's first child, read as key/value
    // pairs), then attaches the images the list describes and removes their path keys.
    void restoreFromXml (const juce::XmlElement& top);

    // Parses text with parseXml and restores from it. On text that is not an acceptable document
    // the set's string pairs are cleared and false is returned.
    bool restoreFromXmlText (const juce::String& text);

    // The framework's XML parser behind checks made first: documents with a "<!" declaration
    // other than comments and CDATA (a document type declaration among them) or with processing
    // instructions after the first element are refused (the writers emit neither), and so are
    // documents nested deeper than maxXmlDepth elements.
    // Null on refusal or parse error.
    static constexpr int maxXmlDepth = 64;
    static std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text);

    //==============================================================================
    // Stream form of the string pairs. Returns false when the stream reported a failed write.
    bool writeToStream (juce::OutputStream& out) const;

    // Merges the pairs of a stream form into the set (equal keys replaced in place, new keys
    // appended, pairs with an empty key or text that is not UTF-8 dropped). Reads ahead through a
    // buffer, so the source's position afterwards is past the pairs; read this form last.
    void readFromStream (juce::InputStream& in);

    // Size of the read-ahead buffer and of the growth step for long values.
    static constexpr int streamBufferSize = 231072;

protected:
    void propertyChanged() override {}

private:
    std::vector<SxImageRgbaBytes*> images;
    juce::StringArray imageNames;
    std::vector<SxImageAlphaByte*> alphaImages;
    juce::StringArray alphaImageNames;
    std::vector<std::unique_ptr<SxPropertySet>> propertySets;
    juce::StringArray propertySetNames;

    void copyAttachmentsFrom (const SxPropertySet& other);
    void releaseAttachments();
};

// Formats a value like printf's "%g" with six significant digits, independent of the locale.
juce::String formatFloatG (double value);

// The C library's atoi reading of a text, saturated to the int range instead of overflowing.
int parseIntLikeAtoi (juce::StringRef text) noexcept;

// The float value of a key: getDoubleValue with the default widened, narrowed to float.
float getFloatPropertyValue (const juce::PropertySet& set, juce::StringRef key, float defaultValue = 0.0f);
