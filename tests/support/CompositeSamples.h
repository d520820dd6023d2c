// Composite projection definitions shared by the tests that load them.
#pragma once

// Two sinusoidal lobes: west of Greenwich on the left, east of it on the right. Values are
// number expressions, so a negative value after another needs the comma ("0 -90" is -90).
inline constexpr const char* kTwoLobes = R"(
Projection 100, "Two Lobes"
Description "Two sinusoidal lobes"
Scale 1
Extent -2, 1, 2, -1
Segment Sinusoidal, 0, -90, 0, 0, 1, 50, 10
Offset -1, 0
Effective -180, 90, 0, -90
EndSegment
Segment Sinusoidal 0 90 0 0 1 50 10
Offset 1 0
Effective 0, 90, 180, -90
EndSegment
EndProjection
)";
