#pragma once

#include "core/SxPlacement.h"
#include "core/SxPropertySet.h"

#include <memory>

// A placement with its corners updated.
inline SxPlacement makePlacement (float cx, float cy, float w, float h, double orientation = 0.0)
{
    SxPlacement p;
    p.center = { cx, cy };
    p.scale = { w, h };
    p.orientation = orientation;
    p.updateCorners();
    return p;
}

// Stores a hand-made nested set under the key the way the geometry records store theirs.
inline void storeNested (SxPropertySet& parent, const juce::String& key, SxPropertySet& nested)
{
    std::unique_ptr<juce::XmlElement> xml (nested.createXml ("nested"));
    parent.setValue (key, xml.get());
}
