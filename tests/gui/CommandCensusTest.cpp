// Every command of the window in the running program: the toolbars and palettes against
// their button lists, and a census that invokes each command id of the command table in the
// real main frame with a document, after putting the program in the state that enables it,
// and checks that something the user can see changed (or that the README names the id
// among the commands without action). Dialogs are answered Cancel by the test and their
// titles checked.
#include "AppFixtures.h"
#include "ViewFixtures.h"

#include "base/Undo.h"
#include "base/layers/CSelection.h"
#include "base/color/ClimateParms.h"
#include "base/layers/ImageOverlay.h"
#include "document/CKVDoc.h"
#include "document/DocumentCommands.h"
#include "document/DocumentServices.h"
#include "gui/app/DocManager.h"
#include "gui/commands/CommandIds.h"
#include "gui/commands/CommandTable.h"
#include "gui/controls/CXListBox.h"
#include "gui/frame/CMainFrame.h"
#include "gui/frame/MenuImages.h"
#include "gui/help/HelpWindow.h"
#include "gui/view/MapWidget.h"
#include "view/ViewCommandIds.h"
#include "view/ViewInput.h"
#include "view/tools/MouseTool.h"
#include "world/SurfMap.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QDialog>
#include <QDockWidget>
#include <QGridLayout>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::cmd;
using namespace kv::viewcmd;
using kvtest::RunningApp;
using kvtest::ScratchProfile;
using kvtest::CommandsWithoutAction;

namespace {

// The buttons of a toolbar or palette in order, 0 for a separator.
std::vector<int> ToolbarButtons(const QToolBar* bar)
{
    // Collects each action's integer data as its command id, in the bar's left-to-right order, so
    // the expected lists compare position by position. A separator has no command, so it is
    // written as 0.
    std::vector<int> ids;
    for (const QAction* action : bar->actions())
        ids.push_back(action->isSeparator() ? 0 : action->data().toInt());
    return ids;
}

// Palette buttons row by row (a separator line is a row of its own, 0).
std::vector<std::vector<int>> PaletteRows(const QDockWidget* palette)
{
    std::vector<std::vector<int>> rows;
    // When the palette's widget has no QGridLayout, the cast yields null and the loop condition
    // stops at once, so the result is an empty list of rows.
    const auto* layout = qobject_cast<const QGridLayout*>(palette->widget()->layout());
    for (int r = 0; layout && r < layout->rowCount(); ++r) {
        std::vector<int> row;
        for (int c = 0; c < layout->columnCount(); ++c) {
            const QLayoutItem* item = layout->itemAtPosition(r, c);
            // Empty grid cells are skipped, so a row with only one button in its two columns
            // yields a one-element vector rather than a padded one.
            if (!item || !item->widget())
                continue;
            // A tool button gives its default action's command id. Any other widget counts as a
            // separator (0) only in column 0, so a separator line that spans several columns is
            // recorded once. That is how a row like {0} comes about.
            if (const auto* button = qobject_cast<const QToolButton*>(item->widget()))
                row.push_back(button->defaultAction()->data().toInt());
            else if (c == 0)
                row.push_back(0);
        }
        // Every grid row is appended, even one that produced no entries, so the row count matches
        // the layout's rowCount().
        rows.push_back(row);
    }
    return rows;
}

} // namespace

TEST(Toolbars, ButtonsInTheOrderOfTheirListsWithPicturesThatDiffer)
{
    // Each test gets a fresh scratch profile, so settings or recent files left by another test
    // cannot change the bars under test.
    ScratchProfile scratch;
    RunningApp run(scratch);
    ASSERT_TRUE(run.started);
    CMainFrame& frame = *run.app.MainFrame();
    // The world toolbar from left to right, with 0 wherever a separator stands. The compare fails
    // on any added, dropped or reordered button.
    const std::vector<int> worldTools = {kFileNew, kFileOpen, kFileSaveAs, 0, kFilePrint, 0, 57643, 57644, 0,
                                         kNextWorld, kPreviousWorld, 0, kToolOptions, 503, 33021};
    const std::vector<int> mapTools = {kZoomIn, kZoomOut, kZoomExtents, kToolZoomWindow, 0, kToolRuler, 0,
                                       kToolPan, 0, kGridSettings, kBarToolsPalette, kChangeProjection, 0,
                                       kAppAbout, kHelp};
    EXPECT_EQ(ToolbarButtons(frame.WorldToolsBar()), worldTools);
    EXPECT_EQ(ToolbarButtons(frame.MapToolsBar()), mapTools);
    // Two columns: selection | offset and roughness | rainfall | temperature | water and
    // climate | brush sizes | shaders.
    const std::vector<std::vector<int>> tools = {
        {kToolSelectRectangle, kToolSelectEllipse}, {kToolSelectFreehand, kToolSelectPolygon}, {0},
        {kPaintRaiseOffset, kPaintLowerOffset},     {kPaintRaiseRoughness, kPaintLowerRoughness}, {0},
        {kPaintRaiseRainfall, kPaintLowerRainfall}, {0},
        {kPaintRaiseTemperature, kPaintLowerTemperature}, {0},
        {kPaintWaterLevel, kPaintClimate}, {0},
        {kBrushSizeXL, kBrushSizeLG},               {kBrushSizeSM, kBrushSizeXS}, {0},
        {kShowClimate, kShowAltitude},              {kShowTemperature, kShowRainfall},
    };
    // The Tools palette is compared row by row, so a button moved to another row fails even if the
    // flat order is unchanged.
    EXPECT_EQ(PaletteRows(frame.ToolsPalette()), tools);
    // Six columns of climate classes (by class code), Default Model last.
    const auto c = [](int code) { return kClimateClassFirst + code; };
    const std::vector<std::vector<int>> climates = {
        {c(13), c(14), c(15), c(10), c(7), c(6)}, {0},
        {c(8), c(9), c(4), c(3), c(2), c(5)},     {0},
        {c(1), c(0), c(12), c(11), c(16), kClimateDefaultModel},
    };
    // The climate palette has three rows of six buttons with separator rows between them. The last
    // cell of the final row is the Default Model command rather than a class.
    EXPECT_EQ(PaletteRows(frame.ClimatePalette()), climates);

    // Each button has a picture of its own, and the menu item of its command shows it.
    std::vector<int> buttons = ToolbarButtons(frame.WorldToolsBar());
    for (int id : ToolbarButtons(frame.MapToolsBar()))
        buttons.push_back(id);
    for (const QDockWidget* palette : {frame.ToolsPalette(), frame.ClimatePalette()}) {
        for (const std::vector<int>& row : PaletteRows(palette))
            buttons.insert(buttons.end(), row.begin(), row.end());
    }
    // Keyed by the raw pixel bytes of each icon, so two buttons whose pictures render identically
    // land on the same key.
    std::map<QByteArray, int> pictures;
    for (int id : buttons) {
        if (id == 0)
            continue;
        QAction* action = run.app.Actions()->Action(id);
        ASSERT_NE(action, nullptr) << id;
        ASSERT_FALSE(action->icon().isNull()) << id;
        // Every icon is rendered at the menu image size, so byte-for-byte comparison is between
        // images of equal dimensions and format.
        const QImage image = action->icon().pixmap(MenuImageTable::kImageWidth, MenuImageTable::kImageHeight).toImage();
        const QByteArray bytes(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
        // emplace leaves the map unchanged on a duplicate key, and the iterator then names the
        // button that first had that picture, which the failure message reports.
        const auto [it, fresh] = pictures.emplace(bytes, id);
        EXPECT_TRUE(fresh) << id << " has the picture of " << it->second;
        EXPECT_TRUE(MenuImageTable::Shared().HasImage(id)) << id;
    }
    // The expected count is the non-separator buttons: 11 on the world toolbar, 11 on the map
    // toolbar, 22 on the Tools palette (11 rows of two) and 18 on the Climate Selector. Any
    // duplicate picture would leave the map short of 62.
    EXPECT_EQ(pictures.size(), 11u + 11u + 22u + 18u);
    // Checks every plain menu item of the menu bar, skipping separators and submenu entries.
    for (QMenu* menu : frame.menuBar()->findChildren<QMenu*>()) {
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator() && !action->menu()) {
                // A menu item shows an icon exactly when the shared image table has one for its
                // command, so the table and the menus cannot drift apart in either direction.
                EXPECT_EQ(action->icon().isNull(), !MenuImageTable::Shared().HasImage(action->data().toInt()))
                    << action->text().toStdString();
            }
        }
    }

    // Palettes start hidden; the floating bars stand in a row from the client area's top-left
    // corner, so that none covers another when they are shown.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    // The event loop is run three times first, so that deferred show, hide and placement work has
    // happened before visibility is read.
    EXPECT_FALSE(frame.ToolsPalette()->isVisible());
    EXPECT_FALSE(frame.ClimatePalette()->isVisible());
    EXPECT_FALSE(frame.ColorKeyBar()->isVisible());
    EXPECT_TRUE(frame.ViewPropertiesBar()->isVisible());
    // The View Properties bar's top-left corner sits at the client area's origin, mapped to global
    // coordinates because a floating dock is a top-level window.
    EXPECT_EQ(frame.ViewPropertiesBar()->pos(), frame.centralWidget()->mapToGlobal(QPoint(0, 0)));
    frame.ToolsPalette()->show();
    frame.ClimatePalette()->show();
    frame.ColorKeyBar()->show();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    // The order here is the expected row order: View Properties first at the client corner, then
    // the Color Key, the Tools palette and the Climate Selector.
    const std::vector<QDockWidget*> floating = {frame.ViewPropertiesBar(), frame.ColorKeyBar(), frame.ToolsPalette(),
                                                frame.ClimatePalette()};
    for (size_t i = 0; i < floating.size(); ++i) {
        EXPECT_TRUE(floating[i]->isFloating()) << i;
        // Every floating bar shares the first bar's top edge. Each bar is also checked against all
        // earlier ones so that no two frames overlap.
        EXPECT_EQ(floating[i]->y(), floating[0]->y()) << i;
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(floating[i]->frameGeometry().intersects(floating[j]->frameGeometry())) << i << " over " << j;
    }
}

TEST(Toolbars, ColorToAltitudeStandsInTheImageOverlaysMenuWithItsPrompt)
{
    // FindCommand looks the id up in the static command table. A null result would make the field
    // reads below dereference nothing, hence ASSERT rather than EXPECT.
    const CommandDef* row = FindCommand(kAltColorConversion);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->menu, "&Image Overlays");
    EXPECT_STREQ(row->text, "&Color-to-Altitude Conversion...");
    EXPECT_STREQ(row->prompt, "Bring up the color-to-altitude conversion wizard\nColor-to-Altitude Wizard");
}

// ---------------------------------------------------------------- the census

namespace {

// What the program is given before a command runs, so that the command is enabled and has
// something to act on.
enum class Need {
    Nothing,
    Unmodified,     // a world with no unsaved changes (questions about them would stop the command)
    SavedModified,  // a world with a file name and unsaved changes
    Rendered,       // the map completely rendered
    Selection,      // an active selection (the whole world)
    PartSelection,  // an active selection of the eastern half
    OverlaySelection, // an active overlay and an active selection
    LastSelection,  // a selection made and then dropped
    ActiveOverlay,  // an overlay, active
    UndoStep,       // one step to undo
    RedoStep,       // one step to redo
    PaintingTool,   // a painting tool chosen
    Prescale,       // the world has its prescale channel
    RecentFiles,    // four recent files
    SimpleCreate,   // the SimpleCreateLayer overlay, visible
    Rivers,         // rivers traced
    FocusedList,    // a coloured list with the focus
    PaletteHidden,  // the Climate Selector hidden
    AnswerYes,      // the next question is answered Yes
    OtherPath,      // four recent files, the world under a fifth name
    Basins,         // the last step undone (after a basin fill: the basins back again)
};

// The observable facets of the program; a command must change the one its row names.
// "dialogs" is the list of modal dialogs the test answered (Cancel), "windows" the titles
// of the modeless windows shown, "bars" the visibility of the frame's bars.
struct Row {
    int id;
    Need need;
    const char* facet;
    const char* shows = nullptr; // a dialog or window whose title contains this text
    // The command waits for a dialog that the window installs elsewhere; its row is checked
    // once the command is enabled.
    bool whenEnabled = false;
};

// The census table: id, the state that enables it, what it changes.
const std::vector<Row>& CensusRows();

// Holds one running program for the whole census. It also tracks the modal dialogs it dismissed
// and snapshots the observable state before and after each command. All rows share this one
// program, so the state a row leaves behind carries into the next.
struct Census {
    // The watcher timer fires every 10 ms. Its timeout is delivered inside the nested event loop
    // of any modal exec(), so a command that opens a dialog gets it cancelled and returns instead
    // of blocking the test.
    explicit Census(ScratchProfile& s) : scratch(s), run(s, {}, false)
    {
        watcher.setInterval(10);
        QObject::connect(&watcher, &QTimer::timeout, [this] { AnswerModal(); });
        watcher.start();
    }

    // Cancels whatever modal dialog is up and records its title.
    void AnswerModal()
    {
        // Returns at once when no modal widget is up, so the frequent timer ticks between commands
        // record nothing.
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        // Records the title plus the Qt class name in brackets. A row's "shows" text can therefore
        // match a class name, as the VRML export row does with its dialog class.
        dialogs.push_back(modal->windowTitle().toStdString() + " [" + modal->metaObject()->className() + "]");
        // A QDialog is rejected so its exec() returns as a Cancel. Other modal widgets can only be
        // closed.
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }

    CKVApp& App() { return run.app; }
    CKVDoc& Doc() { return *run.app.Document(); }
    CMainFrame& Frame() { return *run.app.MainFrame(); }
    MapWidget& Map() { return *run.app.Map(); }

    // Builds a map of facet names to strings. A row passes when its named facet's string differs
    // between the snapshots taken before and after the command. A row whose facet is not a key
    // here makes at() throw in the test.
    std::map<std::string, std::string> Facets()
    {
        std::map<std::string, std::string> f;
        ViewInput& input = Map().Input();
        CKVView& view = Map().View();
        // The current tool's code and the view's shader number as text. Choosing a tool or shader
        // changes these even when nothing else moves.
        f["tool"] = std::to_string(input.CurrentCode());
        f["shader"] = std::to_string(view.GetShader());
        std::string bars;
        // One '1' or '0' per bar in this fixed order. Toggling any single bar flips exactly one
        // character of the string.
        for (int id : {kBarWorldTools, kBarMapTools, kBarToolsPalette, kBarClimateSelector, kBarStatus,
                       kBarGlobeTools, kBarViewProperties, kBarToolOptions, kBarColorKey})
            bars += Frame().Bar(id)->isVisible() ? '1' : '0';
        f["bars"] = bars;
        // A sorted multiset of titles, so the enumeration order of top-level widgets does not
        // register as a change. The frame, docks and menus are excluded because they are always
        // present or transient.
        std::multiset<std::string> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != &Frame() && !qobject_cast<QDockWidget*>(w) && !qobject_cast<QMenu*>(w))
                windows.insert(w->windowTitle().toStdString() + " [" + w->metaObject()->className() + "]");
        std::string list;
        for (const std::string& w : windows)
            list += w + "; ";
        f["windows"] = list;
        // Only the count of dismissed dialogs is a facet. The titles are compared separately
        // through the "shows" text.
        f["dialogs"] = std::to_string(dialogs.size());
        f["messages"] = std::to_string(App().Messages().Shown().size());
        // Combines the modified flag, the undo and redo counts and the path. Saving, undoing or
        // opening another file each alter at least one part.
        f["document"] = std::to_string(Doc().IsModified()) + " " + std::to_string(GetUndoList().GetUndoCount()) + " " +
                        std::to_string(GetUndoList().GetRedoCount()) + " " + Doc().GetPathName();
        const SurfMap& world = Doc().GetWorld();
        // A 64-bit FNV-1a hash, which XORs each byte in and then multiplies by the prime. Any
        // change to a grid value or to the parameter text is very likely to change the result.
        uint64_t hash = 1469598103934665603ull;
        auto mix = [&hash](const void* data, size_t bytes) {
            const auto* p = static_cast<const unsigned char*>(data);
            for (size_t i = 0; i < bytes; ++i)
                hash = (hash ^ p[i]) * 1099511628211ull;
        };
        // Hashes every channel that exists as raw float bytes. A channel slot that is empty
        // contributes nothing.
        for (int ch = 0; ch < kChannelGridCount; ++ch)
            if (const Grid2D* g = world.Channel(ch))
                mix(g->DataAs<float>(), g->CellCount() * sizeof(float));
        // The parameters (seed, basis, climate model ...) as their text.
        const std::string parms = scratch.Path("census-parms.srf");
        // Only a return of 0 lets the written parameter text into the hash. Otherwise the world
        // facet reflects the grids alone.
        if (world.WriteParmsFile(parms) == 0) {
            std::ifstream text(parms, std::ios::binary);
            const std::string all((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>());
            mix(all.data(), all.size());
        }
        f["world"] = std::to_string(hash);
        const CSelection& selection = Doc().GetSelection();
        hash = 1469598103934665603ull;
        // Hashes the selection mask cell by cell, so changes that keep the selection active, such
        // as feathering, still register.
        for (int y = 0; y < selection.GetHeight(); ++y)
            for (int x = 0; x < selection.GetWidth(); ++x) {
                const uint8_t v = selection.GetAt(x, y);
                mix(&v, 1);
            }
        // The active flag comes first because a dropped selection may keep its mask. Deselect then
        // changes only this flag.
        f["selection"] = std::to_string(selection.IsActive()) + " " + std::to_string(hash);
        const ImageOverlayList& overlays = Doc().GetOverlays();
        // The format is the count followed, per overlay, by a space, "v" or "h", "*" when active,
        // and the pixel hash. For example, one visible active overlay gives "1 v*" followed by the
        // hash digits.
        std::string o = std::to_string(overlays.Count());
        for (int i = 0; i < overlays.Count(); ++i) {
            const ImageOverlay& overlay = *overlays.At(i);
            o += std::string(" ") + (overlay.visible ? "v" : "h") + (&overlay == overlays.GetActive() ? "*" : "");
            hash = 1469598103934665603ull;
            // The hash restarts for each overlay. An overlay without pixels keeps the initial
            // value, and each row is hashed as width × 4 bytes.
            for (int y = 0; overlay.HasPixels() && y < overlay.height; ++y)
                mix(overlay.PixelRow(y), static_cast<size_t>(overlay.width) * 4);
            o += std::to_string(hash);
        }
        f["overlays"] = o;
        double lat = 0, lon = 0, dx = 0, dy = 0;
        view.Projection().GetCenter(lat, lon);
        view.Projection().GetOffset(dx, dy);
        // Projection id, centre, offset, scale, zoom-history length, selection display mode and
        // saved-view count. std::to_string prints doubles with six decimals, so a move smaller
        // than that would not register.
        f["view"] = std::to_string(view.Projection().GetProjectionId()) + " " + std::to_string(lat) + " " +
                    std::to_string(lon) + " " + std::to_string(dx) + " " + std::to_string(dy) + " " +
                    std::to_string(view.Projection().GetScale()) + " " +
                    std::to_string(view.HistoryCount()) + " " + std::to_string(view.SelectionDisplayMode()) + " " +
                    std::to_string(view.Settings().savedViews.Count());
        f["climate"] = std::to_string(input.Amounts().climate) + " " + std::to_string(input.DrawingColour());
        f["frame"] = Frame().isVisible() ? "shown" : "closed";
        const QCursor* cursor = QApplication::overrideCursor();
        // Empty when no override cursor is set. Context help sets one, which is how its row is
        // detected.
        f["cursor"] = cursor ? std::to_string(cursor->shape()) : std::string();
        std::string recent;
        for (const std::string& r : App().DocManager()->RecentFiles())
            recent += r + ";";
        f["recent"] = recent;
        // Only the reported pass counts as complete, so Regenerate is seen through this facet as
        // long as it restarts the render.
        f["render"] = view.GetPass() == CKVView::kPassReported ? "complete" : "rendering";
        // The list facet exists only once a focus list has been made. It covers line count,
        // selected rows and clipboard text, so Select All, Copy and Clear each move a different
        // part.
        f["list"] = focusList ? std::to_string(focusList->GetCount()) + " " + std::to_string(focusList->SelectedRows().size()) + " " +
                               QGuiApplication::clipboard()->text().toStdString()
                         : std::string();
        f["rivers"] = std::to_string(Doc().GetRiversHidden()) + " " + std::to_string(Doc().GetRivers().rivers.size());
        return f;
    }

    // Several rounds of processEvents let events posted by handlers, and the events those post in
    // turn, settle before state is read.
    void Pump()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // Puts the program into the state a row needs. An ASSERT failing here returns only from
    // Prepare, which is why the test checks HasFatalFailure right after calling it.
    void Prepare(Need need)
    {
        CommandActions& actions = *App().Actions();
        switch (need) {
        case Need::Nothing: break;
        case Need::Unmodified: Doc().SetModifiedFlag(false); break;
        case Need::SavedModified:
            // Saving gives the document a file name. It is then marked modified so that Save has a
            // change to write, which alters the document facet.
            ASSERT_TRUE(App().DocManager()->DoSave(scratch.Path("census.kvw")));
            Doc().SetModifiedFlag(true);
            break;
        case Need::Rendered:
            // The render of the whole map: slow under a sanitizer on a busy machine.
            ASSERT_TRUE(kvtest::WaitUntil(
                [&] {
                    Pump();
                    Map().View().PrepareRender();
                    // Pass 0 is a render that has just begun, not a complete one.
                    return Map().View().GetPass() == CKVView::kPassReported;
                },
                std::chrono::minutes(15)));
            break;
        case Need::Selection: actions.Execute(doccmd::kSelectAll); break;
        // Selects everything, then clears the columns x < width/2. With a width of 10, columns 0–4
        // are cleared and 5–9 stay selected, leaving a mask with an edge for the distance command
        // to act on.
        case Need::PartSelection: {
            actions.Execute(doccmd::kSelectAll);
            CSelection& selection = Doc().GetSelection();
            for (int y = 0; y < selection.GetHeight(); ++y)
                for (int x = 0; x < selection.GetWidth() / 2; ++x)
                    selection.SetAt(x, y, 0);
            break;
        }
        case Need::OverlaySelection:
            // Builds on the ActiveOverlay state, then selects all, so Fill and Erase have both a
            // target layer and an area.
            Prepare(Need::ActiveOverlay);
            actions.Execute(doccmd::kSelectAll);
            break;
        case Need::FocusedList:
            // QPointer becomes null if the list is destroyed, so a deleted list is made again
            // rather than used after deletion.
            if (!focusList) {
                focusList = new CXListBox(&Frame());
                focusList->AddLine(0, 0xFFFFFF, "one");
                focusList->AddLine(0, 0xFFFFFF, "two");
                focusList->show();
            }
            // The frame is activated first because focus can only land inside the active window.
            Frame().activateWindow();
            focusList->setFocus();
            break;
        case Need::OtherPath:
            // The recent files are saved first, then the path is moved to a fifth name, so each
            // recent entry differs from the open file and opening it changes the document facet.
            Prepare(Need::RecentFiles);
            Doc().SetPathName(scratch.Path("other.kvw"));
            break;
        case Need::LastSelection:
            // Select then deselect leaves a previous selection. Reselect can restore it, and
            // Select All turns an inactive selection active.
            actions.Execute(doccmd::kSelectAll);
            actions.Execute(doccmd::kDeselect);
            break;
        case Need::ActiveOverlay:
        case Need::SimpleCreate: {
            ImageOverlayList& list = Doc().GetOverlays();
            ImageOverlay* overlay =
                list.AddNamed(need == Need::SimpleCreate ? "SimpleCreateLayer" : "Census", 64, 32, true);
            ASSERT_NE(overlay, nullptr);
            // Spans the whole globe, from longitude −180 to 180 and latitude 90 to −90, so any
            // point of the map falls on the layer.
            overlay->SetGeometry(64, 32, -180.0, 90.0, 180.0, -90.0);
            // Filled with an opaque colour so that Erase and Hide All have visible pixels to
            // change.
            overlay->Fill(0xFF336699u);
            list.SetActive(overlay);
            Map().View().SetActiveOverlay(overlay);
            break;
        }
        // Setting a global offset leaves one step on the undo list.
        case Need::UndoStep: Doc().SetGlobal(kChannelLandOffset, 25.0f); break;
        // Undoes whatever step the previous census row left. This relies on the table placing the
        // basin row right after the command that leaves that step.
        case Need::Basins: actions.Execute(doccmd::kEditUndo); break;
        case Need::RedoStep:
            // Sets a value and undoes it at once, leaving exactly the one redo step the Redo row
            // needs.
            Doc().SetGlobal(kChannelLandOffset, 35.0f);
            actions.Execute(doccmd::kEditUndo);
            break;
        case Need::PaintingTool:
            if (Map().Input().CurrentId() != 8)
                actions.Execute(kPaintRaiseOffset);
            break;
        case Need::Prescale: {
            SurfMap& world = Doc().GetWorld();
            // Enables prescale and re-applies the current resolution code, so the world is rebuilt
            // with the prescale flag set before the prescale tools are asked for.
            world.prescaleEnabled = 1;
            world.SetResolution(world.GetResolutionCode(), true);
            break;
        }
        case Need::RecentFiles:
            // Saves the document under four names, then clears the modified flag so later commands
            // are not stopped by a question about unsaved changes.
            for (const char* name : {"r4.kvw", "r3.kvw", "r2.kvw", "r1.kvw"})
                ASSERT_TRUE(App().DocManager()->DoSave(scratch.Path(name)));
            Doc().SetModifiedFlag(false);
            break;
        // Appends one default river, so the river commands are enabled and the river count is
        // nonzero.
        case Need::Rivers: Doc().GetRivers().rivers.emplace_back(); break;
        case Need::PaletteHidden: Frame().ClimatePalette()->hide(); break;
        // Scripts the message service to answer Yes to its next question, so a command that asks
        // for confirmation goes ahead.
        case Need::AnswerYes: App().Messages().Script({QtMessageService::kYes}); break;
        }
        // Lets queued updates from the preparation run before the enabled state and the
        // before-snapshot are read.
        Pump();
    }

    // Hides the windows a command left open and shows the frame again.
    void Tidy(const std::set<QWidget*>& before)
    {
        // Ends any context-help mode left by the Context Help row, so later rows do not run under
        // its cursor.
        EndContextHelp();
        // Hides only top-level windows that were not visible before the row. Windows open from
        // earlier rows, the frame and the docks are left alone.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !before.count(w) && w != &Frame() && !qobject_cast<QDockWidget*>(w))
                w->hide();
        // Closing rows hide the frame. It is shown again so that any later row still has a visible
        // window.
        if (!Frame().isVisible())
            Frame().show();
        Pump();
    }

    ScratchProfile& scratch;
    RunningApp run;
    QPointer<CXListBox> focusList;
    QTimer watcher;
    std::vector<std::string> dialogs;
};

} // namespace

TEST(CommandCensus, EveryCommandOfTheTableChangesWhatItsRowSaysOrIsNamedWithoutAction)
{
    ScratchProfile scratch;
    // One Census for all rows. Its timer starts answering modal dialogs from this point.
    Census census(scratch);
    ASSERT_TRUE(census.run.started);
    // The ids listed as having no action. An empty set would mean the list could not be read, and
    // every command would then need a row.
    const std::set<int> withoutAction = CommandsWithoutAction();
    ASSERT_FALSE(withoutAction.empty());
    // Setting KV_CENSUS_REPORT to any value prints every row's changed facets and seen titles, not
    // only the failures.
    const bool report = std::getenv("KV_CENSUS_REPORT") != nullptr;

    // The table covers the command table: each id once, in one of the two lists.
    std::map<int, const Row*> rows;
    // Each census row must be a real command, appear only once, and not also be listed as without
    // action.
    for (const Row& row : CensusRows()) {
        EXPECT_TRUE(rows.emplace(row.id, &row).second) << "id " << row.id << " has two census rows";
        EXPECT_NE(FindCommand(row.id), nullptr) << "census row " << row.id << " is not a command";
        EXPECT_EQ(withoutAction.count(row.id), 0u) << row.id << " is said to be without action";
    }
    // Every nonzero command-table id needs a census row or a listing without action. Id 0 rows are
    // skipped.
    for (const CommandDef& def : CommandRows()) {
        if (def.id != 0) {
            EXPECT_TRUE(rows.count(def.id) || withoutAction.count(def.id))
                << "command " << def.id << " \"" << def.text << "\" has no census row";
        }
    }
    // A command said to have no action must not be routed to the frame, where it would have a
    // handler the census never exercised.
    for (int id : withoutAction)
        if (FindCommand(id) != nullptr) {
            EXPECT_NE(census.App().Router().TargetOf(id), RouteTarget::Frame) << id;
        }

    CommandRouter& router = census.App().Router();
    // Rows run in table order against the same program, so one row's leftovers are the next row's
    // starting state. This is why the closing commands stand last.
    for (const Row& row : CensusRows()) {
        SCOPED_TRACE("command " + std::to_string(row.id));
        std::set<QWidget*> before;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                before.insert(w);
        census.Prepare(row.need);
        // Stops the whole census when Prepare hit an ASSERT, since later rows would start from a
        // broken state.
        if (::testing::Test::HasFatalFailure())
            return;
        // A whenEnabled row depends on a dialog installed elsewhere. It is skipped silently while
        // disabled instead of failing.
        if (row.whenEnabled && !router.Update(row.id).enabled) {
            census.Tidy(before);
            continue;
        }
        EXPECT_TRUE(router.Update(row.id).enabled) << "not enabled";
        // Snapshot taken after Prepare and the enabled check, so only the command's own effects
        // appear in the difference.
        const auto facetsBefore = census.Facets();
        const size_t dialogsBefore = census.dialogs.size();
        EXPECT_TRUE(router.Execute(row.id)) << "no handler ran";
        census.Pump();
        const auto facetsAfter = census.Facets();
        // Lists every facet that moved, for the failure message, even though only the row's own
        // facet is asserted.
        std::string changed;
        for (const auto& [name, value] : facetsAfter)
            if (facetsBefore.at(name) != value)
                changed += name + " ";
        std::string seen;
        for (size_t i = dialogsBefore; i < census.dialogs.size(); ++i)
            seen += census.dialogs[i] + "; ";
        // The seen text combines dialogs dismissed during this command with the visible windows,
        // so "shows" can match either a modal title or a modeless window.
        seen += facetsAfter.at("windows");
        if (report)
            std::printf("census %d: changed {%s} seen {%s}\n", row.id, changed.c_str(), seen.c_str());
        // The core check: the row's facet must differ. A command that changes something the row
        // does not name still fails.
        EXPECT_NE(facetsBefore.at(row.facet), facetsAfter.at(row.facet))
            << "\"" << row.facet << "\" did not change; changed: " << changed << " seen: " << seen;
        if (row.shows) {
            EXPECT_NE(seen.find(row.shows), std::string::npos) << "no \"" << row.shows << "\" in " << seen;
        }
        census.Tidy(before);
    }
}

namespace {

// Built once on first use as a function-local static, and returned by reference to both the
// coverage checks and the census loop.
const std::vector<Row>& CensusRows()
{
    using N = Need;
    const auto c = [](int code) { return kClimateClassFirst + code; };
    static const std::vector<Row> rows = {
        // ---- File ----
        {kFileNew, N::Unmodified, "dialogs", "New Document"},
        {kFileOpen, N::Nothing, "dialogs", "Open"},
        {kFileSave, N::SavedModified, "document"},
        {kFileSaveAs, N::Nothing, "dialogs", "Save Current View As File"},
        {kFileSaveSphereMap, N::Nothing, "dialogs", "Save Sphere Map Image"},
        {kFileSaveIcosahedral, N::Nothing, "dialogs", "Save Icosahedral Image"},
        {kFileSaveSpinSequence, N::Nothing, "dialogs", "Save Spin View Sequence Files"},
        {kFileExportVRML, N::Nothing, "dialogs", "CVRMLExportDlg"},
        {kFileExportSkyloom, N::Nothing, "dialogs", "Skyloom Pro Template"},
        {33025, N::Nothing, "dialogs", "Multiple Image Export"},
        {kFileSavePW2, N::Nothing, "dialogs", "PW2 Export"},
        {kFilePrint, N::Rendered, "dialogs", "Print"},
        {kFilePrintPreview, N::Rendered, "dialogs", "Print Preview"},
        // No system printer here: Print Setup says so instead of showing the page setup.
        {kFilePrintSetup, N::Nothing, "messages"},
        {kFileMruFirst, N::OtherPath, "document"},
        {kFileMruFirst + 1, N::OtherPath, "document"},
        {kFileMruFirst + 2, N::OtherPath, "document"},
        {kFileMruFirst + 3, N::OtherPath, "document"},
        // ---- Edit ----
        {doccmd::kEditUndo, N::UndoStep, "world"},
        {doccmd::kEditRedo, N::RedoStep, "world"},
        {kEditPreferences, N::Nothing, "dialogs", "Preferences"},
        // ---- Help ----
        {kHelpFinder, N::Nothing, "windows", "Kelvane Pro Help"},
        {kContextHelp, N::Nothing, "cursor"},
        {kHelp, N::Nothing, "windows", "Kelvane Pro Help"},
        {kDefaultHelp, N::Nothing, "windows", "Kelvane Pro Help"},
        {cmd::kWorldSettings, N::Nothing, "windows", "World Settings"},
        // ---- View: bars ----
        {kBarWorldTools, N::Nothing, "bars"},
        {kBarMapTools, N::Nothing, "bars"},
        {kBarToolsPalette, N::Nothing, "bars"},
        {kBarClimateSelector, N::Nothing, "bars"},
        {kBarStatus, N::Nothing, "bars"},
        {kBarGlobeTools, N::Nothing, "bars"},
        {kBarViewProperties, N::Nothing, "bars"},
        {kBarToolOptions, N::Nothing, "bars"},
        {kBarColorKey, N::Nothing, "bars"},
        // ---- View: navigation, saved views, windows ----
        {kZoomIn, N::Nothing, "view"},
        {kZoomOut, N::Nothing, "view"},
        {kZoomPrior, N::Nothing, "view"},
        {kZoomExtents, N::Nothing, "view"},
        {kPanDown, N::Nothing, "view"},
        {kPanLeft, N::Nothing, "view"},
        {kPanRight, N::Nothing, "view"},
        {kPanUp, N::Nothing, "view"},
        {kCentreDown, N::Nothing, "view"},
        {kCentreLeft, N::Nothing, "view"},
        {kCentreRight, N::Nothing, "view"},
        {kCentreUp, N::Nothing, "view"},
        {kAddView, N::Nothing, "dialogs", "Enter View Name"},
        {kViewWindow, N::Nothing, "windows", "View Management"},
        {kShowSelectMask, N::Selection, "view"},
        {kShowOutline, N::Selection, "view"},
        {viewcmd::kWorldSettings, N::Nothing, "windows", "World Settings"},
        {viewcmd::kLightingAndColor, N::Nothing, "windows", "Lighting and Color"},
        // ---- Map ----
        {kMapRegenerate, N::Rendered, "render"},
        {kNextWorld, N::Unmodified, "world"},
        {kPreviousWorld, N::Unmodified, "world"},
        {kChangeProjection, N::Nothing, "dialogs", "Map Projection"},
        {kBackground, N::Nothing, "dialogs", "Background", true},
        {kGridSettings, N::Nothing, "dialogs", "Grid Settings"},
        {kShowClimate, N::Nothing, "shader"},
        {kShowRainfall, N::Nothing, "shader"},
        {kShowTemperature, N::Nothing, "shader"},
        {kShowGaia, N::Nothing, "shader"},
        {kShowNormalMap, N::Nothing, "shader"},
        {kShowBumpMap, N::Nothing, "shader"},
        {kTexturedClimate, N::Nothing, "shader"},
        {kShowAltitude, N::Nothing, "shader"},
        {kShowImageClimate, N::Nothing, "dialogs", "Climate", true},
        // ---- Select ----
        {doccmd::kSelectAll, N::LastSelection, "selection"},
        {doccmd::kDeselect, N::Selection, "selection"},
        {doccmd::kReselect, N::LastSelection, "selection"},
        {doccmd::kInverse, N::Selection, "selection"},
        {doccmd::kFeather, N::Selection, "dialogs", "Feather Selection"},
        {doccmd::kContract, N::Selection, "dialogs", "Contract Selection"},
        {doccmd::kExpand, N::Selection, "dialogs", "Expand Selection"},
        {doccmd::kBinarize, N::Selection, "dialogs", "Threshold"},
        {doccmd::kBorder, N::Selection, "dialogs", "Border Size"},
        {doccmd::kDistance, N::PartSelection, "selection"},
        {doccmd::kLoadSelection, N::Nothing, "dialogs", "Load Selection Image File"},
        {doccmd::kSaveSelection, N::Selection, "dialogs", "Save Selection Image File"},
        {33070, N::Nothing, "dialogs", "Altitude Range Selection"},
        {33086, N::Nothing, "dialogs", "Rainfall Range Selection"},
        {33091, N::Nothing, "dialogs", "Temperature Range Selection"},
        {33072, N::Nothing, "dialogs", "Climate Selection"},
        // ---- Tools: whole-world commands ----
        {33116, N::Nothing, "dialogs", "Set Global Altitude"},
        {33194, N::Nothing, "dialogs", "Set Global Rainfall"},
        {33195, N::Nothing, "dialogs", "Set Global Temperature"},
        {33121, N::PartSelection, "dialogs", "Mound Settings"},
        {33122, N::PartSelection, "dialogs", "Moundtain Settings"},
        {33247, N::PartSelection, "dialogs", "Profiled Mound"},
        {33222, N::Nothing, "dialogs", "Math Tools"},
        {33190, N::Nothing, "world"},
        {33198, N::Basins, "world"},
        {doccmd::kExpandLand, N::Nothing, "dialogs", "Land Expansion"},
        {33242, N::Nothing, "dialogs", "Incise Flow Process"},
        {33108, N::AnswerYes, "world"},
        {33245, N::Nothing, "dialogs", "Remap Altitudes"},
        {33155, N::Nothing, "dialogs", "Planetary Bombardment"},
        {33202, N::Nothing, "dialogs", "River Definition Resolution"},
        {33205, N::Rivers, "rivers"},
        {33204, N::Rivers, "rivers"},
        {33220, N::Nothing, "overlays"},
        {33221, N::Nothing, "overlays"},
        {33174, N::PaletteHidden, "bars"},
        {33175, N::SimpleCreate, "dialogs", "Simple Create Mode"},
        {doccmd::kRunScript, N::Nothing, "dialogs", "Load Script File"},
        {33227, N::Nothing, "world"},
        {33228, N::Unmodified, "document"},
        {33196, N::Nothing, "overlays"},
        {33197, N::Nothing, "dialogs", "Globe Setup File Export"},
        {kColorLinkWindow, N::Nothing, "windows", "Color to Link Translation"},
        // ---- Image Overlays ----
        {kShowOverlayWindow, N::Nothing, "windows", "Image Overlays"},
        {kSetOverlayColor, N::Nothing, "dialogs", "Select Color"},
        {kFillSelection, N::OverlaySelection, "overlays"},
        {kEraseSelection, N::OverlaySelection, "overlays"},
        {kAltColorConversion, N::Nothing, "windows", "Color to Altitude"},
        {kToolOverlayPaint, N::ActiveOverlay, "tool"},
        {kToolOverlayErase, N::ActiveOverlay, "tool"},
        {kToolOverlayColorPicker, N::Nothing, "tool"},
        {kHideAllOverlays, N::ActiveOverlay, "overlays"},
        // ---- the coloured list's commands ----
        {kListSelectAll, N::FocusedList, "list"},
        {kListCopy, N::FocusedList, "list"},
        {kListClear, N::FocusedList, "list"},
        // ---- paint tools, sizes, options ----
        {kToolOptions, N::Nothing, "dialogs", "Tool Settings"},
        {kPaintRaiseOffset, N::Nothing, "tool"},
        {kPaintLowerOffset, N::Nothing, "tool"},
        {kPaintRaiseRoughness, N::Nothing, "tool"},
        {kPaintLowerRoughness, N::Nothing, "tool"},
        {kPaintRaiseRainfall, N::Nothing, "tool"},
        {kPaintLowerRainfall, N::Nothing, "tool"},
        {kPaintRaiseTemperature, N::Nothing, "tool"},
        {kPaintLowerTemperature, N::Nothing, "tool"},
        {kPaintWaterLevel, N::Nothing, "tool"},
        {kPaintClimate, N::Nothing, "tool"},
        {kPaintValueOffset, N::Nothing, "tool"},
        {kPaintValueRoughness, N::Nothing, "tool"},
        {kPaintValueTemperature, N::Nothing, "tool"},
        {kPaintValueRainfall, N::Nothing, "tool"},
        {kPaintRaisePrescale, N::Prescale, "tool"},
        {kPaintLowerPrescale, N::Prescale, "tool"},
        {kPaintValuePrescale, N::Prescale, "tool"},
        {kBrushSizeLG, N::PaintingTool, "tool"},
        {kBrushSizeSM, N::PaintingTool, "tool"},
        {kBrushSizeXS, N::PaintingTool, "tool"},
        {kBrushSizeXL, N::PaintingTool, "tool"},
        // ---- the Climate Selector ----
        {c(13), N::Nothing, "climate"}, {c(14), N::Nothing, "climate"}, {c(15), N::Nothing, "climate"},
        {c(10), N::Nothing, "climate"}, {c(7), N::Nothing, "climate"},  {c(6), N::Nothing, "climate"},
        {c(8), N::Nothing, "climate"},  {c(9), N::Nothing, "climate"},  {c(4), N::Nothing, "climate"},
        {c(3), N::Nothing, "climate"},  {c(2), N::Nothing, "climate"},  {c(5), N::Nothing, "climate"},
        {c(1), N::Nothing, "climate"},  {c(0), N::Nothing, "climate"},  {c(12), N::Nothing, "climate"},
        {c(11), N::Nothing, "climate"}, {c(16), N::Nothing, "climate"}, {kClimateDefaultModel, N::Nothing, "climate"},
        // ---- mouse tools ----
        {kToolZoomWindow, N::Nothing, "tool"},
        {kToolPan, N::Nothing, "tool"},
        {kToolRecenter, N::Nothing, "tool"},
        {kToolSelectRectangle, N::Nothing, "tool"},
        {kToolSelectEllipse, N::Nothing, "tool"},
        {kToolSelectFreehand, N::Nothing, "tool"},
        {kToolSelectPolygon, N::Nothing, "tool"},
        {kToolSelectBrush, N::Nothing, "tool"},
        {kToolSelectPencil, N::Nothing, "tool"},
        {kToolWandAltitude, N::Nothing, "tool"},
        {kToolWandRainfall, N::Nothing, "tool"},
        {kToolWandTemperature, N::Nothing, "tool"},
        {kToolWandClimate, N::Nothing, "tool"},
        {kToolSelectColorPicker, N::Nothing, "tool"},
        {kToolRuler, N::Nothing, "tool"},
        {kToolCrater, N::Nothing, "tool"},
        {kToolGradientOffset, N::Nothing, "tool"},
        {kToolGradientPrescale, N::Prescale, "tool"},
        {kToolGradientRoughness, N::Nothing, "tool"},
        {kToolGradientRainfall, N::Nothing, "tool"},
        {kToolGradientTemperature, N::Nothing, "tool"},
        // ---- the Global submenus ----
        {33030, N::Nothing, "dialogs"}, {33214, N::Prescale, "dialogs"}, {33031, N::Nothing, "dialogs"},
        {33032, N::Nothing, "dialogs"}, {33033, N::Nothing, "dialogs"}, {33034, N::Nothing, "dialogs"},
        {33035, N::Nothing, "dialogs"}, {33213, N::Prescale, "dialogs"}, {33036, N::Nothing, "dialogs"},
        {33037, N::Nothing, "dialogs"}, {33038, N::Nothing, "dialogs"}, {33039, N::Nothing, "dialogs"},
        {33040, N::Nothing, "dialogs"}, {33212, N::Prescale, "dialogs"}, {33041, N::Nothing, "dialogs"},
        {33042, N::Nothing, "dialogs"}, {33043, N::Nothing, "dialogs"}, {33044, N::Nothing, "dialogs"},
        {33117, N::Nothing, "dialogs"}, {33215, N::Prescale, "dialogs"}, {33118, N::Nothing, "dialogs"},
        {33119, N::Nothing, "dialogs"}, {33120, N::Nothing, "dialogs"}, {33199, N::Nothing, "dialogs"},
        {33111, N::Nothing, "dialogs"}, {33216, N::Prescale, "dialogs"}, {33112, N::Nothing, "dialogs"},
        {33113, N::Nothing, "dialogs"}, {33114, N::Nothing, "dialogs"},
        {33181, N::Nothing, "dialogs"}, {33218, N::Prescale, "dialogs"}, {33182, N::Nothing, "dialogs"},
        {33183, N::Nothing, "dialogs"}, {33184, N::Nothing, "dialogs"}, {33185, N::Nothing, "dialogs"},
        // ---- Help ----
        {kAppAbout, N::Nothing, "dialogs", "About Kelvane Pro"},
        {kGlobeHelp, N::Nothing, "windows", "Kelvane Pro Help"},
        // ---- closing the window: last ----
        {kAppExit, N::Unmodified, "frame"},
        {kGlobeQuit, N::Unmodified, "frame"},
        {kGlobeCancel, N::Unmodified, "frame"},
    };
    // The list ends with the three window-closing commands, since after them the frame must be
    // re-shown by Tidy.
    return rows;
}

} // namespace

// ---------------------------------------------------------------- painting climates

namespace {

// Clicks a palette's button as the user does.
void ClickPaletteButton(QDockWidget* palette, int id)
{
    // Finds the palette button whose object name is the command id written in decimal.
    auto* button = palette->findChild<QToolButton*>(QString::number(id));
    ASSERT_NE(button, nullptr) << id;
    // click() triggers the button's default action as a user press would, rather than calling the
    // router directly.
    button->click();
}

// One click of the current tool at a pixel of the map.
void ClickMap(MapWidget& map, QPoint at)
{
    // A left-button press with the left-button flag, then a release with no flags, at the same
    // pixel. Tools that act on release see a complete click.
    map.Input().OnMouse(kToolMsgLButtonDown, kToolFlagLButton, at.x(), at.y());
    map.Input().OnMouse(kToolMsgLButtonUp, 0, at.x(), at.y());
}

} // namespace

TEST(ClimateSelector, ClassesPaintTheClimateChannelAndTheSimpleCreateOverlay)
{
    ScratchProfile scratch;
    RunningApp run(scratch);
    ASSERT_TRUE(run.started);
    CommandRouter& router = run.app.Router();
    CMainFrame& frame = *run.app.MainFrame();
    MapWidget& map = *run.app.Map();
    CKVDoc& doc = *run.app.Document();
    ViewInput& input = map.Input();
    // The centre pixel of the map widget, used for both painting and reading back.
    const QPoint centre(map.width() / 2, map.height() / 2);
    double latitude = 0, longitude = 0;
    // Renders until the centre pixel maps to a latitude and longitude, so the point painted below
    // lies on the globe.
    ASSERT_TRUE(kvtest::WaitUntil([&] {
        QCoreApplication::processEvents();
        map.View().PrepareRender();
        return map.View().PixelToLatLon(centre.x(), centre.y(), latitude, longitude);
    }));
    const ClimateParms& climate = doc.GetWorld().climate;

    // Each class: its code as the climate amount, its colour (opaque without an overlay).
    for (int code = 0; code <= 16; ++code) {
        // Each class button sets the climate amount to its code, so the amount can be checked
        // against the loop index.
        ClickPaletteButton(frame.ClimatePalette(), kClimateClassFirst + code);
        EXPECT_EQ(input.Amounts().climate, code);
        // Without an overlay, the drawing colour is the class's RGB with full alpha, whatever the
        // alpha of the stored climate colour.
        EXPECT_EQ(input.DrawingColour(), 0xFF000000u | (climate.ClimateColor(code) & 0xFFFFFFu)) << code;
    }
    ClickPaletteButton(frame.ClimatePalette(), kClimateDefaultModel);
    // Default Model sets the amount to −1 and the drawing colour to 0.
    EXPECT_EQ(input.Amounts().climate, -1);
    EXPECT_EQ(input.DrawingColour(), 0u);

    // Paint Climate shows the climate shader, and paints the chosen class.
    const int kDesert = 3, kHills = 14;
    ClickPaletteButton(frame.ClimatePalette(), kClimateClassFirst + kDesert);
    // Paint Climate switches the shader and the current tool, as checked below, before any
    // painting happens.
    ASSERT_TRUE(router.Execute(kPaintClimate));
    EXPECT_EQ(map.View().GetShader(), 2);
    EXPECT_EQ(input.CurrentId(), 12);
    ClickMap(map, centre);
    const SurfMap& world = doc.GetWorld();
    // Reads the climate grid at the painted point: longitude −180…180 maps to columns 0…W−1 and
    // latitude −90…90 to rows 0…H−1.
    auto painted = [&] {
        const Grid2D& grid = *world.Channel(kChannelClimate);
        // For example, with a grid 361 wide, longitude 0 gives (180/360)×360 = 180, the middle
        // column. lround takes the nearest cell.
        const int col = static_cast<int>(std::lround((longitude + 180.0) / 360.0 * (grid.Width() - 1)));
        const int row = static_cast<int>(std::lround((latitude + 90.0) / 180.0 * (grid.Height() - 1)));
        return grid.Rows<float>()[row][col];
    };
    // The painted cell holds the class code as a float, here 3.
    EXPECT_EQ(painted(), kDesert);
    // Default Model gives the point back to the climate model (-1, not class 0).
    ClickPaletteButton(frame.ClimatePalette(), kClimateDefaultModel);
    ClickMap(map, centre);
    // Painting with Default Model writes −1 into the cell, which hands it back to the climate
    // model.
    EXPECT_EQ(painted(), -1.0f);

    // Simple Create: the set-up shows the Climate Selector; a class painted with the overlay
    // tool lands in the layer in the class's colour, as opaque as the layer.
    frame.ClimatePalette()->hide();
    // Run with the palette hidden: the command shows it again and creates the SimpleCreateLayer
    // overlay looked up next.
    ASSERT_TRUE(router.Execute(33174));
    EXPECT_TRUE(frame.ClimatePalette()->isVisible());
    ImageOverlay* layer = doc.GetOverlays().FindByName("SimpleCreateLayer");
    ASSERT_NE(layer, nullptr);
    // With a layer opacity of 200, the drawing colour's alpha follows the layer instead of being
    // opaque.
    layer->opacity = 200;
    ClickPaletteButton(frame.ClimatePalette(), kClimateClassFirst + kHills);
    const uint32_t hills = climate.ClimateColor(kHills) & 0xFFFFFFu;
    // For example, with the hills colour as the RGB, the expected value is 200 shifted into the
    // top byte combined with that RGB.
    EXPECT_EQ(input.DrawingColour(), (200u << 24) | hills);
    ASSERT_TRUE(router.Execute(kToolOverlayPaint));
    ClickMap(map, centre);
    // The layer's rows run from south to north.
    int x = 0, y = 0;
    // Converts the same latitude and longitude into the layer's pixel coordinates, since the
    // layer's rows run south to north.
    ASSERT_TRUE(layer->LatLonToPixel(latitude, longitude, x, y));
    // Only the RGB is compared, as the stored alpha is not what this check is about.
    EXPECT_EQ(layer->PixelRow(y)[x] & 0xFFFFFFu, hills);

    // The frame is the program's frame requests: a posted command runs after the current one.
    EXPECT_EQ(&GetFrameRequests(), static_cast<FrameRequests*>(&frame));
    router.Execute(doccmd::kDeselect);
    // Deselect runs first so the posted Select All is observable: the selection stays inactive
    // until the event loop delivers the posted command.
    ASSERT_TRUE(GetFrameRequests().PostCommand(doccmd::kSelectAll));
    EXPECT_FALSE(doc.GetSelection().IsActive());
    QCoreApplication::processEvents();
    EXPECT_TRUE(doc.GetSelection().IsActive());

    // Without climate data the climate tool cannot be chosen.
    doc.GetWorld().ChannelSlot(kChannelTemperature).reset();
    EXPECT_FALSE(router.Update(kPaintClimate).enabled);
    EXPECT_FALSE(router.Execute(kPaintClimate));
}
