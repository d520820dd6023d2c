// The bombardment in the window: one two-bar progress dialog for the whole run, painted,
// whose Cancel stops the run after the crater being drawn.
#include "DocumentFixtures.h"
#include "QtTestApp.h"

#include "base/Progress.h"
#include "base/Undo.h"
#include "document/CKVDoc.h"
#include "document/DocumentServices.h"
#include "document/StepProgress.h"
#include "gui/exchange/CMultiImageWindow.h"
#include "gui/progress/CProgressDlg.h"

#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <set>

using namespace kv;

namespace {

// Notes every progress dialog shown and every one painted while it is installed.
struct DialogWatch : QObject {
    // Filtering on qApp sees events for every object, so dialogs created inside RunBombardment are
    // caught without a pointer to them.
    DialogWatch() { qApp->installEventFilter(this); }
    ~DialogWatch() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (auto* dialog = qobject_cast<CProgressDlg*>(object)) {
            if (event->type() == QEvent::Show) {
                ++shown;
                // The bool from the cast adds 1 for a two-bar dialog and 0 for any other progress
                // dialog.
                twoBars += qobject_cast<CProgressMultiDlg*>(dialog) != nullptr;
                withCancel += dialog->CancelButton() != nullptr && dialog->CancelButton()->isVisible();
            }
            if (event->type() == QEvent::Paint)
                painted.insert(dialog);
        }
        // Returning false passes every event on to its target, so watching never changes what the
        // dialog does.
        return false;
    }
    int shown = 0, twoBars = 0, withCancel = 0;
    // A set, so repeated paints of one dialog count once.
    std::set<QObject*> painted;
};

class BombardmentWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        // SetProgressHooks returns the hooks in force, which are kept so TearDown can hand them
        // back and later tests see the same hooks.
        m_hooks = SetProgressHooks(DefaultProgressHooks());
        InstallProgressWindows(nullptr);
        // The step progress in force is kept in the same way and restored in TearDown.
        m_step = SetStepProgress(nullptr);
        InstallAtlasServices();
        GetUndoList().Clear();
        doc.GetWorld().SetResolution(2, false);
        doc.Recalculate();
        // Forty craters: the first test expects RunBombardment to return exactly this count when
        // nothing cancels it.
        settings.count = 40;
        settings.sizeExponent = 1.0;
    }
    void TearDown() override
    {
        RemoveProgressWindows();
        SetStepProgress(m_step);
        SetProgressHooks(m_hooks);
        GetUndoList().Clear();
        // Setting g_abortValue back to 0 keeps the next test from starting with the value this one
        // left.
        g_abortValue = 0;
    }

    DocumentEnvironment env;
    CKVDoc doc;
    BombardmentSettings settings;
    ProgressHooks m_hooks{};
    StepProgress* m_step = nullptr;
};

} // namespace

TEST_F(BombardmentWindow, OneTwoBarDialogForTheWholeRun)
{
    DialogWatch watch;
    EXPECT_EQ(doc.RunBombardment(settings), 40);
    EXPECT_EQ(watch.shown, 1);
    EXPECT_EQ(watch.twoBars, 1);
    EXPECT_EQ(watch.withCancel, 1);
    EXPECT_EQ(watch.painted.size(), 1u);
    EXPECT_EQ(CProgressMultiDlg::Open(), nullptr);
}

TEST_F(BombardmentWindow, CancelStopsTheRunAndPutsTheOffsetBack)
{
    bool clicked = false;
    // No event loop runs before RunBombardment, so this zero-delay timer fires only while the run
    // processes events, and clicks only if the dialog is then open and visible.
    QTimer::singleShot(0, [&] {
        if (CProgressMultiDlg* dialog = CProgressMultiDlg::Open(); dialog && dialog->isVisible()) {
            dialog->CancelButton()->click();
            clicked = true;
        }
    });
    const Grid2DPtr before = Clone2D(doc.GetWorld().Channel(kChannelLandOffset));
    // Clearing the flag first means a true IsModified afterwards could only come from the
    // cancelled run.
    doc.SetModifiedFlag(false);
    const int drawn = doc.RunBombardment(settings);
    EXPECT_TRUE(clicked);
    // The craters drawn before the cancel are taken back: no crater, no step, no mark.
    EXPECT_EQ(drawn, 0);
    EXPECT_EQ(Equal2D(before.get(), doc.GetWorld().Channel(kChannelLandOffset)), 1);
    EXPECT_EQ(GetUndoList().GetUndoCount(), 0);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(CProgressMultiDlg::Open(), nullptr);
}
