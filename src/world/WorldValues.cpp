/*
 * Checks and repairs a world's settings against a table of named numeric fields, each an accessor
 * into a SurfMap with its lowest and highest value, and a smaller table of integer flags. Lookups
 * find a field by name, or by whether a given reference is that field's member of the given world.
 * Defaults come from a default-constructed SurfMap, read once in table order.
 * ReplaceUnusableWorldValues replaces values outside their ranges and flags other than 0 or 1 with
 * those defaults, holds channel grid cells beyond kChannelBound, and returns one note for each
 * change.
 */
#include "world/WorldValues.h"

#include "platform/CLocale.h"
#include "world/ChannelBound.h"
#include "world/SurfMap.h"

#include <cmath>
#include <string>

namespace kv {

namespace {

// Each entry is a name, a captureless lambda that returns a reference to the member of whichever
// world it is given, and the low and high ends of the field's range.
#define KV_WORLD_VALUE(name, member, low, high) {name, [](SurfMap& w) -> double& { return w.member; }, low, high}

// Heights within 10,000 km either way; the noise's position and scale within a million
// either way (the noise gives a finite value at any finite point); 90 degrees of tilt in
// radians as the Temperature page converts them.
constexpr double kHeight = 1e7;
constexpr double kBasis = 1e6;
constexpr double kNoiseExtra = 1000.0;
constexpr double kTilt = 90.0 * 0.017453292519943295;

// The order matters: DefaultValues and ReplaceUnusableWorldValues pair kFields[i] with
// defaults[i]. FieldNamed returns the first entry whose name matches, so names must stay unique.
const WorldValueField kFields[] = {
    KV_WORLD_VALUE("world size", circumference, kSmallestWorldSize, 1e7),
    KV_WORLD_VALUE("percent sea", waterPercent, 0.0, 100.0),
    KV_WORLD_VALUE("highest peak", maxAltitude, -kHeight, kHeight),
    KV_WORLD_VALUE("lowest depth", minAltitude, -kHeight, kHeight),
    KV_WORLD_VALUE("land size", landSize, 1.0, 10.0),
    KV_WORLD_VALUE("continental shelf level", shelfAltitude, -kHeight, kHeight),
    KV_WORLD_VALUE("basis position x", originX, -kBasis, kBasis),
    KV_WORLD_VALUE("basis position y", originY, -kBasis, kBasis),
    KV_WORLD_VALUE("basis position z", originZ, -kBasis, kBasis),
    KV_WORLD_VALUE("basis scale x", scaleX, -kBasis, kBasis),
    KV_WORLD_VALUE("basis scale y", scaleY, -kBasis, kBasis),
    KV_WORLD_VALUE("basis scale z", scaleZ, -kBasis, kBasis),
    KV_WORLD_VALUE("north pole longitude", axisLongitude, -360.0, 360.0),
    KV_WORLD_VALUE("north pole latitude", axisLatitude, -360.0, 360.0),
    // A negative exponent would send the altitudes next to the shelf to infinity.
    KV_WORLD_VALUE("exponent above sea level", exponentAbove, 0.0, 10.0),
    KV_WORLD_VALUE("exponent below sea level", exponentBelow, 0.0, 10.0),
    // The octave weights are lacunarity^(-roughness x octave): with these ends the largest
    // (0.1^(-1.49 x 19)) keeps a sum of twenty octaves well within single precision.
    KV_WORLD_VALUE("roughness", sourceParms.H, 0.01, 1.49),
    KV_WORLD_VALUE("lacunarity", sourceParms.lacunarity, 0.1, 12.0),
    KV_WORLD_VALUE("octaves", sourceParms.octaves, 1.0, 20.0),
    KV_WORLD_VALUE("noise parameter 1", sourceParms.extras[0], -kNoiseExtra, kNoiseExtra),
    KV_WORLD_VALUE("noise parameter 2", sourceParms.extras[1], -kNoiseExtra, kNoiseExtra),
    KV_WORLD_VALUE("noise parameter 3", sourceParms.extras[2], -kNoiseExtra, kNoiseExtra),
    KV_WORLD_VALUE("noise parameter 4", sourceParms.extras[3], -kNoiseExtra, kNoiseExtra),
    KV_WORLD_VALUE("noise parameter 5", sourceParms.extras[4], -kNoiseExtra, kNoiseExtra),
    KV_WORLD_VALUE("noise parameter 6", sourceParms.extras[5], -kNoiseExtra, kNoiseExtra),
    KV_WORLD_VALUE("noise parameter 7", sourceParms.extras[6], -kNoiseExtra, kNoiseExtra),
    KV_WORLD_VALUE("noise parameter 8", sourceParms.extras[7], -kNoiseExtra, kNoiseExtra),
    KV_WORLD_VALUE("light", climate.solarFactor, 0.00001, 10000.0),
    KV_WORLD_VALUE("greenhouse", climate.heatFactor, 0.0, 1000.0),
    KV_WORLD_VALUE("albedo", climate.albedo, 0.0, 1.0),
    KV_WORLD_VALUE("axis tilt", climate.axialTilt, -kTilt, kTilt),
    KV_WORLD_VALUE("temperature variance", climate.latitudeRange, 0.0, 1000.0),
    KV_WORLD_VALUE("random temperature", climate.temperatureNoise, 0.0, 1000.0),
    KV_WORLD_VALUE("random rainfall", climate.rainfallNoise, 0.0, 100000.0),
    KV_WORLD_VALUE("base rainfall", climate.rainfallBase, 0.0, 100000.0),
    KV_WORLD_VALUE("base temperature", climate.fixedMeanTemperature, -1000.0, 1000.0),
};

#undef KV_WORLD_VALUE

// The same shape as KV_WORLD_VALUE for int members, with no range: ReplaceUnusableWorldValues
// accepts only 0 and 1 for every flag.
#define KV_WORLD_FLAG(name, member) {name, [](SurfMap& w) -> int& { return w.member; }}

const WorldFlagField kFlags[] = {
    KV_WORLD_FLAG("shaping", shapingOn),
    KV_WORLD_FLAG("random origin", randomOrigin),
    KV_WORLD_FLAG("mirror latitude", mirrorLatitude),
    KV_WORLD_FLAG("mirror longitude", mirrorLongitude),
};

#undef KV_WORLD_FLAG

// A linear search comparing whole names. An unknown name falls back to the first entry ("world
// size") instead of failing, so a misspelt name in the accessors below would quietly return that
// field.
const WorldValueField& FieldNamed(const char* name)
{
    for (const WorldValueField& f : kFields)
        if (std::string(f.name) == name)
            return f;
    return kFields[0];
}

// The default world's numbers, in the order of kFields.
const std::vector<double>& DefaultValues()
{
    // Built on the first call, with thread-safe static initialisation. Each field is read from a
    // default-constructed SurfMap, so these defaults follow whatever SurfMap's constructor sets.
    static const std::vector<double> values = [] {
        SurfMap defaults;
        std::vector<double> v;
        for (const WorldValueField& f : kFields)
            v.push_back(f.field(defaults));
        return v;
    }();
    return values;
}

// The channels by the names the user knows them, in channel order.
const char* const kChannelNamesForNotes[kChannelGridCount] = {
    "roughness", "land offset", "rainfall", "temperature", "water level", "climate", "prescale"};

} // namespace

std::span<const WorldValueField> WorldValueFields() { return kFields; }

// Matches by address, not by value. `value` must be a reference to a member of this same `world`;
// an equal int held anywhere else gives nullptr.
const WorldFlagField* FindWorldFlagField(SurfMap& world, const int& value)
{
    for (const WorldFlagField& f : kFlags)
        if (&f.field(world) == &value)
            return &f;
    return nullptr;
}

const WorldValueField& RoughnessField() { return FieldNamed("roughness"); }
const WorldValueField& LacunarityField() { return FieldNamed("lacunarity"); }
const WorldValueField& OctavesField() { return FieldNamed("octaves"); }
// The index is clamped into the names array: a negative index gives "noise parameter 1", and one
// past the end gives the last name.
const WorldValueField& NoiseExtraField(int index)
{
    static const char* const names[kTexExtraCount] = {"noise parameter 1", "noise parameter 2", "noise parameter 3",
                                                      "noise parameter 4", "noise parameter 5", "noise parameter 6",
                                                      "noise parameter 7", "noise parameter 8"};
    return FieldNamed(names[index < 0 ? 0 : index >= kTexExtraCount ? kTexExtraCount - 1 : index]);
}

// By address like FindWorldFlagField: a double that is not one of `world`'s own fields gives
// nullptr even when its value equals one.
const WorldValueField* FindWorldValueField(SurfMap& world, const double& value)
{
    for (const WorldValueField& f : kFields)
        if (&f.field(world) == &value)
            return &f;
    return nullptr;
}

// The refusal message names the field and repeats the rejected text. The range is printed with %g,
// so an integral end such as 20 appears without decimals.
std::string WorldValueRefusal(const WorldValueField& field, const std::string& text)
{
    return std::string(field.name) + " \"" + text + "\" is not a number between " +
           FormatC("%g and %g", field.Lowest(), field.Highest());
}

std::vector<std::string> ReplaceUnusableWorldValues(SurfMap& world)
{
    std::vector<std::string> notes;
    const std::vector<double>& defaults = DefaultValues();
    // Walking kFields by index keeps defaults[i] paired with field i.
    for (std::size_t i = 0; i < std::size(kFields); ++i) {
        double& value = kFields[i].field(world);
        if (kFields[i].Usable(value))
            continue;
        notes.push_back(FormatC("The world's %s %g is outside %g to %g: the default %g is used instead.",
                                kFields[i].name, value, kFields[i].Lowest(), kFields[i].Highest(), defaults[i]));
        value = defaults[i];
    }
    // The flag defaults are built once, like DefaultValues, from a default-constructed world.
    static const std::vector<int> flagDefaults = [] {
        SurfMap defaultWorld;
        std::vector<int> v;
        for (const WorldFlagField& f : kFlags)
            v.push_back(f.field(defaultWorld));
        return v;
    }();
    for (std::size_t i = 0; i < std::size(kFlags); ++i) {
        const WorldFlagField& f = kFlags[i];
        int& value = f.field(world);
        // Any other value, such as 2 or -1, is replaced by the default flag value and noted.
        if (value == 0 || value == 1)
            continue;
        const int fallback = flagDefaults[i];
        notes.push_back(FormatC("The world's %s flag %d is neither 0 nor 1: the default %d is used instead.", f.name,
                                value, fallback));
        value = fallback;
    }
    for (int channel = 0; channel < kChannelGridCount; ++channel) {
        Grid2D* grid = world.grids[channel].get();
        // Only grids whose cells are float-sized are scanned; missing grids and grids of any other
        // element size are skipped.
        if (grid == nullptr || grid->ElementSize() != sizeof(float))
            continue;
        float* cells = grid->DataAs<float>();
        std::size_t held = 0;
        for (std::size_t i = 0; i < grid->CellCount(); ++i) {
            // A NaN cell fails this comparison, so NaN cells fall through together with infinite
            // and out-of-range ones to HoldToChannelBound.
            if (std::fabs(cells[i]) <= kChannelBound)
                continue;
            cells[i] = HoldToChannelBound(cells[i], 0.0f);
            ++held;
        }
        // One note per channel with the count of cells changed; singular or plural wording is
        // chosen from whether held is 1.
        if (held != 0)
            notes.push_back(FormatC("The world's %s channel holds %zu %s not a number, infinite or beyond %g either "
                                    "way: %s read as 0 or the nearer of -%g and %g.",
                                    kChannelNamesForNotes[channel], held, held == 1 ? "cell that is" : "cells that are",
                                    static_cast<double>(kChannelBound), held == 1 ? "it is" : "they are",
                                    static_cast<double>(kChannelBound), static_cast<double>(kChannelBound)));
    }
    // An empty list means the world was left unchanged.
    return notes;
}

} // namespace kv
