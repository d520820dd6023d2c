// The profile (the settings file the program reads at start-up) from arbitrary bytes, read
// through the profile class the program installs, by the readers that take its values at
// start-up: the preferences, the tools' amounts and sizes, the install folder and its
// sub-folders.
// - The preferences and the tool values lie in the ranges their dialogs give, finite.
// - What they took writes to a profile and reads back to the same values.
// - Every value the file holds reads as a whole number or a finite decimal, or as the
//   caller's default.
#include "FuzzSupport.h"

#include "base/AppFolders.h"
#include "gui/app/Preferences.h"
#include "gui/app/ProfileSettings.h"
#include "view/ViewInput.h"

#include <cmath>

using namespace kv;

namespace {

struct Host : ToolHost {};

struct ToolValues {
    ToolAmounts amounts;
    int presets[4] = {};
    double craterSize = 0;
    float seaStep = 0;
};

ToolValues ReadTools(const AppSettings& profile)
{
    Host host;
    ViewInput input(host);
    input.ReadProfile(profile);
    ToolValues v;
    v.amounts = input.Amounts();
    v.presets[0] = input.presetXL;
    v.presets[1] = input.presetLG;
    v.presets[2] = input.presetSM;
    v.presets[3] = input.presetXS;
    v.craterSize = input.craterSize;
    v.seaStep = input.seaStep;
    return v;
}

void WriteTools(const AppSettings& from, const AppSettings& to)
{
    Host host;
    ViewInput input(host);
    input.ReadProfile(from);
    input.WriteProfile(to);
}

bool SameFloat(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool SameTools(const ToolValues& a, const ToolValues& b)
{
    const ToolAmounts &x = a.amounts, &y = b.amounts;
    return SameFloat(x.temperature, y.temperature) && SameFloat(x.rainfall, y.rainfall) &&
           SameFloat(x.roughness, y.roughness) && SameFloat(x.offset, y.offset) && SameFloat(x.water, y.water) &&
           SameFloat(x.prescale, y.prescale) && x.climate == y.climate &&
           std::equal(std::begin(a.presets), std::end(a.presets), std::begin(b.presets)) &&
           a.craterSize == b.craterSize && SameFloat(a.seaStep, b.seaStep);
}

bool SamePreferences(const Preferences& a, const Preferences& b)
{
    return a.DT == b.DT && a.ZS == b.ZS && a.RF == b.RF && a.RS == b.RS && a.CD == b.CD && a.DR == b.DR &&
           a.AD == b.AD && a.V123 == b.V123 && a.XS == b.XS && a.YS == b.YS && SameFloat(a.RI, b.RI);
}

void MakeSeeds(const fuzz::SeedWriter& out)
{
    const std::string path = fuzz::ScratchPath("seed.ini");
    {
        ProfileSettings profile(QString::fromStdString(path));
        Preferences prefs;
        prefs.RI = 12.345f;
        prefs.Write(profile);
        AppSettings defaults;
        WriteTools(defaults, profile);
        profile.WriteString("Settings", "Install", "/opt/kv");
        profile.WriteString("Settings", "Colors", "/opt/kv/colours");
        profile.WriteString("Recent File List", "File1", "/home/user/first world.kvw");
        profile.WriteInt("Settings", "Running", 1);
        profile.Sync();
    }
    out.Add("written.ini", fuzz::ReadWhole(path));
    out.Add("hand.ini", "[Settings]\nDR=0\nXS=99999\nYS=-5\nRI=-1\nRIValue=1e400\n123=x\n"
                        "[Tools]\nTemp=2147483647\nCrater=-2147483648\nXL=1000\ndSea=nan\nClim=99\n");
}

} // namespace

KV_FUZZ_SEEDS(MakeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A name of its own for every input: the settings class keeps the files it has read and
    // would take an input of the same size written within the same millisecond for the last.
    static unsigned count = 0;
    const std::string path = fuzz::WriteScratch("profile-" + std::to_string(++count) + ".ini", data, size);
    struct Removed {
        std::string path;
        ~Removed() { std::remove(path.c_str()); }
    } removed{path};
    ProfileSettings profile(QString::fromStdString(path));

    Preferences prefs;
    FUZZ_CHECK(prefs.Read(profile) == 0);
    FUZZ_CHECK(prefs.DR >= Preferences::kMinRate && prefs.DR <= Preferences::kMaxRate);
    FUZZ_CHECK(prefs.XS >= Preferences::kMinResolution && prefs.XS <= Preferences::kMaxResolution);
    FUZZ_CHECK(prefs.YS >= Preferences::kMinResolution && prefs.YS <= Preferences::kMaxResolution);
    FUZZ_CHECK(std::isfinite(prefs.RI) && prefs.RI >= 0.0f && prefs.RI <= Preferences::kMaxRiverImportance);

    const ToolValues tools = ReadTools(profile);
    for (float amount : {tools.amounts.temperature, tools.amounts.rainfall, tools.amounts.roughness,
                         tools.amounts.offset, tools.amounts.water, tools.amounts.prescale, tools.seaStep})
        FUZZ_CHECK(std::isfinite(amount));
    FUZZ_CHECK(tools.amounts.climate >= -1 && tools.amounts.climate <= ViewInput::kMaxClimateCode);
    for (int preset : tools.presets)
        FUZZ_CHECK(preset >= 0 && preset <= ViewInput::kMaxBrushSize);
    FUZZ_CHECK(tools.craterSize >= ViewInput::kMinCraterSize && tools.craterSize <= ViewInput::kMaxCraterSize);

    // Written and read again, the same values.
    {
        AppSettings written;
        prefs.Write(written);
        WriteTools(profile, written);
        Preferences again;
        again.Read(written);
        FUZZ_CHECK(SamePreferences(again, prefs));
        FUZZ_CHECK(SameTools(ReadTools(written), tools));
    }

    for (const std::string& folder : {GetInstallDir(profile, "/opt/kv/KV"), GetColorsDir(profile),
                                      GetWorldsDir(profile), GetExportDir(profile), GetScriptsDir(profile)})
        FUZZ_CHECK(!folder.empty() && folder.back() == '/');

    // Every value the file holds, as the readers of numbers take it.
    const ProfileSettings::Values values =
        ProfileSettings::ParseIni(std::string(reinterpret_cast<const char*>(data), size));
    for (const auto& [section, keys] : values)
        for (const auto& entry : keys) {
            const std::string& name = entry.first;
            profile.GetInt(section, name, 7);
            FUZZ_CHECK(std::isfinite(profile.GetDouble(section, name, 0.5)));
            profile.GetString(section, name, std::string());
        }
    return 0;
}
