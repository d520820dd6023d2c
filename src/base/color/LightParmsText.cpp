// The keyword text form of the lighting parameters.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "platform/CLocale.h"
#include "base/text/CExpression.h"
#include "base/text/CTokenizer.h"
#include "base/color/LightParms.h"

namespace kv {

namespace {

// A name as one quoted token on one line: line breaks and other control characters would
// start new keyword lines when read back, so they become blanks; a name holding a double
// quote is quoted with apostrophes (and its apostrophes, if any, dropped to keep it one token).
std::string QuotedName(const std::string& text) {
    std::string clean;
    clean.reserve(text.size());
    for (char c : text) {
        // Bytes below 0x20 and DEL become blanks. The cast to unsigned char makes bytes of 0x80
        // and above (negative where char is signed) fail the test, so they are kept as they are.
        clean.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c);
    }
    // With no double quote inside, the name is wrapped in double quotes: Dune Sea gives "Dune
    // Sea". Otherwise it is wrapped in apostrophes with its own apostrophes removed: Tom's "map"
    // gives 'Toms "map"'.
    if (clean.find('"') == std::string::npos) {
        return "\"" + clean + "\"";
    }
    clean.erase(std::remove(clean.begin(), clean.end(), '\''), clean.end());
    return "'" + clean + "'";
}

} // namespace

// Returns -1 for a null file, or when the stream's error flag is set after all the writes.
// Otherwise it returns 0.
int LightParms::WriteText(std::FILE* file, const CTokenizer& tokenizer) const {
    if (file == nullptr) {
        return -1;
    }
    // The scope object lives until the function returns, so every fprintf below runs under it.
    CLocaleScope cLocale;
    auto key = [&](int id) { return tokenizer.GetKeywordName(id); };
    // The keyword is left-aligned and padded to 14 columns, so a line reads like "Colors
    // 15".
    auto writeInt = [&](int id, int value) { std::fprintf(file, "%-14s %d\n", key(id).c_str(), value); };
    // Every double reads back as written: a view whose lighting went through the file
    // renders exactly as before.
    auto writeDouble = [&](int id, double value, int decimals = 5) {
        // AbsMin and AbsMax pass 6 decimals; every other double passes the default of 5.
        std::fprintf(file, "%-14s %s\n", key(id).c_str(), FormatRoundTrip(value, decimals).c_str());
    };
    auto writeList = [&](int id, const CColorList& list) {
        // Each list starts after a blank line with its keyword and a space; the list then writes
        // its own text, including its line ends.
        std::fprintf(file, "\n%s ", key(id).c_str());
        list.WriteText(file, tokenizer);
    };

    // ReadText takes keywords in any order, so this order only matters to a person reading the
    // file. The header must come first and the end keyword last.
    std::fprintf(file, "%s\n", key(kw::LightParms).c_str());
    std::fprintf(file, "%-14s %s\n", key(kw::Name).c_str(), QuotedName(name).c_str());
    writeInt(kw::BitDepth, bitDepth);
    writeInt(kw::Colors, colors);
    writeInt(kw::Levels, levels);
    writeDouble(kw::Ambient, ambient);
    writeDouble(kw::Gamma, gamma);
    writeInt(kw::AltMode, altMode);
    writeDouble(kw::LandOpacity, landOpacity);
    writeDouble(kw::SeaLevel, seaLevel);
    writeDouble(kw::SeaLowest, seaLowest);
    writeDouble(kw::SeaSatMin, seaSatMin);
    writeDouble(kw::SeaSatMax, seaSatMax);
    writeDouble(kw::SeaOpacity, seaOpacity);
    writeInt(kw::SeaEqual, seaEqual);
    writeInt(kw::SeaFloat, seaFloat);
    writeDouble(kw::VertExag, vertExag);
    writeDouble(kw::Corner, corner);
    writeInt(kw::Unit, unit);
    writeDouble(kw::az, azimuth);
    writeDouble(kw::el, elevation);
    writeInt(kw::AbsColor, absColor);
    writeDouble(kw::AbsMin, absMin, 6);
    writeDouble(kw::AbsMax, absMax, 6);
    writeDouble(kw::IceNorth, iceNorth);
    writeDouble(kw::IceSouth, iceSouth);
    writeInt(kw::IceColor, iceColor);
    writeDouble(kw::IceOpacity, iceOpacity);
    writeInt(kw::BlendLat, blendLat);
    writeInt(kw::BlendAlt, blendAlt);
    writeInt(kw::BlendSlope, blendSlope);
    writeInt(kw::BlendFacing, blendFacing);
    writeDouble(kw::BlendLatVal, blendLatVal);
    writeDouble(kw::BlendAltVal, blendAltVal);
    writeDouble(kw::BlendSlopeVal, blendSlopeVal);
    writeDouble(kw::BlendFacingVal, blendFacingVal);
    writeDouble(kw::BlendFacingNDir, facingNorthDir);
    writeDouble(kw::BlendFacingNVal, facingNorthVal);
    writeDouble(kw::BlendFacingSDir, facingSouthDir);
    writeDouble(kw::BlendFacingSVal, facingSouthVal);
    writeInt(kw::FacingRelate, facingRelate);
    writeList(kw::AltColor, landColors);
    writeList(kw::SeaColor, seaColors);
    writeList(kw::NorthColor, northColors);
    writeList(kw::SouthColor, southColors);
    writeList(kw::SlopeColor, slopeColors);
    // A climate list is written only when one has been lent. An unlent list leaves no keyword in
    // the file, so the block still reads back.
    if (temperatureList != nullptr) {
        writeList(kw::TemperatureList, *temperatureList);
    }
    if (rainfallList != nullptr) {
        writeList(kw::RainfallList, *rainfallList);
    }
    if (climateList != nullptr) {
        writeList(kw::ClimateList, *climateList);
    }
    std::fprintf(file, "%s\n", key(kw::LightParmsEnd).c_str());
    // ferror reports a failure of any fprintf above, not only the last one.
    return std::ferror(file) ? -1 : 0;
}

int LightParms::ReadText(CTokenizer& tokenizer, std::string* problem) {
    // ResetLight runs first so that keywords missing from the block give its defaults rather than
    // leftovers from the previous block. The name is cleared here on its own.
    ResetLight();
    name.clear();
    // A block may carry a climate list that nobody lent a list for: it is read and dropped.
    CColorList scratch;

    // Every value is one number within its keyword's range (LightParms.h); one that is not
    // leaves the field as it was, and the block is reported once it has been read through.
    bool refused = false;
    auto refuse = [&](int line, int keyword, const std::string& reason) {
        // Only the first refusal's message is kept, but every refusal sets the flag, so the block
        // as a whole ends as kBadValue.
        if (problem != nullptr && !refused) {
            *problem = FormatC("line %d: ", line) + tokenizer.GetKeywordName(keyword) + ": " + reason;
        }
        refused = true;
    };
    // The value after the current keyword, or nothing when it is refused.
    auto readValue = [&](double low, double high, bool whole) -> std::optional<double> {
        // The keyword and its line are taken before NextToken moves past the keyword. The line
        // number is what bounds the value's tokens below.
        const int keyword = tokenizer.GetToken();
        const int line = tokenizer.GetLineCount();
        const std::string written = tokenizer.GetLineValueText();
        tokenizer.NextToken();
        // The first word of the value, for the message (none when the line ends at the keyword).
        const std::string text = tokenizer.TokenOnLine(line) ? std::string(tokenizer.GetTokenText()) : std::string();
        // The parse consumes the expression's tokens. A constant such as 2*0.25 gives 0.5, while a
        // non-constant or non-finite result (for example 1/0) is refused.
        const ExpressionPtr tree = CExpression::Parse(tokenizer);
        if (!tree || !tree->IsConstant() || !std::isfinite(tree->GetValue())) {
            refuse(line, keyword, text.empty() ? "no number" : "\"" + EscapeText(text) + "\" is not a number");
            return std::nullopt;
        }
        // The number is the whole value: "0.5abc" or "12 abc" is no number.
        if (tokenizer.TokenOnLine(line)) {
            refuse(line, keyword, "\"" + EscapeText(written) + "\" is not a number");
            while (tokenizer.TokenOnLine(line))
                tokenizer.NextToken();
            return std::nullopt;
        }
        const double value = tree->GetValue();
        // For whole fields 3 passes but 3.5 is refused rather than truncated, and the field keeps
        // its old value.
        if (whole && value != std::trunc(value)) {
            refuse(line, keyword, FormatC("%.10g is not a whole number", value));
            return std::nullopt;
        }
        // Both bounds are inclusive: an Ambient of 1.2 is refused as "1.2 lies outside 0 to 1",
        // and ambient keeps its value.
        if (value < low || value > high) {
            refuse(line, keyword, FormatC("%.10g lies outside %.10g to %.10g", value, low, high));
            return std::nullopt;
        }
        return value;
    };
    auto readInt = [&](int& field, int low, int high) {
        if (const auto value = readValue(low, high, true)) {
            // The value is whole and lies between two int bounds, so the conversion is exact.
            field = static_cast<int>(*value);
        }
    };
    auto readDouble = [&](double& field, double low, double high) {
        if (const auto value = readValue(low, high, false)) {
            field = *value;
        }
    };
    // The range -INT_MAX to INT_MAX leaves out INT_MIN.
    constexpr int kAnyInt = std::numeric_limits<int>::max();
    constexpr double kLargestValue = 1e20;
    auto readWhole = [&](int& field) { readInt(field, -kAnyInt, kAnyInt); };
    auto readDecimal = [&](double& field) { readDouble(field, -kLargestValue, kLargestValue); };
    auto readFraction = [&](double& field) { readDouble(field, 0.0, 1.0); };
    auto readDirection = [&](double& field) { readDouble(field, -360.0, 360.0); };
    // Returns false at the end of the input.
    auto readList = [&](CColorList* list) {
        // Steps past the list keyword; the list then reads its own tokens from there.
        tokenizer.NextToken();
        std::string why;
        // A null (unlent) climate list reads into scratch, so its tokens are consumed and thrown
        // away.
        const int read = (list != nullptr ? list : &scratch)->ReadText(tokenizer, &why);
        if (!why.empty()) {
            // The list's own problem text is used as-is and only when no refusal was recorded
            // earlier.
            if (problem != nullptr && !refused)
                *problem = why;
            refused = true;
        }
        // Any nonzero result from the list ends the loop, so result stays -1.
        return read == 0;
    };

    // The header keyword is optional; reading may start directly at the first field.
    if (tokenizer.GetToken() == kw::LightParms) {
        tokenizer.NextToken();
    }
    // Stays -1 unless the end keyword is reached.
    int result = -1;
    for (bool reading = true; reading;) {
        switch (tokenizer.GetToken()) {
        // Input that ends before LightParmsEnd gives -1 even when values were refused.
        case kTokEnd:
            reading = false;
            break;
        case kw::LightParmsEnd:
            tokenizer.NextToken();
            // kBadValue is given only when the block was read through to its end keyword.
            result = refused ? kBadValue : 0;
            reading = false;
            break;
        case kw::Name:
            tokenizer.NextToken();
            // The next token's text is taken as the name whatever that token is. QuotedName's
            // quoting keeps a written name to one token.
            name = tokenizer.GetTokenText();
            tokenizer.NextToken();
            break;
        case kw::BitDepth: readInt(bitDepth, 0, 32); break;
        case kw::Colors: readInt(colors, 1, kLightColorCountMax); break;
        case kw::Levels: readInt(levels, 1, kLightColorCountMax); break;
        case kw::Ambient: readFraction(ambient); break;
        case kw::Gamma: readDouble(gamma, 0.0, 100.0); break;
        case kw::AltMode: readWhole(altMode); break;
        case kw::LandOpacity: readFraction(landOpacity); break;
        case kw::SeaLevel: readDecimal(seaLevel); break;
        case kw::SeaLowest: readDecimal(seaLowest); break;
        case kw::SeaSatMin: readDecimal(seaSatMin); break;
        case kw::SeaSatMax: readDecimal(seaSatMax); break;
        case kw::SeaOpacity: readFraction(seaOpacity); break;
        case kw::SeaEqual: readWhole(seaEqual); break;
        case kw::SeaFloat: readWhole(seaFloat); break;
        // The exaggeration must fit the sampler's single precision.
        case kw::VertExag: readDouble(vertExag, -kLargestVertExag, kLargestVertExag); break;
        case kw::Corner: readDecimal(corner); break;
        case kw::Unit: readWhole(unit); break;
        case kw::az: readDouble(azimuth, 0.0, 360.0); break;
        case kw::el: readDouble(elevation, -90.0, 90.0); break;
        case kw::AbsColor: readWhole(absColor); break;
        case kw::AbsMin: readDecimal(absMin); break;
        case kw::AbsMax: readDecimal(absMax); break;
        case kw::IceNorth: readDecimal(iceNorth); break;
        case kw::IceSouth: readDecimal(iceSouth); break;
        case kw::IceColor: readInt(iceColor, 0, 0xFFFFFF); break;
        case kw::IceOpacity: readFraction(iceOpacity); break;
        case kw::BlendLat: readWhole(blendLat); break;
        case kw::BlendAlt: readWhole(blendAlt); break;
        case kw::BlendSlope: readWhole(blendSlope); break;
        case kw::BlendFacing: readWhole(blendFacing); break;
        case kw::BlendLatVal: readDecimal(blendLatVal); break;
        case kw::BlendAltVal: readDecimal(blendAltVal); break;
        case kw::BlendSlopeVal: readDecimal(blendSlopeVal); break;
        case kw::BlendFacingVal: readDecimal(blendFacingVal); break;
        case kw::BlendFacingNDir: readDirection(facingNorthDir); break;
        case kw::BlendFacingNVal: readDecimal(facingNorthVal); break;
        case kw::BlendFacingSDir: readDirection(facingSouthDir); break;
        case kw::BlendFacingSVal: readDecimal(facingSouthVal); break;
        case kw::FacingRelate: readInt(facingRelate, 0, kCombineOpCount - 1); break;
        case kw::AltColor: reading = readList(&landColors); break;
        case kw::SeaColor: reading = readList(&seaColors); break;
        case kw::NorthColor: reading = readList(&northColors); break;
        case kw::SouthColor: reading = readList(&southColors); break;
        case kw::SlopeColor: reading = readList(&slopeColors); break;
        case kw::TemperatureList: reading = readList(temperatureList); break;
        case kw::RainfallList: reading = readList(rainfallList); break;
        case kw::ClimateList: reading = readList(climateList); break;
        default:
            // An unknown keyword is skipped one token at a time. Its value tokens, unless they are
            // keywords themselves, fall through this same branch.
            tokenizer.NextToken();
            break;
        }
    }
    // The light vector is rebuilt from the azimuth and elevation now held, whatever the result.
    UpdateLightVector();
    return result;
}

} // namespace kv
