// The program's command line.
//
// Options begin with "-" (always) or "/" (before a known key or "default"), or are bare
// "key=value" arguments ("image=world.png"). Keys match ignoring case; values keep theirs.
// An argument is an unknown option, reported and never opened as a world, in each
// spelling: any "-" argument that names no key; a "/" or bare argument shaped like an
// option (a word, then "=": "/imgwdth=500", "imgwdth=500") that names no file. Every other
// argument is a file name. A key given with no value is refused, and so is a value the key
// cannot take; the "parms=" values of different forms are all kept (a second one of a form
// is refused when they are read). An output key given twice, two outputs naming one file and
// two worlds named are refused. "--help", "-h" and "--version" ask for the options or the
// version.
#pragma once

#include <string>
#include <vector>

namespace kv {

struct CCmdLineInfo {
    static constexpr int kDefaultImageWidth = 384;
    static constexpr int kMinImageWidth = 4;

    bool parameterDefault = false; // "default": no placement or bar state this run
    std::string mdrPath;
    std::string bumpPath;
    std::string normalPath;
    std::string imagePath;
    int imageWidth = kDefaultImageWidth;
    // The "parms=" values in the order given (ParseWorldParms reads them together).
    std::vector<std::string> parms;
    std::string startupFile;
    std::string colorFile;
    int colorType = -1;
    std::vector<std::string> files;
    // An output key was given (image=, mdr=, bump=, normal=), even with no value.
    bool batch = false;
    // "--help" / "-h" / "-help", "--version" / "-version": print and end, nothing else is done.
    bool help = false;
    bool version = false;
    // Values refused, each with its reason; a batch run reports them and fails (status 2).
    std::vector<std::string> errors;
    // Arguments that are options naming no key, as written: reported as unknown options (a
    // batch run fails on them with status 1, as it would have failed to open them).
    std::vector<std::string> unknown;

    bool IsBatch() const { return batch; }
    bool HasParms() const { return !parms.empty(); }

    // Takes one argument as given on the command line.
    void ParseParam(const std::string& argument);
    // Parses every argument in order, then refuses what cannot be done together (CheckClashes).
    static CCmdLineInfo Parse(const std::vector<std::string>& arguments);
    // Adds an error for two outputs that name one file (the same name, or two names of one
    // file) and for more than one world named.
    void CheckClashes();

    // The largest batch image width whose half-height 32-bit image the bitmap accepts.
    static int MaxImageWidth();

    // What "--help" prints: how to run the program and every option.
    static std::string HelpText();
    // What "--version" prints: "Kelvane Pro 2.3.0.0".
    static std::string VersionText();
    // Why a window run cannot start here: the window needs a display (the platform Qt is
    // told to use needs one and the environment names none) and how to render without one;
    // empty when it can start. `platform`, `display`, `wayland`: QT_QPA_PLATFORM, DISPLAY and
    // WAYLAND_DISPLAY, null when unset.
    static std::string NoDisplayReason(const char* platform, const char* display, const char* wayland);
};

} // namespace kv
