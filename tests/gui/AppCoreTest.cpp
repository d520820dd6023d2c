// The application's command line, preferences, folders, version and start-up records.
#include "base/AppSettings.h"
#include "base/AppFolders.h"
#include "base/text/TextProbe.h"
#include "gui/app/CmdLineInfo.h"
#include "gui/app/Preferences.h"
#include "gui/app/ProfileSettings.h"
#include "gui/app/StartupFile.h"
#include "view/ViewInput.h"

#include "TimeBound.h"


#include <QFileInfo>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace kv;

namespace {

struct ParseCase {
    std::vector<std::string> args;
    bool batch;
    std::string image, mdr, bump;
    int width;
    int colorType;
    std::string colorFile;
    std::vector<std::string> files;
    bool parameterDefault;
    size_t errors;
};

} // namespace

TEST(CmdLineInfo, ArgumentListsParseAsTheRulesSay)
{
    const ParseCase cases[] = {
        {{"-default"}, false, "", "", "", 384, -1, "", {}, true, 0},
        {{"/DEFAULT"}, false, "", "", "", 384, -1, "", {}, true, 0},
        {{"-imgwidth=", "-image=a.png"}, true, "a.png", "", "", 384, -1, "", {}, false, 1},
        {{"-imgwidth=1024", "image=W.PNG"}, true, "W.PNG", "", "", 1024, -1, "", {}, false, 0},
        {{"-colortype=3"}, false, "", "", "", 384, 3, "", {}, false, 0},
        {{"-color=My.lgt"}, false, "", "", "", 384, -1, "My.lgt", {}, false, 0},
        {{"/home/a.kvw"}, false, "", "", "", 384, -1, "", {"/home/a.kvw"}, false, 0},
        {{"/Image=/tmp/X.jpg", "/home/w.kvw"}, true, "/tmp/X.jpg", "", "", 384, -1, "", {"/home/w.kvw"}, false, 0},
        {{"-MDR=out.mdr", "BUMP=b.bmp", "IMAGE=i.png"}, true, "i.png", "out.mdr", "b.bmp", 384, -1, "", {}, false, 0},
        {{"world.kvw", "-x", "-unknown=1"}, false, "", "", "", 384, -1, "", {"world.kvw"}, false, 0},
        // A key with no value is refused; an output key makes a windowless run all the same.
        {{"image="}, true, "", "", "", 384, -1, "", {}, false, 1},
        {{"/MDR="}, true, "", "", "", 384, -1, "", {}, false, 1},
        {{"-color=", "startup=", "colortype="}, false, "", "", "", 384, -1, "", {}, false, 3},
        {{"-imgwidth=3", "image=a.png"}, true, "a.png", "", "", 384, -1, "", {}, false, 1},
        {{"-imgwidth=abc"}, false, "", "", "", 384, -1, "", {}, false, 1},
        {{"-imgwidth=99999999999"}, false, "", "", "", 384, -1, "", {}, false, 1},
        {{"-imgwidth=-50"}, false, "", "", "", 384, -1, "", {}, false, 1},
        {{"-colortype=x"}, false, "", "", "", 384, -1, "", {}, false, 1},
        // What cannot be done together: an output given twice, two outputs to one file, two worlds.
        {{"image=a.png", "-image=b.png"}, true, "a.png", "", "", 384, -1, "", {}, false, 1},
        {{"image=a.png", "bump=a.png"}, true, "a.png", "", "a.png", 384, -1, "", {}, false, 1},
        {{"mdr=a.mdr", "/image=./a.mdr"}, true, "./a.mdr", "a.mdr", "", 384, -1, "", {}, false, 1},
        {{"a.kvw", "b.kvw"}, false, "", "", "", 384, -1, "", {"a.kvw", "b.kvw"}, false, 1},
    };
    for (const ParseCase& c : cases) {
        const CCmdLineInfo info = CCmdLineInfo::Parse(c.args);
        SCOPED_TRACE(c.args.front());
        EXPECT_EQ(info.IsBatch(), c.batch);
        EXPECT_EQ(info.imagePath, c.image);
        EXPECT_EQ(info.mdrPath, c.mdr);
        EXPECT_EQ(info.bumpPath, c.bump);
        EXPECT_EQ(info.imageWidth, c.width);
        EXPECT_EQ(info.colorType, c.colorType);
        EXPECT_EQ(info.colorFile, c.colorFile);
        EXPECT_EQ(info.files, c.files);
        EXPECT_EQ(info.parameterDefault, c.parameterDefault);
        EXPECT_EQ(info.errors.size(), c.errors);
    }
}

// An option that names no key is an unknown option in each spelling; "/" and bare arguments
// shaped like an option ("word=...") are one only when they name no file (so that a file whose
// name has an "=" in it, or an absolute path, is still opened). Help and version are asked
// for in any case.
TEST(CmdLineInfo, AnArgumentNamingNoKeyIsAnUnknownOptionInEachSpelling)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path().toStdString());
    std::ofstream("w=1.kvw") << "x";
    const std::string existing = dir.path().toStdString() + "/w=1.kvw";
    const CCmdLineInfo info =
        CCmdLineInfo::Parse({"imgwdth=500", "-imgwdth=500", "/imgwdth=500", "w=1.kvw", existing, "Image_Width=7",
                             "a/b=c.kvw", "=x", "2=x", "-frobnicate", "-", "-x", "/home/a.kvw", "image=a.png"});
    std::filesystem::current_path(previous);
    EXPECT_EQ(info.unknown, (std::vector<std::string>{"imgwdth=500", "-imgwdth=500", "/imgwdth=500", "Image_Width=7",
                                                      "-frobnicate", "-", "-x"}));
    EXPECT_EQ(info.files, (std::vector<std::string>{"w=1.kvw", existing, "a/b=c.kvw", "=x", "2=x", "/home/a.kvw"}));
    EXPECT_EQ(info.imagePath, "a.png");
    // One world at a time: the six names are refused together.
    ASSERT_EQ(info.errors.size(), 1u);
    EXPECT_EQ(info.errors[0].rfind("Invalid command line: 6 worlds are named (\"w=1.kvw\", ", 0), 0u) << info.errors[0];
    EXPECT_FALSE(info.help || info.version);

    for (const char* ask : {"--help", "-h", "-help", "-H", "--HELP", "-?"}) {
        const CCmdLineInfo asked = CCmdLineInfo::Parse({"image=a.png", ask, "-bogus"});
        EXPECT_TRUE(asked.help) << ask;
        EXPECT_FALSE(asked.version) << ask;
    }
    for (const char* ask : {"--version", "-version", "--Version"})
        EXPECT_TRUE(CCmdLineInfo::Parse({ask}).version) << ask;
    EXPECT_FALSE(CCmdLineInfo::Parse({"--helpme"}).help);
}

// Every option of README's table is in the help text; the version is the product's.
TEST(CmdLineInfo, HelpListsEveryOptionAndVersionIsTheProducts)
{
    const std::string help = CCmdLineInfo::HelpText();
    for (const char* option : {"image=", "mdr=", "bump=", "normal=", "imgwidth=", "parms=LIST", "parms=temp=",
                               "parms=rain=", "color=", "colortype=", "startup=", "-default", "--help", "--version"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
    EXPECT_NE(help.find("from 4 to " + std::to_string(CCmdLineInfo::MaxImageWidth())), std::string::npos);
    const unsigned v = static_cast<unsigned>(GetProductVersion());
    EXPECT_EQ(CCmdLineInfo::VersionText(), "Kelvane Pro " + std::to_string(v >> 24) + "." +
                                               std::to_string((v >> 16) & 0xFF) + "." +
                                               std::to_string((v >> 8) & 0xFF) + "." + std::to_string(v & 0xFF) +
                                               "\n");
}

// The window needs a display where the platform Qt is told to use needs one.
TEST(CmdLineInfo, TheWindowNeedsADisplayOnlyWhereItsPlatformDoes)
{
    struct Case {
        const char* platform;
        const char* display;
        const char* wayland;
        bool refused;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, true},      {"", "", "", true},
        {nullptr, ":0", nullptr, false},        {nullptr, nullptr, "wayland-0", false},
        {"xcb", nullptr, "wayland-0", true},    {"xcb", ":1", nullptr, false},
        {"wayland", ":1", nullptr, true},       {"wayland-egl", nullptr, "w", false},
        {"offscreen", nullptr, nullptr, false}, {"minimal", nullptr, nullptr, false},
        {"xcb;offscreen", nullptr, nullptr, false}, {"xcb;wayland", nullptr, nullptr, true},
    };
    for (const Case& c : cases) {
        const std::string reason = CCmdLineInfo::NoDisplayReason(c.platform, c.display, c.wayland);
        EXPECT_EQ(!reason.empty(), c.refused) << (c.platform ? c.platform : "(unset)") << " " << reason;
        if (c.refused) {
            EXPECT_NE(reason.find("image=world.png"), std::string::npos) << reason;
        }
    }
}

TEST(Preferences, FreshProfileAndRiverImportanceInHundredths)
{
    AppSettings profile;
    Preferences p;
    p.Read(profile);
    EXPECT_EQ(p.DT, 0);
    EXPECT_EQ(p.ZS, 0);
    EXPECT_EQ(p.RF, 1);
    EXPECT_EQ(p.RS, 1);
    EXPECT_EQ(p.CD, 0);
    EXPECT_EQ(p.DR, 4);
    EXPECT_EQ(p.AD, 0);
    EXPECT_EQ(p.V123, 0);
    EXPECT_EQ(p.XS, 2048);
    EXPECT_EQ(p.YS, 2048);
    EXPECT_EQ(p.RI, 0.0f);

    p.RI = 0.015f;
    p.Write(profile);
    EXPECT_EQ(profile.GetInt("Settings", "RI", -1), 1);
    // The importance reads back as it was, not as its whole hundredths.
    Preferences q;
    q.Read(profile);
    EXPECT_EQ(q.RI, 0.015f);
}

TEST(Preferences, HandEditedValuesAreClampedToTheDialogRanges)
{
    AppSettings profile;
    profile.WriteString("Settings", "DR", "0");
    profile.WriteString("Settings", "XS", "9");
    profile.WriteString("Settings", "YS", "99999");
    profile.WriteString("Settings", "RI", "-1"); // taken as unsigned: far beyond 100
    profile.WriteString("Settings", "RF", "garbage");
    Preferences p;
    p.Read(profile);
    EXPECT_EQ(p.DR, 1);
    EXPECT_EQ(p.XS, 32);
    EXPECT_EQ(p.YS, 2048);
    EXPECT_EQ(p.RI, 100.0f);
    EXPECT_EQ(p.RF, 1);
}

TEST(AppFolders, InstallFolderCutsBuildFoldersIgnoringCase)
{
    AppSettings profile;
    const struct {
        const char* program;
        const char* folder;
    } cases[] = {
        {"/opt/kv/KV", "/opt/kv/"},
        {"/src/kv/Debug/KV", "/src/kv/"},
        {"/src/kv/RELEASE/bin/KV", "/src/kv/"},
        {"/debug/KV", "/debug/"}, // at the first character: not cut
        {"/a/debugger/KV", "/a/debugger/"},
        {"", "./"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetInstallDir(profile, c.program), c.folder) << c.program;
    profile.WriteString("Settings", "Install", "/srv/kv");
    EXPECT_EQ(GetInstallDir(profile, "/opt/kv/KV"), "/srv/kv/");
    EXPECT_EQ(GetWorldsDir(profile), "/srv/kv/Worlds/");
    EXPECT_EQ(GetColorsDir(profile), "/srv/kv/Coloring/");
    EXPECT_EQ(GetExportDir(profile), "/srv/kv/Export/");
    EXPECT_EQ(GetScriptsDir(profile), "/srv/kv/Scripts/");
    profile.WriteString("Settings", "Scripts", "/x/s");
    EXPECT_EQ(GetScriptsDir(profile), "/x/s/");
}

TEST(AppFolders, ProductVersionIsPacked)
{
    EXPECT_EQ(ParseProductVersion("2, 3, 0, 0"), 0x02030000);
    EXPECT_EQ(ParseProductVersion("1, 2"), 0x01000000);
    EXPECT_EQ(ParseProductVersion(nullptr), -1);
    EXPECT_EQ(GetProductVersion(), 0x02030000);
}

TEST(StartupFile, RecordsAndTheirFailures)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("guide.txt").toStdString();
    const std::string longText(1000, 'w');
    std::ofstream(path) << "Welcome;1,2,3,4;5,6,7;9,10,11,12;\n"
                        << longText << ";0,0,10,10;0,0,x,1;;\n"
                        << std::string(kStartupLineChars, 'x') << "tail;1,2,3,4;\n";
    StartupRecord r;
    ASSERT_EQ(ReadStartupLine(path, 0, r), 0);
    EXPECT_EQ(r.text, "Welcome");
    EXPECT_EQ(r.next.left, 1);
    EXPECT_EQ(r.next.bottom, 4);
    EXPECT_EQ(r.previous.left, -2); // three numbers: the empty rectangle
    EXPECT_EQ(r.previous.top, -2);
    EXPECT_EQ(r.previous.right, -1);
    EXPECT_EQ(r.previous.bottom, -1);
    // ... which holds no point, not even the one its bounds would hold (a button released
    // off the map area); as the page's hot rectangle neither.
    for (const auto& [x, y] : {std::pair{-2, -2}, {-1, -1}, {0, 0}, {-3, -3}}) {
        EXPECT_FALSE(r.previous.Contains(x, y)) << x << "," << y;
        EXPECT_FALSE((HotRect{r.previous.left, r.previous.top, r.previous.right, r.previous.bottom}.Contains(x, y)));
    }
    EXPECT_TRUE(r.next.Contains(1, 2));
    EXPECT_FALSE(r.next.Contains(3, 4));
    EXPECT_EQ(r.close.left, 9);
    EXPECT_EQ(r.close.bottom, 12);
    ASSERT_EQ(ReadStartupLine(path, 1, r), 0);
    EXPECT_EQ(r.text, longText);
    EXPECT_EQ(r.next.right, 10);
    EXPECT_EQ(r.previous.left, -2);
    EXPECT_EQ(r.close.left, -2);
    // A line longer than the line buffer goes on as the next line.
    ASSERT_EQ(ReadStartupLine(path, 2, r), 0);
    EXPECT_EQ(r.text, std::string(kStartupLineChars, 'x'));
    ASSERT_EQ(ReadStartupLine(path, 3, r), 0);
    EXPECT_EQ(r.text, "tail");
    EXPECT_EQ(r.next.right, 3);
    EXPECT_EQ(ReadStartupLine(path, 4, r), -2);
    EXPECT_EQ(ReadStartupLine(path, -1, r), -2);
    EXPECT_EQ(ReadStartupLine("", 0, r), -4);
    EXPECT_EQ(ReadStartupLine(dir.filePath("none").toStdString(), 0, r), -1);
    EXPECT_EQ(ReadStartupLine(dir.path().toStdString(), 0, r), -1);
    // Neither a FIFO (it would wait for a writer) nor a device that never ends is read.
    const std::string fifo = dir.filePath("fifo").toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& device : {fifo, std::string("/dev/zero")}) {
        EXPECT_TRUE(test::FinishesInTime(60, [&] {
            StartupRecord any;
            return ReadStartupLine(device, 0, any) == -1 &&
                   CheckStartupFile(device).find(": not a regular file.") != std::string::npos;
        })) << device;
    }
}

TEST(ProfileSettings, ValuesLiveInSectionsOfOneFile)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("KVPro230.ini");
    {
        ProfileSettings profile(ini);
        Preferences p;
        p.DR = 7;
        p.Write(profile);
        profile.WriteString("", "Placement", "00FF");
        profile.Sync();
    }
    ProfileSettings again(ini);
    Preferences p;
    p.Read(again);
    EXPECT_EQ(p.DR, 7);
    EXPECT_EQ(again.GetString("", "Placement", ""), "00FF");
    EXPECT_EQ(again.GetInt("Settings", "Missing", 42), 42);
    // The user's own folder for the program's files is the one the profile is in.
    EXPECT_EQ(again.ProfileFolder(), QFileInfo(ini).absolutePath().toStdString());
}

// The profile's text: what is written reads back the same, whatever the value holds, and a
// profile written by hand in the usual INI layout reads as meant.
TEST(ProfileSettings, IniTextRoundTripsAndReadsTheUsualLayout)
{
    ProfileSettings::Values values;
    values[""]["Placement"] = "2C000000";
    values["Settings"]["Install"] = "/opt/kv/";
    values["Settings"]["Blanks"] = "  at both ends ";
    values["Settings"]["Marks"] = "a,b;c=d \"quoted\" back\\slash";
    values["Settings"]["Lines"] = "one\ntwo\tthree\r";
    values["Settings"]["At"] = "@Variant(x)";
    values["Settings"]["Empty"] = "";
    values["Settings"]["Accents"] = "Kelvane-Ær\xC3\xA9";
    values["Recent File List"]["File1"] = "/worlds/my world.kvw";
    values["General"]["Named"] = "a section that is called General";
    const std::string text = ProfileSettings::FormatIni(values);
    EXPECT_EQ(ProfileSettings::ParseIni(text), values) << text;
    EXPECT_EQ(text.rfind("[General]\nPlacement=2C000000\n", 0), 0u) << text;
    EXPECT_NE(text.find("[Recent%20File%20List]\nFile1=/worlds/my world.kvw\n"), std::string::npos) << text;

    const std::string handWritten = "; a comment\n[General]\nPlacement=00FF\n\n[Settings]\nDR = 7\n"
                                    "Install=\"/a b/\" \nPath=C:\\\\kv\\\\\nWide=\\x263a\n"
                                    "[Recent%20File%20List]\nFile1=/w/x.kvw\n[%General]\nKey=v\n";
    ProfileSettings::Values read = ProfileSettings::ParseIni(handWritten);
    EXPECT_EQ(read[""]["Placement"], "00FF");
    EXPECT_EQ(read["Settings"]["DR"], "7");
    EXPECT_EQ(read["Settings"]["Install"], "/a b/");
    EXPECT_EQ(read["Settings"]["Path"], "C:\\kv\\");
    EXPECT_EQ(read["Settings"]["Wide"], "\xE2\x98\xBA");
    EXPECT_EQ(read["Recent File List"]["File1"], "/w/x.kvw");
    EXPECT_EQ(read["General"]["Key"], "v");
}

// A profile that is no regular file is refused with its path and reason: the defaults
// answer, the run goes on, and the file is left as it is (never written over).
TEST(ProfileSettings, AProfileThatIsNoRegularFileIsRefusedAndKept)
{
    QTemporaryDir dir;
    for (const char* kind : {"fifo", "folder"}) {
        const std::string path = dir.filePath(QString("KVPro230-") + kind + ".ini").toStdString();
        ASSERT_EQ(std::string(kind) == "fifo" ? mkfifo(path.c_str(), 0600) : mkdir(path.c_str(), 0700), 0);
        // In a child that an alarm ends: a read that waits on the FIFO would hang the test.
        const bool refused = test::FinishesInTime(60, [&] {
            ProfileSettings profile(QString::fromStdString(path));
            Preferences p;
            p.Read(profile);
            profile.WriteInt("Settings", "DR", 9);
            return profile.Problem() ==
                       "Unable to read the profile " + path + ": not a regular file; the defaults are used" &&
                   p.DR == 4 && profile.GetInt("Settings", "DR", 4) == 9 && !profile.Sync();
        });
        EXPECT_TRUE(refused) << kind;
        struct stat st {};
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(std::string(kind) == "fifo" ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode)) << kind;
    }
    // Files that are no profile: a picture (NUL bytes among its first), a 2 GB sparse file
    // of NULs, and one that starts as an INI text and goes on as a 2 GB hole. Each is refused
    // without being read whole, and kept as it was.
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    const std::string head = "[Settings]\nDR=7\n" + std::string(kTextProbeBytes, ' ');
    const struct {
        const char* name;
        std::string bytes;
        off_t size;
        std::string reason;
    } files[] = {
        {"picture", png, 0, kNotTextReason},
        {"hole", "", off_t(2) << 30, kNotTextReason},
        {"text-then-hole", head, off_t(2) << 30,
         "larger than " + std::to_string(ProfileSettings::kMaxBytes >> 20) + " MB, more than a profile holds"},
    };
    for (const auto& f : files) {
        const std::string path = dir.filePath(QString("KVPro230-") + f.name + ".ini").toStdString();
        {
            std::ofstream out(path, std::ios::binary);
            out << f.bytes;
        }
        if (f.size > 0) {
            ASSERT_EQ(::truncate(path.c_str(), f.size), 0) << f.name;
        }
        const bool refused = test::FinishesInTime(20, [&] {
            ProfileSettings profile(QString::fromStdString(path));
            profile.WriteInt("Settings", "DR", 9);
            return profile.Problem() == "Unable to read the profile " + path + ": " + f.reason + "; the defaults are used" &&
                   profile.GetInt("Settings", "DR", 4) == 9 && !profile.Sync();
        });
        EXPECT_TRUE(refused) << f.name;
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_size, f.size > 0 ? f.size : off_t(f.bytes.size())) << f.name;
        std::ifstream in(path, std::ios::binary);
        std::string first(f.bytes.size(), '\0');
        in.read(first.data(), std::streamsize(first.size()));
        EXPECT_EQ(first, f.bytes) << f.name;
    }
    // A file that was never there is no problem: it is made at the first write.
    const QString fresh = dir.filePath("sub/KVPro230.ini");
    {
        ProfileSettings profile(fresh);
        EXPECT_EQ(profile.Problem(), "");
        profile.WriteString("Settings", "Install", "/opt/kv/");
        EXPECT_TRUE(profile.Sync());
    }
    std::ifstream in(fresh.toStdString());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "[Settings]\nInstall=/opt/kv/\n");
}
