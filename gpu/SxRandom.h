#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

// The generator every effect render seeds from its stored seed and then draws from, so that the same
// settings give the same picture. It is the 48-bit linear congruential step of juce::Random
// (multiplier 0x5DEECE66D, addend 11). Its state lives per thread: a preview render and a
// full-resolution render running at the same time each keep their own sequence.

// Sets the calling thread's generator to the seed, sign-extended to 64 bits, and marks it seeded.
void seedRandom (int seed);

// The next value of the calling thread's generator in [0, 0.99999988]; a generator that nothing
// has seeded seeds itself once from the clock first.
float randomFloat();

// Replaces the calling thread's state with a mix of a and b and returns its next value: the same
// arguments always give the same value, whatever was drawn before. Does not mark the generator seeded.
float seededRandomFloat (int a, int b);

// The next value of the framework's process-wide system generator, never reproducible.
float systemRandomFloat();

// Points on a grid of the given spacing covering width x height plus a margin, each moved by up to
// half a spacing in x and y, row by row. Seeds the generator with the seed. A spacing below 1 gives
// no points.
void makeJitteredGrid (std::vector<juce::Point<float>>& points, int width, int height, int spacing, int seed);

// Per-tile colour curves: each channel's curve shifts the mid-tones by a seeded random offset scaled
// by the channel's amount and leaves black and white fixed. Each curve gets 256 entries. Leaves the
// generator in the state of its third draw.
void makeColorVariationCurves (int seed, float redAmount, float greenAmount, float blueAmount,
                               std::vector<uint8_t>& redCurve, std::vector<uint8_t>& greenCurve,
                               std::vector<uint8_t>& blueCurve);

// The same with the curves before the amounts.
void makeColorVariationCurves (int seed, std::vector<uint8_t>& redCurve, std::vector<uint8_t>& greenCurve,
                               std::vector<uint8_t>& blueCurve, float redAmount, float greenAmount, float blueAmount);
