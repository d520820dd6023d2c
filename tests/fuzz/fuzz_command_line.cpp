// The program's command line: the input's lines are the arguments, read by CCmdLineInfo as
// the program reads them, and the "parms=" values then by ParseWorldParms as a windowless run
// reads them.
// - Every argument ends in one place: a file, an unknown option, a refused value, or the
//   field or switch of its key; an image width taken lies in its range, a colour type taken
//   names a shader.
// - A key argument reads the same written bare, after "-" or after "/", and with its key in
//   capitals (the value's case kept).
// - A refused "parms=" list names one of the values given and leaves the world as it was.
#include "FuzzSupport.h"

#include "gui/app/CmdLineInfo.h"
#include "base/text/CTokenizer.h"
#include "shading/ShaderRegistry.h"
#include "world/SurfMap.h"
#include "world/SurfMapParms.h"

#include <cctype>
#include <tuple>

using namespace kv;

namespace {

auto Fields(const CCmdLineInfo& i)
{
    return std::tie(i.parameterDefault, i.mdrPath, i.bumpPath, i.normalPath, i.imagePath, i.imageWidth, i.parms,
                    i.startupFile, i.colorFile, i.colorType, i.files, i.batch, i.help, i.version, i.errors,
                    i.unknown);
}

std::vector<std::string> Lines(const uint8_t* data, size_t size)
{
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n')
            lines.emplace_back();
        else
            lines.back() += static_cast<char>(data[i]);
    }
    return lines;
}

// The key of a "key=value" argument in capitals, the value as it was.
std::string KeyInCapitals(const std::string& argument)
{
    std::string out = argument;
    for (size_t i = 0; i < out.size() && out[i] != '='; ++i)
        out[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[i])));
    return out;
}

// The world's parameters as its parameter file holds them.
std::string Written(const SurfMap& world)
{
    const std::string path = fuzz::ScratchPath("written.srf");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    FUZZ_CHECK(f != nullptr);
    const CTokenizer spelling;
    FUZZ_CHECK(world.WriteParms(f, spelling) == 0);
    FUZZ_CHECK(std::fclose(f) == 0);
    return fuzz::ReadWhole(path);
}

void MakeSeeds(const fuzz::SeedWriter& out)
{
    out.Add("batch", "image=world.png\nimgwidth=1024\nparms=1234,40000,60\ncolortype=2\n-default");
    out.Add("spellings", "/image=a.bmp\n-MDR=b.mdr\nbump=c.png\nnormal=d.jpg\ncolor=dusk.lgt\nstartup=guide.txt");
    out.Add("climate", "parms=temp=-5,40\nparms=rain=0.5,80\nparms=77\nimgwidth=4");
    out.Add("refused", "imgwidth=3\ncolortype=5\nimgwdth=500\n-imgwdth=500\n/default\nparms=\nimage=\nworld.kvw");
    out.Add("asks", "--help\n-h\n--version\n-version\n-?");
}

} // namespace

KV_FUZZ_SEEDS(MakeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> arguments = Lines(data, size);
    const CCmdLineInfo info = CCmdLineInfo::Parse(arguments);

    FUZZ_CHECK(info.imageWidth == CCmdLineInfo::kDefaultImageWidth ||
               (info.imageWidth >= CCmdLineInfo::kMinImageWidth && info.imageWidth <= CCmdLineInfo::MaxImageWidth()));
    FUZZ_CHECK(info.colorType == -1 || ShaderRegistry::IsRegisteredId(info.colorType));
    // One outcome at most for each argument; beyond them only the clashes found once all are
    // read (two outputs to one file, more than one world).
    std::size_t clashes = 0;
    for (const std::string& e : info.errors)
        clashes += e.find("both write the same file") != std::string::npos ||
                   e.rfind("Invalid command line: ", 0) == 0;
    FUZZ_CHECK(clashes <= 7);
    FUZZ_CHECK(info.files.size() + info.unknown.size() + info.errors.size() - clashes + info.parms.size() <=
               arguments.size());
    for (const std::string& e : info.errors)
        FUZZ_CHECK(!e.empty());

    // Each argument alone, in the other spellings of a key.
    for (const std::string& argument : arguments) {
        const CCmdLineInfo alone = CCmdLineInfo::Parse({argument});
        const bool isKey = alone.files.empty() && alone.unknown.empty() && !alone.help && !alone.version &&
                           !argument.empty() && argument[0] != '-' && argument[0] != '/';
        if (!isKey)
            continue;
        for (const std::string& other : {"-" + argument, "/" + argument, KeyInCapitals(argument)}) {
            CCmdLineInfo again = CCmdLineInfo::Parse({other});
            // A refused value is told with the argument as written.
            if (again.errors.size() == alone.errors.size())
                again.errors = alone.errors;
            FUZZ_CHECK(Fields(again) == Fields(alone));
        }
    }

    // The world parameters as a windowless run takes them.
    if (info.HasParms()) {
        // The default world on small grids: the values never touch the grids.
        SurfMap world;
        world.SetResolution(4, false);
        const std::string before = Written(world);
        ParmsReading reading;
        if (ParseWorldParms(world, info.parms, &reading) != 0) {
            FUZZ_CHECK(reading.refusedValue < info.parms.size());
            FUZZ_CHECK(!reading.refused.empty());
            FUZZ_CHECK(Written(world) == before);
        }
    }

    // What the program prints for --help and --version, and the display check, take any
    // environment.
    FUZZ_CHECK(!CCmdLineInfo::HelpText().empty() && !CCmdLineInfo::VersionText().empty());
    const char* env[3] = {nullptr, nullptr, nullptr};
    for (size_t i = 0; i < 3 && i < arguments.size(); ++i)
        env[i] = arguments[i].c_str();
    const std::string why = CCmdLineInfo::NoDisplayReason(env[0], env[1], env[2]);
    FUZZ_CHECK(why.empty() || why.find("image=") != std::string::npos);
    return 0;
}
