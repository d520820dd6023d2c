/*
 * Holds the state and handlers of the process-curves dialog, separate from the window. The dialog
 * edits a RemapCurve of samples drawn in the box m_box, together with lower and upper altitude
 * limits. OnInitDialog converts the limits to feet when the display is not metric, and OnOK
 * converts lower and upper back to metres, so the two calls belong together. Mouse handlers set
 * samples along a drag, the buttons reshape the whole curve, and loading and saving go through a
 * CurveFileChooser that starts from the last path used.
 */
#include "document/ProcessCurvesDlg.h"

#include "base/DisplayUnits.h"
#include "base/MessageService.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <utility>

namespace kv {

namespace {

constexpr float kLimitLineEpsilon = 0.0001f;
// Pairs of description and pattern separated by '|', ending with "||".
const char* const kRemapFilter = "Altitude Remap Files (*.remap)|*.remap|All Files (*.*)|*.*||";

CurveFileRequest RemapRequest(bool save)
{
    CurveFileRequest request;
    request.save = save;
    request.title = save ? "Save Remap File" : "Open Remap File";
    request.defaultExtension = "remap";
    request.filter = kRemapFilter;
    // Shared by every dialog: loading and saving both start from it and update it.
    request.initialPath = ProcessCurvesDlg::LastPath();
    request.mustExist = !save;
    return request;
}

} // namespace

std::string& ProcessCurvesDlg::LastPath()
{
    // A function-local static, so one path is remembered for the whole process.
    static std::string path;
    return path;
}

std::vector<int> ProcessCurvesDlg::HiddenControls()
{
    return {5389, curves_ids::kUpper, curves_ids::kUpperUnit, 5394, curves_ids::kLower, curves_ids::kLowerUnit,
            curves_ids::kWorldAltitude};
}

void ProcessCurvesDlg::OnInitDialog(bool metric)
{
    m_metric = metric;
    m_unitLabel = metric ? "m" : "ft";
    // OnOK converts only lower and upper back to metres.
    if (!metric) {
        const auto feet = static_cast<float>(kFeetPerMetre);
        lower *= feet;
        upper *= feet;
        worldLowest *= feet;
        worldHighest *= feet;
    }
    ResampleToBox();
}

void ProcessCurvesDlg::ResampleToBox()
{
    // Takes one sample per inner pixel column, the box width less two. A curve that already has
    // that many samples or more is left as it is. With width 258, n is 256, and a 10-sample curve
    // is resampled at x = i / 255.
    const int n = m_box.width - 2;
    if (n < 1 || curve.Count() >= n)
        return;
    RemapCurve resampled;
    resampled.samples.resize(static_cast<std::size_t>(n));
    // Stops a single-column box from dividing by zero.
    const int denominator = std::max(1, n - 1);
    for (int i = 0; i < n; ++i)
        resampled.samples[static_cast<std::size_t>(i)] =
            curve.Evaluate(static_cast<float>(i) / static_cast<float>(denominator));
    resampled.scaleLow = 0.0f;
    resampled.scaleHigh = 1.0f;
    curve = resampled;
}

CurvePicture ProcessCurvesDlg::GetPicture() const
{
    CurvePicture picture;
    const int w = m_box.width, h = m_box.height;
    if (showLimits) {
        picture.hasLimitLine = true;
        // Worked through: lower 0, upper 500 and h 200 give 500 / 500.0001 × 200 ≈ 199.99996, so
        // limitY is 199. This is computed even when the box is too narrow for a curve.
        picture.limitY = static_cast<int>(upper / (std::fabs(upper - lower) + kLimitLineEpsilon) * h);
    }
    if (w < 2)
        return picture;
    const int last = w - 2;
    // Gives one point per column from 1 to w − 1, with x running from 0 to 1. The y axis is
    // flipped, so value 1 lands on row 0; with h 101, a value of 0.25 gives row 75.
    for (int i = 0; i <= last; ++i) {
        const float x = last > 0 ? static_cast<float>(i) / static_cast<float>(last) : 0.0f;
        const float y = static_cast<float>(h - 1) - static_cast<float>(h - 1) * curve.Evaluate(x);
        picture.curve.push_back({i + 1, static_cast<int>(y)});
    }
    return picture;
}

void ProcessCurvesDlg::SetSampleAt(int x, int y)
{
    const int n = curve.Count();
    if (n < 1 || m_box.width < 1 || m_box.height < 1)
        return;
    // A drag may leave the box: the point is held at its edge.
    x = std::clamp(x, m_box.left, m_box.left + m_box.width - 1);
    y = std::clamp(y, m_box.top, m_box.top + m_box.height - 1);
    // The top row gives 1 and the bottom row 0. The column picks the sample index by truncation:
    // width 101, 256 samples and x at left + 50 give across 0.5 and index 127.
    const float value =
        m_box.height > 1 ? 1.0f - static_cast<float>(y - m_box.top) / static_cast<float>(m_box.height - 1) : 1.0f;
    const float across =
        m_box.width > 1 ? static_cast<float>(x - m_box.left) / static_cast<float>(m_box.width - 1) : 0.0f;
    const int index = std::clamp(static_cast<int>(across * static_cast<float>(n - 1)), 0, n - 1);
    curve.samples[static_cast<std::size_t>(index)] = value;
}

bool ProcessCurvesDlg::OnLButtonDown(int x, int y)
{
    if (x < m_box.left || y < m_box.top || x >= m_box.left + m_box.width || y >= m_box.top + m_box.height)
        return false;
    SetSampleAt(x, y);
    dragging = true;
    lastX = x;
    lastY = y;
    return true;
}

bool ProcessCurvesDlg::OnMouseMove(int x, int y)
{
    if (!dragging)
        return false;
    const int x0 = lastX, y0 = lastY;
    const int from = std::min(x0, x), to = std::max(x0, x);
    for (int px = from; px <= to; ++px) {
        // Each column between the last point and this one gets a linearly interpolated y, so a
        // fast drag leaves no gaps. When x has not changed, only that column is set, to the new y.
        const int py = x == x0 ? y : y0 + (y - y0) * (px - x0) / (x - x0);
        SetSampleAt(px, py);
    }
    lastX = x;
    lastY = y;
    return true;
}

void ProcessCurvesDlg::OnLButtonUp() { dragging = false; }

void ProcessCurvesDlg::OnApply()
{
    const float e = exponent;
    for (float& s : curve.samples) {
        const float v = std::pow(s, e);
        // For example, a sample of 0.25 with exponent 2 becomes 0.0625. A NaN result becomes 0 and
        // anything else is held in 0..1 before the curve is normalized.
        s = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
    }
    curve.Normalize();
}

void ProcessCurvesDlg::OnReset()
{
    const int n = curve.Count();
    for (int i = 0; i < n; ++i)
        curve.samples[static_cast<std::size_t>(i)] = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
    curve.Normalize();
}

void ProcessCurvesDlg::OnSmooth()
{
    const std::vector<float> old = curve.samples;
    const std::size_t n = old.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Reads neighbours from the unsmoothed copy, and each end repeats its own value. Samples
        // 0, 0.3 and 0.9 become 0.1, 0.4 and 0.7.
        const float before = i > 0 ? old[i - 1] : old[i];
        const float after = i + 1 < n ? old[i + 1] : old[i];
        curve.samples[i] = (before + old[i] + after) * 0.33333334f;
    }
}

void ProcessCurvesDlg::OnNormalize() { curve.Normalize(); }

void ProcessCurvesDlg::OnInvert()
{
    for (float& s : curve.samples)
        s = 1.0f - s;
}

void ProcessCurvesDlg::OnWorldAltitude()
{
    lower = worldLowest;
    // The world range is already in the display unit after OnInitDialog.
    upper = worldHighest;
}

bool ProcessCurvesDlg::OnLoad(CurveFileChooser& chooser)
{
    std::string path;
    if (!chooser.ChooseFile(RemapRequest(false), path))
        return false;
    // The path is remembered even when the load then fails.
    LastPath() = path;
    // Read into a copy: a file that gives no line to interpolate (fewer than two samples)
    // is no curve, and the curve being edited stays as it was.
    RemapCurve loaded = curve;
    std::string reason;
    const bool read = loaded.LoadFromFile(path, &reason) == 0;
    if (read && loaded.Count() < 2)
        reason = loaded.Count() == 0 ? "it holds no samples (a curve needs at least 2)"
                                     : "it holds 1 sample (a curve needs at least 2)";
    if (!read || loaded.Count() < 2) {
        ShowMessage("Error loading file " + path + (reason.empty() ? std::string() : ": " + reason));
        return false;
    }
    // The loaded curve replaces the edited one only after both checks pass, and is then resampled
    // to the box.
    curve = std::move(loaded);
    ResampleToBox();
    return true;
}

bool ProcessCurvesDlg::OnSave(CurveFileChooser& chooser)
{
    std::string path;
    if (!chooser.ChooseFile(RemapRequest(true), path))
        return false;
    LastPath() = path;
    // Cleared so that ReasonText reports only an error from this save.
    errno = 0;
    if (curve.SaveToFile(path) == 0)
        return true;
    ShowMessage("Error writing file " + path + ReasonText(errno));
    return false;
}

void ProcessCurvesDlg::OnOK()
{
    // Only the limits go back to metres; the world range is not converted back.
    if (!m_metric) {
        const auto metres = static_cast<float>(kMetresPerFoot);
        lower *= metres;
        upper *= metres;
    }
}

} // namespace kv
