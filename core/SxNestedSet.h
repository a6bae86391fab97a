#pragma once

#include "core/SxGeometryMath.h"
#include "core/SxPropertySet.h"

#include <memory>

// The geometry records keep their settings as a nested set stored in the parent as the one-line
// text of its XML property list, so that they survive the stream form, which carries text only.
namespace sxnested
{
    inline void store (SxPropertySet& parent, const juce::String& key, SxPropertySet& nested)
    {
        std::unique_ptr<juce::XmlElement> xml (nested.createXml ("nested"));
        parent.setValue (key, xml.get());
    }

    // False when the parent holds no nested set under the key (absent, or text that is not XML).
    inline bool fetch (const SxPropertySet& parent, const juce::String& key, SxPropertySet& nested)
    {
        if (! parent.containsKey (key))
            return false;

        std::unique_ptr<juce::XmlElement> xml (parent.getXmlValue (key));
        if (xml == nullptr)
            return false;

        nested.restoreFromXml (*xml);
        return true;
    }

    // A stored count, never more than the values the set holds: a damaged count must not make a
    // reader allocate or loop for data that is not there.
    inline int cappedCount (SxPropertySet& set, int storedCount)
    {
        return juce::jlimit (0, set.getAllProperties().size(), storedCount);
    }

    // A number as the framework parses it, with NaN and infinities read as 0.
    inline float readFloat (const SxPropertySet& set, const juce::String& key)
    {
        return sxgeom::toFiniteFloat (set.getDoubleValue (key, 0.0));
    }
}
