// Preferences dialog, about box version texts and the menus' images.
#include "QtTestApp.h"

#include "base/AppSettings.h"
#include "base/AppFolders.h"
#include "base/MessageService.h"
#include "gui/commands/CommandIds.h"
#include "gui/dialogs/CAboutDlg.h"
#include "gui/dialogs/CPreferencesDlg.h"
#include "gui/frame/MenuImages.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSlider>
#include <QLabel>

#include <gtest/gtest.h>

using namespace kv;

namespace {

// Installs itself as the message service for as long as it lives and puts the previous one back
// when destroyed, so every text a dialog shows in between lands in `texts` in order and the tests
// can count and read them.
struct Recorder : MessageService {
    Recorder() { previous = SetMessageService(this); }
    ~Recorder() override { SetMessageService(previous); }
    void Show(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
    MessageService* previous;
};

} // namespace

TEST(AboutBox, VersionTexts)
{
    // With false only the first two numbers appear, and with true all four do; "2, 3, 0, 0"
    // becomes "Version 2.3".
    EXPECT_EQ(AboutVersionText(ParseProductVersion("2, 3, 0, 0"), false), "Version 2.3");
    EXPECT_EQ(AboutVersionText(ParseProductVersion("2, 3, 7, 1"), true), "Version 2.3.7.1");
    // No version at all: all bits set.
    EXPECT_EQ(AboutVersionText(ParseProductVersion(nullptr), false), "Version 255.255");
    // A text that does not give four numbers: 1.0.
    EXPECT_EQ(AboutVersionText(ParseProductVersion("2.3"), false), "Version 1.0");
    EXPECT_EQ(FileVersionString(ParseProductVersion("2, 3, 0, 0")), "2.03.00.00");
    EXPECT_EQ(FileVersionString(-1), "Unknown");
    // The dialog is a widget, so the test application is set up before it is built.
    TestApp();
    CAboutDlg about(GetProductVersion(), false);
    EXPECT_EQ(about.VersionText(), AboutVersionText(GetProductVersion(), false));
}

namespace {

int g_runs = 0;
// Answers the Preferences dialog with an accepted edit: the two texts and the slider position are
// the values the test later reads back as XS, RI and DR. The function returns the result the
// accept left.
int AcceptWithXs1024(CPreferencesDlg& dlg)
{
    ++g_runs;
    dlg.Edit(5578)->setText("1024");
    dlg.Edit(5584)->setText("0.015");
    dlg.RateSlider()->setValue(7);
    // The readout next to the slider follows its value at once, before any accept.
    EXPECT_EQ(dlg.RateReadout()->text(), "7");
    dlg.Check(5102)->setChecked(true); // remember window positions
    dlg.accept();
    return dlg.result();
}
int Cancel(CPreferencesDlg& dlg)
{
    dlg.reject();
    return dlg.result();
}
// 31 is below the 32 to 2048 range, so the first accept is refused with a message and the dialog
// stays open. Then 2048 passes, but 250 in the other edit is refused, which gives a second
// message. Only then is the dialog cancelled.
int RefuseThenCancel(CPreferencesDlg& dlg)
{
    dlg.Edit(5583)->setText("31");
    dlg.accept();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    dlg.Edit(5583)->setText("2048");
    dlg.Edit(5584)->setText("250");
    dlg.accept();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    dlg.reject();
    return dlg.result();
}

} // namespace

TEST(PreferencesDlg, OkStoresAndWarnsCancelLeavesTheProfile)
{
    TestApp();
    Recorder messages;
    AppSettings profile;
    Preferences prefs;
    prefs.DT = 1; // the run's "default"
    // Cancel writes nothing: the preference keeps its value and the profile has no key, so GetInt
    // returns the fallback -1.
    EXPECT_EQ(EditPreferences(prefs, profile, nullptr, Cancel), QDialog::Rejected);
    EXPECT_EQ(prefs.DT, 1);
    EXPECT_EQ(profile.GetInt("Settings", "DT", -1), -1); // nothing written

    EXPECT_EQ(EditPreferences(prefs, profile, nullptr, RefuseThenCancel), QDialog::Rejected);
    // One message per refused accept; only the first text is checked.
    ASSERT_EQ(messages.texts.size(), 2u);
    EXPECT_EQ(messages.texts[0], "Please enter an integer between 32 and 2048.");

    messages.texts.clear();
    EXPECT_EQ(EditPreferences(prefs, profile, nullptr, AcceptWithXs1024), QDialog::Accepted);
    // The accepted run shows exactly one message, the shading notice.
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], CPreferencesDlg::kShadingMessage);
    EXPECT_EQ(prefs.XS, 1024);
    EXPECT_EQ(prefs.DT, 0);
    EXPECT_EQ(prefs.DR, 7);
    EXPECT_EQ(profile.GetInt("Settings", "XS", 0), 1024);
    EXPECT_EQ(profile.GetInt("Settings", "RI", 0), 1);
    Preferences back;
    // Reading a fresh Preferences from the profile gives back the float typed into the edit.
    back.Read(profile);
    EXPECT_EQ(back.RI, 0.015f);

    // The compatibility tick warns and stays.
    messages.texts.clear();
    CPreferencesDlg dlg(back);
    // The warning comes from ticking the box itself, before any accept, and the tick is not
    // undone: ReadControls succeeds with V123 set.
    dlg.Check(5004)->setChecked(true);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], CPreferencesDlg::kCompatibilityWarning);
    ASSERT_TRUE(dlg.ReadControls());
    EXPECT_EQ(dlg.Values().V123, 1);
    // A fresh profile's river importance (0) is accepted as it is.
    CPreferencesDlg fresh{Preferences{}};
    EXPECT_TRUE(fresh.ReadControls());
}

TEST(MenuImages, LaterToolbarsWinAndUnknownToolbarsAddNothing)
{
    TestApp();
    MenuImageTable table;
    // A toolbar that holds no images loads nothing and reports false.
    EXPECT_FALSE(table.LoadToolbar(cmd::kToolbarMenuOnly));
    EXPECT_FALSE(table.HasImage(cmd::kFileNew));
    table.LoadStandard();
    EXPECT_TRUE(table.HasImage(cmd::kFileNew));
    EXPECT_TRUE(table.HasImage(cmd::kAppAbout));
    // Only commands on a loaded toolbar get an image, so these two stay without one.
    EXPECT_FALSE(table.HasImage(cmd::kFileSave)); // on no toolbar
    EXPECT_FALSE(table.HasImage(cmd::kMapRegenerate));

    // A command on two toolbars shows the later one's image.
    auto byToolbar = [](int resourceId, int) {
        QPixmap pixmap(16, 15);
        pixmap.fill(resourceId == 1 ? Qt::red : Qt::blue);
        return pixmap;
    };
    MenuImageTable two;
    two.LoadToolbar(ToolbarDef{1, {cmd::kFileNew, cmd::kFileOpen}}, byToolbar);
    two.LoadToolbar(ToolbarDef{2, {0, cmd::kFileNew}}, byToolbar);
    // kFileNew is on both toolbars and takes the second one's blue; kFileOpen is only on the first
    // and keeps red.
    EXPECT_EQ(two.Image(cmd::kFileNew).toImage().pixelColor(3, 3), QColor(Qt::blue));
    EXPECT_EQ(two.Image(cmd::kFileOpen).toImage().pixelColor(3, 3), QColor(Qt::red));

    // In this case each channel lands 60% of the way to 255: 0 becomes 153, 100 becomes 193, and
    // 255 stays.
    EXPECT_EQ(MenuItemStyle::Lightened(QColor(0, 100, 255)), QColor(153, 193, 255));
}
