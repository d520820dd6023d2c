// The Skyloom template drawing: its size and picture record, the reference and drawing
// names, and the messages when it cannot be written.
#include "exchange/SkyloomTemplate.h"

#include "base/raster/ImageCodecs.h"
#include "base/raster/VideoBuffer.h"
#include "document/CKVDoc.h"
#include "exchange/ExportDialogs.h"
#include "exchange/FCWBuiltins.h"
#include "exchange/IcosahedralNet.h"
#include "exchange/WorldImages.h"
#include "exchange/FCWRecords.h"

#include "DocumentFixtures.h"
#include "OutsideTools.h"
#include "WorldFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

using namespace kv;

namespace {

// Reads the whole file; a file that cannot be opened gives an empty vector.
std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Installed as the export dialogs for its lifetime and uninstalled in its destructor. It records
// what the command showed and answers with a path and a width of 64.
struct WorldImageAnswer : ExportDialogs {
    WorldImageAnswer() { m_previous = SetExportDialogs(this); }
    ~WorldImageAnswer() override { SetExportDialogs(m_previous); }
    // The value of ok is the dialog's answer; the settings are filled in whatever ok is.
    bool WorldImageFile(const std::string& t, bool icosahedral, WorldImageSettings& settings) override
    {
        title = t;
        shownPath = settings.path;
        shownFilter = settings.filter;
        shownExtension = settings.defaultExtension;
        // The Skyloom command must ask for the icosahedral kind of world image.
        EXPECT_TRUE(icosahedral);
        settings.path = path;
        settings.width = 64;
        return ok;
    }
    std::string path, title, shownPath, shownFilter, shownExtension;
    bool ok = true;

private:
    ExportDialogs* m_previous = nullptr;
};

} // namespace

TEST(SkyloomTemplate, CommandWritesTheNetAndItsDrawing)
{
    DocumentEnvironment env;
    CKVDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    ActiveDocument active{&doc};
    ScratchFolder scratch;
    MessageRecorder messages;
    WorldImageAnswer dialog;
    // The remembered world-image settings outlive a single command. They are reset here and again
    // at the end so that other tests start from defaults.
    WorldImageMemory() = WorldImageSettings();
    WorldImageMemory().background = 0x00FF00;
    dialog.path = scratch / "sky.fcw";
    ASSERT_EQ(ExportSkyloomTemplateCommand(doc), 0);
    EXPECT_EQ(dialog.title, "Export PW2 File based on Skyloom Pro Template");
    // The dialog offers the drawing, not the picture types.
    EXPECT_EQ(dialog.shownFilter, "Plotwright 2 Files (*.fcw)|*.fcw|All Files (*.*)|*.*||");
    EXPECT_EQ(dialog.shownExtension, ".fcw");
    EXPECT_TRUE(messages.texts.empty());
    // The chosen file itself, with no second one beside it in the other case.
    EXPECT_FALSE(std::filesystem::exists(scratch / "sky.FCW"));
    // Two bytes more than the 108,518 of m.FCW in the next test, because the reference "$sky.bmp"
    // is two characters longer than "$m.bmp".
    EXPECT_EQ(ReadAll(scratch / "sky.fcw").size(), 108520u);
    // The picture is the icosahedral command's, on its kept background.
    WorldImageSettings plain = WorldImageMemory();
    plain.path = scratch / "ref.bmp";
    plain.width = 64;
    // The same kept settings, width and icosahedral flag as the command used. Byte equality with
    // sky.bmp shows that the command's picture is this one.
    ASSERT_EQ(WriteWorldImage(doc, plain, true), 0);
    const std::vector<uint8_t> sky = ReadAll(scratch / "sky.bmp"), ref = ReadAll(scratch / "ref.bmp");
    EXPECT_FALSE(sky.empty());
    EXPECT_EQ(sky, ref);

    // The next dialog starts from the last path; a picture that cannot be saved stops it.
    dialog.path = scratch / "none/sky.fcw";
    ASSERT_LT(ExportSkyloomTemplateCommand(doc), 0);
    // The dialog is opened on the path chosen in the previous run.
    EXPECT_EQ(dialog.shownPath, scratch / "sky.fcw");
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], "Error writing file " + scratch / "none/sky.bmp" + ": No such file or directory");
    // The picture fails first, so the drawing is never attempted and no folder is created.
    EXPECT_FALSE(std::filesystem::exists(scratch / "none"));
    WorldImageMemory() = WorldImageSettings();
}

TEST(SkyloomTemplate, DrawingOfOnePictureReference)
{
    ScratchFolder scratch;
    MessageRecorder messages;
    ASSERT_EQ(WriteSkyloomTemplate(scratch / "m.bmp"), 0);
    const std::vector<uint8_t> b = ReadAll(scratch / "m.FCW");
    ASSERT_EQ(b.size(), 108518u); // 36,197 + 59 + "$m.bmp" + 72,256
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_EQ(std::string(b.begin(), b.begin() + 34), "FCW (FastCAD for Windows) 6.12  \r\n");
    EXPECT_EQ(fcw::CheckTemplate(b), "");
    // The picture record starts right after the 36,197 template bytes.
    const uint8_t* r = b.data() + 36197;
    EXPECT_EQ(fcw::GetU32(r), 65u);
    const uint8_t bytes[] = {4, 0, 0, 1, 1, 0};
    EXPECT_EQ(std::memcmp(r + 4, bytes, 6), 0);
    EXPECT_EQ(fcw::GetI16(r + 12), 1);
    EXPECT_EQ(fcw::GetU32(r + 24), 14331u);
    EXPECT_EQ(fcw::GetI16(r + 28), 32);
    EXPECT_EQ(fcw::GetU32(r + 30), 33u);
    EXPECT_EQ(fcw::GetF32(r + 42), 49.5f);
    EXPECT_EQ(fcw::GetU32(r + 46), 0x41BB0F76u);
    // The reference "$m.bmp" is six characters, so its terminating zero sits at r + 64.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + 58)), "$m.bmp");
    EXPECT_EQ(r[64], 0);
}

TEST(SkyloomTemplate, NamesOfTheDrawingAndTheReference)
{
    struct Case {
        const char* image;
        const char* drawing;
        const char* reference;
    };
    // An extension that is already .fcw, in any case, is kept. Any other extension of the file
    // name is replaced by ".FCW", and a name with no extension, or only a leading dot, gets ".FCW"
    // appended. The reference is "$" plus the name after the last "/" or "\", while a bare name
    // without a folder stays as it is.
    for (const Case& c : {Case{"m.bmp", "m.FCW", "m.bmp"}, Case{"/d/v1.2/net", "/d/v1.2/net.FCW", "$net"},
                          Case{"/d/x.fcw", "/d/x.fcw", "$x.fcw"}, Case{"/d/x.Fcw", "/d/x.Fcw", "$x.Fcw"}, Case{"a\\b.bmp", "a\\b.FCW", "$b.bmp"},
                          Case{"/d/.net", "/d/.net.FCW", "$.net"}}) {
        EXPECT_EQ(SkyloomDrawingPath(c.image), c.drawing) << c.image;
        EXPECT_EQ(SkyloomReference(c.image), c.reference) << c.image;
    }
}

TEST(SkyloomTemplate, UnwritableDrawingIsReported)
{
    ScratchFolder scratch;
    MessageRecorder messages;
    // A drawing that cannot be opened returns -1. The message puts a line break between the text
    // and the path.
    EXPECT_EQ(WriteSkyloomTemplate(scratch / "none/m.bmp"), -1);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], "Unable to open output file\n" + scratch / "none/m.FCW" + ": No such file or directory");
}
