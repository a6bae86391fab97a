// Loads a shading from arbitrary stored text, checks that saving what was loaded is a fixed
// point, then lights a small picture with whatever values the text held.
#include "core/SxFloatMap.h"
#include "core/SxImageRgbaBytes.h"
#include "core/SxPropertySet.h"
#include "gpu/SxMaterial.h"
#include "gpu/SxShading.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Stored values reach the shading as text that the property-set readers have checked to be
    // UTF-8; the framework's text type reads past the end of anything else.
    const auto* text = reinterpret_cast<const char*> (data);
    if (! juce::CharPointer_UTF8::isValidString (text, (int) size))
        return 0;
    SxPropertySet parent;
    parent.setValue ("SxShading", juce::String::fromUTF8 (text, (int) size));

    SxShading shading;
    shading.loadFromPropertySet (parent, "SxShading");
    if (shading.lights.size() > SxShading::maxLoadedLights)
        std::abort();

    SxPropertySet first, second;
    shading.saveToPropertySet (first, "s");
    SxShading reloaded;
    reloaded.loadFromPropertySet (first, "s");
    reloaded.saveToPropertySet (second, "s");
    if (first.getValue ("s") != second.getValue ("s"))
        std::abort();

    SxImageRgbaBytes picture (7, 5);
    SxFloatMap relief (7, 5);
    for (int i = 0; i < 35; ++i)
    {
        picture.setPixel (sxMakePixel (i * 7, i * 13, i * 29, 255 - i), i % 7, i / 7);
        relief.values[i] = (float) ((i * 37) % 11) * 0.7f;
    }
    SxMaterial material;
    material.refraction = shading.caustic;
    material.prepare (&relief, false);
    shading.prepareLights (&picture, &material, true);
    shading.illuminate (&picture, &picture, nullptr, &relief, &material, 1.0f, nullptr);
    // A pool light forces the per-pixel path; both must cope with any stored value.
    auto* pool = new SxLight (shading.ambientLight, shading.highlightWidth, shading.caustic);
    pool->lightType = 1;
    shading.lights.add (pool);
    shading.prepareLights (&picture, &material, false);
    shading.illuminate (&picture, &picture, nullptr, &relief, &material, 0.5f, nullptr);
    return 0;
}
