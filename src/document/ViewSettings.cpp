/*
 * Writes and reads the document's view block in the world file. Serialize lends the climate's
 * three colour lists to the light parameters, runs Store or Load, and clears the lent pointers
 * afterwards, also when the archive throws. Store writes the version, the five scalar settings,
 * the projection, the light as length-prefixed keyword text, the four settings and the saved
 * views. Load reads the same fields in the same order, checking the hatch index and shader id, and
 * stops after the version when it is 255 or less. StoresSameLight compares two lights through the
 * same keyword text that Store writes.
 */
#include "document/ViewSettings.h"

#include "base/AppSettings.h"
#include "base/color/ClimateParms.h"
#include "base/text/CTokenizer.h"
#include "platform/Archive.h"
#include "shading/ShaderRegistry.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace kv {

namespace {

// The light parameters' keyword text, as the text writer produces it, in memory.
std::string LightText(const LightParms& light)
{
    char* buffer = nullptr;
    size_t size = 0;
    // The stream grows its own buffer; `buffer` and `size` are only valid after the stream is
    // flushed or closed.
    std::FILE* stream = open_memstream(&buffer, &size);
    if (stream == nullptr)
        CArchive::Throw(CArchiveException::generic, "view block: no memory for the light text");
    CTokenizer tokenizer;
    light.WriteText(stream, tokenizer);
    // The stream is closed before `buffer` is read, because closing is what publishes the final
    // buffer and size.
    const bool failed = std::fclose(stream) != 0;
    // Built from `size` rather than up to a NUL, so the text is kept whole; a null buffer gives an
    // empty string.
    std::string text(buffer != nullptr ? buffer : "", size);
    // Freed before any throw, so a failed close does not leak the buffer.
    std::free(buffer);
    if (failed)
        CArchive::Throw(CArchiveException::generic, "view block: no memory for the light text");
    return text;
}

} // namespace

bool ViewSettings::StoresSameLight(const LightParms& a, const LightParms& b)
{
    // Copies hold no lent climate lists: only the light's own text is compared.
    LightParms first(a), second(b);
    // Setting both seaLowest values to the same value makes two lights that differ only there
    // compare equal.
    first.seaLowest = second.seaLowest;
    return LightText(first) == LightText(second);
}

ViewSettings::ViewSettings()
{
    const AppSettings& profile = GetAppSettings();
    shaderId = profile.GetInt("Tools", "Map", kDefaultShaderId);
    hatchIndex = profile.GetInt("Bkgnd", "Hatch", kDefaultHatchIndex);
    // The profile keeps colours as ints; the cast keeps their bit pattern.
    hatchColor = static_cast<uint32_t>(profile.GetInt("Tools", "Fore", 0));
    backgroundColor = static_cast<uint32_t>(profile.GetInt("Tools", "Back", 0));
    // A hand-edited profile may hold anything: the same checks as a loaded block.
    if (hatchIndex < 0 || hatchIndex >= kHatchStyleCount)
        hatchIndex = kDefaultHatchIndex;
    if (!ShaderRegistry::IsRegisteredId(shaderId))
        shaderId = kDefaultShaderId;
    // Placeholder lists; Serialize replaces them with the climate's lists before they are used.
    ClimateParms::DefaultTemperatureColors(temperatureColors);
    ClimateParms::DefaultRainfallColors(rainfallColors);
    ClimateParms::DefaultClimateColors(climateColors);
}

void ViewSettings::LendClimateLists(const ClimateParms& climate)
{
    // The climate's lists are copied into this object's members, and the light points at those
    // copies, so the pointers are valid only while this object is.
    climate.GetTemperatureList(temperatureColors);
    climate.GetRainfallList(rainfallColors);
    climate.GetClimateList(climateColors);
    light.temperatureList = &temperatureColors;
    light.rainfallList = &rainfallColors;
    light.climateList = &climateColors;
}

void ViewSettings::ClearLentLists()
{
    // Called after every Serialize so the light never keeps pointers into this object's lists
    // afterwards.
    light.temperatureList = nullptr;
    light.rainfallList = nullptr;
    light.climateList = nullptr;
}

void ViewSettings::Serialize(CArchive& ar, ClimateParms& climate)
{
    LendClimateLists(climate);
    try {
        if (ar.IsStoring())
            Store(ar);
        else
            Load(ar, climate);
    } catch (...) {
        ClearLentLists();
        throw;
    }
    ClearLentLists();
}

void ViewSettings::Store(CArchive& ar)
{
    // This order is the block's format; Load reads the fields in exactly this order.
    ar << kArchiveVersion << shaderId << secondSetting << hatchIndex << hatchColor << backgroundColor;
    double lat = 0, lon = 0, x = 0, y = 0, p1 = 0, p2 = 0, scale = 1;
    projection.GetCenter(lat, lon);
    projection.GetOffset(x, y);
    projection.GetConicParallels(p1, p2);
    projection.GetScale(scale);
    ar << static_cast<int32_t>(projection.GetProjectionId()) << lat << lon << x << y << p1 << p2 << scale;
    const std::string text = LightText(light);
    // A 32-bit length precedes the text; Load uses it to read exactly that many bytes.
    ar << static_cast<uint32_t>(text.size());
    ar.Write(text.data(), text.size());
    for (int32_t value : settings)
        ar << value;
    // Always written, since the stored version is 257.
    savedViews.Serialize(ar);
}

void ViewSettings::Load(CArchive& ar, ClimateParms& climate)
{
    int32_t version = 0;
    ar >> version;
    // An old block stops here: every field keeps the value it had before loading.
    if (version <= 255)
        return;
    ar >> shaderId >> secondSetting >> hatchIndex >> hatchColor >> backgroundColor;
    if (hatchIndex < 0 || hatchIndex >= kHatchStyleCount)
        hatchIndex = kDefaultHatchIndex;
    if (!ShaderRegistry::IsRegisteredId(shaderId))
        shaderId = kDefaultShaderId;

    int32_t projectionId = 0;
    double lat = 0, lon = 0, x = 0, y = 0, p1 = 0, p2 = 0, scale = 1;
    ar >> projectionId >> lat >> lon >> x >> y >> p1 >> p2 >> scale;
    // The projection kind is set first, before its centre, offset, parallels and scale.
    projection.SetProjection(projectionId);
    projection.SetCenter(lat, lon);
    projection.SetOffset(x, y);
    projection.SetConicParallels(p1, p2);
    projection.SetScale(scale);

    uint32_t length = 0;
    ar >> length;
    ar.Require(length);
    std::string text(length, '\0');
    ar.ReadExact(text.data(), text.size());
    // The text is taken as it reads: a text that is no light block leaves the light
    // parameters as the reading left them, and the fields after it still load.
    {
        CTokenizer tokenizer;
        // When the text cannot be opened, the light is left unchanged and loading goes on.
        if (tokenizer.OpenText(text, false) == 0) {
            light.ReadText(tokenizer);
            tokenizer.Close();
        }
    }
    // The light's reader filled the lent copies; they are handed back to the climate here.
    climate.SetTemperatureList(temperatureColors);
    climate.SetRainfallList(rainfallColors);
    climate.SetClimateList(climateColors);

    for (int32_t& value : settings)
        ar >> value;
    // A version-256 block has no saved views, so the list is left as it was.
    if (version >= 257)
        savedViews.Serialize(ar);
}

} // namespace kv
