// The windowless batch run, as a user starts it: the program in a subprocess with its own
// profile and install folder, no display.
#include "BatchRunFixtures.h"
#include "DocumentFixtures.h"

#include "base/layers/ImageOverlay.h"
#include "base/raster/VideoBuffer.h"
#include "document/CKVDoc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace kv;
namespace fs = std::filesystem;

namespace {

// A refused run ends well before this, even under the sanitizers; one that waits on its
// input (a FIFO, a device) is stopped here.
constexpr int kRefusalSeconds = 30;

class BatchRun : public kvtest::BatchRunFixture {
protected:
    void ExpectImage(const std::string& name, int w, int h)
    {
        VideoBuffer b;
        ASSERT_EQ(b.LoadImageFile(root + "/" + name), 0) << name;
        EXPECT_EQ(b.GetWidth(), w) << name;
        EXPECT_EQ(b.GetHeight(), h) << name;
    }
};

} // namespace

TEST_F(BatchRun, EveryOutputIsWrittenInItsFormat)
{
    std::string errors;
    ASSERT_EQ(Run("mdr=w.mdr image=World.PNG bump=b.bmp normal=n.jpg imgwidth=200 parms=77", &errors), 0) << errors;
    EXPECT_EQ(errors, "");
    ExpectImage("World.PNG", 200, 100);
    ExpectImage("b.bmp", 200, 100);
    ExpectImage("n.jpg", 200, 100);
    const std::string mdr = Bytes("w.mdr");
    ASSERT_GE(mdr.size(), 1024u);
    EXPECT_EQ(mdr.substr(0, 4), "CRVL");
    EXPECT_EQ(Bytes("World.PNG").substr(1, 3), "PNG");
    // The settings files of the run land in the install folder; the clean-exit marker is 0.
    EXPECT_TRUE(fs::exists(root + "/install/Default.srf"));
    EXPECT_TRUE(fs::exists(root + "/install/Default.lgt"));
    EXPECT_NE(Bytes("cfg/Brannock Software/KVPro230.ini").find("Running=0"), std::string::npos);
}

TEST_F(BatchRun, OneSeedGivesTheSameBytesEveryRun)
{
    ASSERT_EQ(Run("-image=a.png -imgwidth=128 -parms=4321"), 0);
    const std::string first = Bytes("a.png");
    ASSERT_EQ(Run("/image=a.png /imgwidth=128 /parms=4321"), 0);
    EXPECT_EQ(Bytes("a.png"), first);
    // The bump render is the same world recoloured: its image differs from the colour one.
    ASSERT_EQ(Run("image=c.bmp bump=b.bmp imgwidth=128 parms=4321"), 0);
    EXPECT_NE(Bytes("c.bmp"), Bytes("b.bmp"));
}

// Without a bump or normal picture the world is rendered for its picture alone, band by
// band: every output holds the bytes of the whole render that those pictures need.
TEST_F(BatchRun, APictureMadeAloneHoldsTheBytesOfTheWholeRender)
{
    std::string errors;
    ASSERT_EQ(Run("image=whole.png mdr=whole.mdr normal=n.bmp imgwidth=600 parms=77", &errors), 0) << errors;
    ASSERT_EQ(Run("image=whole.bmp bump=b.bmp imgwidth=600 parms=77", &errors), 0) << errors;
    ASSERT_EQ(Run("image=whole.jpg bump=b.bmp imgwidth=600 parms=77", &errors), 0) << errors;
    const struct {
        const char* arguments;
        const char* files[2];
        const char* whole[2];
    } runs[] = {
        {"image=a.png", {"a.png", nullptr}, {"whole.png", nullptr}},
        {"image=a.bmp mdr=a.mdr", {"a.bmp", "a.mdr"}, {"whole.bmp", "whole.mdr"}},
        {"image=a.jpg", {"a.jpg", nullptr}, {"whole.jpg", nullptr}},
        {"image=a.MDR", {"a.MDR", nullptr}, {"whole.mdr", nullptr}},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.arguments);
        ASSERT_EQ(Run(std::string(r.arguments) + " imgwidth=600 parms=77", &errors), 0) << errors;
        EXPECT_EQ(errors, "");
        for (int i = 0; i < 2 && r.files[i] != nullptr; ++i) {
            const std::string bytes = Bytes(r.files[i]);
            EXPECT_GT(bytes.size(), 1000u) << r.files[i];
            EXPECT_TRUE(bytes == Bytes(r.whole[i])) << r.files[i];
        }
    }
}

// A world saved with a visible image overlay: a picture made alone shows it, with the bytes of
// the whole render (asked beside a bump or normal picture); saved hidden, it shows nowhere.
TEST_F(BatchRun, APictureMadeAloneShowsTheVisibleOverlays)
{
    {
        DocumentEnvironment env;
        CKVDoc doc;
        ASSERT_TRUE(doc.OnNewDocument());
        ImageOverlay* overlay = doc.GetOverlays().AddNamed("patch", 16, 8, true);
        ASSERT_NE(overlay, nullptr);
        ASSERT_TRUE(overlay->SetGeometry(16, 8, -120.0, 60.0, 60.0, -30.0));
        overlay->Fill(0xC03060A0u);
        ASSERT_TRUE(doc.OnSaveDocument(root + "/shown.kvw"));
        overlay->visible = false;
        ASSERT_TRUE(doc.OnSaveDocument(root + "/hidden.kvw"));
    }
    std::string errors;
    for (const char* run : {"image=whole.png bump=b.bmp shown.kvw", "image=whole.bmp normal=n.bmp shown.kvw",
                            "image=a.png shown.kvw", "image=a.bmp mdr=a.mdr shown.kvw", "image=hidden.png hidden.kvw"})
        ASSERT_EQ(Run(std::string(run) + " imgwidth=300", &errors), 0) << run << errors;
    EXPECT_TRUE(Bytes("a.png") == Bytes("whole.png"));
    EXPECT_TRUE(Bytes("a.bmp") == Bytes("whole.bmp"));
    EXPECT_FALSE(Bytes("a.png") == Bytes("hidden.png"));
}

TEST_F(BatchRun, RefusedArgumentsAndFailedSavesExitNonZero)
{
    std::string errors;
    EXPECT_EQ(Run("image=a.png imgwidth=2", &errors), 2);
    EXPECT_NE(errors.find("Invalid image width \"2\""), std::string::npos) << errors;
    EXPECT_FALSE(fs::exists(root + "/a.png"));
    // A refused run writes nothing, the profile included.
    const std::string profile = Bytes("cfg/Brannock Software/KVPro230.ini");
    for (const char* refused : {"image=a.png imgwidth=abc", "image=a.png image=b.png", "image=a.png imgae=3",
                                "image=a.png parms=1,40000,60,9144,-9144,3e38"}) {
        EXPECT_NE(Run(refused, &errors), 0) << refused;
        EXPECT_EQ(Bytes("cfg/Brannock Software/KVPro230.ini"), profile) << refused;
        EXPECT_FALSE(fs::exists(root + "/install/Default.srf")) << refused;
    }

    // Every output name is looked at before anything is rendered; each refused one is reported.
    std::ofstream(root + "/keep.png") << "earlier";
    EXPECT_EQ(Run("image=a.tiff mdr=noext bump=b.png normal=n.jpg imgwidth=64", &errors), 1);
    EXPECT_EQ(errors, "Unable to save \"noext\": mdr= writes an MDR elevation raster, whose name needs the .mdr "
                      "extension (image= writes .bmp, .jpg, .png or .mdr)\n"
                      "Unable to save \"a.tiff\": unknown image type \".tiff\" (use .bmp, .jpg, .png or .mdr)\n");
    for (const char* name : {"a.tiff", "noext", "b.png", "n.jpg"})
        EXPECT_FALSE(fs::exists(root + "/" + name)) << name;
    EXPECT_EQ(Bytes("keep.png"), "earlier");
}

// A failed run writes nothing: every output is written beside its target first and all are
// put in place together, so one output that fails (at any place in the order) leaves every
// earlier output byte for byte and nothing new in the folder.
TEST_F(BatchRun, AFailedRunWritesNothing)
{
    const std::string earlier = "image=old.png mdr=old.mdr bump=old.bmp normal=old.jpg imgwidth=64";
    ASSERT_EQ(Run(earlier + " parms=1"), 0);
    fs::create_directory(root + "/folder.jpg");
    ASSERT_EQ(::mkfifo((root + "/pipe.bmp").c_str(), 0600), 0);
    // The folder as it is: every name, and the bytes of every regular file.
    auto folder = [&] {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(root)) {
            const std::string name = entry.path().filename().string();
            if (name == "stderr.txt" || name == "stdout.txt")
                continue;
            files[name] = entry.is_regular_file() ? Bytes(name) : std::string("(not a file)");
        }
        files["install/Default.srf"] = Bytes("install/Default.srf");
        files["install/Default.lgt"] = Bytes("install/Default.lgt");
        return files;
    };
    const auto before = folder();
    ASSERT_EQ(before.size(), 10u);
    struct Case {
        const char* arguments;
        const char* failing;
    };
    const Case cases[] = {
        {"image=old.png mdr=old.mdr bump=no/such/b.bmp normal=old.jpg", "no/such/b.bmp"},
        {"image=old.png mdr=old.mdr bump=old.bmp normal=no/such/n.jpg", "no/such/n.jpg"},
        {"image=no/such/i.png mdr=old.mdr bump=old.bmp normal=old.jpg", "no/such/i.png"},
        {"image=old.png mdr=no/such/m.mdr", "no/such/m.mdr"},
        {"image=old.png mdr=old.mdr bump=pipe.bmp normal=old.jpg", "pipe.bmp"},
        {"image=old.png mdr=old.mdr bump=old.bmp normal=folder.jpg", "folder.jpg"},
        {"image=new.png mdr=old.png bump=old.bmp", "old.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        std::string errors;
        EXPECT_EQ(Run(std::string(c.arguments) + " imgwidth=64 parms=2", &errors, kRefusalSeconds), 1);
        EXPECT_NE(errors.find(std::string("Unable to save \"") + c.failing + "\""), std::string::npos) << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_TRUE(folder() == before);
    }
    // The same run with every output writable replaces them all.
    ASSERT_EQ(Run(earlier + " parms=2"), 0);
    for (const char* name : {"old.png", "old.mdr", "old.bmp", "old.jpg"})
        EXPECT_NE(Bytes(name), before.at(name)) << name;
}

// Each option in its three spellings (key=, -key=, /key=): an unknown key, a repeated or
// unreadable "parms=", a key with no value, an output name of the wrong type; each refused
// with its reason, nothing written and the user's settings files as they were.
TEST_F(BatchRun, EveryOptionIsUsedOrRefusedInEachSpelling)
{
    struct Case {
        const char* arguments; // "%" stands for the spelling's prefix
        int status;
        const char* error;
    };
    const Case cases[] = {
        {"%image=x.png %imgwdth=100", 1, "unknown option %imgwdth=100"},
        {"%image=x.png %imgwidth=100 %colortipe=2", 1, "unknown option %colortipe=2"},
        {"%image=x.png %parms=temp=-30,10 %parms=temp=5", 2,
         "Invalid world parameters \"temp=5\": a second temp= value (\"temp=-30,10\" came first): give each form "
         "once"},
        {"%image=x.png %parms=77 %parms=78", 2,
         "Invalid world parameters \"78\": a second list of world parameters (\"77\" came first): give each form once"},
        {"%image=x.png %parms=77,40000,60,abc", 2,
         "Invalid world parameters \"77,40000,60,abc\": item 4: highest peak \"abc\" is not a number between "
         "-1e+07 and 1e+07"},
        {"%image=x.png %parms=77,12abc", 2,
         "Invalid world parameters \"77,12abc\": item 2: world size \"12abc\" is not a number between 1e-05 and "
         "1e+07"},
        {"%image=x.png %parms=77,40000,60,3e38", 2,
         "Invalid world parameters \"77,40000,60,3e38\": item 4: highest peak \"3e38\" is not a number between "
         "-1e+07 and 1e+07"},
        {"%image=x.png %parms=77,40000,60,9144,-9144,1.2,2", 2,
         "Invalid world parameters \"77,40000,60,9144,-9144,1.2,2\": item 7: random origin \"2\" is not a whole "
         "number between 0 and 1"},
        // Outputs that clash are refused before anything is written.
        {"%image=x.png %image=y.png", 2,
         "Invalid option \"%image=y.png\": image= is given twice (\"x.png\" came first): give each once"},
        {"%image=x.png %bump=x.png", 2,
         "Invalid options image=x.png and bump=x.png: both write the same file; give each its own"},
        {"%image=x.png %normal=./x.png", 2,
         "Invalid options image=x.png and normal=./x.png: both write the same file; give each its own"},
        {"%image=x.png one.kvw two.kvw", 2,
         "Invalid command line: 2 worlds are named (\"one.kvw\", \"two.kvw\"): name one"},
        {"%image=x.png %parms=77,,60", 2, "Invalid world parameters \"77,,60\": item 2 is empty"},
        {"%image=x.png %imgwidth=", 2, "Invalid image width \"\": give a whole number of pixels from 4 to 32767"},
        {"%image=x.png %parms=", 2, "Invalid world parameters \"\": no number in them"},
        {"%image=x.png %color=", 2, "Invalid option \"%color=\": give the lighting file after \"=\""},
        {"%image=x.png %colortype=", 2, "Invalid colour type \"\": give one of the shader numbers 0, 1, 2, 3, 4, 8, 9, "
                                        "10, 11, 12"},
        {"%image=", 2, "Invalid option \"%image=\": give the file to write after \"=\""},
        {"%mdr=x.png", 1, "Unable to save \"x.png\": mdr= writes an MDR elevation raster, whose name needs the .mdr "
                          "extension (image= writes .bmp, .jpg, .png or .mdr)"},
    };
    const std::string lighting = "the user's lighting", parms = "the user's world";
    for (const char* prefix : {"", "-", "/"}) {
        for (const Case& c : cases) {
            auto spelt = [&](std::string text) {
                for (size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 1))
                    text.replace(at, 1, prefix);
                return text;
            };
            const std::string arguments = spelt(c.arguments);
            SCOPED_TRACE(arguments);
            std::ofstream(root + "/install/Default.lgt") << lighting;
            std::ofstream(root + "/install/Default.srf") << parms;
            std::string errors;
            EXPECT_EQ(Run(arguments, &errors, kRefusalSeconds), c.status);
            EXPECT_EQ(errors, spelt(c.error) + "\n");
            EXPECT_FALSE(fs::exists(root + "/x.png"));
            EXPECT_EQ(Bytes("install/Default.lgt"), lighting);
            EXPECT_EQ(Bytes("install/Default.srf"), parms);
        }
    }
    // No option of a "/" spelling is opened as a world in the root folder.
    EXPECT_FALSE(fs::exists("/imgwdth=100"));
}

// Help and version are printed without a display and end the run; the window without a
// display says what it needs and how to render without it.
TEST_F(BatchRun, HelpVersionAndTheWindowWithoutADisplay)
{
    struct Case {
        const char* arguments;
        int status;
        const char* output; // the start of stdout
        const char* error;  // the start of stderr
    };
    const Case cases[] = {
        {"--help", 0, "Usage: KV [OPTION]... [FILE.kvw]\n", ""},
        {"-h", 0, "Usage: KV [OPTION]... [FILE.kvw]\n", ""},
        {"image=x.png --help", 0, "Usage: KV [OPTION]... [FILE.kvw]\n", ""},
        {"--version", 0, "Kelvane Pro ", ""},
        {"", 1, "", "The window needs a display, and none is set"},
        {"world.kvw", 1, "", "The window needs a display, and none is set"},
        {"-default", 1, "", "The window needs a display, and none is set"},
        // A misspelt option is named first, in every spelling.
        {"imgae=world.png", 1, "", "unknown option imgae=world.png\nThe window needs a display"},
        {"-imgae=world.png", 1, "", "unknown option -imgae=world.png\nThe window needs a display"},
        {"/imgae=world.png", 1, "", "unknown option /imgae=world.png\nThe window needs a display"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        std::string errors, output;
        EXPECT_EQ(Run(c.arguments, &errors, kRefusalSeconds, &output), c.status);
        EXPECT_EQ(output.rfind(c.output, 0), 0u) << output;
        EXPECT_EQ(errors.rfind(c.error, 0), 0u) << errors;
        if (c.status != 0) {
            EXPECT_NE(errors.find("KV image=world.png"), std::string::npos) << errors;
        }
        EXPECT_FALSE(fs::exists(root + "/x.png"));
        EXPECT_FALSE(fs::exists(root + "/world.kvw"));
    }
    std::string output;
    ASSERT_EQ(Run("--help", nullptr, kRefusalSeconds, &output), 0);
    for (const char* option : {"image=", "mdr=", "bump=", "normal=", "imgwidth=", "parms=", "color=", "colortype=",
                               "startup=", "-default"})
        EXPECT_NE(output.find(option), std::string::npos) << option;
}
// Every failed run: its exit status, one line on stderr, no image and the user's settings
// files as they were.
TEST_F(BatchRun, FailedRunsSayWhyAndLeaveTheUsersFiles)
{
    fs::create_directory(root + "/folder.kvw");
    ASSERT_EQ(::mkfifo((root + "/pipe.lgt").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((root + "/pipe.kvw").c_str(), 0600), 0);
    std::ofstream(root + "/junk.kvw") << "not a world";
    std::ofstream(root + "/junk.lgt") << "not lighting";
    const std::string shaders = "give one of the shader numbers 0, 1, 2, 3, 4, 8, 9, 10, 11, 12";
    struct Case {
        std::string arguments;
        int status;
        std::string error; // the whole of stderr (the start of it where it ends in a reason of a library)
        bool whole;
    };
    const Case cases[] = {
        {"image=x.png missing.kvw", 1, "Unable to open missing.kvw: No such file or directory\n", true},
        // A misspelt option is not taken for a world.
        {"image=x.png imgwdth=500", 1, "unknown option imgwdth=500\n", true},
        {"image=x.png -frobnicate", 1, "unknown option -frobnicate\n", true},
        {"image=x.png folder.kvw", 1, "Unable to open folder.kvw: not a regular file\n", true},
        {"image=x.png junk.kvw", 1, "Unable to read junk.kvw: ", false},
        {"image=x.png colortype=99", 2, "Invalid colour type \"99\": " + shaders + "\n", true},
        {"image=x.png colortype=5", 2, "Invalid colour type \"5\": " + shaders + "\n", true},
        {"image=x.png colortype=7", 2, "Invalid colour type \"7\": " + shaders + "\n", true},
        {"image=x.png colortype=13", 2, "Invalid colour type \"13\": " + shaders + "\n", true},
        {"image=x.png colortype=256", 2, "Invalid colour type \"256\": " + shaders + "\n", true},
        {"image=x.png colortype=-1", 2, "Invalid colour type \"-1\": " + shaders + "\n", true},
        {"image=x.png parms=abc", 2,
         "Invalid world parameters \"abc\": item 1: seed \"abc\" is not a whole number between -2147483648 and "
         "2147483647\n",
         true},
        {"image=x.png parms=temp=abc", 2,
         "Invalid world parameters \"temp=abc\": item 1: base temperature \"abc\" is not a number between "
         "-1000 and 1000\n",
         true},
        {"image=x.png parms=rain=,5", 2, "Invalid world parameters \"rain=,5\": item 1 is empty\n", true},
        // Numbers a world cannot hold.
        {"image=x.png parms=1,nan,inf,-inf,1e400", 2,
         "Invalid world parameters \"1,nan,inf,-inf,1e400\": item 2: world size \"nan\" is not a number between "
         "1e-05 and 1e+07\n",
         true},
        {"image=x.png parms=1,0", 2,
         "Invalid world parameters \"1,0\": item 2: world size \"0\" is not a number between 1e-05 and "
         "1e+07\n",
         true},
        {"image=x.png parms=1,40000,70,1e40", 2,
         "Invalid world parameters \"1,40000,70,1e40\": item 4: highest peak \"1e40\" is not a number between "
         "-1e+07 and 1e+07\n",
         true},
        {"image=x.png parms=temp=inf", 2,
         "Invalid world parameters \"temp=inf\": item 1: base temperature \"inf\" is not a number between "
         "-1000 and 1000\n",
         true},
        {"image=x.png parms=77 color=missing.lgt", 1, "Unable to open missing.lgt: No such file or directory\n",
         true},
        {"image=x.png parms=77 color=junk.lgt", 1,
         "Unable to read junk.lgt: no complete lighting block (LightParms ... LightParmsEnd)\n", true},
        // Files that are not files: a FIFO would wait for a writer, /dev/zero never ends.
        {"image=x.png parms=77 color=pipe.lgt", 1, "Unable to open pipe.lgt: not a regular file\n", true},
        {"image=x.png parms=77 color=/dev/zero", 1, "Unable to open /dev/zero: not a regular file\n", true},
        {"image=x.png parms=77 color=folder.kvw", 1, "Unable to open folder.kvw: not a regular file\n", true},
        {"image=x.png pipe.kvw", 1, "Unable to open pipe.kvw: not a regular file\n", true},
        {"image=no/such/folder/x.png parms=77", 1,
         "Unable to save \"no/such/folder/x.png\": No such file or directory\n", true},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // A folder the user may not write to (the superuser may write anywhere).
    fs::create_directory(root + "/locked");
    fs::permissions(root + "/locked", fs::perms::owner_read | fs::perms::owner_exec);
    if (access((root + "/locked").c_str(), W_OK) != 0)
        all.push_back({"image=locked/x.png parms=77", 1, "Unable to save \"locked/x.png\": Permission denied\n", true});
    const std::string lighting = "the user's lighting", parms = "the user's world";
    for (const Case& c : all) {
        SCOPED_TRACE(c.arguments);
        std::ofstream(root + "/install/Default.lgt") << lighting;
        std::ofstream(root + "/install/Default.srf") << parms;
        std::string errors;
        EXPECT_EQ(Run(c.arguments, &errors, kRefusalSeconds), c.status);
        if (c.whole)
            EXPECT_EQ(errors, c.error);
        else
            EXPECT_EQ(errors.rfind(c.error, 0), 0u) << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_FALSE(fs::exists(root + "/x.png"));
        EXPECT_EQ(Bytes("install/Default.lgt"), lighting);
        EXPECT_EQ(Bytes("install/Default.srf"), parms);
    }
}

// A "Default.srf" holding numbers a world cannot hold (as earlier runs stored them) is read
// with those numbers replaced by their defaults, a line each: the world is drawn, not flat,
// and the file written at the end holds the defaults.
TEST_F(BatchRun, StoredValuesTheWorldCannotHoldTakeTheirDefaults)
{
    const std::string huge = "179769313486231570814527423731704356798070567525844996598917476803157260780028538760589"
                             "558632766878171540458953514382464234321326889464182768467546703537516986049910576551"
                             "282076245490090389328944075868508455133942304583236903222948165808559332123348274797"
                             "826204144723168738177180919299881250404026184124858368.00000";
    std::ofstream(root + "/install/Default.srf") << "FracParms\nWorld 70.00000, -304.80000, " << huge << ", -" << huge
                                                 << ", 1.20000, 0.00000, 1\nFracParmsEnd\n";
    std::string errors;
    ASSERT_EQ(Run("image=a.png imgwidth=64", &errors), 0) << errors;
    const std::string file = root + "/install/Default.srf: The world's ";
    EXPECT_EQ(errors, file + "world size 0 is outside 1e-05 to 1e+07: the default 40233.6 is used instead.\n" + file +
                          "highest peak 1.79769e+308 is outside -1e+07 to 1e+07: the default 9144 is used instead.\n" +
                          file +
                          "lowest depth -1.79769e+308 is outside -1e+07 to 1e+07: the default -9144 is used "
                          "instead.\n");
    VideoBuffer picture;
    ASSERT_EQ(picture.LoadImageFile(root + "/a.png"), 0);
    std::set<uint32_t> colours;
    for (int y = 0; y < picture.GetHeight(); ++y)
        for (int x = 0; x < picture.GetWidth(); ++x)
            colours.insert(picture.GetPixel(x, y));
    EXPECT_GT(colours.size(), 50u);
    EXPECT_NE(Bytes("install/Default.srf").find("9144.000113010406, -9144.000113010406, 1.20000, 40233.60049724579"),
              std::string::npos);
    ASSERT_EQ(Run("image=b.png imgwidth=64", &errors), 0);
    EXPECT_EQ(errors, "");
}

// An image= given twice is refused, neither file written; the three forms of "parms="
// combine (the temperature map of a fixed temperature with a rainfall differs from the
// rainfall's alone).
TEST_F(BatchRun, AnImageGivenTwiceIsRefusedAndParmsFormsCombine)
{
    std::string errors;
    ASSERT_EQ(Run("image=a.png image=b.png imgwidth=32 parms=77", &errors), 2);
    EXPECT_EQ(errors, "Invalid option \"image=b.png\": image= is given twice (\"a.png\" came first): give each once\n");
    EXPECT_FALSE(fs::exists(root + "/a.png"));
    EXPECT_FALSE(fs::exists(root + "/b.png"));

    ASSERT_EQ(Run("image=both.bmp colortype=3 imgwidth=64 parms=temp=-30,10 -parms=rain=0.5,80 /parms=77", &errors),
              0)
        << errors;
    ASSERT_EQ(Run("image=rain.bmp colortype=3 imgwidth=64 parms=rain=0.5,80 parms=77", &errors), 0) << errors;
    ASSERT_EQ(Run("image=temp.bmp colortype=3 imgwidth=64 parms=77 parms=temp=-30,10", &errors), 0) << errors;
    EXPECT_NE(Bytes("both.bmp"), Bytes("rain.bmp"));
    EXPECT_EQ(Bytes("both.bmp"), Bytes("temp.bmp"));
}

// A fresh install renders as every later run does: the lighting the first run writes reads
// back to the values it rendered with.
TEST_F(BatchRun, TheFirstRunOfAnInstallRendersAsTheNextOnes)
{
    ASSERT_FALSE(fs::exists(root + "/install/Default.lgt"));
    ASSERT_EQ(Run("image=first.bmp parms=4321"), 0);
    ASSERT_TRUE(fs::exists(root + "/install/Default.lgt"));
    const std::string written = Bytes("install/Default.lgt");
    ASSERT_EQ(Run("image=second.bmp parms=4321"), 0);
    EXPECT_EQ(Bytes("second.bmp"), Bytes("first.bmp"));
    EXPECT_EQ(Bytes("install/Default.lgt"), written);
    ExpectImage("first.bmp", 384, 192);
}

// A lighting file with a word where a number belongs, or a value outside the range the
// Lighting and Color sheet takes, is refused with its line and reason: no picture, and the
// user's Default.lgt stays as it was.
TEST_F(BatchRun, LightingFilesWithBadValuesAreRefused)
{
    const struct {
        const char* line;
        const char* reason;
    } cases[] = {
        {"Gamma abc", "line 3: Gamma: \"abc\" is not a number"},
        {"Ambient 1e40", "line 3: Ambient: 1e+40 lies outside 0 to 1"},
        {"Levels -5", "line 3: Levels: -5 lies outside 1 to 256"},
        {"Colors 1e40", "line 3: Colors: 1e+40 lies outside 1 to 256"},
        // A number is read to the end of its line, and a whole number is whole.
        {"Gamma 0.5abc", "line 3: Gamma: \"0.5abc\" is not a number"},
        {"Levels 12abc", "line 3: Levels: \"12abc\" is not a number"},
        {"Ambient 12abc", "line 3: Ambient: \"12abc\" is not a number"},
        {"Ambient 0.5 abc", "line 3: Ambient: \"0.5 abc\" is not a number"},
        {"Levels 2.5", "line 3: Levels: 2.5 is not a whole number"},
        {"AltColor\nGamma 0.5abc\nColorListEnd", "line 4: Gamma: \"0.5abc\" is not a number"},
        {"AltColor\nGamma -5\nColorListEnd", "line 4: Gamma: -5 lies outside 1e-05 to 100000"},
        {"AltColor\nGamma 0\nColorListEnd", "line 4: Gamma: 0 lies outside 1e-05 to 100000"},
    };
    const std::string lighting = "the user's lighting";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::ofstream(root + "/bad.lgt") << "LightParms\nName \"bad\"\n" << c.line << "\nLightParmsEnd\n";
        std::ofstream(root + "/install/Default.lgt") << lighting;
        std::string errors;
        EXPECT_EQ(Run("image=x.png parms=77 color=bad.lgt", &errors, kRefusalSeconds), 1);
        EXPECT_EQ(errors, std::string("Unable to read bad.lgt: ") + c.reason + "\n");
        EXPECT_FALSE(fs::exists(root + "/x.png"));
        EXPECT_EQ(Bytes("install/Default.lgt"), lighting);
    }
}
