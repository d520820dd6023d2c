// The bound every channel value keeps: the range within which the global raises and lowers
// hold their results. Every operation that writes a channel holds what it writes to
// -kChannelBound .. kChannelBound, so that no later edit meets a value it would pull back.
#pragma once

namespace kv {

constexpr float kChannelBound = 1e20f;

// A value held within the bound (NaN passes as it is; callers that can meet one decide).
inline float HoldToChannelBound(double v)
{
    constexpr double bound = kChannelBound;
    return static_cast<float>(v < -bound ? -bound : (v > bound ? bound : v));
}

} // namespace kv
