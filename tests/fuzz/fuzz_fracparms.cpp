// World parameters as text from arbitrary bytes: a "FracParms" block reads to its end or
// to the end of the text, and what the world then writes reads back to the same text; the
// same bytes as a command-line world value ("temp=", "rain=", a "parms=" list) leave
// numbers the block writes and reads back, or are refused and leave the world as it was;
// so do its lines as several values read together (as several "parms=" options are).
// No reader leaves a lacunarity that makes the noise NaN, or any number a world cannot hold.
#include "FuzzSupport.h"
#include "SurfMapSamples.h"
#include "base/text/CTokenizer.h"
#include "base/MessageService.h"
#include "base/text/TextProbe.h"
#include "world/SurfMapParms.h"
#include "world/WorldValues.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The defaults on small grids: the text never touches the grids, and small ones keep
// every run cheap.
kv::SurfMap SmallWorld()
{
    static const kv::SurfMap world = [] {
        kv::SurfMap w;
        w.SetResolution(4, false);
        return w;
    }();
    return world;
}

std::string Written(const kv::SurfMap& world)
{
    const std::string path = fuzz::ScratchPath("written.srf");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    FUZZ_CHECK(f != nullptr);
    const kv::CTokenizer spelling;
    FUZZ_CHECK(world.WriteParms(f, spelling) == 0);
    FUZZ_CHECK(std::fclose(f) == 0);
    return fuzz::ReadWhole(path);
}

int Read(kv::SurfMap& world, const std::string& text)
{
    return world.ReadParmsFile(fuzz::WriteScratch("read.srf", text));
}

// Every number of the world is one a world can hold.
bool HoldsOnlyUsableValues(kv::SurfMap& world)
{
    for (const kv::WorldValueField& f : kv::WorldValueFields())
        if (!f.Usable(f.field(world)))
            return false;
    return true;
}

// The notes of replaced values are not what is checked here.
struct Quiet : kv::MessageService {
    void Show(const std::string&) override {}
};

// Written reads back into a default world and writes the same text.
void CheckReadsBack(const std::string& written)
{
    kv::SurfMap again = SmallWorld();
    FUZZ_CHECK(Read(again, written) == 0);
    FUZZ_CHECK(Written(again) == written);
}

// The blocks of the default world and of one with every stored value changed.
void MakeSeeds(const fuzz::SeedWriter& out)
{
    out.Add("default.srf", Written(SmallWorld()));
    kv::SurfMap unusual = SmallWorld();
    MakeUnusualWorld(unusual, 8);
    out.Add("unusual.srf", Written(unusual));
    out.Add("parms.txt", "1234,40000,65,8000,-8000,1.5,0,-1,-2,-3,2,2,2,1,-300,0,1,2.2,12");
    out.Add("forms.txt", "temp=-30,10\nrain=0.5,80\n77,40000,60");
}

} // namespace

KV_FUZZ_SEEDS(MakeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kv;
    const std::string input(reinterpret_cast<const char*>(data), size);
    static Quiet quiet;
    SetMessageService(&quiet);

    SurfMap world = SmallWorld();
    const int result = Read(world, input);
    // kNotText: not opened as a text (a NUL byte among the first bytes).
    FUZZ_CHECK(result == 0 || result == -1
               || (result == CTokenizer::kNotText && input.find('\0') < kTextProbeBytes));
    FUZZ_CHECK(SurfMap::UsableLacunarity(world.sourceParms.lacunarity));
    FUZZ_CHECK(HoldsOnlyUsableValues(world));
    CheckReadsBack(Written(world));

    SurfMap parms = SmallWorld();
    const int parsed = ParseTempRainParam(parms, input);
    FUZZ_CHECK(parsed == 0 || parsed == -1);
    if (parsed == 0)
        FUZZ_CHECK(parms.sphericalMapping == 1);
    else
        FUZZ_CHECK(Written(parms) == Written(SmallWorld()));
    FUZZ_CHECK(SurfMap::UsableLacunarity(parms.sourceParms.lacunarity));
    FUZZ_CHECK(HoldsOnlyUsableValues(parms));
    CheckReadsBack(Written(parms));

    std::vector<std::string> values;
    for (size_t start = 0; start <= input.size();) {
        const size_t end = std::min(input.find('\n', start), input.size());
        values.push_back(input.substr(start, end - start));
        start = end + 1;
    }
    SurfMap combined = SmallWorld();
    ParmsReading reading;
    const int together = ParseWorldParms(combined, values, &reading);
    FUZZ_CHECK(together == 0 || together == -1);
    if (together == 0)
        FUZZ_CHECK(combined.sphericalMapping == 1 && reading.refused.empty());
    else
        FUZZ_CHECK(Written(combined) == Written(SmallWorld()) && reading.refusedValue < values.size() &&
                   !reading.refused.empty());
    FUZZ_CHECK(HoldsOnlyUsableValues(combined));
    CheckReadsBack(Written(combined));
    SetMessageService(nullptr);
    return 0;
}
