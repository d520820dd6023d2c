// Clicks in the window keep what the user made: a dialog cancelled, a check box ticked or a
// unit switched changes neither the world nor what was typed, and the window says when the
// world holds unsaved changes.
#include "DialogDriver.h"
#include "OutsideTools.h"
#include "ProgressFixtures.h"
#include "StartedApp.h"

#include "base/layers/ImageOverlay.h"
#include "base/grid/Grid2D.h"
#include "document/AltColorGenerate.h"
#include "document/CKVDoc.h"
#include "document/SimpleCreate.h"
#include "gui/app/KVApp.h"
#include "gui/commands/CommandIds.h"
#include "gui/commands/CommandTable.h"
#include "gui/view/MapWidget.h"
#include "base/MessageService.h"
#include "base/color/ClimateParms.h"
#include "gui/app/QtServices.h"
#include "gui/dialogs/CAltColorDlg.h"
#include "gui/exchange/CBinaryImportDlg.h"
#include "gui/frame/CMainFrame.h"
#include "gui/sheets/CColoringPages.h"
#include "gui/sheets/CColoringSheet.h"
#include "gui/sheets/CNewDocSheet.h"
#include "gui/sheets/CWorldEditPages.h"
#include "gui/sheets/CWorldEditSheet.h"
#include "view/CKVView.h"
#include "view/ViewCommandIds.h"
#include "base/AppSettings.h"
#include "projection/ProjectionParms.h"
#include "world/AltitudeGrid.h"
#include "world/SurfaceSampler.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>

using namespace kv;

namespace {

// The world's altitude at every cell, as the map shows it (through a sampler of the test's
// own, so that the map's render may go on meanwhile).
Grid2DPtr Altitudes(CKVDoc& doc)
{
    int w = 0, h = 0;
    doc.GetGridSize(w, h);
    Grid2DPtr grid = Alloc2D(w, h, sizeof(float));
    ProjectionParms projection;
    const SurfaceSampler sampler(&projection, &doc.GetWorld(), nullptr, 1);
    AltitudeGridProgress progress;
    EXPECT_TRUE(EvaluateAltitudeGrid(sampler, *grid, progress));
    return grid;
}

} // namespace

// Terrain that Color to Altitude or Simple Create wrote over a new basis stays as it was made
// when the Preferences dialog is cancelled (the command recalculates the world afterwards).
TEST(KeptWork, PreferencesCancelKeepsGeneratedTerrain)
{
    StartedApp run;
    ASSERT_TRUE(run.started);
    CKVDoc& doc = *run.app->Document();
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"Color to Altitude",
         [&] {
             AltColorList list(1);
             list[0].color = 0x0000FF;
             list[0].altitude = 1500.0f;
             ASSERT_EQ(GenerateFromOverlays(doc, list), 0);
         }},
        {"Simple Create",
         [&] {
             SimpleCreateSettings settings;
             settings.resolution = 128;
             settings.rays = 8;
             ASSERT_EQ(doc.RunSimpleCreate(settings), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A painted half of the world over a world made from the noise alone: the basis
        // before the command is the ridged one with shaping on.
        doc.GetWorld().basisId = 0;
        doc.GetWorld().shapingOn = 1;
        doc.Recalculate();
        ImageOverlay* layer = doc.GetOverlays().AddNamed("SimpleCreateLayer", 64, 32, true);
        layer->west = -180;
        layer->east = 0;
        layer->north = 60;
        layer->south = -60;
        layer->Fill(0xFF0000FFu);
        // The map's render ended first, and silent progress: no events (paints of the map,
        // idle ticks that start a render) are handled while the command runs.
        CKVView& view = run.app->Map()->View();
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (!(view.IsPrepared() && view.GetPass() == CKVView::kPassReported && !view.RestartPending()) &&
               std::chrono::steady_clock::now() < end) {
            QCoreApplication::processEvents();
            run.app->OnIdle(0);
        }
        ASSERT_EQ(view.StopRenderWorker(), 0);
        Grid2DPtr made;
        {
            RecordProgress quiet;
            c.make();
            made = Altitudes(doc);
        }

        ModalAnswerer cancel([](QDialog* d) { d->reject(); });
        ASSERT_TRUE(run.app->Router().Execute(cmd::kEditPreferences));
        EXPECT_EQ(cancel.answered, 1);
        EXPECT_EQ(Equal2D(Altitudes(doc).get(), made.get()), 1);
        doc.GetOverlays().RemoveAll();
    }
    doc.SetModifiedFlag(false);
}

// Ticking "Shaded:" on the Altitude page keeps the unapplied colour count typed on the
// Temperature page as typed, out of the world, until Apply Now.
TEST(KeptWork, ShadedCommitsNothingUnapplied)
{
    StartedApp run;
    ASSERT_TRUE(run.started);
    CKVDoc& doc = *run.app->Document();
    doc.SetModifiedFlag(false);
    ASSERT_TRUE(run.app->Router().Execute(cmd::kLightingAndColor));
    CColoringSheet* sheet = GetColoringSheetWindow();
    ASSERT_NE(sheet, nullptr);
    const CColorList stored = doc.GetWorld().climate.TemperatureList();
    ASSERT_NE(stored.GetSize(), 5);
    sheet->Tabs()->setCurrentWidget(sheet->Temperature());
    sheet->Temperature()->Editor()->CountEdit()->setText("5");
    sheet->Temperature()->Editor()->TypeCount("5");
    sheet->Tabs()->setCurrentWidget(sheet->Altitude());
    const bool shaded = sheet->Altitude()->LandShaded()->isChecked();
    sheet->Altitude()->LandShaded()->click();
    EXPECT_NE(sheet->Altitude()->LandShaded()->isChecked(), shaded);
    EXPECT_TRUE(doc.GetWorld().climate.TemperatureList().Equals(stored));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(sheet->Temperature()->Editor()->CountEdit()->text(), "5");
    EXPECT_EQ(sheet->Temperature()->List().GetSize(), 5);

    sheet->ApplyButton()->click();
    EXPECT_EQ(doc.GetWorld().climate.TemperatureList().GetSize(), 5);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_NEAR(run.app->Map()->View().Light().ambient, shaded ? 1.0 : 0.1, 1e-9);
    sheet->hide();
    doc.SetModifiedFlag(false);
}

// Metric Units takes what was typed on the Secondary page in the units it was typed in; a
// value refused there keeps the units and what was typed.
TEST(KeptWork, MetricUnitsKeepsWhatWasTyped)
{
    StartedApp run;
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(run.app->Router().Execute(cmd::kWorldSettings));
    CWorldEditSheet* sheet = run.app->MainFrame()->WorldSettingsSheet();
    ASSERT_NE(sheet, nullptr);
    CWorldEditMisc* page = sheet->Misc();
    sheet->Tabs()->setCurrentWidget(page);
    if (sheet->Metric() != 0)
        page->MetricCheck()->click();
    ASSERT_EQ(sheet->Metric(), 0);
    page->ShelfCheck()->setChecked(true);
    page->LatitudeEdit()->setText("45");
    page->ShelfEdit()->setText("-2000");
    page->MetricCheck()->click();
    EXPECT_EQ(sheet->Metric(), 1);
    EXPECT_TRUE(page->MetricCheck()->isChecked());
    EXPECT_EQ(page->LatitudeEdit()->text(), "45");
    EXPECT_EQ(page->ShelfEdit()->text(), "-609.6");
    EXPECT_NEAR(sheet->Working().shelfAltitude, -609.6, 1e-3);

    page->LongitudeEdit()->setText("400");
    page->MetricCheck()->click();
    ASSERT_FALSE(run.app->Messages().Shown().empty());
    EXPECT_EQ(run.app->Messages().Shown().back(), "Please enter a number between -360 and 360.");
    EXPECT_EQ(sheet->Metric(), 1);
    EXPECT_TRUE(page->MetricCheck()->isChecked());
    EXPECT_EQ(page->LongitudeEdit()->text(), "400");
    EXPECT_EQ(page->ShelfEdit()->text(), "-609.6");
    sheet->hide();
}

// The climate page's Default changes the world (and marks it modified) only when a class
// shows another colour than its default.
TEST(KeptWork, ClimateDefaultMarksOnlyAChange)
{
    StartedApp run;
    ASSERT_TRUE(run.started);
    CKVDoc& doc = *run.app->Document();
    ASSERT_TRUE(run.app->Router().Execute(cmd::kLightingAndColor));
    CColoringSheet* sheet = GetColoringSheetWindow();
    ASSERT_NE(sheet, nullptr);
    sheet->Tabs()->setCurrentWidget(sheet->Climate());
    CColorList defaults;
    ClimateParms::DefaultClimateColors(defaults);
    doc.GetWorld().climate.SetClimateList(defaults);
    doc.SetModifiedFlag(false);
    sheet->Climate()->SetDefaults();
    EXPECT_FALSE(doc.IsModified());

    CColorList edited = defaults;
    edited.SetAt(3, 0x123456);
    doc.GetWorld().climate.SetClimateList(edited);
    sheet->Climate()->SetDefaults();
    EXPECT_TRUE(doc.IsModified());
    CColorList now;
    doc.GetWorld().climate.GetClimateList(now);
    EXPECT_TRUE(now.Equals(defaults));
    sheet->hide();
    doc.SetModifiedFlag(false);
}

// The main window's title carries the modified mark while the world has unsaved changes.
TEST(KeptWork, TitleShowsUnsavedChanges)
{
    StartedApp run;
    ASSERT_TRUE(run.started);
    CKVDoc& doc = *run.app->Document();
    CMainFrame* frame = run.app->MainFrame();
    ASSERT_NE(frame->windowHandle(), nullptr);
    doc.SetModifiedFlag(false);
    run.app->OnIdle(0);
    EXPECT_EQ(frame->windowHandle()->title(), "Untitled - Kelvane Pro");
    doc.SetModifiedFlag(true);
    run.app->OnIdle(0);
    EXPECT_TRUE(frame->isWindowModified());
    EXPECT_EQ(frame->windowHandle()->title(), "Untitled* - Kelvane Pro");
    ASSERT_TRUE(run.app->DocManager()->DoSave(run.scratch.Path("a[*]b.kvw")));
    run.app->OnIdle(0);
    EXPECT_FALSE(frame->isWindowModified());
    EXPECT_EQ(frame->windowHandle()->title(), "a[*]b.kvw - Kelvane Pro");
}

// OK in a dialog where nothing was changed leaves the world as it was: no modified mark,
// and the next save writes the same bytes (a new world has no grid, with the grid switch
// on).
TEST(KeptWork, OkWithNothingChangedChangesNothing)
{
    StartedApp run;
    ASSERT_TRUE(run.started);
    CKVDoc& doc = *run.app->Document();
    const std::string first = run.scratch.Path("first.kvw");
    ASSERT_TRUE(run.app->DocManager()->DoSave(first));
    const std::vector<uint8_t> bytes = ReadBytes(first);
    ASSERT_FALSE(bytes.empty());
    for (int id : {viewcmd::kGridSettings, viewcmd::kChangeProjection}) {
        SCOPED_TRACE(id);
        ModalAnswerer ok([](QDialog* d) { d->accept(); });
        ASSERT_TRUE(run.app->Router().Execute(id));
        EXPECT_EQ(ok.answered, 1);
        EXPECT_EQ(ok.leftOpen, 0);
        EXPECT_FALSE(doc.IsModified());
        const std::string again = run.scratch.Path("again.kvw");
        ASSERT_TRUE(run.app->DocManager()->DoSave(again));
        EXPECT_TRUE(ReadBytes(again) == bytes);
    }
}

// World Settings, hidden and shown again, opens where it was left, not centred again.
TEST(KeptWork, WorldSettingsReopensWhereItWasLeft)
{
    StartedApp run;
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(run.app->Router().Execute(cmd::kWorldSettings));
    CWorldEditSheet* sheet = run.app->MainFrame()->WorldSettingsSheet();
    ASSERT_NE(sheet, nullptr);
    QApplication::processEvents();
    const QPoint left = sheet->pos() + QPoint(37, 23);
    sheet->move(left);
    // As a move by the window manager leaves it: the window was not placed by the program.
    sheet->setAttribute(Qt::WA_Moved, false);
    QApplication::processEvents();
    ASSERT_TRUE(run.app->Router().Execute(cmd::kWorldSettings)); // hides it
    ASSERT_FALSE(sheet->isVisible());
    ASSERT_TRUE(run.app->Router().Execute(cmd::kWorldSettings));
    QApplication::processEvents();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->pos(), left);
    sheet->hide();
}

// Binary Data: Enter in a field with a refused value tells the reason once, in a box over
// the dialog; after a refusal from the file button no file is asked for.
TEST(KeptWork, BinaryDataRefusalIsToldOnceOverTheDialog)
{
    TestApp();
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    QtMessageService service;
    service.SetParent(&owner);
    MessageService* previous = SetMessageService(&service);
    std::vector<QPointer<QWidget>> boxParents;
    int fileDialogs = 0;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            boxParents.emplace_back(box->parentWidget());
            box->accept();
        } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            ++fileDialogs;
            files->reject();
        }
    });
    poll.start();

    CBinaryImportDlg dlg(&owner);
    dlg.setModal(true);
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    dlg.LineWidthEdit()->setFocus(Qt::MouseFocusReason);
    dlg.LineWidthEdit()->setText("0");
    QTest::keyClick(dlg.LineWidthEdit(), Qt::Key_Return);
    QTest::qWait(50);
    ASSERT_EQ(boxParents.size(), 1u);
    EXPECT_EQ(boxParents[0], &dlg);
    EXPECT_TRUE(dlg.isVisible());

    QPushButton* files = nullptr;
    for (QPushButton* button : dlg.findChildren<QPushButton*>())
        if (button->text() == "...")
            files = button;
    ASSERT_NE(files, nullptr);
    files->setFocus(Qt::MouseFocusReason);
    files->click();
    QTest::qWait(50);
    EXPECT_EQ(boxParents.size(), 2u);
    EXPECT_EQ(fileDialogs, 0);
    poll.stop();
    dlg.reject();
    SetMessageService(previous);
}

namespace {

// The Alt keys of the visible buttons, group boxes and labels with a buddy of `window`,
// with the texts that use each.
std::map<QString, QStringList> AltKeys(QWidget* window)
{
    std::map<QString, QStringList> keys;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible())
            continue;
        QString text;
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            text = button->text();
        else if (auto* group = qobject_cast<QGroupBox*>(w))
            text = group->title();
        else if (auto* label = qobject_cast<QLabel*>(w); label && label->buddy())
            text = label->text();
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (!key.isEmpty())
            keys[key.toString()].append(text);
    }
    return keys;
}

std::string Clashes(QWidget* window)
{
    std::string out;
    for (const auto& [key, texts] : AltKeys(window))
        if (texts.size() > 1)
            out += key.toStdString() + ": " + texts.join(" | ").toStdString() + "; ";
    return out;
}

} // namespace

// No Alt key is shared by two controls in sight: on every page of both sheets and of the
// new-world wizard, each reaches its own control.
TEST(KeptWork, EveryPageHasItsOwnAltKeys)
{
    StartedApp run;
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(run.app->Router().Execute(cmd::kWorldSettings));
    ASSERT_TRUE(run.app->Router().Execute(cmd::kLightingAndColor));
    for (CSettingsSheet* sheet : {static_cast<CSettingsSheet*>(run.app->MainFrame()->WorldSettingsSheet()),
                                  static_cast<CSettingsSheet*>(GetColoringSheetWindow())}) {
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(sheet->isVisible());
        for (int i = 0; i < sheet->PageCount(); ++i) {
            sheet->Tabs()->setCurrentIndex(i);
            QApplication::processEvents();
            EXPECT_EQ(Clashes(sheet), "") << sheet->windowTitle().toStdString() << " page " << i;
        }
        sheet->hide();
    }

    NewDocSettings settings;
    CNewDocSheet wizard(settings);
    wizard.show();
    QApplication::processEvents();
    EXPECT_EQ(Clashes(&wizard), "") << "Type";
    for (int kind : {0, 4}) {
        wizard.TypePage()->Button(kind)->setChecked(true);
        wizard.next();
        QApplication::processEvents();
        EXPECT_EQ(Clashes(&wizard), "") << "after kind " << kind;
        wizard.next();
        QApplication::processEvents();
        EXPECT_EQ(Clashes(&wizard), "") << "Summary of kind " << kind;
        wizard.back();
        wizard.back();
    }
    wizard.reject();
}

namespace {

// Confirms each edit after giving it the exponent it is given.
struct ExponentEditor : AltColorEditor {
    ExponentEditor() { m_previous = SetAltColorEditor(this); }
    ~ExponentEditor() override { SetAltColorEditor(m_previous); }
    int Edit(AltColor& shown, bool) override
    {
        shown.exponent = exponent;
        shown.altitude2 = -123.456789f;
        return 1;
    }
    float exponent = 1.0f;

private:
    AltColorEditor* m_previous = nullptr;
};

} // namespace

// The Color to Altitude list is kept in the profile: the next run starts with the same
// entries, every field exact (the exponent too, which ".acf" files do not keep). A profile
// value that is not such a list starts an empty one.
TEST(KeptWork, ColorToAltitudeListIsKeptForTheNextRun)
{
    kvtest::ScratchProfile scratch;
    AltColorList made;
    {
        kvtest::RunningApp run(scratch);
        ASSERT_TRUE(run.started);
        ExponentEditor editor; // over the window's own, which the start-up installs
        ASSERT_TRUE(run.app.Router().Execute(viewcmd::kAltColorConversion));
        CAltColorDlg* dlg = run.app.Map()->AltColorWindow();
        ASSERT_NE(dlg, nullptr);
        ASSERT_TRUE(dlg->List().empty());
        editor.exponent = 2.5f;
        dlg->AddEntryForColor(0x336699);
        editor.exponent = 0.3f;
        dlg->AddEntryForColor(0x0000FF);
        dlg->SelectRows({0});
        editor.exponent = 7.0f;
        dlg->OnEdit();
        made = dlg->List();
        ASSERT_EQ(made.size(), 2u);
        run.app.Document()->SetModifiedFlag(false);
    }
    {
        kvtest::RunningApp run(scratch);
        ASSERT_TRUE(run.started);
        ASSERT_TRUE(run.app.Router().Execute(viewcmd::kAltColorConversion));
        const AltColorList& kept = run.app.Map()->AltColorWindow()->List();
        ASSERT_EQ(kept.size(), made.size());
        for (size_t i = 0; i < kept.size(); ++i) {
            EXPECT_EQ(kept[i].color, made[i].color) << i;
            EXPECT_EQ(kept[i].kind, made[i].kind) << i;
            EXPECT_EQ(kept[i].altitude, made[i].altitude) << i;
            EXPECT_EQ(kept[i].altitude2, made[i].altitude2) << i;
            EXPECT_EQ(kept[i].roughness, made[i].roughness) << i;
            EXPECT_EQ(kept[i].exponent, made[i].exponent) << i;
        }
        EXPECT_EQ(kept[0].exponent, 7.0f);
        EXPECT_EQ(run.app.Map()->AltColorWindow()->ListControl()->topLevelItemCount(), 2);
    }

    for (const char* text : {"x", "16777216,1,0,0,0.001,1", "255,1,0,0,0.001", "255,1,0,0,0.001,1;7",
                             "255,1.5,0,0,0.001,1", "255,1,nan,0,0.001,1", "255,1,1e39,0,0.001,1"}) {
        scratch.profile.WriteString("AltColor", "List", text);
        const AppSettings* previous = SetAppSettings(&scratch.profile);
        CAltColorDlg dlg(nullptr, nullptr);
        EXPECT_TRUE(dlg.List().empty()) << text;
        SetAppSettings(previous);
    }
}

// A refusal told while a modeless sheet is the active window belongs to that sheet, so the
// keys go back to it when the box closes; while a floating tool window is active, it belongs
// to the main window.
TEST(KeptWork, ARefusalOnASheetIsToldOverTheSheet)
{
    StartedApp run;
    ASSERT_TRUE(run.started);
    QtMessageService& messages = run.app->Messages();
    const bool scripted = messages.Scripted();
    messages.StopScript();
    std::vector<QPointer<QWidget>> parents;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            parents.emplace_back(box->parentWidget());
            box->accept();
        }
    });
    poll.start();
    const auto toldOver = [&](QWidget* window) -> QWidget* {
        window->show();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            return nullptr;
        parents.clear();
        messages.Show("Please enter a number between -360 and 360.");
        return parents.size() == 1 ? parents.front().data() : nullptr;
    };

    ASSERT_TRUE(run.app->Router().Execute(cmd::kWorldSettings));
    CWorldEditSheet* world = run.app->MainFrame()->WorldSettingsSheet();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(toldOver(world), world);
    world->hide();
    ASSERT_TRUE(run.app->Router().Execute(cmd::kLightingAndColor));
    CColoringSheet* colours = GetColoringSheetWindow();
    ASSERT_NE(colours, nullptr);
    EXPECT_EQ(toldOver(colours), colours);
    colours->hide();
    QDialog bar(run.app->MainFrame(), Qt::Tool);
    EXPECT_EQ(toldOver(&bar), run.app->MainFrame());
    bar.hide();

    poll.stop();
    if (scripted)
        messages.Script({});
}
