// The bound every channel value keeps: the range within which the global raises and lowers
// hold their results. Every operation that writes a channel cell stores it through
// StoreChannelValue or BlendChannelValue below, which hold the value to
// -kChannelBound .. kChannelBound, so that no later edit meets a value it would pull back.
//
// What the bound makes of a value:
// - a finite value beyond the bound, or an infinity, becomes the nearer end of the bound;
// - NaN is no value: a cell that would take one keeps the value it had (which the bound
//   already holds), so a failed computation never changes what the world shows or saves.
// Ranges and blends that may pass single precision (maximum - minimum of two values near
// the float limit) are worked in double before they reach the bound.
#pragma once

namespace kv {

constexpr float kChannelBound = 1e20f;

// A value held within the bound; NaN gives `ifNaN` (itself held, and 0 when it is NaN too).
inline float HoldToChannelBound(double v, float ifNaN)
{
    constexpr double bound = kChannelBound;
    if (!(v == v))
        v = ifNaN == ifNaN ? ifNaN : 0.0f;
    return static_cast<float>(v < -bound ? -bound : (v > bound ? bound : v));
}

// The one store of a channel cell: the cell takes v held within the bound; NaN leaves it.
inline void StoreChannelValue(float& cell, double v)
{
    cell = HoldToChannelBound(v, cell);
}

// A cell moved toward `target` by `weight` (the selection's 0..1): the target is held
// within the bound first, then the blend is stored as above. A NaN target or weight
// leaves the cell.
inline void BlendChannelValue(float& cell, double target, double weight)
{
    const double held = HoldToChannelBound(target, cell);
    StoreChannelValue(cell, cell + weight * (held - cell));
}

} // namespace kv
