// The progress dialogs: percent texts, the two-bar dialog's hooks, and Cancel reaching a
// running loop.
#include "base/Progress.h"
#include "gui/progress/CProgressDlg.h"

#include "QtTestApp.h"

#include <QKeyEvent>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

using namespace kv;

TEST(ProgressDlg, PercentTexts)
{
    EXPECT_EQ(ProgressPercentText(0, 100, 100), "100%");
    EXPECT_EQ(ProgressPercentText(0, 100, 37), "37%");
    EXPECT_EQ(ProgressPercentText(50, 150, 100), "50%");
    EXPECT_EQ(ProgressPercentText(0, 100, 150), "50%");  // modulo 100 past the end
    EXPECT_EQ(ProgressPercentText(20, 20, 20), "0%");    // equal bounds
}

TEST(ProgressDlg, QueuedCancelStopsALoopAndEnablesTheOwner)
{
    TestApp();
    QMainWindow owner;
    owner.show();
    SetProgressHooks(DefaultProgressHooks());
    InstallProgressWindows(&owner);
    g_abortValue = 0;
    // The loop of a long operation: begin, steps and polls; Cancel is pressed from the
    // event queue while it runs.
    int result = 0;
    QWidget* dialog = nullptr;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<CProgressDlg*>(w); d && d->isVisible()) {
                dialog = d;
                d->CancelButton()->click();
            }
    });
    ProgressBeginHook("Working", 1);
    EXPECT_FALSE(owner.isEnabled());
    for (int i = 0; i < 100000; ++i) {
        ProgressStepHook(i, 100000);
        ProgressPollHook();
        if (AbortRequested()) {
            result = -1;
            break;
        }
    }
    ProgressEndHook();
    EXPECT_EQ(result, -1);
    EXPECT_NE(dialog, nullptr);
    EXPECT_TRUE(owner.isEnabled());
    g_abortValue = 0;
    RemoveProgressWindows();
}

// The user presses Esc while a long operation moves a bar: the key goes to the window that
// had the focus (the owner, disabled meanwhile), and every event pump of either dialog
// takes it as the abort value, as the poll does.
TEST(ProgressDlg, EscForAnotherWindowDuringAnyPumpAborts)
{
    TestApp();
    QMainWindow owner;
    owner.show();
    const std::pair<const char*, std::function<void(CProgressMultiDlg&)>> pumps[] = {
        {"SetPos", [](CProgressMultiDlg& d) { d.SetPos(40); }},
        {"Step", [](CProgressMultiDlg& d) { d.Step(); }},
        {"SetTotalPos", [](CProgressMultiDlg& d) { d.SetTotalPos(50); }},
        {"PollCancel", [](CProgressMultiDlg& d) { EXPECT_EQ(d.PollCancel(), 1); }},
        {"inner step hook", [](CProgressMultiDlg&) { ProgressStepHook(30, 100); }},
    };
    for (const auto& [name, pump] : pumps) {
        CProgressMultiDlg dlg;
        ASSERT_EQ(dlg.Begin(&owner), 1);
        ASSERT_FALSE(owner.isEnabled());
        g_abortValue = 0;
        QCoreApplication::postEvent(&owner, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        pump(dlg);
        EXPECT_TRUE(AbortRequested()) << name;
        dlg.End();
        EXPECT_TRUE(owner.isEnabled());
    }
    g_abortValue = 0;
    // Outside a pump of a progress dialog Esc is an ordinary key again.
    QCoreApplication::postEvent(&owner, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    QCoreApplication::processEvents();
    EXPECT_FALSE(AbortRequested());
}

namespace {
int g_foreignSteps = 0;
void ForeignBegin(const char*, int) {}
void ForeignEnd() {}
int ForeignStep(double, double) { return ++g_foreignSteps; }
int ForeignPoll() { return 0; }
} // namespace

TEST(ProgressMultiDlg, InnerProgressLandsInTheLowerBarAndHooksComeBack)
{
    TestApp();
    const ProgressHooks foreign{ForeignBegin, ForeignEnd, ForeignStep, ForeignPoll};
    const ProgressHooks previous = SetProgressHooks(foreign);
    {
        CProgressMultiDlg dlg;
        ASSERT_EQ(dlg.Begin(), 1);
        EXPECT_EQ(CProgressMultiDlg::Open(), &dlg);
        ProgressBeginHook("Inner step", 25);
        EXPECT_EQ(dlg.StepText(), "Inner step");
        int moves = 0;
        int last = dlg.Position();
        for (int i = 0; i <= 100; ++i) {
            ProgressStepHook(i, 100);
            if (dlg.Position() != last) {
                ++moves;
                last = dlg.Position();
                EXPECT_EQ(last % 25, 0);
            }
        }
        EXPECT_EQ(moves, 4); // 25, 50, 75, 100 (0 is where it starts)
        // The same truncated percent twice updates nothing.
        dlg.SetPos(3);
        ProgressStepHook(50.2, 100);
        ProgressStepHook(50.7, 100);
        EXPECT_EQ(dlg.Position(), 50);
        ProgressBeginHook("Zero", 0);
        ProgressStepHook(10, 100);
        EXPECT_EQ(dlg.Position(), 10); // granularity 0 means 10
        dlg.SetTotalPos(40);
        EXPECT_EQ(dlg.TotalPosition(), 40);
        EXPECT_EQ(dlg.TotalPercentText(), "40 %");
        // Cancel: once for the button, then as long as the abort value stays.
        dlg.CancelButton()->click();
        EXPECT_EQ(dlg.PollCancel(), 1);
        EXPECT_EQ(dlg.PollCancel(), 1);
        g_abortValue = 0;
        EXPECT_EQ(dlg.PollCancel(), 0);
        dlg.End();
    }
    EXPECT_EQ(CProgressMultiDlg::Open(), nullptr);
    EXPECT_EQ(GetProgressHooks().step, &ForeignStep);
    EXPECT_EQ(GetProgressHooks().begin, &ForeignBegin);
    SetProgressHooks(previous);
}
