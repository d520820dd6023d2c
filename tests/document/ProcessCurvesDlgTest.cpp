/*
 * Tests the curve-editing dialog and the mound dialogs without a window. Each test builds a dialog
 * through a helper that fixes its drawing box, calls its handlers directly, and checks the
 * samples, limits, picture and messages they leave. Opening converts the limits to the display
 * unit and fits the samples to the box, and OK converts only the limits back. Saving and loading
 * go through a recording chooser, so each file request can be checked without a real picker.
 */
#include "base/text/TextProbe.h"
#include "document/MoundDialogs.h"
#include "document/ProcessCurvesDlg.h"

#include "WorldFixtures.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace kv;
namespace fs = std::filesystem;

namespace {

// The box starts at (100, 50), so the mouse tests give points in those coordinates. Its size
// defaults to 12 by 11.
ProcessCurvesDlg Dialog(std::vector<float> samples, int width = 12, int height = 11)
{
    ProcessCurvesDlg dialog;
    dialog.curve.samples = std::move(samples);
    dialog.SetBox({100, 50, width, height});
    return dialog;
}

// Stands in for the file picker. Every request is kept in order, and each call returns the same
// path and answer.
struct Chooser : CurveFileChooser {
    std::string answer;
    bool ok = true;
    std::vector<CurveFileRequest> requests;
    bool ChooseFile(const CurveFileRequest& request, std::string& path) override
    {
        requests.push_back(request);
        path = answer;
        return ok;
    }
};

} // namespace

TEST(ProcessCurvesDlg, OpeningResamplesToTheBoxAndConvertsToFeet)
{
    ProcessCurvesDlg dialog = Dialog({0.0f, 1.0f});
    dialog.curve.scaleLow = 3.0f;
    dialog.lower = -100.0f;
    dialog.upper = 1000.0f;
    dialog.worldLowest = -10.0f;
    dialog.worldHighest = 20.0f;
    // Passing false asks for feet. Limits and world heights are multiplied by 3.28084, so 1000
    // becomes 3280.84 and -10 becomes -32.8084.
    dialog.OnInitDialog(false);
    EXPECT_EQ(dialog.UnitLabel(), "ft");
    EXPECT_FLOAT_EQ(dialog.upper, 3280.84f);
    EXPECT_FLOAT_EQ(dialog.worldLowest, -32.8084f);
    // 12 pixels: 10 samples of the line, sample i = i / 9.
    ASSERT_EQ(dialog.curve.Count(), 10);
    EXPECT_NEAR(dialog.curve.samples[3], 3.0f / 9.0f, 1e-6f);
    EXPECT_NEAR(dialog.curve.samples[9], 0.99999f, 1e-6f);
    // Resampling the two-point line also sets the scale's low end back to zero.
    EXPECT_EQ(dialog.curve.scaleLow, 0.0f);
    // OK divides only the limits by the same factor, so 3280.84 returns to 1000 within rounding.
    dialog.OnOK();
    EXPECT_NEAR(dialog.upper, 1000.0f, 1e-3f);
    EXPECT_NEAR(dialog.worldLowest, -32.8084f, 1e-4f); // only the limits go back

    ProcessCurvesDlg metric = Dialog(std::vector<float>(10, 0.5f));
    metric.upper = 7.0f;
    // Metric opening keeps the limits, and ten samples already fit a 12-pixel box, so nothing is
    // resampled.
    metric.OnInitDialog(true);
    EXPECT_EQ(metric.UnitLabel(), "m");
    EXPECT_EQ(metric.upper, 7.0f);
    EXPECT_EQ(metric.curve.Count(), 10); // enough samples: unchanged
}

TEST(ProcessCurvesDlg, PictureOfCurveAndLimitLine)
{
    ProcessCurvesDlg dialog = Dialog({0.0f, 1.0f}, 6, 11);
    dialog.lower = -1000.0f;
    dialog.upper = 3000.0f;
    const CurvePicture picture = dialog.GetPicture();
    ASSERT_TRUE(picture.hasLimitLine);
    // The expected row is 3000 / 4000.0001 of 11 pixels, about 8.25, truncated to 8.
    EXPECT_EQ(picture.limitY, static_cast<int>(3000.0f / 4000.0001f * 11)); // 8
    // x = i + 1, y = 10 - 10 x curve(i / 4).
    const int expected[5][2] = {{1, 10}, {2, 7}, {3, 5}, {4, 2}, {5, 0}};
    // A box 6 wide gives five points. Heights 7.5 and 2.5 appear as 7 and 2, so they are
    // truncated.
    ASSERT_EQ(picture.curve.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(picture.curve[i].x, expected[i][0]);
        EXPECT_EQ(picture.curve[i].y, expected[i][1]) << i;
    }
    dialog.showLimits = false;
    EXPECT_FALSE(dialog.GetPicture().hasLimitLine);
}

TEST(ProcessCurvesDlg, MouseSetsAndDragsSamplesInsideTheBox)
{
    ProcessCurvesDlg dialog = Dialog(std::vector<float>(11, 0.0f), 11, 11);
    // Pixel 99 is one column left of the box, so the press is ignored and no drag starts.
    EXPECT_FALSE(dialog.OnLButtonDown(99, 55)); // outside: nothing
    EXPECT_FALSE(dialog.dragging);
    // Column 102 is sample 2, counting from x 100. The top row, y 50, gives the highest value.
    ASSERT_TRUE(dialog.OnLButtonDown(102, 50)); // top of the box: 1.0 at sample 2
    EXPECT_TRUE(dialog.dragging);
    EXPECT_FLOAT_EQ(dialog.curve.samples[2], 1.0f);
    // Dragging to (106, 60): samples 2..6 follow the line from y 50 to 60.
    ASSERT_TRUE(dialog.OnMouseMove(106, 60));
    // Between the two points, y drops 2.5 pixels per sample and is truncated. For example, 52.5
    // becomes 52, giving (60 - 52) / 10 = 0.8, and 57.5 gives 0.3.
    const float expected[11] = {0, 0, 1.0f, 0.8f, 0.5f, 0.3f, 0.0f, 0, 0, 0, 0};
    for (int i = 0; i < 11; ++i)
        EXPECT_NEAR(dialog.curve.samples[i], expected[i], 1e-6f) << i;
    // Outside the box the point is held at its edge.
    ASSERT_TRUE(dialog.OnMouseMove(130, 20));
    // The point (130, 20) is held to column 110 and row 50, so the last sample is set to the top.
    EXPECT_FLOAT_EQ(dialog.curve.samples[10], 1.0f);
    dialog.OnLButtonUp();
    // Once the button is up, a move inside the box changes nothing and reports false.
    EXPECT_FALSE(dialog.OnMouseMove(101, 55));
}

TEST(ProcessCurvesDlg, Buttons)
{
    ProcessCurvesDlg smooth = Dialog({0.0f, 1.0f, 0.0f});
    // The middle spike spreads evenly, leaving all three samples at 1/3.
    smooth.OnSmooth();
    for (float s : smooth.curve.samples)
        EXPECT_NEAR(s, 1.0f / 3.0f, 1e-6f);

    ProcessCurvesDlg apply = Dialog({0.0f, 0.5f, 0.8f});
    apply.exponent = 2.0f;
    apply.OnApply(); // 0, 0.25, 0.64, normalised
    // Squaring gives 0, 0.25 and 0.64. Dividing by the largest makes the last sample 1 and the
    // middle 0.25 / 0.64.
    EXPECT_NEAR(apply.curve.samples[1], 0.25f / 0.64f, 1e-6f);
    EXPECT_FLOAT_EQ(apply.curve.samples[2], 1.0f);

    ProcessCurvesDlg reset = Dialog({0.3f, 0.3f, 0.9f, 0.1f, 0.0f});
    // Reset ignores the old values and lays a straight line from 0 to 1, here i / 4 over five
    // samples. Invert then gives 1 minus each value.
    reset.OnReset();
    EXPECT_EQ(reset.curve.samples, std::vector<float>({0.0f, 0.25f, 0.5f, 0.75f, 1.0f}));
    reset.OnInvert();
    EXPECT_EQ(reset.curve.samples, std::vector<float>({1.0f, 0.75f, 0.5f, 0.25f, 0.0f}));

    ProcessCurvesDlg flat = Dialog({0.4f, 0.4f});
    // A flat curve has no span to divide by, so normalising it gives zeros.
    flat.OnNormalize();
    EXPECT_EQ(flat.curve.samples, std::vector<float>({0.0f, 0.0f}));

    ProcessCurvesDlg limits = Dialog({0.0f, 1.0f});
    limits.worldLowest = -5.0f;
    limits.worldHighest = 9.0f;
    limits.OnWorldAltitude();
    EXPECT_EQ(limits.lower, -5.0f);
    EXPECT_EQ(limits.upper, 9.0f);
    EXPECT_EQ(ProcessCurvesDlg::HiddenControls().size(), 7u);
}

TEST(ProcessCurvesDlg, SaveAndLoadRememberThePath)
{
    // The process id keeps the file name apart from other runs of the test.
    const fs::path path = fs::temp_directory_path() / ("kv_curves_dialog_" + std::to_string(::getpid()) + ".remap");
    Chooser chooser;
    chooser.answer = path.string();
    ProcessCurvesDlg dialog = Dialog({0.0f, 0.25f, 1.0f}, 5, 5);
    ASSERT_TRUE(dialog.OnSave(chooser));
    EXPECT_EQ(chooser.requests[0].title, "Save Remap File");
    EXPECT_EQ(chooser.requests[0].defaultExtension, "remap");
    EXPECT_EQ(chooser.requests[0].filter, "Altitude Remap Files (*.remap)|*.remap|All Files (*.*)|*.*||");

    ProcessCurvesDlg other = Dialog({0.5f}, 5, 5);
    // The open request starts at the path just saved. A 5-pixel box takes three samples, so the
    // curve loads as saved.
    ASSERT_TRUE(other.OnLoad(chooser));
    EXPECT_EQ(chooser.requests[1].title, "Open Remap File");
    EXPECT_TRUE(chooser.requests[1].mustExist);
    EXPECT_EQ(chooser.requests[1].initialPath, path.string());
    EXPECT_EQ(other.curve.samples, std::vector<float>({0.0f, 0.25f, 1.0f}));
    ProcessCurvesDlg wider = Dialog({0.5f}, 6, 5);
    ASSERT_TRUE(wider.OnLoad(chooser));
    // A box one pixel wider wants four samples, so the three read are resampled.
    EXPECT_EQ(wider.curve.Count(), 4); // resampled to the box
    chooser.ok = false;
    // When the chooser is cancelled, loading reports false.
    EXPECT_FALSE(other.OnLoad(chooser));
    fs::remove(path);
}

// Load never passes a file over in silence: what is no curve (empty, random, a picture, 2 GB
// of zero bytes, a curve of fewer than two samples) gives "Error loading file <path>" with
// what is wrong, and
// leaves the curve, scale included, as it was; a curve cut short keeps the samples read
// before the cut.
TEST(ProcessCurvesDlg, AFileThatIsNoCurveIsReportedAndChangesNothing)
{
    const fs::path dir = fs::temp_directory_path() / ("kv_curves_load_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path zeros = dir / "zeros.remap";
    // One byte is written and the file is then grown to 2 GiB, so the reader meets a huge file of
    // zero bytes.
    std::ofstream(zeros, std::ios::binary).put('\0');
    fs::resize_file(zeros, std::uintmax_t(2) << 30); // sparse: nothing is written
    const std::string noCurve = "it does not begin with \"SCurve\"";
    const struct {
        const char* name;
        std::string bytes;
        std::string reason;
    } cases[] = {
        {"empty.remap", "", noCurve},
        {"random.remap", "7 ,, x\n\"q\n", noCurve},
        {"picture.remap", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), kNotTextReason},
        {"zeros.remap", "", kNotTextReason},
        {"no-samples.remap", "SCurve\nScale,-2.5,3.0\n", "it holds no samples (a curve needs at least 2)"},
        {"one-sample.remap", "SCurve\nScale,-2.5,3.0\n  0.5\nEnd\n", "it holds 1 sample (a curve needs at least 2)"},
    };
    Chooser chooser;
    MessageRecorder messages;
    for (const auto& c : cases) {
        chooser.answer = (dir / c.name).string();
        // The zeros file was made above. Writing its empty bytes here would cut it back to
        // nothing.
        if (fs::path(c.name) != zeros.filename())
            std::ofstream(chooser.answer, std::ios::binary) << c.bytes;
        ProcessCurvesDlg dialog = Dialog({0.0f, 0.5f, 1.0f}, 5, 5);
        // A changed scale low shows whether a failed load also touches the scale.
        dialog.curve.scaleLow = -2.0f;
        EXPECT_FALSE(dialog.OnLoad(chooser)) << c.name;
        ASSERT_FALSE(messages.texts.empty()) << c.name;
        EXPECT_EQ(messages.texts.back(), "Error loading file " + chooser.answer + ": " + c.reason);
        EXPECT_EQ(dialog.curve.samples, std::vector<float>({0.0f, 0.5f, 1.0f})) << c.name;
        EXPECT_EQ(dialog.curve.scaleLow, -2.0f) << c.name;
    }
    // Each bad file gives exactly one message.
    EXPECT_EQ(messages.texts.size(), std::size(cases));

    chooser.answer = (dir / "cut.remap").string();
    // This file has no scale or end line, yet both samples load. A 4-pixel box takes two samples,
    // so nothing is resampled and no message is added.
    std::ofstream(chooser.answer) << "SCurve\n  0.25\n  0.75\n";
    ProcessCurvesDlg cut = Dialog({0.5f}, 4, 5);
    EXPECT_TRUE(cut.OnLoad(chooser));
    EXPECT_EQ(cut.curve.samples, std::vector<float>({0.25f, 0.75f}));
    EXPECT_EQ(messages.texts.size(), std::size(cases));
    fs::remove_all(dir);
}

TEST(MoundDialogs, ProfileEditorWorksOnACopy)
{
    CMoundEditDlg mound;
    EXPECT_EQ(mound.maximum, 10.0f);
    ASSERT_EQ(CMoundEditDlg::OperationItems().size(), 7u);
    EXPECT_EQ(CMoundEditDlg::OperationItems()[4].first, "Divide");
    bool limitsShown = true;
    // The callback gets a dialog with the limit line hidden. A false return stands for Cancel, so
    // the two-sample profile is kept.
    EXPECT_FALSE(mound.OnEditProfile([&](ProcessCurvesDlg& d) {
        limitsShown = d.showLimits;
        d.curve.samples = {0.5f};
        return false;
    }));
    EXPECT_FALSE(limitsShown);
    EXPECT_EQ(mound.profile.Count(), 2); // cancelled
    // The comma operator sets the samples and then returns true, which copies them into the
    // profile.
    EXPECT_TRUE(mound.OnEditProfile([](ProcessCurvesDlg& d) { return d.curve.samples = {0.5f}, true; }));
    EXPECT_EQ(mound.profile.samples, std::vector<float>({0.5f}));
}

TEST(MoundDialogs, MoundtainRanges)
{
    struct Case {
        int contract;
        float feather;
        int control;
    };
    // Contract is accepted from 1 to 64 and feather from 0 to 1000, and NaN is refused. Each
    // field's failures name their own control.
    const Case cases[] = {{1, 0.0f, 0}, {64, 1000.0f, 0}, {0, 5.0f, 5089}, {65, 5.0f, 5089},
                          {3, -0.5f, 5134}, {3, 1000.5f, 5134}, {3, NAN, 5134}};
    for (const Case& c : cases) {
        CMoundtainSettingsDlg dialog;
        dialog.contract = c.contract;
        dialog.feather = c.feather;
        std::string message;
        int control = -1;
        // On success, control becomes 0 and the message stays empty.
        EXPECT_EQ(dialog.Validate(message, control), c.control == 0) << c.contract << " " << c.feather;
        EXPECT_EQ(control, c.control);
        EXPECT_EQ(message.empty(), c.control == 0);
    }
    // The labels depend only on the unit flag: false gives feet and true gives metres.
    EXPECT_EQ(CMoundSettingsDlg::MinLabel(false), "Min (ft):");
    EXPECT_EQ(CMoundSettingsDlg::MaxLabel(true), "Max (m):");
}
