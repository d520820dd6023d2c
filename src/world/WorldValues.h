// The numbers a world can hold. Every parameter of a world is a finite number within single
// precision: the evaluation carries altitudes, their factors, the climate and the channel
// grids as floats, and a larger value draws the world flat (or not at all). The world's size
// (its circumference) is above zero. Every field and text that sets a world value refuses
// anything else; a stored world that holds such a value is read with the value replaced by
// its default and a note saying so; so is a channel cell outside the channels' bound.
#pragma once

#include <cfloat>
#include <span>
#include <string>
#include <vector>

namespace kv {

class SurfMap;

inline constexpr double kLargestWorldValue = FLT_MAX;
// The smallest world size (km): the smallest the parameter text, which writes five decimals,
// writes as other than 0, so that a size a world holds reads back as one.
inline constexpr double kSmallestWorldSize = 0.00001;

bool UsableWorldValue(double value);
bool UsableWorldSize(double value);

// One number of a world: its name as the user knows it and where it lives.
struct WorldValueField {
    const char* name;
    double& (*field)(SurfMap&);
    bool size; // a size: above zero
    bool Usable(double value) const { return size ? UsableWorldSize(value) : UsableWorldValue(value); }
    // The range the value must lie in.
    double Lowest() const { return size ? kSmallestWorldSize : -kLargestWorldValue; }
    double Highest() const { return kLargestWorldValue; }
};
// Every number of a world's parameters (the noise record's sample point excepted: it is
// written before every evaluation).
std::span<const WorldValueField> WorldValueFields();
// The field of a number of `world`, or null when `value` is not one of its numbers.
const WorldValueField* FindWorldValueField(SurfMap& world, const double& value);

// What a refused value says: `highest peak "1e40" is not a number between -3.40282e+38 and
// 3.40282e+38`, the text as it was given.
std::string WorldValueRefusal(const WorldValueField& field, const std::string& text);

// Replaces every number of `world` that it cannot hold by the default world's; one note
// per value replaced ("The world's highest peak 1e+40 cannot be used: the default 9144 is
// used instead."), none when every value is usable. A channel cell that is NaN, infinite or
// beyond the channels' bound (ChannelBound.h) is held as the bound holds a value, NaN read as
// 0, with one note per channel that held any.
std::vector<std::string> ReplaceUnusableWorldValues(SurfMap& world);

} // namespace kv
