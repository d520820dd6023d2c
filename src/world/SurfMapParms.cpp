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

// Half the last decimal the parameter text writes ("%0.5f").
constexpr double kWrittenRounding = 0.000005;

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
        text += (i ? ", " : "") + FormatRoundTrip(values[i], 5);
    return text;
}

} // namespace

// ---------------------------------------------------------------------------------------
// The text block

bool SurfMap::UsableLacunarity(double value) { return LacunarityField().Usable(value); }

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
    // Five places, or as many more as a value takes to read back the same: a file read and
    // written again keeps its bytes.
    auto doubles = [](std::initializer_list<double> values) {
        const std::vector<double> list(values);
        return JoinDoubles(list.data(), static_cast<int>(list.size()));
    };
    text += key(kw::Axis) + " " + doubles({axisLongitude, axisLatitude}) +
            FormatC(", %d, %d\n", axisRotate, axisShiftsGrids);
    text += key(kw::Position) + " " + doubles({originX, originY, originZ}) + "\n";
    text += key(kw::Range) + " " + doubles({scaleX, scaleY, scaleZ}) + "\n";
    text += key(kw::World) + " " +
            doubles({waterPercent, shelfAltitude, maxAltitude, minAltitude, landSize, circumference}) +
            FormatC(", %d\n", shapingOn);
    text += key(kw::Misc) + " " + doubles({exponentAbove, exponentBelow}) +
            FormatC(", %d, %d, %d\n", mirrorLatitude, mirrorLongitude, randomOrigin);
    text += key(kw::Climate) + " " + JoinDoubles(climateDoubles, ClimateParms::kModelDoubleCount) + "\n";
    text += FormatC("%s\n", key(kw::FracParmsEnd).c_str());
    std::fputs(text.c_str(), file);
    return std::ferror(file) ? -1 : 0;
}

int SurfMap::ReadParms(CTokenizer& tokenizer, std::vector<std::string>* replaced)
{
    // Values are separated by commas (blanks are accepted too). A value whose expression
    // does not parse leaves its field as it was. A number outside its range (one that
    // overflows, such as "1e400", too) and the words "inf" and "nan" (signed or not: what
    // such numbers were once written as) are taken, and replaced by their defaults once the
    // block is read, with a note. A number followed by a word ("12abc"), and an integer that
    // is not a whole number within the int range, leave the field as it was, with a note.
    auto note = [&](std::string text) {
        if (replaced)
            replaced->push_back(std::move(text));
    };
    auto stepOverComma = [&] {
        if (tokenizer.GetToken() == kTokComma)
            tokenizer.NextToken();
    };
    auto commaFollows = [&] { return tokenizer.GetToken() == kTokComma; };
    // True (with a note, the word stepped over) when a word follows the number just read.
    auto wordFollows = [&](const std::string& name, const std::string& number, const std::string& kept) {
        if (tokenizer.GetToken() != kTokIdentifier || IsNotANumberWord(tokenizer))
            return false;
        note("The world's " + name + " \"" + number + "\" is followed by \"" + tokenizer.GetTokenText() +
             "\", which is not part of a number: it stays " + kept + ".");
        tokenizer.NextToken();
        return true;
    };
    auto readDouble = [&](double& field) {
        stepOverComma();
        const double value = ReadExpressionDouble(tokenizer);
        if (!ExpressionError()) {
            const WorldValueField* f = FindWorldValueField(*this, field);
            if (!wordFollows(f ? f->name : "value", FormatC("%g", value), FormatC("%g", field)))
                field = value;
        } else if (IsNotANumberWord(tokenizer)) {
            field = std::tolower(static_cast<unsigned char>(tokenizer.GetTokenText()[0])) == 'i'
                        ? HUGE_VAL
                        : std::numeric_limits<double>::quiet_NaN();
            tokenizer.NextToken();
        }
    };
    // Integers take the whole int range: the block writes INT_MIN as such (a "parms=" list
    // can leave it in the seed), so it must read back as INT_MIN, where the expression
    // reader's int form would stop at -2147483647.
    auto readInt = [&](int& field, const char* name) {
        stepOverComma();
        if (IsNotANumberWord(tokenizer)) {
            note(FormatC("The world's %s \"%s\" is not a whole number: it stays %d.", name,
                         tokenizer.GetTokenText(), field));
            tokenizer.NextToken();
            return;
        }
        const double value = ReadExpressionDouble(tokenizer);
        if (ExpressionError())
            return;
        if (wordFollows(name, FormatC("%.17g", value), std::to_string(field)))
            return;
        if (!(value >= static_cast<double>(INT_MIN) && value <= static_cast<double>(INT_MAX)) ||
            value != std::trunc(value)) {
            note(FormatC("The world's %s %.17g is not a whole number between %d and %d: it stays %d.", name, value,
                         INT_MIN, INT_MAX, field));
            return;
        }
        field = static_cast<int>(value);
    };

    TexParms& p = sourceParms;
    if (tokenizer.GetToken() == kw::FracParms)
        tokenizer.NextToken();
    for (;;) {
        const int token = tokenizer.GetToken();
        if (token == kTokEnd || token == kw::FracParmsEnd) {
            // The text writes five decimals: an end of a range (90 degrees of tilt in
            // radians) may be written a rounding beyond it, and is read as that end.
            for (const WorldValueField& f : WorldValueFields()) {
                double& v = f.field(*this);
                if (v < f.Lowest() && v >= f.Lowest() - kWrittenRounding)
                    v = f.Lowest();
                else if (v > f.Highest() && v <= f.Highest() + kWrittenRounding)
                    v = f.Highest();
            }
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
            readInt(basisId, "basis");
            if (commaFollows())
                readInt(sphericalMapping, "spherical mapping");
            break;
        case kw::Seed:
            readInt(p.seed, "seed");
            break;
        case kw::Procedural: {
            for (double* v : {&p.H, &p.lacunarity, &p.octaves, &p.extras[0], &p.extras[1]})
                readDouble(*v);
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
            readInt(shapingOn, "shaping");
            break;
        case kw::Axis:
            readDouble(axisLongitude);
            readDouble(axisLatitude);
            if (commaFollows()) {
                readInt(axisRotate, "axis rotation");
                if (commaFollows())
                    readInt(axisShiftsGrids, "axis grid shift");
            }
            break;
        case kw::Climate:
            for (int i = 0; i < ClimateParms::kModelDoubleCount; ++i)
                readDouble(*climate.ModelDouble(i));
            break;
        case kw::Misc:
            readDouble(exponentAbove);
            readDouble(exponentBelow);
            readInt(mirrorLatitude, "mirror latitude");
            readInt(mirrorLongitude, "mirror longitude");
            readInt(randomOrigin, "random origin");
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

enum class ParmsForm { List, Temp, Rain };

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    for (std::size_t i = 0; prefix[i] != '\0'; ++i)
        if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

bool Blank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

// One item of a value: where it goes (a double or an int of the world) and, for an int,
// its name as the user knows it.
struct ParmSlot {
    double* real = nullptr;
    int* whole = nullptr;
    const char* name = nullptr;
};

// An item checked and waiting to be set.
struct ParmItem {
    ParmSlot slot;
    double real = 0.0;
    int whole = 0;
};

std::vector<ParmSlot> SlotsOf(SurfMap& world, ParmsForm form)
{
    ClimateParms& climate = world.climate;
    TexParms& p = world.sourceParms;
    auto d = [](double& field) { return ParmSlot{&field, nullptr, nullptr}; };
    auto i = [](int& field, const char* name) { return ParmSlot{nullptr, &field, name}; };
    switch (form) {
    case ParmsForm::Temp:
        return {d(climate.fixedMeanTemperature), d(climate.latitudeRange), d(climate.temperatureNoise)};
    case ParmsForm::Rain: return {d(climate.rainfallNoise), d(climate.rainfallBase)};
    case ParmsForm::List: break;
    }
    return {i(p.seed, "seed"), d(world.circumference), d(world.waterPercent), d(world.maxAltitude),
            d(world.minAltitude), d(world.landSize), i(world.randomOrigin, "random origin"), d(world.originX),
            d(world.originY), d(world.originZ), d(world.scaleX), d(world.scaleY), d(world.scaleZ),
            i(world.shapingOn, "shaping"), d(world.shelfAltitude), i(world.basisId, "basis"), d(p.H),
            d(p.lacunarity), d(p.octaves), d(p.extras[0]), d(p.extras[1]), d(p.extras[2]), d(p.extras[3]),
            d(p.extras[4]), d(p.extras[5]), d(p.extras[6]), d(p.extras[7]), d(world.axisLongitude),
            d(world.axisLatitude), d(world.exponentAbove), d(world.exponentBelow),
            i(world.mirrorLatitude, "mirror latitude"), i(world.mirrorLongitude, "mirror longitude"),
            d(climate.solarFactor), d(climate.heatFactor), d(climate.albedo), d(climate.axialTilt),
            d(climate.latitudeRange), d(climate.temperatureNoise), d(climate.rainfallNoise),
            d(climate.rainfallBase)};
}

const char* FormName(ParmsForm form)
{
    switch (form) {
    case ParmsForm::Temp: return "temp=";
    case ParmsForm::Rain: return "rain=";
    case ParmsForm::List: break;
    }
    return "list";
}

std::string FieldName(SurfMap& world, const ParmSlot& slot)
{
    if (slot.whole)
        return slot.name;
    const WorldValueField* field = FindWorldValueField(world, *slot.real);
    return field ? field->name : "value";
}

// Reads one item into `out`; empty, or why the item is refused ("highest peak \"abc\" is
// not a number between ...").
std::string ReadItem(SurfMap& world, const ParmSlot& slot, const std::string& text, ParmItem& out)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    out.slot = slot;
    if (slot.whole) {
        errno = 0;
        const long long v = std::strtoll(begin, &end, 10);
        // A flag (shaping, random origin, a mirror) is 0 or 1; the seed and the basis take
        // any int.
        const bool flag = FindWorldFlagField(world, *slot.whole) != nullptr;
        const long long low = flag ? 0 : INT_MIN, high = flag ? 1 : INT_MAX;
        if (end == begin || !Blank(end) || errno == ERANGE || v < low || v > high)
            return FormatC("%s \"%s\" is not a whole number between %lld and %lld", slot.name, text.c_str(), low,
                           high);
        out.whole = static_cast<int>(v);
        return std::string();
    }
    const double v = StrToDoubleC(begin, &end);
    const WorldValueField* field = FindWorldValueField(world, *slot.real);
    const bool number = end != begin && Blank(end);
    if (field != nullptr) {
        if (!number || !field->Usable(v))
            return WorldValueRefusal(*field, text);
    } else if (!number || !std::isfinite(v)) {
        return "\"" + text + "\" is not a number";
    }
    out.real = v;
    return std::string();
}

} // namespace

int ParseWorldParms(SurfMap& world, const std::vector<std::string>& values, ParmsReading* reading)
{
    ParmsReading local;
    ParmsReading& r = reading ? *reading : local;
    r = ParmsReading();
    auto refuse = [&](std::size_t value, std::string why) {
        r.refusedValue = value;
        r.refused = std::move(why);
        return -1;
    };
    std::vector<ParmItem> items;
    // Which value set each field, and which value gave each form.
    std::vector<std::pair<const void*, std::size_t>> setBy;
    std::size_t formValue[3] = {values.size(), values.size(), values.size()};
    bool fixedTemperature = false;
    for (std::size_t v = 0; v < values.size(); ++v) {
        const std::string& text = values[v];
        ParmsForm form = ParmsForm::List;
        std::string list = text;
        if (StartsWithNoCase(text, "temp=")) {
            form = ParmsForm::Temp;
            list = text.substr(5);
        } else if (StartsWithNoCase(text, "rain=")) {
            form = ParmsForm::Rain;
            list = text.substr(5);
        }
        std::size_t& first = formValue[static_cast<int>(form)];
        const std::string formText =
            form == ParmsForm::List ? std::string("list of world parameters") : FormName(form) + std::string(" value");
        if (first < values.size())
            return refuse(v, "a second " + formText + " (\"" + values[first] + "\" came first): give each form once");
        first = v;
        std::vector<std::string> parts;
        for (std::size_t start = 0;;) {
            const std::size_t comma = list.find(',', start);
            parts.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        // A list may end in commas; an empty item before others would drop them.
        while (!parts.empty() && Blank(parts.back()))
            parts.pop_back();
        if (parts.empty())
            return refuse(v, "no number in them");
        const std::vector<ParmSlot> slots = SlotsOf(world, form);
        for (std::size_t k = 0; k < parts.size(); ++k) {
            const std::string item = "item " + std::to_string(k + 1);
            if (Blank(parts[k]))
                return refuse(v, item + " is empty");
            if (k >= slots.size())
                return refuse(v, item + ": the " + formText + " sets " + std::to_string(slots.size()) +
                                     " values at most");
            ParmItem taken;
            const std::string why = ReadItem(world, slots[k], parts[k], taken);
            if (!why.empty())
                return refuse(v, item + ": " + why);
            const void* field = slots[k].real ? static_cast<const void*>(slots[k].real)
                                              : static_cast<const void*>(slots[k].whole);
            for (const auto& [set, by] : setBy)
                if (set == field)
                    return refuse(v, item + ": the " + FieldName(world, slots[k]) + " is set by \"" + values[by] +
                                         "\" as well");
            setBy.emplace_back(field, v);
            items.push_back(taken);
        }
        fixedTemperature = fixedTemperature || form == ParmsForm::Temp;
    }
    for (const ParmItem& item : items) {
        if (item.slot.real)
            *item.slot.real = item.real;
        else
            *item.slot.whole = item.whole;
    }
    r.numbers = static_cast<int>(items.size());
    if (fixedTemperature)
        world.climate.useFixedTemperature = 1;
    world.sphericalMapping = 1;
    return 0;
}

int ParseTempRainParam(SurfMap& world, const std::string& text, ParmsReading* reading)
{
    return ParseWorldParms(world, std::vector<std::string>{text}, reading);
}

} // namespace kv
