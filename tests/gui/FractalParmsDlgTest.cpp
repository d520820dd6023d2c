/*
 * Each case builds a fresh dialog over the same starting values, puts one text into one field and
 * calls accept. A refused text must leave the dialog not accepted, show exactly that field's range
 * message, and leave H and lacunarity unchanged. A taken text closes the dialog with no message. A
 * second loop gives every extra edit the same far-too-low value.
 */
#include "gui/dialogs/CEditWorldFParmsDlg.h"

#include "QtTestApp.h"
#include "WorldFixtures.h"

#include <QLineEdit>

#include <gtest/gtest.h>

using namespace kv;

// Each number within the range a world holds it in: the range message names it, and the ends
// are taken.
TEST(CEditWorldFParmsDlg, EachNumberIsRefusedBeyondItsRange)
{
    TestApp();
    FractalParmsValues values;
    values.parms.lacunarity = 2.0;
    values.parms.octaves = 12.0;
    values.parms.H = 0.5;
    struct Case {
        // A pointer to the dialog's getter for the field, so one table drives the lacunarity,
        // octaves and H edits alike.
        QLineEdit* (CEditWorldFParmsDlg::*edit)() const;
        const char* text;
        const char* message; // none: taken
    };
    const Case cases[] = {
        {&CEditWorldFParmsDlg::LacunarityEdit, "0", "Please enter a number between 0.1 and 12."},
        {&CEditWorldFParmsDlg::LacunarityEdit, "-1", "Please enter a number between 0.1 and 12."},
        {&CEditWorldFParmsDlg::LacunarityEdit, "0.1", nullptr},
        {&CEditWorldFParmsDlg::LacunarityEdit, "12", nullptr},
        {&CEditWorldFParmsDlg::OctavesEdit, "21", "Please enter a number between 1 and 20."},
        {&CEditWorldFParmsDlg::HEdit, "1e39", "Please enter a number between 0.01 and 1.49."},
        {&CEditWorldFParmsDlg::HEdit, "1.5", "Please enter a number between 0.01 and 1.49."},
        {&CEditWorldFParmsDlg::HEdit, "1.49", nullptr},
        {&CEditWorldFParmsDlg::HEdit, "12abc", "Please enter a number between 0.01 and 1.49."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new recorder per case, so the comparison sees only this case's messages.
        MessageRecorder messages;
        // A new dialog each time, so no text typed in an earlier case is still in a field.
        CEditWorldFParmsDlg dialog(values);
        (dialog.*c.edit)()->setText(c.text);
        dialog.accept();
        if (c.message == nullptr) {
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_TRUE(messages.texts.empty());
            continue;
        }
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(messages.texts, std::vector<std::string>{c.message});
        EXPECT_EQ(dialog.values.parms.H, 0.5);
        EXPECT_EQ(dialog.values.parms.lacunarity, 2.0);
    }
    for (int i = 0; i < kTexExtraCount; ++i) {
        MessageRecorder messages;
        CEditWorldFParmsDlg dialog(values);
        // -1e300 lies far below -1000, so every extra edit must refuse it with the same message.
        dialog.ExtraEdit(i)->setText("-1e300");
        dialog.accept();
        EXPECT_NE(dialog.result(), QDialog::Accepted) << i;
        EXPECT_EQ(messages.texts, std::vector<std::string>{"Please enter a number between -1000 and 1000."}) << i;
    }
}
