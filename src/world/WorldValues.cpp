#include "world/WorldValues.h"

#include "platform/CLocale.h"
#include "world/ChannelBound.h"
#include "world/SurfMap.h"

#include <cmath>

namespace kv {

bool UsableWorldValue(double value) { return std::isfinite(value) && std::fabs(value) <= kLargestWorldValue; }

bool UsableWorldSize(double value) { return UsableWorldValue(value) && value >= kSmallestWorldSize; }

namespace {

#define KV_WORLD_VALUE(name, member) {name, [](SurfMap& w) -> double& { return w.member; }, false}

const WorldValueField kFields[] = {
    {"world size", [](SurfMap& w) -> double& { return w.circumference; }, true},
    KV_WORLD_VALUE("percent sea", waterPercent),
    KV_WORLD_VALUE("highest peak", maxAltitude),
    KV_WORLD_VALUE("lowest depth", minAltitude),
    KV_WORLD_VALUE("land size", landSize),
    KV_WORLD_VALUE("continental shelf level", shelfAltitude),
    KV_WORLD_VALUE("basis position x", originX),
    KV_WORLD_VALUE("basis position y", originY),
    KV_WORLD_VALUE("basis position z", originZ),
    KV_WORLD_VALUE("basis scale x", scaleX),
    KV_WORLD_VALUE("basis scale y", scaleY),
    KV_WORLD_VALUE("basis scale z", scaleZ),
    KV_WORLD_VALUE("north pole longitude", axisLongitude),
    KV_WORLD_VALUE("north pole latitude", axisLatitude),
    KV_WORLD_VALUE("exponent above sea level", exponentAbove),
    KV_WORLD_VALUE("exponent below sea level", exponentBelow),
    KV_WORLD_VALUE("roughness", sourceParms.H),
    KV_WORLD_VALUE("lacunarity", sourceParms.lacunarity),
    KV_WORLD_VALUE("octaves", sourceParms.octaves),
    KV_WORLD_VALUE("noise parameter 1", sourceParms.extras[0]),
    KV_WORLD_VALUE("noise parameter 2", sourceParms.extras[1]),
    KV_WORLD_VALUE("noise parameter 3", sourceParms.extras[2]),
    KV_WORLD_VALUE("noise parameter 4", sourceParms.extras[3]),
    KV_WORLD_VALUE("noise parameter 5", sourceParms.extras[4]),
    KV_WORLD_VALUE("noise parameter 6", sourceParms.extras[5]),
    KV_WORLD_VALUE("noise parameter 7", sourceParms.extras[6]),
    KV_WORLD_VALUE("noise parameter 8", sourceParms.extras[7]),
    KV_WORLD_VALUE("light", climate.solarFactor),
    KV_WORLD_VALUE("greenhouse", climate.heatFactor),
    KV_WORLD_VALUE("albedo", climate.albedo),
    KV_WORLD_VALUE("axis tilt", climate.axialTilt),
    KV_WORLD_VALUE("temperature variance", climate.latitudeRange),
    KV_WORLD_VALUE("random temperature", climate.temperatureNoise),
    KV_WORLD_VALUE("random rainfall", climate.rainfallNoise),
    KV_WORLD_VALUE("base rainfall", climate.rainfallBase),
    KV_WORLD_VALUE("base temperature", climate.fixedMeanTemperature),
};

#undef KV_WORLD_VALUE

// The default world's numbers, in the order of kFields.
const std::vector<double>& DefaultValues()
{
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

const WorldValueField* FindWorldValueField(SurfMap& world, const double& value)
{
    for (const WorldValueField& f : kFields)
        if (&f.field(world) == &value)
            return &f;
    return nullptr;
}

std::string WorldValueRefusal(const WorldValueField& field, const std::string& text)
{
    return std::string(field.name) + " \"" + text + "\" is not a number between " +
           FormatC("%g and %g", field.Lowest(), field.Highest());
}

std::vector<std::string> ReplaceUnusableWorldValues(SurfMap& world)
{
    std::vector<std::string> notes;
    const std::vector<double>& defaults = DefaultValues();
    for (std::size_t i = 0; i < std::size(kFields); ++i) {
        double& value = kFields[i].field(world);
        if (kFields[i].Usable(value))
            continue;
        notes.push_back(FormatC("The world's %s %g cannot be used: the default %g is used instead.", kFields[i].name,
                                value, defaults[i]));
        value = defaults[i];
    }
    for (int channel = 0; channel < kChannelGridCount; ++channel) {
        Grid2D* grid = world.grids[channel].get();
        if (grid == nullptr || grid->ElementSize() != sizeof(float))
            continue;
        float* cells = grid->DataAs<float>();
        std::size_t held = 0;
        for (std::size_t i = 0; i < grid->CellCount(); ++i) {
            if (std::fabs(cells[i]) <= kChannelBound)
                continue;
            cells[i] = HoldToChannelBound(cells[i], 0.0f);
            ++held;
        }
        if (held != 0)
            notes.push_back(FormatC("The world's %s channel holds %zu %s not a number, infinite or beyond %g either "
                                    "way: %s read as 0 or the nearer of -%g and %g.",
                                    kChannelNamesForNotes[channel], held, held == 1 ? "cell that is" : "cells that are",
                                    static_cast<double>(kChannelBound), held == 1 ? "it is" : "they are",
                                    static_cast<double>(kChannelBound), static_cast<double>(kChannelBound)));
    }
    return notes;
}

} // namespace kv
