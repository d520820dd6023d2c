// The texts of every window the program shows: no label shows a literal '&'.
#include "AppFixtures.h"

#include "gui/commands/CommandIds.h"
#include "gui/commands/CommandTable.h"
#include "gui/controls/DialogData.h"
#include "gui/controls/WindowTexts.h"
#include "gui/frame/CMainFrame.h"
#include "gui/sheets/CNewDocSheet.h"
#include "gui/sheets/CWorldEditSheet.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeySequence>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QWindow>
#include <QTextEdit>
#include <QDialog>
#include <QDockWidget>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>

using namespace kv;
using kvtest::RunningApp;
using kvtest::ScratchProfile;

namespace {

// A label shows its text as it stands unless it has a buddy; with one, "&x" marks the key
// and "&&" shows one '&'. A '&' shown against the next letter is a key mark left over (one
// between blanks, as in "Rock & Roll", is the text's own).
bool ShowsAmpersand(const QLabel& label)
{
    QString text = label.text();
    if (label.textFormat() == Qt::RichText || Qt::mightBeRichText(text))
        return false;
    if (label.buddy())
        text = text.replace(QStringLiteral("&&"), QStringLiteral("& ")).remove(QRegularExpression("&(?=\\S)"));
    return text.contains(QRegularExpression("&\\S"));
}

// Every visible label of a window that shows a '&', named with the window's title.
void Inspect(const QWidget* window, std::set<std::string>& faults)
{
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (label->isVisible() && ShowsAmpersand(*label))
            faults.insert(window->windowTitle().toStdString() + ": " + label->text().toStdString());
    }
}

// Runs every command of the table but leaving, help and the closing buttons (no windows of
// their own): each modal dialog a command opens is given to `read` and cancelled, and
// `afterEach` follows each command.
void RunEveryCommand(RunningApp& run, const std::function<void(QDialog*)>& read,
                     const std::function<void()>& afterEach)
{
    QTimer answer;
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            read(dialog);
            dialog->reject();
        }
    });
    answer.start();
    const std::set<int> skipped = {57665, 5573, 5574, 57670, 57667, 57671, 57669, 9};
    for (const CommandDef& row : CommandRows()) {
        if (row.id == 0 || skipped.count(row.id))
            continue;
        run.app.Router().Execute(row.id);
        QCoreApplication::processEvents();
        afterEach();
    }
}

// The faults, a line each.
std::string Lines(const std::set<std::string>& faults)
{
    std::string all;
    for (const std::string& f : faults)
        all += f + "\n";
    return all;
}

} // namespace

TEST(WindowTexts, NoDialogOrBarShowsALoneAmpersand)
{
    ScratchProfile scratch;
    RunningApp run(scratch);
    ASSERT_TRUE(run.started);
    CMainFrame* frame = run.app.MainFrame();
    std::set<std::string> faults;

    // The bars, all shown.
    for (QDockWidget* dock : frame->findChildren<QDockWidget*>())
        dock->show();
    for (QToolBar* bar : frame->findChildren<QToolBar*>())
        bar->show();
    QCoreApplication::processEvents();
    Inspect(frame, faults);
    for (QDockWidget* dock : frame->findChildren<QDockWidget*>())
        Inspect(dock, faults);

    // Every command: each modal dialog it opens is read and cancelled, each window it leaves
    // open is read.
    int dialogs = 0;
    RunEveryCommand(
        run,
        [&](QDialog* dialog) {
            ++dialogs;
            Inspect(dialog, faults);
        },
        [&] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (window->isVisible())
                    Inspect(window, faults);
            }
        });
    EXPECT_GT(dialogs, 20);
    EXPECT_TRUE(faults.empty()) << Lines(faults);
}

namespace {

bool Shown(const QWidget* w, const QWidget* window) { return w->isVisibleTo(window) && w->isVisible(); }

QString KeyLetter(const QString& text)
{
    const QKeySequence key = QKeySequence::mnemonic(text);
    return key.isEmpty() ? QString() : key.toString().right(1).toUpper();
}

// What the user meets pressing Alt keys in `window` (a dialog, or the current page of a
// sheet): a letter used by two controls in sight, a field labelled without a letter, a
// labelled field its letter does not reach, a menu of the main window opened.
void InspectKeys(QWidget* window, const std::string& name, std::set<std::string>& faults, bool pressKeys)
{
    // A dialog that is a tool window passes the main window's menu keys on to its menus.
    if (window->isWindow() && window->windowType() == Qt::Tool)
        faults.insert(name + ": a tool window (the main window's menu keys reach through it)");
    std::map<QString, QStringList> users;
    std::vector<QLabel*> keyed;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!Shown(w, window))
            continue;
        QString text;
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            text = button->text();
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            text = group->title();
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                if (const QString letter = KeyLetter(tabs->tabText(i)); !letter.isEmpty())
                    users[letter].append(tabs->tabText(i));
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            QWidget* field = label->buddy() ? label->buddy() : ControlBeside(label);
            if (!IsField(field) || !Shown(field, window) || label->text().trimmed().isEmpty())
                continue;
            // A field of a box with a letter of its own is reached through the box.
            const auto* box = qobject_cast<const QGroupBox*>(field->parentWidget());
            const bool boxKey = box && !KeyLetter(box->title()).isEmpty();
            if (!label->buddy() || KeyLetter(label->text()).isEmpty()) {
                if (!boxKey)
                    faults.insert(name + ": no key for the field of \"" + label->text().toStdString() + "\"");
                continue;
            }
            text = label->text();
            if (field->isEnabled())
                keyed.push_back(label);
        }
        if (const QString letter = KeyLetter(text); !letter.isEmpty())
            users[letter].append(text);
    }
    for (const auto& [letter, texts] : users)
        if (texts.size() > 1)
            faults.insert(name + ": Alt+" + letter.toStdString() + " used by " + texts.join(" | ").toStdString());
    if (!pressKeys)
        return;

    // Each key goes to the window as the user would press it there: the window active, to
    // its focus widget.
    const auto press = [&](const QString& letter) {
        if (QApplication::activeWindow() != window) {
            window->activateWindow();
            if (!QTest::qWaitForWindowActive(window, 1000)) {
                faults.insert(name + ": never became the active window");
                return false;
            }
        }
        QWidget* target = window->focusWidget() ? window->focusWidget() : window;
        QTest::keyClick(target, static_cast<Qt::Key>(letter.at(0).unicode()), Qt::AltModifier);
        if (QWidget* popup = QApplication::activePopupWidget()) {
            faults.insert(name + ": Alt+" + letter.toStdString() + " opened a menu");
            popup->close();
        }
        return true;
    };
    for (QLabel* label : keyed) {
        if (users[KeyLetter(label->text())].size() > 1)
            continue;
        QWidget* field = label->buddy();
        if (!press(KeyLetter(label->text())))
            return;
        QWidget* focus = QApplication::focusWidget();
        if (focus != field && !(focus && field->isAncestorOf(focus)))
            faults.insert(name + ": Alt+" + KeyLetter(label->text()).toStdString() + " of \"" +
                          label->text().toStdString() + "\" went to " +
                          (focus ? focus->metaObject()->className() : "nothing"));
    }
    // The letters the window does not use: no menu behind it answers them.
    for (char c = 'A'; c <= 'Z'; ++c)
        if (!users.count(QString(QChar(c))) && !press(QString(QChar(c))))
            return;
}

// InspectKeys on each page of `window`'s tabs in turn, each named "title/page".
void InspectPages(QWidget* window, QTabWidget& tabs, std::set<std::string>& faults, bool pressKeys)
{
    for (int i = 0; i < tabs.count(); ++i) {
        tabs.setCurrentIndex(i);
        QCoreApplication::processEvents();
        InspectKeys(window, window->windowTitle().toStdString() + "/" + tabs.tabText(i).toStdString(), faults,
                    pressKeys);
    }
}

} // namespace

// Every dialog a command opens, every page of the windows it leaves open and the new-world
// wizard: each Alt letter is used once, reaches the field its label names, and never opens a
// menu of the main window; a labelled field has a letter.
TEST(WindowTexts, AltKeysReachTheirControlsInEveryDialogAndPage)
{
    ScratchProfile scratch;
    RunningApp run(scratch);
    ASSERT_TRUE(run.started);
    std::set<std::string> faults;
    int dialogs = 0;
    std::set<QWidget*> seen;
    RunEveryCommand(
        run,
        [&](QDialog* dialog) {
            ++dialogs;
            InspectKeys(dialog, dialog->windowTitle().toStdString(), faults, false);
        },
        [&] {
            // Each window a command leaves open is read alone, then closed again, so that no
            // other window takes the keys meanwhile.
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (!window->isVisible() || window == run.app.MainFrame() || qobject_cast<QDockWidget*>(window))
                    continue;
                if (qobject_cast<QDialog*>(window) && seen.insert(window).second) {
                    if (auto* tabs = window->findChild<QTabWidget*>())
                        InspectPages(window, *tabs, faults, false);
                    else
                        InspectKeys(window, window->windowTitle().toStdString(), faults, false);
                }
                window->hide();
            }
        });
    EXPECT_GT(dialogs, 20);
    EXPECT_TRUE(seen.size() >= 2);

    NewDocSettings settings;
    CNewDocSheet wizard(settings, run.app.MainFrame());
    wizard.show();
    QCoreApplication::processEvents();
    InspectKeys(&wizard, "wizard/Type", faults, false);
    for (int kind : {0, 4}) {
        wizard.TypePage()->Button(kind)->setChecked(true);
        wizard.next();
        QCoreApplication::processEvents();
        InspectKeys(&wizard, "wizard/kind " + std::to_string(kind), faults, false);
        wizard.next();
        QCoreApplication::processEvents();
        InspectKeys(&wizard, "wizard/Summary of kind " + std::to_string(kind), faults, false);
        wizard.back();
        wizard.back();
    }
    wizard.reject();

    EXPECT_TRUE(faults.empty()) << Lines(faults);
}

// On every page of the two sheets, pressed as the user would with the sheet active: each Alt
// letter of a labelled field reaches that field (on the Intensity page the typed degrees, not
// the sliders), and no letter opens a menu of the main window behind the sheet.
TEST(WindowTexts, AltKeysOnTheSheetsReachTheirFieldsAndNoMenu)
{
    ScratchProfile scratch;
    RunningApp run(scratch);
    ASSERT_TRUE(run.started);
    std::set<std::string> faults;
    for (int command : {kv::cmd::kWorldSettings, kv::cmd::kLightingAndColor}) {
        run.app.Router().Execute(command);
        QCoreApplication::processEvents();
        QWidget* sheet = QApplication::activeWindow();
        ASSERT_NE(sheet, nullptr);
        ASSERT_NE(sheet, run.app.MainFrame());
        auto* tabs = sheet->findChild<QTabWidget*>();
        ASSERT_NE(tabs, nullptr);
        InspectPages(sheet, *tabs, faults, true);
        sheet->hide();
    }
    EXPECT_TRUE(faults.empty()) << Lines(faults);
}

// Every "Cancel" and every label that names a field takes a letter no other control in sight
// uses; a window that uses C already gives Cancel the next free one.
TEST(WindowTexts, CancelAndLabelledFieldsGetAltKeys)
{
    TestApp();
    QMessageBox ask(QMessageBox::Question, "Kelvane Pro", "Save changes?",
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    WindowTextFitter fitter;
    ask.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(ask.button(QMessageBox::Cancel)->text(), "&Cancel");
    ask.hide();

    // Cancel first, then each labelled field: the first free letter of a word, else any.
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QPushButton("&Center"));
    layout->addWidget(new QPushButton("&Apply"));
    auto* grid = new QGridLayout;
    auto* width = new QLabel("Width:");
    auto* widthEdit = new QLineEdit;
    auto* weight = new QLabel("Weight:");
    auto* weightSpin = new QSpinBox;
    auto* note = new QLabel("A note");
    grid->addWidget(width, 0, 0);
    grid->addWidget(widthEdit, 0, 1);
    grid->addWidget(weight, 1, 0);
    grid->addWidget(weightSpin, 1, 1);
    grid->addWidget(note, 2, 0);
    layout->addLayout(grid);
    auto* cancel = new QPushButton("Cancel");
    layout->addWidget(cancel);
    dialog.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(cancel->text(), "Ca&ncel");
    EXPECT_EQ(width->text(), "&Width:");
    EXPECT_EQ(width->buddy(), widthEdit);
    EXPECT_EQ(weight->text(), "W&eight:");
    EXPECT_EQ(weight->buddy(), weightSpin);
    EXPECT_EQ(note->text(), "A note");
    dialog.hide();
}

TEST(WindowTexts, TitlesTabsAndHeadingsFitAtTheFirstShow)
{
    TestApp();
    QDialog dialog;
    dialog.setWindowTitle("A Rather Long Title For So Small A Dialog");
    auto* list = new QTreeWidget(&dialog);
    list->setHeaderLabels({"#", "Projection", "Scale"});
    list->header()->setStretchLastSection(true);
    list->setColumnWidth(0, 30);
    list->setColumnWidth(1, 12);
    auto* tabs = new QTabWidget(&dialog);
    for (const char* name : {"Selection", "Primary", "Secondary", "Editing", "Fractal Function", "Temperature",
                             "Rainfall"})
        tabs->addTab(new QWidget, name);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(list);
    layout->addWidget(tabs);
    dialog.resize(120, 200);
    dialog.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(FitTexts(&dialog));
    QCoreApplication::processEvents();
    const QFontMetrics heading = list->header()->fontMetrics();
    EXPECT_GE(list->columnWidth(0), heading.horizontalAdvance("#"));
    EXPECT_GE(list->columnWidth(1), heading.horizontalAdvance("Projection"));
    EXPECT_GE(dialog.width(), dialog.fontMetrics().horizontalAdvance(dialog.windowTitle()));
    EXPECT_GE(tabs->width(), tabs->tabBar()->sizeHint().width());
    // Already fitting: nothing more to do.
    EXPECT_FALSE(FitTexts(&dialog));
}

TEST(WindowTexts, TheWorldSettingsSheetShowsAllItsTabs)
{
    ScratchProfile scratch;
    RunningApp run(scratch);
    ASSERT_TRUE(run.started);
    CMainFrame* frame = run.app.MainFrame();
    frame->ToggleWorldSettings();
    QWidget* sheet = frame->WorldSettingsSheet();
    ASSERT_NE(sheet, nullptr);
    QCoreApplication::processEvents();
    auto* tabs = sheet->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 7);
    EXPECT_GE(tabs->width(), tabs->tabBar()->sizeHint().width());
    frame->ToggleWorldSettings();
}

TEST(WindowTexts, AKeyLetterFindsItsControlOrIsDropped)
{
    TestApp();
    QWidget window;
    auto* grid = new QGridLayout(&window);
    auto* width = new QLabel("&Width:");
    auto* edit = new QLineEdit;
    auto* alone = new QLabel("&Lonely Note");
    auto* both = new QLabel("Rock && Roll");
    auto* beforeText = new QLabel("&Above:");
    auto* note = new QLabel("a note, no control");
    grid->addWidget(width, 0, 0);
    grid->addWidget(edit, 0, 1);
    grid->addWidget(alone, 1, 0);
    grid->addWidget(both, 2, 0);
    grid->addWidget(beforeText, 3, 0);
    grid->addWidget(note, 3, 1);
    auto* row = new QHBoxLayout;
    auto* spinLabel = new QLabel("&Count");
    auto* spin = new QSpinBox;
    row->addWidget(spinLabel);
    row->addWidget(spin);
    grid->addLayout(row, 4, 0, 1, 2);

    EXPECT_TRUE(SettleMnemonic(width));
    EXPECT_EQ(width->buddy(), edit);
    EXPECT_EQ(width->text(), "&Width:");
    EXPECT_TRUE(SettleMnemonic(spinLabel));
    EXPECT_EQ(spinLabel->buddy(), spin);
    EXPECT_TRUE(SettleMnemonic(alone));
    EXPECT_EQ(alone->text(), "Lonely Note");
    EXPECT_TRUE(SettleMnemonic(both));
    EXPECT_EQ(both->text(), "Rock & Roll");
    EXPECT_TRUE(SettleMnemonic(beforeText)); // a label beside it takes no focus
    EXPECT_EQ(beforeText->text(), "Above:");
    EXPECT_FALSE(SettleMnemonic(note));
    EXPECT_FALSE(SettleMnemonic(width)); // settled once
}

TEST(WindowTexts, NumbersShowTheirOwnDigitsAndUntouchedFieldsReadBackExactly)
{
    TestApp();
    struct Case {
        double value;
        const char* shown;
    };
    const Case cases[] = {
        {-7010.400000000001, "-7010.4"},           // -7010400 thousandths x 0.001
        {304800.00376701355, "304800"},            // a default altitude in feet
        {static_cast<double>(0.3f), "0.3"},        // a float shown through a double
        {0.1, "0.1"},
        {123456789.0, "123456789"},
        {40075.0166855785, "40075.0166855785"},    // 15 digits read back exactly
        {40075.016685578485, "40075.016"},         // 17 digits needed: a float's
        {-90.0, "-90"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DoubleText(c.value).toStdString(), c.shown) << c.value;

    QLineEdit edit;
    DialogData data;
    double read = 0.0;
    ShowNumber(&edit, -7010.400000000001);
    EXPECT_EQ(edit.text(), "-7010.4");
    ASSERT_TRUE(data.Double(&edit, read));
    EXPECT_EQ(read, -7010.400000000001); // untouched: the value as it was
    float single = 0.0f;
    ASSERT_TRUE(data.Float(&edit, single));
    EXPECT_EQ(single, static_cast<float>(-7010.400000000001));
    edit.setText("-7010.5");
    ASSERT_TRUE(data.Double(&edit, read));
    EXPECT_EQ(read, -7010.5);
    edit.setText("-7010.4"); // the shown text again: the value it was shown for
    ASSERT_TRUE(data.Double(&edit, read));
    EXPECT_EQ(read, -7010.400000000001);
}
