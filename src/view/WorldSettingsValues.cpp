/*
 * Converts world settings between the units they are stored in and those the settings page shows,
 * where a non-zero metric flag passes values through unchanged. WorldValueDisplayRange joins a
 * field's stored limits to a pair of these conversions to find shown range ends that read back as
 * usable values. The rest maps values onto slider positions, sizes the grid memory and cell texts,
 * draws a new seed, copies settings between maps and parses edit-box text into clamped or checked
 * numbers.
 */
#include "view/WorldSettingsValues.h"

#include "base/Random.h"
#include "platform/CLocale.h"
#include "world/SurfMap.h"
#include "world/WorldValues.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>

namespace kv {

namespace {

constexpr double kHeightToFeet = 3.28084;
constexpr double kShelfToFeet = 3.2808398544653277;
constexpr double kFeetToMetres = 0.3048;
constexpr double kRainToInches = 0.39370079331436747;
constexpr double kInchesToCm = 2.54;
constexpr double kFahrenheitToCelsiusBase = 0.5555555702727522;
constexpr double kFahrenheitToCelsiusSpan = 0.5555555555555556;
constexpr double kMilesPerFoot = 0.00018939393;
constexpr double kCellMilesPerFoot = 0.0001893939393939394;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kRadiansPerDegree = 0.017453292519943295;

} // namespace

double HeightToDisplay(double metres, int metric) { return metric ? metres : metres * kHeightToFeet; }
double HeightFromDisplay(double shown, int metric) { return metric ? shown : shown * kFeetToMetres; }
double ShelfToDisplay(double metres, int metric) { return metric ? metres : metres * kShelfToFeet; }
double ShelfFromDisplay(double shown, int metric) { return metric ? shown : shown * kFeetToMetres; }

double WorldSizeToDisplay(double circumferenceKm, int metric, int diameter)
{
    // Kilometres go to miles through metres and feet; a non-zero diameter flag then scales the
    // circumference by kCircumferenceToDiameter.
    double shown = metric ? circumferenceKm : circumferenceKm * 1000.0 * kHeightToFeet * kMilesPerFoot;
    return diameter ? shown * kCircumferenceToDiameter : shown;
}

double WorldSizeFromDisplay(double shown, int metric, int diameter)
{
    // The shown diameter goes back through the page's single-precision factor.
    double circumference = diameter ? shown * kDiameterToCircumference : shown;
    // Miles return to kilometres as 5280 feet of 0.3048 metres each, divided by 1000.
    return metric ? circumference : circumference * 5280.0 * kFeetToMetres * 0.001;
}

void WorldValueDisplayRange(const WorldValueField& field, const std::function<double(double)>& toShown,
                            const std::function<double(double)>& fromShown, bool single, double& low, double& high)
{
    // The ends as the range message shows them ("%g": six significant digits), rounded
    // inwards so that the numbers the message gives are taken; each, read as the page reads
    // it, gives a value within the range.
    // An end is the very number its text reads as ("%g"), so that typing it gives it.
    auto sixDigits = [](double v, bool up) {
        // Zero and non-finite ends are returned as they are, since log10 has no finite result for
        // them.
        if (v == 0.0 || !std::isfinite(v))
            return v;
        // The unit is the place of the sixth significant digit: for 1234.5678 it is 0.01, steps is
        // 123456.78, rounding up gives 1234.57.
        const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(v))) - 5.0);
        const double steps = v / unit;
        // The 1e-6 tolerance keeps a value already on a step from moving a whole step.
        const double rounded = (up ? std::ceil(steps - 1e-6) : std::floor(steps + 1e-6)) * unit;
        return StrToDoubleC(FormatC("%g", rounded).c_str(), nullptr);
    };
    auto usable = [&](double shown) {
        // When `single` is set the shown value goes through float first, so the check sees what a
        // single-precision page would store.
        return field.Usable(fromShown(single ? static_cast<double>(static_cast<float>(shown)) : shown));
    };
    low = sixDigits(toShown(field.Lowest()), true);
    // An end that still fails the check moves inwards by about one part in a million, at most 64
    // times; the 1e-300 floor keeps the step from being zero.
    for (int i = 0; i < 64 && !usable(low); ++i)
        low = sixDigits(low + std::max(std::fabs(low), 1e-300) * 1e-6, true);
    high = sixDigits(toShown(field.Highest()), false);
    for (int i = 0; i < 64 && !usable(high); ++i)
        high = sixDigits(high - std::max(std::fabs(high), 1e-300) * 1e-6, false);
}

void WorldSizeDisplayRange(int metric, int diameter, double& low, double& high)
{
    // Field 0 is checked in single precision, matching the page's float diameter factor.
    WorldValueDisplayRange(
        WorldValueFields()[0], [&](double v) { return WorldSizeToDisplay(v, metric, diameter); },
        [&](double v) { return WorldSizeFromDisplay(v, metric, diameter); }, true, low, high);
}

double RainfallToDisplay(double cmPerYear, int metric) { return metric ? cmPerYear : cmPerYear * kRainToInches; }
double RainfallFromDisplay(double shown, int metric) { return metric ? shown : shown * kInchesToCm; }

double BaseTemperatureToDisplay(double celsius, int metric) { return metric ? celsius : celsius * 1.8 + 32.0; }
double BaseTemperatureFromDisplay(double shown, int metric)
{
    return metric ? shown : (shown - 32.0) * kFahrenheitToCelsiusBase;
}
double TemperatureVarianceToDisplay(double celsius, int metric) { return metric ? celsius : celsius * 1.8; }
double TemperatureVarianceFromDisplay(double shown, int metric)
{
    return metric ? shown : shown * kFahrenheitToCelsiusSpan;
}
double TiltToDisplay(double radians) { return radians * kDegreesPerRadian; }
double TiltFromDisplay(double degrees) { return degrees * kRadiansPerDegree; }

int SliderScale::PositionOf(double value) const
{
    // A NaN position, as from a zero span, fails the first test and gives `minimum`; otherwise the
    // position is truncated, so low 0, span 10 and positions 0..100 put 2.57 at 25.
    double position = (value - low) / span * (maximum - minimum) + minimum;
    if (!(position >= minimum))
        return minimum;
    if (position >= maximum)
        return maximum;
    return static_cast<int>(position);
}

double SliderScale::ValueAt(int position) const
{
    // This is the inverse without rounding: position 25 on that scale gives 2.5.
    return low + span * static_cast<double>(position - minimum) / static_cast<double>(maximum - minimum);
}

int64_t GridMemoryBytes(int width, bool prescale)
{
    const int64_t w = width;
    // Six or seven four-byte planes of half the square grid, in 64 bits; width 1024 without
    // prescale gives 12582912 bytes, "12.0 MB".
    return (prescale ? 7 : 6) * w * w * 4 / 2;
}

std::string GridMemoryText(int width, bool prescale)
{
    const int64_t bytes = GridMemoryBytes(width, prescale);
    if (bytes >= 1048576)
        return FormatC("%0.1f MB", static_cast<double>(bytes) / 1048576.0);
    // Below 1 MB whole kilobytes are shown, truncated: width 256 gives 786432 bytes, "768 KB".
    return FormatC("%d KB", static_cast<int>(bytes / 1024));
}

std::string GridCellSizeText(double circumferenceKm, int width, int metric)
{
    const double cell = circumferenceKm / width;
    if (metric)
        return FormatC("%0.1f km", cell);
    return FormatC("%0.1f mi", cell * 1000.0 * kShelfToFeet * kCellMilesPerFoot);
}

int32_t DrawNewWorldSeed()
{
    SRand(static_cast<uint32_t>(std::time(nullptr)));
    uint64_t value = static_cast<uint64_t>(Rand()) * static_cast<uint64_t>(Rand());
    // The steady clock is the high-resolution counter; its tick count replaces the product.
    value = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    // One Rand draw times the low 32 bits of the clock's tick count wraps modulo 2^32 and is read
    // as signed, so the seed may be negative.
    const uint32_t product = static_cast<uint32_t>(Rand()) * static_cast<uint32_t>(value & 0xFFFFFFFFu);
    return static_cast<int32_t>(product);
}

void CopyWorldSettings(SurfMap& to, const SurfMap& from)
{
    // The six fields below are assigned after CopyParms, so they end up equal to those of `from`.
    to.CopyParms(from);
    to.exponentAbove = from.exponentAbove;
    to.exponentBelow = from.exponentBelow;
    to.surfaceType = from.surfaceType;
    to.secondSurfaceMode = from.secondSurfaceMode;
    to.directClimate = from.directClimate;
    to.defaultChannel = from.defaultChannel;
}

std::optional<double> ParseEditNumber(const std::string& text)
{
    char* end = nullptr;
    const double value = StrToDoubleC(text.c_str(), &end);
    // Text with no number at its start, or one that reads as infinity or NaN, gives no value.
    if (end == text.c_str() || !std::isfinite(value))
        return std::nullopt;
    // Blanks may follow the number; anything else ("12abc") makes the text no number.
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != '\0')
        return std::nullopt;
    return value;
}

std::optional<double> ParseAzimuthText(const std::string& text)
{
    auto value = ParseEditNumber(text);
    if (!value)
        return value;
    // Azimuths are clamped rather than rejected: -5 gives 0 and 360 gives 359.99.
    if (*value < 0.0)
        return 0.0;
    if (*value >= 360.0)
        return 359.99;
    return value;
}

std::optional<double> ParseElevationText(const std::string& text)
{
    auto value = ParseEditNumber(text);
    if (!value)
        return value;
    // Elevations outside -90..90 are clamped to the nearer end.
    if (*value < -90.0)
        return -90.0;
    if (*value > 90.0)
        return 90.0;
    return value;
}

std::optional<int> ParseColorCountText(const std::string& text, int minimum)
{
    // Only the first 255 characters are parsed.
    const std::string head = text.substr(0, 255);
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(head.c_str(), &end, 10);
    // No digits, or a number too large for strtoll, gives no value.
    if (end == head.c_str() || errno == ERANGE)
        return std::nullopt;
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != '\0' || value < 0 || value > kMaxColorCount)
        return std::nullopt;
    // Negative counts and counts above kMaxColorCount are rejected, while one below `minimum` is
    // raised to it: with minimum 2, "1" gives 2.
    return static_cast<int>(std::max<long long>(value, minimum));
}

} // namespace kv
