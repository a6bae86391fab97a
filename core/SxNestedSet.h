#pragma once

#include "core/SxGeometryMath.h"
#include "core/SxPropertySet.h"

// The geometry records keep their settings as a nested set stored in the parent as the one-line
// text of its XML property list, so that they survive the stream form, which carries text only.
namespace sxnested
{
    inline void store (SxPropertySet& parent, const juce::String& key, const SxPropertySet& nested)
    {
        parent.setString (key, nested.createXmlText());
    }

    // False when the parent holds no nested set under the key (absent, or text that is not XML).
    inline bool fetch (const SxPropertySet& parent, const juce::String& key, SxPropertySet& nested)
    {
        return parent.containsKey (key) && nested.restoreFromXmlText (parent.getValue (key, {}));
    }

    // A stored count, never more than the values the set holds: a damaged count must not make a
    // reader allocate or loop for data that is not there.
    inline int cappedCount (const SxPropertySet& set, int storedCount)
    {
        return juce::jlimit (0, set.getNumProperties(), storedCount);
    }

    // A number as the framework parses it, with NaN, infinities and values beyond float read as 0.
    inline float readFloat (const SxPropertySet& set, const juce::String& key)
    {
        return sxgeom::toFiniteFloat (set.getDoubleValue (key, 0.0));
    }
}
