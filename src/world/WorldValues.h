// The numbers a world can hold. Every parameter of a world has one range, listed once in
// WorldValues.cpp: the range its field or slider on the World Settings pages gives, and for
// the others one within which every altitude the world evaluates stays finite (the
// evaluation carries altitudes, their factors and the climate as floats). Every field, text
// and command-line value that sets a world value refuses a number outside its range; a
// stored world that holds one is read with the value replaced by its default and a note
// saying so; so is a channel cell outside the channels' bound, and a flag other than 0 or 1.
#pragma once

#include <cfloat>
#include <span>
#include <string>
#include <vector>

namespace kv {

class SurfMap;

// The smallest world size (km): the smallest the parameter text, which writes five decimals,
// writes as other than 0, so that a size a world holds reads back as one.
inline constexpr double kSmallestWorldSize = 0.00001;

// One number of a world: its name as the user knows it, where it lives and its range (in
// the stored units: metres, kilometres, degrees Celsius, cm/yr, radians).
struct WorldValueField {
    const char* name;
    double& (*field)(SurfMap&);
    double lowest;
    double highest;
    bool Usable(double value) const { return value >= lowest && value <= highest; } // NaN is not
    double Lowest() const { return lowest; }
    double Highest() const { return highest; }
};
// Every number of a world's parameters (the noise record's sample point excepted: it is
// written before every evaluation).
std::span<const WorldValueField> WorldValueFields();
// The field of a number of `world`, or null when `value` is not one of its numbers.
const WorldValueField* FindWorldValueField(SurfMap& world, const double& value);
// The noise record's numbers'.
const WorldValueField& RoughnessField();
const WorldValueField& LacunarityField();
const WorldValueField& OctavesField();
const WorldValueField& NoiseExtraField(int index); // 0..7

// What a refused value says: `highest peak "1e40" is not a number between -1e+07 and
// 1e+07`, the text as it was given.
std::string WorldValueRefusal(const WorldValueField& field, const std::string& text);

// The flags of a world that are 0 or 1 (shaping, random origin, the mirrors): their names.
struct WorldFlagField {
    const char* name;
    int& (*field)(SurfMap&);
};
const WorldFlagField* FindWorldFlagField(SurfMap& world, const int& value);

// Replaces every number of `world` outside its range by the default world's; one note per
// value replaced ("The world's highest peak 1e+40 is outside -1e+07 to 1e+07: the default
// 9144 is used instead."), none when every value is usable; the same for a flag other than
// 0 or 1. A channel cell that is NaN, infinite or beyond the channels' bound (ChannelBound.h)
// is held as the bound holds a value, NaN read as 0, with one note per channel that held any.
std::vector<std::string> ReplaceUnusableWorldValues(SurfMap& world);

} // namespace kv
