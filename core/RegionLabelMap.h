#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// One 16-bit label per pixel, row-major, all 0 after construction; filled by the
// connected-region labelling of masks.
struct RegionLabelMap
{
    RegionLabelMap (int width, int height);
    RegionLabelMap (const RegionLabelMap&) = delete;
    RegionLabelMap& operator= (const RegionLabelMap&) = delete;
    RegionLabelMap (RegionLabelMap&&) noexcept = default;
    RegionLabelMap& operator= (RegionLabelMap&&) noexcept = default;

    juce::uint16* labels = nullptr;
    int width = 0, height = 0;

    juce::uint16 get (int x, int y) const noexcept { return labels[(size_t) y * (size_t) width + (size_t) x]; }
    void set (int x, int y, juce::uint16 v) noexcept { labels[(size_t) y * (size_t) width + (size_t) x] = v; }

private:
    std::vector<juce::uint16> storage;
};
