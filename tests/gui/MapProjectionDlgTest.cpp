#include "gui/dialogs/CMapProjectionDlg.h"

#include "projection/MapProject.h"
#include "projection/ProjectionRegistry.h"
#include "base/color/LightParms.h"

#include "gui/controls/DialogData.h"

#include "QtTestApp.h"
#include "WorldFixtures.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>

using namespace kv;

TEST(CMapProjectionDlg, EditsDragsFitAndList)
{
    TestApp();
    CMapProjectionDlg dlg;
    dlg.parms.SetScale(2.0);
    dlg.Open();
    EXPECT_EQ(dlg.Timer()->interval(), 100);
    EXPECT_TRUE(dlg.Timer()->isActive());
    EXPECT_GT(dlg.ProjectionList()->count(), 1);
    EXPECT_EQ(dlg.ProjectionList()->currentItem()->data(Qt::UserRole).toInt(), dlg.parms.GetProjectionId());
    EXPECT_EQ(dlg.Edit(4)->text(), "2.0000");
    EXPECT_EQ(dlg.Preview().Image().GetWidth(), CMapProjectionDlg::kPreviewWidth);
    // The timer rests once the preview is complete, and runs again after a change.
    kv::SurfMap world(nullptr);
    RecalculateWorld(world);
    LightParms light;
    dlg.SetSource(&world, &light);
    for (int tick = 0; tick < 20 && !dlg.Preview().Complete(); ++tick)
        dlg.OnTick();
    ASSERT_TRUE(dlg.Preview().Complete());
    EXPECT_FALSE(dlg.Timer()->isActive());
    dlg.OnZoomOut();
    EXPECT_TRUE(dlg.Timer()->isActive());
    dlg.OnZoomIn();

    // Typing re-centres and rewrites the other six, not the edit typed in.
    dlg.Edit(0)->setText("12.5");
    double lat = 0, lon = 0;
    dlg.parms.GetCenter(lat, lon);
    EXPECT_EQ(lat, 12.5);
    EXPECT_EQ(dlg.Edit(0)->text(), "12.5");
    EXPECT_EQ(dlg.Edit(1)->text(), "0.00000");
    EXPECT_EQ(dlg.Edit(4)->text(), "2.00000");
    for (const char* bad : {"nan", "inf", "1e999", "", "abc"}) {
        dlg.Edit(0)->setText(bad);
        dlg.parms.GetCenter(lat, lon);
        EXPECT_EQ(lat, 12.5) << bad;
    }
    dlg.Edit(4)->setText("0");
    EXPECT_EQ(dlg.parms.GetScale(), 2.0);
    dlg.Edit(4)->setText("-3");
    EXPECT_EQ(dlg.parms.GetScale(), 2.0);
    // Text after the number makes it no number: the field keeps its value, and OK refuses the
    // text with the range message, the dialog left open.
    dlg.Edit(4)->setText("3x");
    EXPECT_EQ(dlg.parms.GetScale(), 2.0);
    dlg.Edit(0)->setText("12abc");
    dlg.parms.GetCenter(lat, lon);
    EXPECT_EQ(lat, 12.5);
    {
        MessageRecorder messages;
        dlg.accept();
        dlg.Edit(0)->setText("12.5");
        dlg.Edit(4)->setText("0");
        dlg.accept();
        EXPECT_EQ(messages.texts, (std::vector<std::string>{"Please enter a number between -89.999 and 89.999.",
                                                            "Please enter a number between 1.17549e-38 and "
                                                            "3.40282e+38."}));
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        EXPECT_TRUE(dlg.Timer()->isActive());
    }
    dlg.Edit(4)->setText("2");

    // Offset drag: dx = scale x pixels / smaller side, offset + 2 dx.
    const int unit = dlg.Preview().SmallerSide();
    const double startX = dlg.WorkingValue(2);
    dlg.BeginDrag(10, 10);
    dlg.DragTo(10 + unit / 4, 10);
    EXPECT_NEAR(dlg.WorkingValue(2), startX + 2.0 * 0.25 * 2.0, 1e-9);
    dlg.EndDrag(true);  // Shift: back to the start
    EXPECT_EQ(dlg.WorkingValue(2), startX);
    dlg.CentreModeCheck()->setChecked(true);
    dlg.BeginDrag(0, 0);
    dlg.DragTo(0, unit / 10);
    EXPECT_NEAR(dlg.WorkingValue(0), 12.5 + 2.0 * 0.1 * 180.0, 1e-9);
    dlg.EndDrag(false);
    dlg.parms.GetCenter(lat, lon);
    EXPECT_NEAR(lat, 48.5, 1e-9);

    dlg.OnZoomIn();
    EXPECT_EQ(dlg.parms.GetScale(), 1.0);
    dlg.OnZoomOut();
    dlg.OnZoomOut();
    EXPECT_EQ(dlg.parms.GetScale(), 4.0);
    dlg.OnFit();
    double x = 0, y = 0;
    dlg.parms.GetOffset(x, y);
    dlg.parms.GetCenter(lat, lon);
    EXPECT_EQ(dlg.parms.GetScale(), 1.0);
    EXPECT_NEAR(x, 0.00001, 1e-12);
    EXPECT_EQ(y, 0.0);
    EXPECT_EQ(lat, 0.0);
    EXPECT_EQ(lon, 0.0);

    // Choosing a projection takes it and its texts.
    for (int row = 0; row < dlg.ProjectionList()->count(); ++row) {
        const int id = dlg.ProjectionList()->item(row)->data(Qt::UserRole).toInt();
        dlg.ProjectionList()->setCurrentRow(row);
        EXPECT_EQ(dlg.parms.GetProjectionId(), id);
        const bool conic = (dlg.parms.GetProjectionFlags() & kProjConic) != 0;
        EXPECT_EQ(dlg.Edit(5)->isEnabled(), conic) << id;
        EXPECT_EQ(dlg.TypeText()->text().toStdString(), DescribeProjectionFlags(dlg.parms.GetProjectionFlags()));
    }
    dlg.reject();
    EXPECT_FALSE(dlg.Timer()->isActive());
}

// Deep in a zoom the scale is far below 0.0001: the dialog shows it with the digits that
// read back, and OK with nothing typed takes every value as the dialog was given it.
TEST(CMapProjectionDlg, OkTakesTheValuesItWroteAtAnyScale)
{
    TestApp();
    CMapProjectionDlg dlg;
    double scale = 1.0;
    for (int zoom = 0; zoom < 15; ++zoom)
        scale *= 0.5;
    dlg.parms.SetScale(scale);
    dlg.parms.SetCenter(12.345678901, -98.7654321);
    dlg.parms.SetOffset(0.123456789, -0.0000123);
    dlg.Open();
    const auto shown = ParseDouble(dlg.Edit(4)->text());
    ASSERT_TRUE(shown.has_value()) << dlg.Edit(4)->text().toStdString();
    EXPECT_NEAR(*shown, scale, scale * 1e-3) << dlg.Edit(4)->text().toStdString();
    // The offsets keep digits down to the size of the view.
    const auto x = ParseDouble(dlg.Edit(2)->text());
    ASSERT_TRUE(x.has_value());
    EXPECT_NEAR(*x, 0.123456789, scale * 1e-2) << dlg.Edit(2)->text().toStdString();
    {
        MessageRecorder messages;
        dlg.accept();
        EXPECT_TRUE(messages.texts.empty());
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    EXPECT_EQ(dlg.parms.GetScale(), scale);
    double lat = 0, lon = 0, ox = 0, oy = 0;
    dlg.parms.GetCenter(lat, lon);
    dlg.parms.GetOffset(ox, oy);
    EXPECT_EQ(lat, 12.345678901);
    EXPECT_EQ(lon, -98.7654321);
    EXPECT_NEAR(ox, 0.123456789, 1e-15);
    EXPECT_NEAR(oy, -0.0000123, 1e-15);

    // The text of a rewritten field reads back too: typing the scale it shows changes nothing.
    dlg.Edit(0)->setText("10");
    const QString rewritten = dlg.Edit(4)->text();
    dlg.Edit(4)->setText(rewritten);
    EXPECT_NEAR(dlg.parms.GetScale(), scale, scale * 1e-3) << rewritten.toStdString();
}

// An offset the map cannot reach is not taken while typed and refused at OK with its range;
// one within it is taken.
TEST(CMapProjectionDlg, OffsetsOutsideTheMapAreRefused)
{
    TestApp();
    CMapProjectionDlg dlg;
    dlg.Open();
    const double limit = dlg.OffsetLimit();
    // A whole map is about 2 units wide.
    EXPECT_GE(limit, 1.0);
    EXPECT_LE(limit, 10.0);
    for (int field : {2, 3}) {
        SCOPED_TRACE(field);
        const double before = dlg.WorkingValue(field);
        for (const char* typed : {"3e38", "-1e10"}) {
            dlg.Edit(field)->setText(typed);
            EXPECT_EQ(dlg.WorkingValue(field), before) << typed;
            MessageRecorder messages;
            dlg.accept();
            EXPECT_NE(dlg.result(), QDialog::Accepted) << typed;
            char message[120];
            std::snprintf(message, sizeof message, "Please enter a number between %g and %g.", -limit, limit);
            EXPECT_EQ(messages.texts, std::vector<std::string>{message}) << typed;
        }
        dlg.Edit(field)->setText("0.25");
        EXPECT_EQ(dlg.WorkingValue(field), 0.25);
    }
    MessageRecorder messages;
    dlg.accept();
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    double x = 0, y = 0;
    dlg.parms.GetOffset(x, y);
    EXPECT_DOUBLE_EQ(x, 0.25);
    EXPECT_DOUBLE_EQ(y, 0.25);
}
