// Dialog fields that take a number store what they show, or refuse it with their range: the
// mound heights within the channels' bound, the projection's centre and conic parallels, the
// top-level river importance of the preferences and the remembered river threshold.
#include "gui/app/Preferences.h"
#include "gui/controls/DialogData.h"
#include "gui/dialogs/CMapProjectionDlg.h"
#include "gui/dialogs/CPreferencesDlg.h"
#include "gui/dialogs/MoundDialogFaces.h"
#include "gui/dialogs/WindowDialogs.h"

#include "DialogDriver.h"
#include "QtTestApp.h"
#include "WorldFixtures.h"
#include "base/AppSettings.h"
#include "document/MoundDialogs.h"
#include "document/RiverDialogs.h"
#include "document/TerrainDialogs.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace kv;

namespace {

const std::string kBoundMessage = "Please enter a number between -1e+20 and 1e+20.";

} // namespace

// Heights the channels cannot hold are refused with the bound; the dialog stays open, and
// a height within it is taken.
TEST(DialogFieldRanges, MoundHeightsBeyondTheChannelBoundAreRefused)
{
    TestApp();
    InstallWindowDialogs();
    using Field = std::function<QLineEdit*(QDialog*)>;
    const struct {
        const char* name;
        bool settings; // Mound Settings, else Profiled Mound
        Field field;
    } rows[] = {
        {"profiled mound minimum", false, [](QDialog* d) { return dynamic_cast<CMoundEditDlgFace*>(d)->MinimumEdit(); }},
        {"profiled mound maximum", false, [](QDialog* d) { return dynamic_cast<CMoundEditDlgFace*>(d)->MaximumEdit(); }},
        {"mound settings min", true, [](QDialog* d) { return dynamic_cast<CMoundSettingsDlgFace*>(d)->MinEdit(); }},
        {"mound settings max", true, [](QDialog* d) { return dynamic_cast<CMoundSettingsDlgFace*>(d)->MaxEdit(); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        MessageRecorder messages;
        ModalAnswerer answer([&](QDialog* d) {
            for (const char* typed : {"3e38", "-3e38", "1.1e20"}) {
                row.field(d)->setText(typed);
                d->accept();
                EXPECT_TRUE(d->isVisible()) << typed;
            }
            row.field(d)->setText("-1e20");
            d->accept();
        });
        CMoundEditDlg mound;
        CMoundSettingsDlg settings;
        ASSERT_TRUE(row.settings ? GetTerrainDialogs().RunMoundSettings(settings)
                                 : GetTerrainDialogs().RunMoundEdit(mound));
        EXPECT_EQ(messages.texts, std::vector<std::string>(3, kBoundMessage));
        const float taken = row.settings ? (std::string(row.name).ends_with("min") ? settings.min : settings.max)
                                         : (std::string(row.name).ends_with("minimum") ? mound.minimum : mound.maximum);
        EXPECT_EQ(taken, -1e20f);
    }
}

// Change Projection: a centre or a conic parallel outside its range is not taken while it is
// typed, and OK refuses it with the range; one within is taken and shown again as typed.
TEST(DialogFieldRanges, ProjectionCentreAndParallelsHaveRanges)
{
    TestApp();
    const struct {
        int field;
        const char* name;
        const char* outside;
        const char* message;
        const char* inside;
    } rows[] = {
        {0, "latitude", "1000", "Please enter a number between -89.999 and 89.999.", "-45.5"},
        {1, "longitude", "-181", "Please enter a number between -180 and 180.", "179.5"},
        {5, "conic lat0", "90.5", "Please enter a number between -90 and 90.", "20"},
        {6, "conic lat1", "-1e10", "Please enter a number between -90 and 90.", "60"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CMapProjectionDlg dlg;
        // A conic projection: its parallels are edited.
        ASSERT_EQ(dlg.parms.SetProjectionByName("Equidistant Conic"), 0);
        dlg.Open();
        ASSERT_TRUE(dlg.Edit(row.field)->isEnabled());
        const double before = dlg.WorkingValue(row.field);
        dlg.Edit(row.field)->setText(row.outside);
        EXPECT_EQ(dlg.WorkingValue(row.field), before);
        {
            MessageRecorder messages;
            dlg.accept();
            EXPECT_NE(dlg.result(), QDialog::Accepted);
            EXPECT_EQ(messages.texts, std::vector<std::string>{row.message});
        }
        dlg.Edit(row.field)->setText(row.inside);
        EXPECT_EQ(dlg.WorkingValue(row.field), std::stod(row.inside));
        MessageRecorder messages;
        dlg.accept();
        EXPECT_TRUE(messages.texts.empty());
        // Opened again on what it stored: the value typed.
        CMapProjectionDlg again;
        again.parms = dlg.parms;
        again.Open();
        EXPECT_EQ(again.WorkingValue(row.field), std::stod(row.inside));
    }
}

namespace {

int AcceptImportance(CPreferencesDlg& dlg)
{
    dlg.Edit(5584)->setText("0.005");
    dlg.accept();
    return dlg.result();
}

} // namespace

// The river importance is stored as it was typed, finer than the profile's hundredths, and
// shown so again.
TEST(DialogFieldRanges, RiverImportanceIsStoredAsShown)
{
    TestApp();
    AppSettings profile;
    Preferences prefs;
    ASSERT_EQ(EditPreferences(prefs, profile, nullptr, AcceptImportance), QDialog::Accepted);
    EXPECT_EQ(prefs.RI, 0.005f);
    Preferences back;
    back.Read(profile);
    EXPECT_EQ(back.RI, 0.005f);
    CPreferencesDlg shown(back);
    EXPECT_EQ(shown.Edit(5584)->text(), "0.005");
    // A profile whose RI was changed by a version that writes only the hundredths keeps those.
    profile.WriteInt("Settings", "RI", 250);
    back.Read(profile);
    EXPECT_EQ(back.RI, 2.5f);
}

// The remembered threshold comes back on the slider where it was: each percentage of the
// slider's range, opened again untouched, keeps its value.
TEST(DialogFieldRanges, RiverThresholdKeepsItsValueWhenReopened)
{
    for (int position = CRiverThresholdDlg::kSliderMinimum; position <= CRiverThresholdDlg::kSliderMaximum;
         ++position) {
        CRiverThresholdDlg dlg;
        dlg.threshold = static_cast<float>(position * 0.0001);
        dlg.OnInitDialog();
        ASSERT_EQ(dlg.sliderPosition, position);
    }
}
