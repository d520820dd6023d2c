// What the world censuses share: the parts of the world an undo step may hold (each as a text
// that differs when a byte does), the undo list as the Edit menu shows it, a recordable
// object outside the world, the terrain dialogs answered by the row being run, and the
// running program with the varied world every row starts from.
#pragma once

#include "AppFixtures.h"
#include "ProgressFixtures.h"
#include "WaitUntil.h"

#include "base/Undo.h"
#include "base/ViewHooks.h"
#include "base/layers/CSelection.h"
#include "document/CKVDoc.h"
#include "document/DocumentCommands.h"
#include "document/DocumentServices.h"
#include "document/MathTool.h"
#include "document/MoundDialogs.h"
#include "document/ProcessCurvesDlg.h"
#include "document/RiverDialogs.h"
#include "document/SimpleCreate.h"
#include "document/TerrainDialogs.h"
#include "document/Craters.h"
#include "gui/app/QtServices.h"
#include "gui/commands/CommandTable.h"
#include "gui/view/MapWidget.h"
#include "view/ViewInput.h"
#include "view/tools/MouseTool.h"
#include "world/SurfMap.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kvtest::census {

using namespace kv;

// ---------------------------------------------------------------- the world's parts

inline uint64_t Hash(const void* data, size_t bytes, uint64_t hash = 1469598103934665603ull)
{
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < bytes; ++i)
        hash = (hash ^ p[i]) * 1099511628211ull;
    return hash;
}

// Every part of the world an undo step may hold, each as a text that differs when a byte does.
inline std::map<std::string, std::string> Parts(const CKVDoc& doc)
{
    std::map<std::string, std::string> parts;
    const SurfMap& world = doc.GetWorld();
    for (int c = 0; c < kChannelGridCount; ++c) {
        const Grid2D* g = world.Channel(c);
        parts["channel " + std::to_string(c)] =
            g ? std::to_string(Hash(g->DataAs<float>(), g->CellCount() * sizeof(float))) : "none";
    }
    const CSelection& s = world.selection;
    uint64_t cells = 1469598103934665603ull;
    for (int y = 0; y < s.GetHeight(); ++y)
        for (int x = 0; x < s.GetWidth(); ++x) {
            const uint8_t v = s.GetAt(x, y);
            cells = Hash(&v, 1, cells);
        }
    parts["selection"] = std::to_string(cells) + " active " + std::to_string(s.IsActive()) + " reselect " +
                         std::to_string(s.CanReselect()) + " mask " + std::to_string(s.HasMask());
    parts["basis"] = std::to_string(world.basisId) + " shaping " + std::to_string(world.shapingOn) + " parameters " +
                     std::to_string(Hash(&world.sourceParms, sizeof world.sourceParms));
    parts["direct climate"] = std::to_string(world.directClimate);
    uint64_t rivers = 1469598103934665603ull;
    for (const RiverPath& r : doc.GetRivers().rivers) {
        rivers = Hash(&r.colour, sizeof r.colour, rivers);
        rivers = Hash(&r.level, sizeof r.level, rivers);
        for (const auto& p : r.points)
            rivers = Hash(&p, sizeof p, rivers);
    }
    parts["rivers"] = std::to_string(doc.GetRivers().rivers.size()) + " " + std::to_string(rivers) + " hidden " +
                      std::to_string(doc.GetRiversHidden());
    return parts;
}

inline std::string Differences(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b)
{
    std::string out;
    for (const auto& [name, value] : a)
        if (b.at(name) != value)
            out += name + "; ";
    return out;
}

// The undo list as the Edit menu shows it, with every step's name.
inline std::string UndoState()
{
    const UndoList& undo = GetUndoList();
    std::string out = std::to_string(undo.GetUndoCount()) + " undo, " + std::to_string(undo.GetRedoCount()) + " redo:";
    for (int i = 0; undo.Step(i) != nullptr; ++i)
        out += " " + undo.Step(i)->Name();
    return out;
}

// A recordable object outside the world: its steps fill the list without touching the world.
struct Counter : CUndoable {
    struct Data : UndoData {
        int value = 0;
    };
    bool CreateUndoData(int channel, int extra, std::unique_ptr<UndoData>& out) override
    {
        auto data = std::make_unique<Data>();
        if (!data->Capture(*this, channel, extra))
            return false;
        data->value = value;
        out = std::move(data);
        return true;
    }
    bool RestoreUndoData(UndoData& data) override
    {
        value = static_cast<Data&>(data).value;
        return true;
    }
    int value = 0;
};

// `count` steps of an object outside the world (as many as the list holds), the last undone: a
// step an action kept would drop the redo step and push the oldest out. The list as the Edit
// menu shows it.
inline std::string OutsideStepsWithARedo(Counter& counter, int count = UndoList::kDefaultDepth)
{
    GetUndoList().Clear();
    for (int i = 0; i < count; ++i) {
        GetUndoList().Add(&counter, "Counter " + std::to_string(i), 0, 0);
        ++counter.value;
    }
    GetUndoList().Undo();
    return UndoState();
}

// The progress polls an action makes, counted while it runs.
inline int PollsOf(const std::function<void()>& action)
{
    AbortDuring count("", 0);
    action();
    return AbortDuring::s_polls;
}

// The rows of a census that failed, each once, for the one line at the end that names them.
class FailedRows {
public:
    // Before a row's checks.
    void Start() { m_before = PartCount(); }
    // After them: the row counts as failed when any check of it failed.
    void Finish(const std::string& row)
    {
        if (PartCount() != m_before)
            m_failed.push_back(row);
    }
    void ExpectNone() const
    {
        std::string list;
        for (const std::string& name : m_failed)
            list += name + "; ";
        EXPECT_TRUE(m_failed.empty()) << m_failed.size() << " rows failed: " << list;
    }

private:
    static int PartCount()
    {
        return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    }
    int m_before = 0;
    std::vector<std::string> m_failed;
};

// ---------------------------------------------------------------- dialogs answered

// The terrain dialogs answered by the row being run (each answer fills the dialog and says
// OK); a dialog a row does not answer is cancelled.
struct AnsweredDialogs : TerrainDialogs {
    std::function<bool(CSingleEditDlg&)> singleEdit;
    std::function<bool(CNoiseDataDlg&)> noise;
    std::function<bool(InciseFlowProcessDlg&)> incise;
    std::function<bool(ProcessCurvesDlg&)> curves;
    std::function<bool(CMoundEditDlg&)> moundEdit;
    std::function<bool(CMoundSettingsDlg&)> mound;
    std::function<bool(CMoundtainSettingsDlg&)> moundtain;
    std::function<bool(CGlobalAltSetDlg&)> altSet;
    std::function<bool(CRangeSelectDlg&)> range;
    std::function<bool(CClimateSelectDlg&)> climate;
    std::function<bool(CMathToolDlg&)> math;
    std::function<bool(CSelectionFileDlg&)> file;
    std::function<bool(SimpleCreateSettings&)> simple;
    std::function<bool(BombardmentSettings&)> bombardment;
    int riverWidth = 0;

    template <class D>
    static bool Answer(const std::function<bool(D&)>& f, D& d)
    {
        return f ? f(d) : false;
    }
    bool RunSingleEdit(CSingleEditDlg& d) override { return Answer(singleEdit, d); }
    bool RunNoiseData(CNoiseDataDlg& d) override { return Answer(noise, d); }
    bool RunInciseFlow(InciseFlowProcessDlg& d) override { return Answer(incise, d); }
    bool RunProcessCurves(ProcessCurvesDlg& d) override { return Answer(curves, d); }
    bool RunMoundEdit(CMoundEditDlg& d) override { return Answer(moundEdit, d); }
    bool RunMoundSettings(CMoundSettingsDlg& d) override { return Answer(mound, d); }
    bool RunMoundtainSettings(CMoundtainSettingsDlg& d) override { return Answer(moundtain, d); }
    bool RunGlobalAltSet(CGlobalAltSetDlg& d) override { return Answer(altSet, d); }
    bool RunRangeSelect(CRangeSelectDlg& d) override { return Answer(range, d); }
    bool RunClimateSelect(CClimateSelectDlg& d) override { return Answer(climate, d); }
    bool RunMathTool(CMathToolDlg& d) override { return Answer(math, d); }
    bool RunFileDialog(CSelectionFileDlg& d) override { return Answer(file, d); }
    bool RunSimpleCreate(SimpleCreateSettings& s) override { return Answer(simple, s); }
    bool RunBombardment(BombardmentSettings& s) override { return Answer(bombardment, s); }
    bool RunRiverEditSize(CRiverEditSizeDlg& d) override
    {
        if (riverWidth <= 0)
            return false;
        d.width = riverWidth;
        return true;
    }
    void RunRiverThreshold(CRiverThresholdDlg& d) override
    {
        d.OnInitDialog();
        d.OnHScroll(100);
        d.OnOK();
    }
    void Clear() { *this = AnsweredDialogs(); }
};

// ---------------------------------------------------------------- the running program

struct WorldCensus {
    explicit WorldCensus(ScratchProfile& s) : scratch(s), run(s, {}, false)
    {
        previousDialogs = SetTerrainDialogs(&dialogs);
        // Dialogs of the window itself (none is expected) are cancelled.
        watcher.setInterval(10);
        QObject::connect(&watcher, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
                else
                    modal->close();
            }
        });
        watcher.start();
    }
    ~WorldCensus() { SetTerrainDialogs(previousDialogs); }

    CKVDoc& Doc() { return *run.app.Document(); }
    MapWidget& Map() { return *run.app.Map(); }
    CommandRouter& Router() { return run.app.Router(); }
    void Pump()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    bool Execute(int id)
    {
        const bool ran = Router().Execute(id);
        Pump();
        return ran;
    }

    // The varied world every row starts from: 64 x 32 cells of hills and seas, rainfall,
    // temperature and climate that vary, the prescale channel, a feathered disc selected,
    // two rivers, the default basis and climate model; no steps, unmodified.
    void MakeWorld()
    {
        CKVDoc& doc = Doc();
        SurfMap& world = doc.GetWorld();
        // Made as a command would make it: the map's render worker stopped meanwhile.
        const ViewBusyScope busy;
        world.prescaleEnabled = 1;
        ASSERT_EQ(world.SetResolution(64, false), 0);
        int w = 0, h = 0;
        world.GetGridSize(w, h);
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) {
                const double x = c * 2.0 * M_PI / w, y = r * M_PI / (h - 1);
                // A small roughness: the altitude follows the offset, whose pit below is a basin.
                world.SetCellValue(c, r, static_cast<float>(0.002 + 0.001 * std::sin(3 * x)), kChannelRoughness);
                world.SetCellValue(c, r, static_cast<float>(3000.0 * std::sin(2 * x) * std::sin(3 * y) - 500.0),
                                   kChannelLandOffset);
                world.SetCellValue(c, r, static_cast<float>(60.0 + 50.0 * std::cos(x + y)), kChannelRainfall);
                world.SetCellValue(c, r, static_cast<float>(280.0 + 20.0 * std::sin(y) - 5.0 * std::cos(2 * x)),
                                   kChannelTemperature);
                world.SetCellValue(c, r, static_cast<float>(-50.0 + 10.0 * std::sin(x)), kChannelWaterLevel);
                world.SetCellValue(c, r, (c + r) % 7 == 0 ? 3.0f : -1.0f, kChannelClimate);
                world.SetCellValue(c, r, static_cast<float>(10.0 * std::cos(5 * x)), kChannelPrescale);
            }
        // A pit in the land inside the selection: a basin to fill.
        for (int r = 14; r <= 18; ++r)
            for (int c = 18; c <= 22; ++c)
                world.SetCellValue(c, r, 300.0f, kChannelLandOffset);
        world.basisId = 0;
        world.shapingOn = 1;
        world.CreateFractalBasis();
        world.directClimate = 0;
        CSelection& s = world.selection;
        s.Fill(0);
        for (int r = 0; r < s.GetHeight(); ++r)
            for (int c = 0; c < s.GetWidth(); ++c)
                if ((c - 20) * (c - 20) + (r - 16) * (r - 16) <= 64)
                    s.SetAt(c, r, 255);
        s.Feather(2.0f);
        doc.GetRivers().rivers.clear();
        for (int i = 0; i < 2; ++i) {
            RiverPath river;
            river.colour = 0xC04000 + i;
            river.level = i;
            river.points = {{10.0 + i, 20.0}, {12.0 + i, 24.0}, {15.0, 30.0 - i}};
            doc.GetRivers().rivers.push_back(river);
        }
        doc.SetRiversHidden(false);
        doc.Recalculate();
        GetUndoList().Clear();
        doc.SetModifiedFlag(false);
        run.app.Messages().Script({});
        Pump();
    }

    // A script of one line, run through Run Script with its file chosen.
    void RunScript(const std::string& line)
    {
        const std::string path = scratch.Path("census.ksr");
        {
            std::ofstream file(path, std::ios::binary | std::ios::trunc);
            file << line << "\n";
        }
        dialogs.file = [path](CSelectionFileDlg& d) {
            d.path = path;
            return true;
        };
        Execute(doccmd::kRunScript);
        dialogs.file = nullptr;
    }

    // The tool chosen, then each point of `clicks` clicked, or (`drag`) the button pressed at
    // the first, moved through the others and let go at the last; points are offsets from
    // the map's centre.
    void Stroke(int tool, std::vector<QPoint> points, bool drag)
    {
        Execute(tool);
        Mouse(points, drag);
    }
    // The mouse part of Stroke, on the current tool.
    void Mouse(const std::vector<QPoint>& points, bool drag)
    {
        ViewInput& input = Map().Input();
        const QPoint centre(Map().width() / 2, Map().height() / 2);
        for (size_t i = 0; i < points.size(); ++i) {
            const QPoint p = centre + points[i];
            if (!drag || i == 0)
                input.OnMouse(kToolMsgLButtonDown, kToolFlagLButton, p.x(), p.y());
            else
                input.OnMouse(kToolMsgMouseMove, kToolFlagLButton, p.x(), p.y());
            if (!drag || i + 1 == points.size())
                input.OnMouse(kToolMsgLButtonUp, 0, p.x(), p.y());
        }
        Pump();
    }

    // Waits until the map has its geometry (the strokes need it); false when it never does.
    bool WaitForMap()
    {
        return kvtest::WaitUntil([&] {
            Pump();
            Map().View().PrepareRender();
            double lat = 0, lon = 0;
            return Map().View().PixelToLatLon(Map().width() / 2, Map().height() / 2, lat, lon);
        });
    }

    std::vector<std::string> Messages() { return run.app.Messages().Shown(); }

    ScratchProfile& scratch;
    RunningApp run;
    AnsweredDialogs dialogs;
    TerrainDialogs* previousDialogs = nullptr;
    QTimer watcher;
};

} // namespace kvtest::census
