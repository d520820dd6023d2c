// The world parameters as text: the "FracParms" ... "FracParmsEnd" block of world
// parameter files, and the values of the command line's "temp=", "rain=" and "parms=".
#include "world/SurfMapParms.h"

#include "platform/AtomicFile.h"
#include "platform/CLocale.h"
#include "base/text/CExpression.h"
#include "base/MessageService.h"
#include "base/text/CTokenizer.h"
#include "world/WorldValues.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cctype>
#include <cmath>
#include <limits>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace kv {

namespace {

constexpr int kProceduralHead = 5; // H, lacunarity, octaves, extras 1 and 2; extras 3 to 8 follow

// "inf", "infinity" or "nan" in any case: how the C library writes numbers that are not
// finite, and what the expression reader stops at.
bool IsNotANumberWord(const CTokenizer& tokenizer)
{
    if (tokenizer.GetToken() != kTokIdentifier)
        return false;
    std::string word = tokenizer.GetTokenText();
    for (char& c : word)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return word == "inf" || word == "infinity" || word == "nan";
}

std::string JoinDoubles(const double* values, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += FormatC(i ? ", %0.5f" : "%0.5f", values[i]);
    return text;
}

} // namespace

// ---------------------------------------------------------------------------------------
// The text block

bool SurfMap::UsableLacunarity(double value)
{
    constexpr double kSmallestWritten = 0.000005; // "%0.5f" writes 0.00001
    return std::isfinite(value) && value >= kSmallestWritten;
}

int SurfMap::WriteParms(std::FILE* file, const CTokenizer& tokenizer) const
{
    if (file == nullptr)
        return -1;
    auto key = [&](int id) { return tokenizer.GetKeywordName(id); };
    const TexParms& p = sourceParms;
    double procedural[3 + kTexExtraCount] = {p.H, p.lacunarity, p.octaves};
    std::copy(p.extras, p.extras + kTexExtraCount, procedural + 3);
    double climateDoubles[ClimateParms::kModelDoubleCount];
    for (int i = 0; i < ClimateParms::kModelDoubleCount; ++i)
        climateDoubles[i] = climate.GetModelDouble(i);

    std::string text;
    text += FormatC("%s\n", key(kw::FracParms).c_str());
    text += FormatC("%s %d, %d\n", key(kw::Type).c_str(), basisId, sphericalMapping);
    text += FormatC("%s %d\n", key(kw::Seed).c_str(), p.seed);
    text += key(kw::Procedural) + " " + JoinDoubles(procedural, 3 + kTexExtraCount) + "\n";
    text += FormatC("%s %0.5f, %0.5f, %d, %d\n", key(kw::Axis).c_str(), axisLongitude, axisLatitude, axisRotate,
                    axisShiftsGrids);
    text += FormatC("%s %0.5f, %0.5f, %0.5f\n", key(kw::Position).c_str(), originX, originY, originZ);
    text += FormatC("%s %0.5f, %0.5f, %0.5f\n", key(kw::Range).c_str(), scaleX, scaleY, scaleZ);
    text += FormatC("%s %0.5f, %0.5f, %0.5f, %0.5f, %0.5f, %0.5f, %d\n", key(kw::World).c_str(), waterPercent,
                    shelfAltitude, maxAltitude, minAltitude, landSize, circumference, shapingOn);
    text += FormatC("%s %0.5f, %0.5f, %d, %d, %d\n", key(kw::Misc).c_str(), exponentAbove, exponentBelow,
                    mirrorLatitude, mirrorLongitude, randomOrigin);
    text += key(kw::Climate) + " " + JoinDoubles(climateDoubles, ClimateParms::kModelDoubleCount) + "\n";
    text += FormatC("%s\n", key(kw::FracParmsEnd).c_str());
    std::fputs(text.c_str(), file);
    return std::ferror(file) ? -1 : 0;
}

int SurfMap::ReadParms(CTokenizer& tokenizer, std::vector<std::string>* replaced)
{
    // Values are separated by commas (blanks are accepted too). A value whose expression
    // does not parse leaves its field as it was. A number the world cannot hold (one that
    // overflows, such as "1e400", or lies beyond single precision) and the words "inf" and
    // "nan" (signed or not: what such numbers were once written as) are taken, and replaced
    // by their defaults once the block is read.
    auto stepOverComma = [&] {
        if (tokenizer.GetToken() == kTokComma)
            tokenizer.NextToken();
    };
    auto commaFollows = [&] { return tokenizer.GetToken() == kTokComma; };
    auto readDouble = [&](double& field) {
        stepOverComma();
        const double value = ReadExpressionDouble(tokenizer);
        if (!ExpressionError()) {
            field = value;
        } else if (IsNotANumberWord(tokenizer)) {
            field = std::tolower(static_cast<unsigned char>(tokenizer.GetTokenText()[0])) == 'i'
                        ? HUGE_VAL
                        : std::numeric_limits<double>::quiet_NaN();
            tokenizer.NextToken();
        }
    };
    // Integers take the whole int range: the block writes INT_MIN as such (a "parms=" list
    // can leave it in the seed or randomOrigin), so it must read back as INT_MIN, where
    // the expression reader's int form would stop at -2147483647.
    auto readInt = [&](int& field) {
        stepOverComma();
        const double value = ReadExpressionDouble(tokenizer);
        if (ExpressionError())
            return;
        field = std::isnan(value) || value >= static_cast<double>(INT_MAX) ? INT_MAX
                : value <= static_cast<double>(INT_MIN) ? INT_MIN
                                                        : static_cast<int>(value);
    };

    TexParms& p = sourceParms;
    if (tokenizer.GetToken() == kw::FracParms)
        tokenizer.NextToken();
    for (;;) {
        const int token = tokenizer.GetToken();
        if (token == kTokEnd || token == kw::FracParmsEnd) {
            for (const std::string& note : ReplaceUnusableWorldValues(*this))
                if (replaced)
                    replaced->push_back(note);
            if (token == kTokEnd)
                return -1;
            tokenizer.NextToken();
            return 0;
        }
        tokenizer.NextToken();
        switch (token) {
        case kw::Type:
            readInt(basisId);
            if (commaFollows())
                readInt(sphericalMapping);
            break;
        case kw::Seed:
            readInt(p.seed);
            break;
        case kw::Procedural: {
            double head[kProceduralHead] = {p.H, p.lacunarity, p.octaves, p.extras[0], p.extras[1]};
            for (double& v : head)
                readDouble(v);
            p.H = head[0];
            if (SurfMap::UsableLacunarity(head[1]))
                p.lacunarity = head[1];
            p.octaves = head[2];
            p.extras[0] = head[3];
            p.extras[1] = head[4];
            if (commaFollows())
                for (int i = 2; i < kTexExtraCount; ++i)
                    readDouble(p.extras[i]);
            break;
        }
        case kw::Position:
            readDouble(originX);
            readDouble(originY);
            readDouble(originZ);
            break;
        case kw::Range:
            readDouble(scaleX);
            readDouble(scaleY);
            readDouble(scaleZ);
            break;
        case kw::World:
            readDouble(waterPercent);
            readDouble(shelfAltitude);
            readDouble(maxAltitude);
            readDouble(minAltitude);
            readDouble(landSize);
            readDouble(circumference);
            readInt(shapingOn);
            break;
        case kw::Axis:
            readDouble(axisLongitude);
            readDouble(axisLatitude);
            if (commaFollows()) {
                readInt(axisRotate);
                if (commaFollows())
                    readInt(axisShiftsGrids);
            }
            break;
        case kw::Climate:
            for (int i = 0; i < ClimateParms::kModelDoubleCount; ++i) {
                double v = climate.GetModelDouble(i);
                readDouble(v);
                climate.SetModelDouble(i, v);
            }
            break;
        case kw::Misc:
            readDouble(exponentAbove);
            readDouble(exponentBelow);
            readInt(mirrorLatitude);
            readInt(mirrorLongitude);
            readInt(randomOrigin);
            break;
        default:
            break; // anything else is stepped over
        }
    }
}

int SurfMap::WriteParmsFile(const std::string& path) const
{
    AtomicFile file;
    if (!file.Open(path))
        return -1;
    const CTokenizer spelling;
    if (WriteParms(file.File(), spelling) != 0 || !file.Commit())
        return -2;
    return 0;
}

int SurfMap::ReadParmsFile(const std::string& path, std::string* reason)
{
    CTokenizer tokenizer;
    const int opened = tokenizer.Open(path, false, reason);
    if (opened != 0)
        return opened == CTokenizer::kNotText ? opened : -2;
    std::vector<std::string> replaced;
    const int result = ReadParms(tokenizer, &replaced);
    if (result < 0 && reason)
        *reason = "it ends before \"" + tokenizer.GetKeywordName(kw::FracParmsEnd) + "\"";
    for (const std::string& note : replaced)
        ShowMessage(path + ": " + note);
    return result;
}

// ---------------------------------------------------------------------------------------
// Command-line values

namespace {

// atof that saturates: no number gives 0, an overflow the largest double of its sign.
double ToDouble(const std::string& item)
{
    const double v = StrToDoubleC(item.c_str(), nullptr);
    if (std::isnan(v))
        return 0.0;
    if (std::isinf(v))
        return v > 0 ? DBL_MAX : -DBL_MAX;
    return v;
}

// atoi that saturates at the int range.
int ToInt(const std::string& item)
{
    const long long v = std::strtoll(item.c_str(), nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

// The comma-separated items of `text` up to the first missing one (an empty or blank
// item, or the end).
std::vector<std::string> ListItems(const std::string& text)
{
    std::vector<std::string> items;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (item.find_first_not_of(" \t\r\n") == std::string::npos)
            break;
        items.push_back(std::move(item));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return items;
}

// Notes in `reading` how the items of one list were taken: `integer(k)` says whether
// item k converts as an int; `slots` is how many items the list has room for.
template <class IsInteger>
void NoteReading(ParmsReading* reading, const std::string& listText, const std::vector<std::string>& items,
                 std::size_t slots, IsInteger integer)
{
    if (!reading)
        return;
    const std::size_t used = std::min(items.size(), slots);
    for (std::size_t k = 0; k < used; ++k) {
        const char* text = items[k].c_str();
        char* end = nullptr;
        std::string value;
        if (integer(k)) {
            std::strtoll(text, &end, 10);
            value = std::to_string(ToInt(items[k]));
        } else {
            StrToDoubleC(text, &end);
            value = FormatC("%g", ToDouble(items[k]));
        }
        const std::string item = "item " + std::to_string(k + 1) + " \"" + items[k] + "\"";
        if (end == text) {
            reading->unread.push_back(item + " is not a number: read as 0");
            continue;
        }
        ++reading->numbers;
        std::string rest(end);
        if (rest.find_first_not_of(" \t\r\n") != std::string::npos)
            reading->unread.push_back(item + ": read as " + value + ", \"" + rest + "\" ignored");
    }
    // Everything after the last item taken: an empty item ended the list, or it is longer
    // than the values it can set.
    std::size_t at = 0;
    for (std::size_t k = 0; k < used && at != std::string::npos; ++k) {
        at = listText.find(',', at);
        if (at != std::string::npos)
            ++at;
    }
    if (at == std::string::npos || listText.find_first_not_of(" \t\r\n,", at) == std::string::npos)
        return;
    if (items.size() > slots)
        reading->unread.push_back("the values after item " + std::to_string(slots) + " ignored (the list sets " +
                                  std::to_string(slots) + ")");
    else
        reading->unread.push_back("the values after item " + std::to_string(used) +
                                  " ignored (an empty item ends the list)");
}

// One item of a "parms=" list: where it goes and how it converts.
struct ParmSlot {
    double* real = nullptr;
    int* whole = nullptr;
};

} // namespace

int ParseTempRainParam(SurfMap& world, const std::string& text, ParmsReading* reading)
{
    ClimateParms& climate = world.climate;
    const std::string temp = "temp=", rain = "rain=";
    auto d = [](double& field) { return ParmSlot{&field, nullptr}; };
    auto i = [](int& field) { return ParmSlot{nullptr, &field}; };
    // Where the items of the value go, in order; the flag of the fixed temperature is set
    // when its value is given.
    std::vector<ParmSlot> slots;
    std::string list = text;
    TexParms& p = world.sourceParms;
    double lacunarity = p.lacunarity;
    if (text.compare(0, temp.size(), temp) == 0) {
        list = text.substr(temp.size());
        slots = {d(climate.fixedMeanTemperature), d(climate.latitudeRange), d(climate.temperatureNoise)};
    } else if (text.compare(0, rain.size(), rain) == 0) {
        list = text.substr(rain.size());
        slots = {d(climate.rainfallNoise), d(climate.rainfallBase)};
    } else {
        slots = {
            i(p.seed), d(world.circumference), d(world.waterPercent), d(world.maxAltitude), d(world.minAltitude),
            d(world.landSize), i(world.randomOrigin), d(world.originX), d(world.originY), d(world.originZ),
            d(world.scaleX), d(world.scaleY), d(world.scaleZ), i(world.shapingOn), d(world.shelfAltitude),
            i(world.basisId), d(p.H), d(lacunarity), d(p.octaves), d(p.extras[0]), d(p.extras[1]),
            d(p.extras[2]), d(p.extras[3]), d(p.extras[4]), d(p.extras[5]), d(p.extras[6]), d(p.extras[7]),
            d(world.axisLongitude), d(world.axisLatitude), d(world.exponentAbove), d(world.exponentBelow),
            i(world.mirrorLatitude), i(world.mirrorLongitude), d(climate.solarFactor), d(climate.heatFactor),
            d(climate.albedo), d(climate.axialTilt), d(climate.latitudeRange), d(climate.temperatureNoise),
            d(climate.rainfallNoise), d(climate.rainfallBase)};
    }
    const std::vector<std::string> items = ListItems(list);
    NoteReading(reading, list, items, slots.size(), [&](std::size_t k) { return slots[k].whole != nullptr; });
    const std::size_t used = std::min(items.size(), slots.size());

    // A number the world cannot hold (not finite, beyond single precision, a size not above
    // 0) refuses the whole value: nothing is set.
    for (std::size_t k = 0; k < used; ++k) {
        if (!slots[k].real)
            continue;
        const double value = StrToDoubleC(items[k].c_str(), nullptr);
        const double* target = slots[k].real == &lacunarity ? &p.lacunarity : slots[k].real;
        const WorldValueField* field = FindWorldValueField(world, *target);
        if (field != nullptr && !field->Usable(value)) {
            if (reading)
                reading->refused = "item " + std::to_string(k + 1) + ": " + WorldValueRefusal(*field, items[k]);
            return -1;
        }
    }
    for (std::size_t k = 0; k < used; ++k) {
        if (slots[k].real)
            *slots[k].real = StrToDoubleC(items[k].c_str(), nullptr);
        else
            *slots[k].whole = ToInt(items[k]);
    }
    if (used > 0 && slots.front().real == &climate.fixedMeanTemperature)
        climate.useFixedTemperature = 1;
    if (SurfMap::UsableLacunarity(lacunarity))
        p.lacunarity = lacunarity;
    world.sphericalMapping = 1;
    return 0;
}

} // namespace kv
