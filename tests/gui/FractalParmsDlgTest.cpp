#include "gui/dialogs/CEditWorldFParmsDlg.h"

#include "QtTestApp.h"
#include "WorldFixtures.h"

#include <QLineEdit>

#include <gtest/gtest.h>

using namespace kv;

TEST(CEditWorldFParmsDlg, ALacunarityOfZeroOrLessIsRefused)
{
    TestApp();
    MessageRecorder messages;
    FractalParmsValues values;
    values.parms.lacunarity = 2.0;
    values.parms.octaves = 12.0;
    for (const char* text : {"0", "-1"}) {
        CEditWorldFParmsDlg dialog(values);
        dialog.LacunarityEdit()->setText(text);
        dialog.accept();
        EXPECT_NE(dialog.result(), QDialog::Accepted) << text;
        EXPECT_EQ(dialog.values.parms.lacunarity, 2.0);
    }
    // 0 lies in the field's range but is refused with its own message; -1 gets the range.
    ASSERT_EQ(messages.texts.size(), 2u);
    EXPECT_EQ(messages.texts[0], CEditWorldFParmsDlg::kLacunarityMessage);
    EXPECT_EQ(messages.texts[1], "Please enter a number between 0 and 12.");
    CEditWorldFParmsDlg dialog(values);
    dialog.LacunarityEdit()->setText("2.5");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.values.parms.lacunarity, 2.5);
}

// Numbers without a range of their own are numbers a world can hold: single precision.
TEST(CEditWorldFParmsDlg, NumbersAWorldCannotHoldAreRefused)
{
    TestApp();
    FractalParmsValues values;
    values.parms.lacunarity = 2.0;
    values.parms.octaves = 12.0;
    values.parms.H = 0.5;
    CEditWorldFParmsDlg probe(values);
    for (QLineEdit* edit : {probe.HEdit(), probe.ExtraEdit(0)}) {
        for (const char* text : {"1e39", "-1e300"}) {
            MessageRecorder messages;
            CEditWorldFParmsDlg dialog(values);
            QLineEdit* field = edit == probe.HEdit() ? dialog.HEdit() : dialog.ExtraEdit(0);
            field->setText(text);
            dialog.accept();
            EXPECT_NE(dialog.result(), QDialog::Accepted) << text;
            EXPECT_EQ(messages.texts,
                      std::vector<std::string>{"Please enter a number between -3.40282e+38 and 3.40282e+38."});
            EXPECT_EQ(dialog.values.parms.H, 0.5);
        }
    }
}
