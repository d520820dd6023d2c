/*
 * Reads and writes the preferences as integer keys in the profile's "Settings" section, with RI
 * also written as the double RIValue. Read clamps the rate and the resolutions. It prefers RIValue
 * over the integer RI only while the two still agree.
 */
#include "gui/app/Preferences.h"

#include "base/AppSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kv {

namespace {
constexpr const char* kSection = "Settings";
// The river importance as it was shown (RI keeps whole hundredths).
constexpr const char* kExactImportanceKey = "RIValue";

// The integer "RI" holds: the importance in hundredths, rounded.
int StoredHundredths(double importance)
{
    const double hundredths = std::round(importance * 100.0);
    // NaN and infinities store 0, and a finite value past the int range is clamped to the nearest
    // int limit before the cast, so the cast never overflows.
    return std::isfinite(hundredths) ? static_cast<int>(std::clamp(hundredths, -2147483648.0, 2147483647.0)) : 0;
}
} // namespace

int Preferences::Read(const AppSettings& p)
{
    DT = p.GetInt(kSection, "DT", DT);
    ZS = p.GetInt(kSection, "ZS", ZS);
    RF = p.GetInt(kSection, "RF", RF);
    RS = p.GetInt(kSection, "RS", RS);
    CD = p.GetInt(kSection, "CD", CD);
    DR = std::clamp(p.GetInt(kSection, "DR", DR), kMinRate, kMaxRate);
    AD = p.GetInt(kSection, "AD", AD);
    XS = std::clamp(p.GetInt(kSection, "XS", XS), kMinResolution, kMaxResolution);
    YS = std::clamp(p.GetInt(kSection, "YS", YS), kMinResolution, kMaxResolution);
    V123 = p.GetInt(kSection, "123", V123);
    // RI is stored as hundredths; the stored number is taken as unsigned.
    const int stored = p.GetInt(kSection, "RI", static_cast<int>(std::trunc(RI * 100.0f)));
    // A negative stored number becomes a huge unsigned value; for example -1 gives 42949672.95,
    // which the min below caps at 100.
    const double ri = static_cast<double>(static_cast<uint32_t>(stored)) * 0.01;
    RI = static_cast<float>(std::min(ri, static_cast<double>(kMaxRiverImportance)));
    const double exact = p.GetDouble(kSection, kExactImportanceKey, -1.0);
    // RIValue counts only if it rounds to the same hundredths as RI. If RI was hand-edited to 50
    // while RIValue still holds 0.004, RIValue is ignored and RI becomes 0.5.
    if (exact >= 0.0 && exact <= kMaxRiverImportance && StoredHundredths(exact) == stored)
        RI = static_cast<float>(exact);
    return 0;
}

int Preferences::Write(const AppSettings& p) const
{
    p.WriteInt(kSection, "DT", DT);
    p.WriteInt(kSection, "ZS", ZS);
    p.WriteInt(kSection, "RF", RF);
    p.WriteInt(kSection, "RS", RS);
    p.WriteInt(kSection, "CD", CD);
    p.WriteInt(kSection, "DR", DR);
    p.WriteInt(kSection, "AD", AD);
    p.WriteInt(kSection, "XS", XS);
    p.WriteInt(kSection, "YS", YS);
    p.WriteInt(kSection, "123", V123);
    p.WriteInt(kSection, "RI", StoredHundredths(RI));
    if (std::isfinite(RI))
        p.WriteDouble(kSection, kExactImportanceKey, RI);
    return 0;
}

} // namespace kv
