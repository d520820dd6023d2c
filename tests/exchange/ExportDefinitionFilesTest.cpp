// The PW2 Export dialog's file commands in a scratch folder: Create and Edit through the
// wizard, Delete, Rename and Duplicate with their refusals and messages.
#include "exchange/ExportDefinitionFiles.h"

#include "base/MessageService.h"
#include "exchange/PW2Output.h"

#include "OutsideTools.h"

#include <gtest/gtest.h>

using namespace kv;
namespace fs = std::filesystem;

namespace {

// Stands in for the message service, the name prompt and the export wizard for as long as it
// lives. It records every message and question and answers them from its public fields. Each Set
// call returns the object installed before, and the destructor puts those back.
struct Replies : MessageService, DefinitionNamePrompt, ExportWizard {
    Replies()
    {
        m_messages = SetMessageService(this);
        m_prompt = SetDefinitionNamePrompt(this);
        m_wizard = SetExportWizard(this);
    }
    ~Replies() override
    {
        SetMessageService(m_messages);
        SetDefinitionNamePrompt(m_prompt);
        SetExportWizard(m_wizard);
    }
    void Show(const std::string& text) override { shown.push_back(text); }
    bool AskYesNo(const std::string& text) override
    {
        asked.push_back(text);
        // Every yes/no question gets the same answer, taken from `yes`. The delete test sets it to
        // false to see the refusal.
        return yes;
    }
    bool Ask(std::string& n) override
    {
        // The prompt always accepts and hands back `name`, even when it is empty. So refusing "",
        // "a/b", "." or ".." is left to the command being tested.
        n = name;
        return true;
    }
    int Run(PW2Output& d) override
    {
        // It records the width the wizard was given and writes `title` into the definition. A
        // saved file holding that title shows the wizard ran and its edits were kept. `finish`
        // chooses between kFinished and kCancelled.
        seenWidth = d.drawingWidth;
        d.mapTitle = title;
        return finish ? kFinished : kCancelled;
    }
    std::vector<std::string> shown, asked;
    bool yes = true, finish = true;
    std::string name, title = "edited";
    int seenWidth = 0;

private:
    MessageService* m_messages;
    DefinitionNamePrompt* m_prompt;
    ExportWizard* m_wizard;
};

// It loads a saved definition and returns its title. A failed load is logged with the path but
// does not stop the test, and the title then comes from a fresh PW2Output.
std::string Title(const std::string& path)
{
    PW2Output d;
    EXPECT_EQ(d.LoadFromFile(path), 0) << path;
    return d.mapTitle;
}

} // namespace

TEST(ExportDefinitionFiles, CreateAndEditThroughTheWizard)
{
    ScratchFolder dir;
    Replies r;
    PW2Output defaults;
    defaults.mapTitle = "from default";
    defaults.drawingWidth = 300;
    ASSERT_EQ(defaults.SaveToFile(dir / "Default.xpt"), 0);
    r.name = "Coast";
    r.finish = false;
    // While the wizard is cancelled, Create returns 1 and writes no file.
    EXPECT_EQ(CreateDefinition(dir.path.string(), dir / "Default.xpt"), 1);
    EXPECT_FALSE(fs::exists(dir / "Coast.xpt"));
    r.finish = true;
    ASSERT_EQ(CreateDefinition(dir.path.string(), dir / "Default.xpt"), 0);
    // The wizard sees a width of 1000, not the 300 saved in Default.xpt.
    EXPECT_EQ(r.seenWidth, 1000);
    EXPECT_EQ(Title(dir / "Coast.xpt"), "edited");

    r.title = "again";
    ASSERT_EQ(EditDefinition(dir.path.string(), "Coast"), 0);
    EXPECT_EQ(Title(dir / "Coast.xpt"), "again");
    // A damaged file is reported and left alone.
    WriteBytes(dir / "Bad.xpt", {1, 2, 3});
    // The message names the definition without its ".xpt" extension.
    EXPECT_LT(EditDefinition(dir.path.string(), "Bad"), 0);
    EXPECT_EQ(r.shown.back(), "Unable to read file \"Bad\".\nFile may be corrupted");
}

TEST(ExportDefinitionFiles, DeleteRenameDuplicate)
{
    ScratchFolder dir;
    Replies r;
    const std::string folder = dir.path.string();
    PW2Output d;
    d.mapTitle = "coast";
    ASSERT_EQ(d.SaveToFile(dir / "Coast.xpt"), 0);
    d.mapTitle = "relief";
    ASSERT_EQ(d.SaveToFile(dir / "Relief.xpt"), 0);

    // A duplicate is named "Copy of " plus the source's name. The copy keeps the source's
    // contents.
    ASSERT_EQ(DuplicateDefinition(folder, "Coast"), 0);
    EXPECT_EQ(Title(dir / "Copy of Coast.xpt"), "coast");
    // A second copy would overwrite the first: refused.
    EXPECT_LT(DuplicateDefinition(folder, "Coast"), 0);
    EXPECT_EQ(r.shown.back(), "Error copying \"Coast\" to " + (dir / "Copy of Coast.xpt") + ": File exists");

    // Rename onto the same name keeps the file; onto another name replaces that file.
    r.name = "Coast";
    // Renaming a file to its own name returns 1 and leaves the file where it is.
    EXPECT_EQ(RenameDefinition(folder, "Coast"), 1);
    EXPECT_TRUE(fs::exists(dir / "Coast.xpt"));
    r.name = "Relief";
    // Renaming onto an existing name replaces that file. Relief.xpt now holds the title that
    // Coast.xpt had.
    ASSERT_EQ(RenameDefinition(folder, "Coast"), 0);
    EXPECT_FALSE(fs::exists(dir / "Coast.xpt"));
    EXPECT_EQ(Title(dir / "Relief.xpt"), "coast");
    for (const char* bad : {"", "a/b", ".", ".."}) {
        r.name = bad;
        EXPECT_EQ(RenameDefinition(folder, "Relief"), 1) << bad;
        EXPECT_TRUE(fs::exists(dir / "Relief.xpt"));
    }
    r.name = "Other";
    // When the source is missing, the result is negative and the message gives the target path and
    // the system's reason.
    EXPECT_LT(RenameDefinition(folder, "Missing"), 0);
    EXPECT_EQ(r.shown.back(), "Error renaming \"Missing\" to " + (dir / "Other.xpt") + ": No such file or directory");

    r.yes = false;
    // If the user answers no, the result is 1 and the file stays. The question names the
    // definition.
    EXPECT_EQ(DeleteDefinition(folder, "Relief"), 1);
    EXPECT_EQ(r.asked.back(), "Delete \"Relief\"?");
    EXPECT_TRUE(fs::exists(dir / "Relief.xpt"));
    r.yes = true;
    ASSERT_EQ(DeleteDefinition(folder, "Relief"), 0);
    EXPECT_FALSE(fs::exists(dir / "Relief.xpt"));
    // Deleting a file that is already gone fails, and the message shows the full path in
    // parentheses.
    EXPECT_LT(DeleteDefinition(folder, "Relief"), 0);
    EXPECT_EQ(r.shown.back(), "Can't delete \"Relief\" (" + (dir / "Relief.xpt") + "): No such file or directory");
}

#include "DocumentFixtures.h"
#include "document/CKVDoc.h"
#include "exchange/ExportDialogs.h"
#include "exchange/MultiFileAtlas.h"
#include "shading/ShaderRegistry.h"

namespace {

// Stands in for the export dialogs while it lives. It keeps the last save request and answers it
// with `path`.
struct DrawingFileAnswer : ExportDialogs {
    DrawingFileAnswer() { m_previous = SetExportDialogs(this); }
    ~DrawingFileAnswer() override { SetExportDialogs(m_previous); }
    bool SaveFile(SaveFileRequest& request, std::string& p) override
    {
        asked = request;
        p = path;
        return true;
    }
    SaveFileRequest asked;
    std::string path;

private:
    ExportDialogs* m_previous = nullptr;
};

} // namespace

TEST(ExportDefinitionFiles, ExportWorldWritesTheViewsDrawing)
{
    DocumentEnvironment env;
    CKVDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    RecalculateWorld(doc.GetWorld());
    // The shader registry is set up for this document before exporting and destroyed at the end of
    // the test.
    GetShaderRegistry().Init(&doc.GetWorld(), &doc.GetViewSettings().light);
    AtlasSource view;
    view.document = &doc;
    view.projection = doc.GetViewSettings().projection;
    view.light = doc.GetViewSettings().light;
    view.shaderId = doc.GetViewSettings().shaderId;
    ScratchFolder dir;
    Replies r;
    DrawingFileAnswer files;
    PW2Output plain;
    plain.altContoursOn = 0;
    plain.tempContoursOn = 0;
    ASSERT_EQ(plain.SaveToFile(dir / "Plain.xpt"), 0);

    // With no definition chosen, the export returns 1 and shows a message.
    EXPECT_EQ(ExportWorldWithDefinition(dir.path.string(), "", view), 1);
    EXPECT_EQ(r.shown.back(), "Select export settings before exporting");
    files.path = dir / "world.fcw";
    ASSERT_EQ(ExportWorldWithDefinition(dir.path.string(), "Plain", view), 0);
    EXPECT_EQ(files.asked.title, "Save PW2 File");
    // The first save dialog opens with no starting path. After a successful export, the next
    // dialog starts at the file written before.
    EXPECT_EQ(files.asked.initialPath, "");
    EXPECT_TRUE(fs::exists(dir / "world.fcw"));
    // The folder "none" does not exist, so writing fails. The message gives the path and the
    // system's reason.
    files.path = dir / "none/world.fcw";
    EXPECT_LT(ExportWorldWithDefinition(dir.path.string(), "Plain", view), 0);
    EXPECT_EQ(files.asked.initialPath, dir / "world.fcw");
    EXPECT_EQ(r.shown.back(), "Error writing file " + dir / "none/world.fcw" + ": No such file or directory");
    ShaderRegistry::Destroy();
}
