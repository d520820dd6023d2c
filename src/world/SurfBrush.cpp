/*
 * Builds a stamp from brush settings and paints it into float channel grids. Rebuild sizes three
 * stamp arrays (data, weight, values) and fills weight and data from an ellipse, from two
 * expressions or from an image. For each stroke point, StrokeSegment clips the stamp to the grid,
 * or keeps it whole on wrapped axes. It then fills the values array from the source grid when the
 * value is not constant, and Stamp combines each covered cell with its weight and value through
 * templates specialised on mode, value source, selection reading and column wrap. A constant-value
 * stroke with a rotation goes cell by cell through StampRotated instead, and until Rebuild has
 * allocated the arrays no stroke changes anything.
 */
#include "world/SurfBrush.h"

#include "base/Random.h"
#include "base/layers/CSelection.h"
#include "base/raster/VideoBuffer.h"
#include "base/text/CExpression.h"
#include "world/ChannelBound.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kv {

namespace {

// Rebuild holds the bias in [kMinBias, kMaxBias], so the logarithm FillEllipse takes of it stays
// finite and nonzero.
constexpr float kMinBias = 0.0001f;
constexpr float kMaxBias = 0.9999f;
// A stroke angle whose magnitude is at most this is treated as no rotation.
constexpr double kMinAngle = 0.0001;

// o is the cell's current value, w the stamp weight and v the brush value; each mode gives the
// cell's new value before it is held to the channels' bound. For Toward, o 2, w 0.5 and v 10 give
// 2 + 8 * 0.5 = 6.
template <int M>
inline float Combine(float o, float w, float v)
{
    if constexpr (M == brush::kModeToward) {
        return o + (v - o) * w;
    } else if constexpr (M == brush::kModeAdd) {
        return o + w * v;
    } else if constexpr (M == brush::kModeSubtract) {
        return o - w * v;
    } else if constexpr (M == brush::kModeMultiply) {
        return o * w * v;
    } else if constexpr (M == brush::kModeDivide) {
        const float e = w * v;
        // A (near) zero divisor keeps the cell rather than storing an infinite value.
        if (std::fabs(e) <= 1e-10f)
            return o;
        return e > -1e10f && e < 1e10f ? o / e : 1.0f;
    } else if constexpr (M == brush::kModeMin) {
        return std::min(o, w * v);
    } else if constexpr (M == brush::kModeMax) {
        return std::max(o, w * v);
    } else {
        // The remaining mode raises the cell to the power w * v.
        return std::pow(o, w * v);
    }
}

// Runtime dispatch for the cell-by-cell paths; a mode outside 0..7 returns the cell unchanged.
float CombineAny(int mode, float o, float w, float v)
{
    switch (mode) {
    case 0: return Combine<0>(o, w, v);
    case 1: return Combine<1>(o, w, v);
    case 2: return Combine<2>(o, w, v);
    case 3: return Combine<3>(o, w, v);
    case 4: return Combine<4>(o, w, v);
    case 5: return Combine<5>(o, w, v);
    case 6: return Combine<6>(o, w, v);
    case 7: return Combine<7>(o, w, v);
    default: return o;
    }
}

// Wraps any index into [0, n) for n > 0, and indices already in range skip the division. For i -3
// and n 10, -3 % 10 is -3 and the result is 7.
inline int WrapIndex(int i, int n)
{
    if (i >= 0 && i < n)
        return i;
    const int m = i % n;
    return m < 0 ? m + n : m;
}

// How a stamp reads the selection: not at all (none or inactive), from the mask's rows (the
// mask has the grid's size) or cell by cell.
enum class SelectionRead { None, Rows, Lookup };

// Everything one stamp needs, passed by reference through every template layer; target is indexed
// by grid row, weight and values by stamp row.
struct StampJob {
    GridRows<float> target;
    GridRows<const float> weight;
    GridRows<const float> values; // null rows for the constant value
    float value = 0.0f;
    const CSelection* selection = nullptr;
    GridRows<const uint8_t> selectionRows;
    StrokeRect rect;
    int width = 0, height = 0; // grid
    bool wrapColumns = false, wrapRows = false;
};

// One stamp row: grid row gr, stamp row sr, first grid column gc0 (wrapped). Crosses: the
// row runs past the grid's last column and goes on at column 0.
template <int M, bool Constant, SelectionRead S, bool Crosses>
inline void StampRow(const StampJob& job, int gr, int sr, int gc0)
{
    // The stamp rows are offset by stampLeft so that loop index k is the k-th column of the
    // clipped span.
    float* out = job.target[static_cast<std::size_t>(gr)];
    const float* w = job.weight[static_cast<std::size_t>(sr)] + job.rect.stampLeft;
    const float* v = Constant ? nullptr : job.values[static_cast<std::size_t>(sr)] + job.rect.stampLeft;
    const uint8_t* s = S == SelectionRead::Rows ? job.selectionRows[static_cast<std::size_t>(gr)] : nullptr;
    constexpr float kByte = 1.0f / 255.0f;
    int gc = gc0;
    for (int k = 0; k < job.rect.columns; ++k) {
        const float o = out[gc];
        // The combined value is held within the channels' bound (NaN keeps the cell).
        float n = HoldToChannelBound(Combine<M>(o, w[k], Constant ? job.value : v[k]), o);
        // Selection bytes run 0..255, so a byte of 255 keeps the full change and 128 keeps about
        // half of it.
        if constexpr (S == SelectionRead::Rows)
            n = o + static_cast<float>(s[gc]) * kByte * (n - o);
        else if constexpr (S == SelectionRead::Lookup)
            n = o + static_cast<float>(job.selection->GetWeightOrOne(gc, gr)) * (n - o);
        out[gc] = n;
        ++gc;
        // Only the crossing specialisation tests for the grid edge; the other is chosen only when
        // the whole span lies inside the grid.
        if constexpr (Crosses) {
            if (gc == job.width)
                gc = 0;
        }
    }
}

template <int M, bool Constant, SelectionRead S, bool Crosses>
void StampRows(const StampJob& job, int gc0)
{
    // Rows are stamped from the last one up. With wrapped rows the start is wrapped and gr steps
    // from -1 back to the grid's last row; unwrapped rects were clipped, so gr never goes below
    // top.
    const int last = job.rect.rows - 1;
    int gr = job.wrapRows ? WrapIndex(job.rect.top + last, job.height) : job.rect.top + last;
    for (int k = last; k >= 0; --k) {
        StampRow<M, Constant, S, Crosses>(job, gr, job.rect.stampTop + k, gc0);
        if (--gr < 0 && job.wrapRows)
            gr = job.height - 1;
    }
}

template <int M, bool Constant, SelectionRead S>
void StampAll(const StampJob& job)
{
    // With wrapped columns the span starts at the wrapped column and crosses the right edge when
    // it would end past the width, e.g. gc0 250 with 9 columns on a grid 256 wide.
    const int gc0 = job.wrapColumns ? WrapIndex(job.rect.left, job.width) : job.rect.left;
    if (job.wrapColumns && gc0 + job.rect.columns > job.width)
        StampRows<M, Constant, S, true>(job, gc0);
    else
        StampRows<M, Constant, S, false>(job, gc0);
}

template <int M, bool Constant>
void StampBySelection(const StampJob& job, SelectionRead read)
{
    switch (read) {
    case SelectionRead::None: StampAll<M, Constant, SelectionRead::None>(job); break;
    case SelectionRead::Rows: StampAll<M, Constant, SelectionRead::Rows>(job); break;
    case SelectionRead::Lookup: StampAll<M, Constant, SelectionRead::Lookup>(job); break;
    }
}

template <int M>
void StampByMode(const StampJob& job, SelectionRead read)
{
    // Null value rows mark the constant source, whose specialisation reads job.value instead of an
    // array.
    if (job.values)
        StampBySelection<M, false>(job, read);
    else
        StampBySelection<M, true>(job, read);
}

} // namespace

// Copies the settings and rebuilds the stamp, returning Rebuild's code.
int SurfBrush::SetSettings(const BrushSettings& settings)
{
    m_settings = settings;
    return Rebuild();
}

int SurfBrush::Rebuild()
{
    BrushSettings& s = m_settings;
    // Sides are clamped and forced odd (8 becomes 9) so the stamp has a centre cell.
    s.width = std::clamp(s.width, brush::kMinSize, brush::kMaxSize) | 1;
    s.height = std::clamp(s.height, brush::kMinSize, brush::kMaxSize) | 1;
    // The negated test also catches NaN, which fails every comparison.
    if (!(std::fabs(s.bias) >= kMinBias))
        s.bias = kMinBias; // NaN too
    else if (s.bias >= kMaxBias)
        s.bias = kMaxBias;

    // The old arrays go first; if any allocation fails the brush is left with none, so Stamp and
    // StrokeSegment return without painting until a rebuild succeeds.
    m_data.reset();
    m_weight.reset();
    m_values.reset();
    const auto w = static_cast<std::size_t>(s.width), h = static_cast<std::size_t>(s.height);
    Grid2DPtr data = Alloc2D(w, h, sizeof(float));
    if (!data)
        return kNoDataArray;
    Grid2DPtr weight = Alloc2D(w, h, sizeof(float));
    if (!weight)
        return kNoWeightArray;
    Grid2DPtr values = Alloc2D(w, h, sizeof(float));
    if (!values)
        return kNoValueArray;
    // The arrays are installed only once all three exist.
    m_data = std::move(data);
    m_weight = std::move(weight);
    m_values = std::move(values);

    // Expressions and images can fail and return their own code; every other shape fills an
    // ellipse and returns 0.
    switch (s.type & brush::kShapeMask) {
    case brush::kShapeExpressions: return FillFromExpressions();
    case brush::kShapeImage: return FillFromImage();
    default: FillEllipse(); return 0;
    }
}

// Fills weight and data from each cell's distance r from the centre, with r 1 on the ellipse edge.
// With falloff the weight drops linearly from 1 to 0, otherwise it is 1 everywhere. With biased
// data the value is 1 - r^k where k = log(bias) / log(0.5), so r 0.5 gives about 1 - bias: bias
// 0.25 gives k 2 and 1 - 0.5001^2, about 0.75.
void SurfBrush::FillEllipse()
{
    const BrushSettings& s = m_settings;
    const double hw = s.width / 2.0, hh = s.height / 2.0;
    const double k = std::log(static_cast<double>(s.bias)) / std::log(0.5);
    GridRows<float> data = m_data->Rows<float>(), weight = m_weight->Rows<float>();
    for (int i = 0; i < s.height; ++i) {
        for (int j = 0; j < s.width; ++j) {
            // Cells are placed by (j - hw) / hw, so a width of 5 gives -1, -0.6, -0.2, 0.2 and 0.6
            // across.
            const double dx = (j - hw) / hw, dy = (i - hh) / hh;
            double r;
            // On a side of one cell every cell would sit at -1 on that axis, so only the other
            // axis counts.
            if (s.width == 1 && s.height == 1)
                r = 0.0;
            else if (s.height == 1)
                r = std::fabs(dx);
            else if (s.width == 1)
                r = std::fabs(dy);
            else
                r = std::sqrt(dx * dx + dy * dy);
            const double cr = std::clamp(r, 0.0, 1.0);
            weight[i][j] = (s.type & brush::kFalloff) ? static_cast<float>(1.0 - cr) : 1.0f;
            double d = 1.0;
            if (s.type & brush::kBiasData)
                d = r > 1.0 ? 0.0 : std::clamp(1.0 - std::pow(r + 0.0001, k), 0.0, 1.0);
            data[i][j] = static_cast<float>(d);
        }
    }
    // A 1x1 stamp paints at full weight and full data whatever the settings.
    if (s.width == 1 && s.height == 1) {
        weight[0][0] = 1.0f;
        data[0][0] = 1.0f;
    }
}

// Both expressions are parsed with the brush variables and evaluated once per stamp cell, at x and
// y scaled as in FillEllipse; if either fails to parse, kExpressionUnreadable is returned and
// nothing is filled.
int SurfBrush::FillFromExpressions()
{
    const BrushSettings& s = m_settings;
    const ExpressionPtr mask = CExpression::ParseString(s.maskExpression.c_str(), CExpression::kBrushVariables);
    const ExpressionPtr dataExpr = CExpression::ParseString(s.dataExpression.c_str(), CExpression::kBrushVariables);
    if (!mask || !dataExpr)
        return kExpressionUnreadable;
    const double hw = s.width / 2.0, hh = s.height / 2.0;
    GridRows<float> data = m_data->Rows<float>(), weight = m_weight->Rows<float>();
    for (int i = 0; i < s.height; ++i) {
        for (int j = 0; j < s.width; ++j) {
            ExpressionContext at;
            at.x = (j - hw) / hw;
            at.y = (i - hh) / hh;
            const double m = mask->Evaluate(at);
            weight[i][j] = static_cast<float>(m > 0.0 ? std::min(m, 1.0) : 0.0); // NaN gives 0
            // Data is stored as evaluated, with no clamp.
            data[i][j] = static_cast<float>(dataExpr->Evaluate(at));
        }
    }
    return 0;
}

// The image is resampled bilinearly onto the stamp; its luminance becomes the weight and every
// data cell is 1.
int SurfBrush::FillFromImage()
{
    const BrushSettings& s = m_settings;
    VideoBuffer image;
    if (s.fileName.empty() || image.LoadImageFile(s.fileName) != 0)
        return kImageUnreadable;
    const int iw = image.GetWidth(), ih = image.GetHeight();
    if (iw < 2 || ih < 2)
        return kImageTooSmall;
    GridRows<float> data = m_data->Rows<float>(), weight = m_weight->Rows<float>();
    // A stamp one cell wide (high) samples the image's middle column (row).
    auto at = [](int index, int stampSide, int imageSide) {
        // The stamp's ends map to the image's ends: a stamp 5 wide on an image 101 wide samples
        // column 2 at 2 * 100 / 4 = 50.
        return stampSide == 1 ? (imageSide - 1) * 0.5 : static_cast<double>(index) * (imageSide - 1) / (stampSide - 1);
    };
    for (int i = 0; i < s.height; ++i) {
        for (int j = 0; j < s.width; ++j) {
            const uint32_t c =
                image.SampleBilinear(static_cast<float>(at(j, s.width, iw)), static_cast<float>(at(i, s.height, ih)));
            // The low byte is red, then green, then blue; the weights 0.3, 0.59 and 0.11 give 1
            // for white.
            const double red = (c & 0xFF) / 255.0, green = ((c >> 8) & 0xFF) / 255.0, blue = ((c >> 16) & 0xFF) / 255.0;
            weight[i][j] = static_cast<float>(0.3 * red + 0.59 * green + 0.11 * blue);
            data[i][j] = 1.0f;
        }
    }
    return 0;
}

// Places a stamp centred on (column, row) on one grid. On a wrapped axis the span is the whole
// side, starting at a first cell that may be negative and is wrapped later. Otherwise it is
// clipped: a 9-wide stamp at column 3 starts at -1, so stampFirst becomes 1, first 0 and count 8;
// the end is held at gridSide - 1.
int SurfBrush::StrokeRectangle(const Grid2D& grid, int column, int row, StrokeRect& rect) const
{
    const int gw = static_cast<int>(grid.Width()), gh = static_cast<int>(grid.Height());
    const int w = m_settings.width, h = m_settings.height;
    auto axis = [](int at, int side, int gridSide, bool wrap, int& first, int& count, int& stampFirst) {
        first = at - side / 2;
        count = side;
        stampFirst = 0;
        if (wrap)
            return;
        int end = first + side;
        if (first < 0) {
            stampFirst = -first;
            first = 0;
        }
        if (end >= gridSide - 1)
            end = gridSide - 1;
        count = end - first;
    };
    axis(column, w, gw, (m_settings.type & brush::kWrapColumns) != 0, rect.left, rect.columns, rect.stampLeft);
    axis(row, h, gh, (m_settings.type & brush::kWrapRows) != 0, rect.top, rect.rows, rect.stampTop);
    // A point whose stamp misses the grid on either axis returns an error code and nothing is
    // painted.
    if (rect.columns <= 0)
        return kNoColumns;
    if (rect.rows <= 0)
        return kNoRows;
    return 0;
}

// Fills the values array by the value source before a stamp; returns -1 when Rebuild has left no
// arrays.
int SurfBrush::PrepareValues(const Grid2D& source, const StrokeRect& rect)
{
    if (!m_values)
        return -1;
    const BrushSettings& s = m_settings;
    const int valueSource = s.type & brush::kSourceMask;
    GridRows<float> values = m_values->Rows<float>();
    GridRows<const float> grid = source.Rows<float>();
    const int gw = static_cast<int>(source.Width()), gh = static_cast<int>(source.Height());
    switch (valueSource) {
    case brush::kSourceConstant:
        for (int i = 0; i < s.height; ++i)
            std::fill(values[i], values[i] + s.width, s.value);
        break;
    // Keep leaves the values of the previous stroke.
    case brush::kSourceKeep: break;
    case brush::kSourceRandom:
    // Each cell is value times a fresh uniform draw, so the values change with every stroke point.
    case brush::kSourceRandom2:
        for (int i = 0; i < s.height; ++i)
            for (int j = 0; j < s.width; ++j)
                values[i][j] = s.value * RandomUniform();
        break;
    case brush::kSourceCell: {
        // The stamp's centre cell lies on the stroke point.
        const int row0 = rect.top - rect.stampTop, col0 = rect.left - rect.stampLeft;
        for (int i = 0; i < s.height; ++i) {
            const int gr = std::clamp(row0 + i, 0, gh - 1);
            for (int j = 0; j < s.width; ++j)
                values[i][j] = grid[gr][std::clamp(col0 + j, 0, gw - 1)];
        }
        break;
    }
    default:
        // The other sources copy only the covered cells, wrapped into the grid; the rest of the
        // array is cleared first.
        m_values->Clear();
        for (int k = 0; k < rect.rows; ++k) {
            const int gr = WrapIndex(rect.top + k, gh);
            for (int c = 0; c < rect.columns; ++c)
                values[rect.stampTop + k][rect.stampLeft + c] = grid[gr][WrapIndex(rect.left + c, gw)];
        }
        break;
    }
    return 0;
}

// Combines the stamp into target over rect. Non-float grids and modes of 8 or more are left
// untouched, and 0 is returned either way.
int SurfBrush::Stamp(Grid2D& target, const StrokeRect& rect, const CSelection* selection)
{
    if (!m_weight || target.ElementSize() != sizeof(float))
        return 0;
    const int mode = m_settings.Mode();
    if (mode >= 8)
        return 0;
    StampJob job;
    job.target = target.Rows<float>();
    job.weight = GridRows<const float>(m_weight->Rows<float>());
    const bool constant = (m_settings.type & brush::kSourceMask) == brush::kSourceConstant;
    if (!constant)
        job.values = GridRows<const float>(m_values->Rows<float>());
    job.value = m_settings.value;
    job.rect = rect;
    job.width = static_cast<int>(target.Width());
    job.height = static_cast<int>(target.Height());
    job.wrapColumns = (m_settings.type & brush::kWrapColumns) != 0;
    job.wrapRows = (m_settings.type & brush::kWrapRows) != 0;
    SelectionRead read = SelectionRead::None;
    // An active selection the size of the grid that has a cell mask is read from its rows; any
    // other active selection is asked cell by cell.
    if (selection && selection->IsActive()) {
        job.selection = selection;
        const Grid2D* cells = selection->Cells();
        if (cells && selection->GetWidth() == job.width && selection->GetHeight() == job.height) {
            job.selectionRows = cells->Rows<uint8_t>();
            read = SelectionRead::Rows;
        } else {
            read = SelectionRead::Lookup;
        }
    }

    // In whole mode each cell with positive stamp weight and selection weight of at least 0.5
    // takes the full combined value at weight 1, rounded to an integer; all other cells are left
    // alone, with no partial blend.
    if (m_whole) {
        for (int k = rect.rows - 1; k >= 0; --k) {
            const int gr = job.wrapRows ? WrapIndex(rect.top + k, job.height) : rect.top + k;
            for (int c = 0; c < rect.columns; ++c) {
                const int gc = job.wrapColumns ? WrapIndex(rect.left + c, job.width) : rect.left + c;
                const int si = rect.stampTop + k, sj = rect.stampLeft + c;
                const double sw = read == SelectionRead::None ? 1.0 : selection->GetWeightOrOne(gc, gr);
                if (job.weight[si][sj] > 0.0f && sw >= 0.5) {
                    float& cell = job.target[gr][gc];
                    StoreChannelValue(cell,
                                      std::round(CombineAny(mode, cell, 1.0f, constant ? job.value : job.values[si][sj])));
                }
            }
        }
        return 0;
    }

    // Modes 0 to 7 pick their specialisation; mode 7 takes the default arm.
    switch (mode) {
    case 0: StampByMode<0>(job, read); break;
    case 1: StampByMode<1>(job, read); break;
    case 2: StampByMode<2>(job, read); break;
    case 3: StampByMode<3>(job, read); break;
    case 4: StampByMode<4>(job, read); break;
    case 5: StampByMode<5>(job, read); break;
    case 6: StampByMode<6>(job, read); break;
    default: StampByMode<7>(job, read); break;
    }
    return 0;
}

// Two-point form: only the first point is used, with grid as the target and grid1 as the source,
// at angle 0.
int SurfBrush::StrokeSegment(Grid2D& grid, int x0, int y0, Grid2D& grid1, int x1, int y1,
                             const CSelection* selection, int a, int b)
{
    (void)x1, (void)y1, (void)a, (void)b;
    return StrokeSegment(grid, grid1, x0, y0, selection, 0.0);
}

// Strokes one point, reading from source and writing into target, which may be the same grid.
int SurfBrush::StrokeSegment(Grid2D& target, const Grid2D& source, int column, int row,
                             const CSelection* selection, double angle)
{
    if (!m_weight || target.ElementSize() != sizeof(float) || source.ElementSize() != sizeof(float))
        return 0;
    const bool constant = (m_settings.type & brush::kSourceMask) == brush::kSourceConstant;
    // Rotation applies only to the constant source; other sources ignore the angle.
    if (std::fabs(angle) > kMinAngle && constant)
        return StampRotated(target, source, column, row, selection, angle);
    // A one-row stamp is placed on the row below the given one.
    if (m_settings.height == 1)
        ++row;
    StrokeRect sourceRect, targetRect;
    int result = StrokeRectangle(source, column, row, sourceRect);
    if (result != 0)
        return result;
    // Grids that are the same object share one rect; different grids are clipped separately, and
    // either failure returns its code.
    if (&target == &source)
        targetRect = sourceRect;
    else if ((result = StrokeRectangle(target, column, row, targetRect)) != 0)
        return result;
    // Values are gathered from source under the source's rect before the target changes.
    if (!constant)
        PrepareValues(source, sourceRect);
    return Stamp(target, targetRect, selection);
}

// Rotates each stamp cell's offset from the centre cell by angle radians and rounds it to a grid
// cell, so cells may coincide or leave gaps. Wrapped axes wrap within the smaller of the two
// grids, and cells outside either grid are skipped. The old value is read from source and the
// result goes to target, with whole mode and the selection applied as in Stamp.
int SurfBrush::StampRotated(Grid2D& target, const Grid2D& source, int column, int row, const CSelection* selection,
                            double angle)
{
    const int mode = m_settings.Mode();
    if (mode >= 8)
        return 0;
    const int tw = static_cast<int>(target.Width()), th = static_cast<int>(target.Height());
    const int sw = static_cast<int>(source.Width()), sh = static_cast<int>(source.Height());
    const bool wrapColumns = (m_settings.type & brush::kWrapColumns) != 0;
    const bool wrapRows = (m_settings.type & brush::kWrapRows) != 0;
    const double cs = std::cos(angle), sn = std::sin(angle);
    const bool active = selection && selection->IsActive();
    GridRows<float> out = target.Rows<float>();
    GridRows<const float> in = source.Rows<float>();
    for (int i = m_settings.height - 1; i >= 0; --i) {
        for (int j = 0; j < m_settings.width; ++j) {
            const double dx = j - m_settings.width / 2, dy = i - m_settings.height / 2;
            int gc = column + static_cast<int>(std::lround(dx * cs - dy * sn));
            int gr = row + static_cast<int>(std::lround(dx * sn + dy * cs));
            if (wrapColumns)
                gc = WrapIndex(gc, std::min(tw, sw));
            if (wrapRows)
                gr = WrapIndex(gr, std::min(th, sh));
            if (gc < 0 || gr < 0 || gc >= tw || gr >= th || gc >= sw || gr >= sh)
                continue;
            const float o = in[gr][gc];
            const float w = Weight(i, j);
            float n;
            if (m_whole) {
                const double s = active ? selection->GetWeightOrOne(gc, gr) : 1.0;
                if (!(w > 0.0f && s >= 0.5))
                    continue;
                n = HoldToChannelBound(std::round(CombineAny(mode, o, 1.0f, m_settings.value)), o);
            } else {
                n = HoldToChannelBound(CombineAny(mode, o, w, m_settings.value), o);
                if (active)
                    n = o + static_cast<float>(selection->GetWeightOrOne(gc, gr)) * (n - o);
            }
            StoreChannelValue(out[gr][gc], n);
        }
    }
    return 0;
}

} // namespace kv
