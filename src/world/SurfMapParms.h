// World parameters given on the command line.
#pragma once

#include "world/SurfMap.h"

#include <string>
#include <vector>

namespace kv {

// Parses one world-parameter value of the command line into `world`:
//   "temp=mean[,latitude range[,temperature noise]]": the fixed mean temperature
//       (degrees Celsius, and the fixed temperature is switched on) and climate doubles
//       5 and 6;
//   "rain=noise[,base]": climate doubles 7 and 8;
//   anything else is the comma-separated list of a "parms=" value: seed, circumference,
//       waterPercent, maxAltitude, minAltitude, landSize, randomOrigin, origin x y z,
//       scale x y z, shapingOn, shelfAltitude, basisId, H, lacunarity, octaves, extras
//       1 to 8, axisLongitude, axisLatitude, exponentAbove, exponentBelow, mirrorLatitude,
//       mirrorLongitude, climate doubles 1 to 8.
// "temp=" and "rain=" match in any case. A list may stop after any item (and end in
// commas); the fields after it keep their values. Every item given is used or the whole
// value is refused: an item that is not wholly a number (blanks around it aside), an
// integer item that is not a whole number within the int range (a flag: random origin,
// shaping, a mirror, that is not 0 or 1), a number outside its range (world/WorldValues.h;
// the refusal names the range), an empty item before another, more items than the
// form sets, or no item at all. sphericalMapping becomes 1. Returns 0, or -1 with `world`
// unchanged; `reading`, when given, says how many items were taken, or which value and
// item refused and why ("item 4: highest peak \"abc\" is not a number between ...").
struct ParmsReading {
    int numbers = 0;
    std::string refused;
    std::size_t refusedValue = 0; // the index of the refused value among those given
};
int ParseTempRainParam(SurfMap& world, const std::string& text, ParmsReading* reading = nullptr);

// Several values as above, at most one of each form (a list, "temp=", "rain="), taken
// together or not at all: a second value of one form is refused, and so is an item that
// sets a field an earlier value set (the list's last items are the climate doubles that
// "temp=" and "rain=" set).
int ParseWorldParms(SurfMap& world, const std::vector<std::string>& values, ParmsReading* reading = nullptr);

} // namespace kv
