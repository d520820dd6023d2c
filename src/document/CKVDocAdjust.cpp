// The whole-world channel edits of the global adjust commands and the paint steps.
#include "base/Progress.h"
#include "document/CKVDoc.h"

#include "world/ChannelDeterrace.h"

namespace kv {

namespace {

// Step names by channel 0..6 (null: the operation has no entry for the channel).
constexpr const char* kPaintSteps[7] = {"Roughness Edit",   "Offset Edit",      "Rainfall Edit",  "Temperature Edit",
                                        "Water Level Edit", "Climate Edit",     "PreOffset Edit"};
// Channel 5 has no entry here, so GlobalAdjust refuses the climate channel with -1 before anything
// is recorded; every other channel 0..6 has a step.
constexpr const char* kAdjustSteps[7] = {"Global Roughness",   "Global Offset", "Global Rainfall",
                                         "Global Temperature", "Global Water Level", nullptr,
                                         "Global Prescale Offset"};
constexpr const char* kSetSteps[7] = {"Set Global Roughness",   "Set Global Offset", "Set Global Rainfall",
                                      "Set Global Temperature", "Set Global Water Level", nullptr,
                                      "Set Global PreOffset"};
constexpr const char* kSmoothSteps[7] = {"Smooth Global Roughness",   "Smooth Global Offset",
                                         "Smooth Global Rainfall",    "Smooth Global Temperature",
                                         "Smooth Global Water Level", nullptr,
                                         "Smooth Global PreOffset"};
constexpr const char* kClampSteps[7] = {"Clamp Global Roughness",   "Clamp Global Offset",
                                        "Clamp Global Rainfall",    "Clamp Global Temperature",
                                        "Clamp Global Water Level", nullptr,
                                        "Clamp Global PreOffset"};
// Only roughness, offset, rainfall, temperature and prescale offset take noise: NoiseGlobal on
// channel 4 or 5 gets a null name and returns -1 from EditChannel.
constexpr const char* kNoiseSteps[7] = {"Noise Global Roughness", "Noise Global Offset", "Noise Global Rainfall",
                                        "Noise Global Temperature", nullptr, nullptr, "Noise Global PreOffset"};
constexpr const char* kDeterraceSteps[7] = {"Deterrace Global Roughness",   "Deterrace Global Offset",
                                            "Deterrace Global Rainfall",    "Deterrace Global Temperature",
                                            "Deterrace Global Water Level", nullptr,
                                            "Deterrace Global Prescale Offset"};

// A channel outside 0..6 and a null table entry both give nullptr, so callers need only one null
// check; for example StepName(kNoiseSteps, 4) and StepName(kSetSteps, 9) both return nullptr.
const char* StepName(const char* const (&names)[7], int channel)
{
    return channel >= 0 && channel < 7 ? names[channel] : nullptr;
}

} // namespace

// Only the prescale channel can be missing: it is missing when prescale is switched off or its
// grid is absent. Every other channel gives false here, even when its grid is null.
bool CKVDoc::ChannelMissing(int channel) const
{
    return channel == kChannelPrescale && (!m_world.prescaleEnabled || m_world.Channel(kChannelPrescale) == nullptr);
}

// A negative result is a failure and leaves the modified mark alone; zero or more marks the
// document modified. The result is passed on unchanged.
int CKVDoc::Finish(int result)
{
    if (result >= 0)
        SetModifiedFlag(true);
    return result;
}

// True when WithdrawUnchangedStep kept the last recorded step, and false when it took the step
// away.
bool CKVDoc::KeepStepIfChanged()
{
    return !WithdrawUnchangedStep();
}

void CKVDoc::EndRecordedStep()
{
    // The order matters: a cancelled step is dropped first, and the short-circuit then skips the
    // unchanged check. The abort value is cleared afterwards so a pending Esc does not stop the
    // next command.
    if (!DropCancelledStep() && KeepStepIfChanged())
        SetModifiedFlag(true);
    g_abortValue.store(0);
}

// When the step is withdrawn, a failure keeps its code and a success becomes kEditUnchanged. For
// example, 3 with no change gives kEditUnchanged, and -2 stays -2.
int CKVDoc::FinishRecorded(int result)
{
    if (!KeepStepIfChanged())
        return result < 0 ? result : kEditUnchanged;
    return Finish(result);
}

// Returns -1 for a channel outside 0..6 and 0 for a missing prescale grid, with nothing recorded.
// The step is recorded only when strokeStart is true, so each dab of one stroke adds to a single
// undo step.
int CKVDoc::PaintChannel(int channel, double latitude, double longitude, ChannelBrush& brush, bool strokeStart)
{
    const char* step = StepName(kPaintSteps, channel);
    if (step == nullptr)
        return -1;
    if (ChannelMissing(channel))
        return 0;
    if (strokeStart)
        RecordUndo(step, channel);
    return Finish(m_world.BrushAtLatLon(channel, latitude, longitude, brush));
}

int CKVDoc::PaintRoughness(double latitude, double longitude, ChannelBrush& brush, bool strokeStart)
{
    return PaintChannel(kChannelRoughness, latitude, longitude, brush, strokeStart);
}

int CKVDoc::PaintOffset(double latitude, double longitude, ChannelBrush& brush, bool strokeStart)
{
    return PaintChannel(kChannelLandOffset, latitude, longitude, brush, strokeStart);
}

int CKVDoc::PaintRainfall(double latitude, double longitude, ChannelBrush& brush, bool strokeStart)
{
    return PaintChannel(kChannelRainfall, latitude, longitude, brush, strokeStart);
}

int CKVDoc::PaintTemperature(double latitude, double longitude, ChannelBrush& brush, bool strokeStart)
{
    return PaintChannel(kChannelTemperature, latitude, longitude, brush, strokeStart);
}

int CKVDoc::PaintWaterLevel(double latitude, double longitude, ChannelBrush& brush, bool strokeStart)
{
    return PaintChannel(kChannelWaterLevel, latitude, longitude, brush, strokeStart);
}

int CKVDoc::PaintClimate(double latitude, double longitude, ChannelBrush& brush, bool strokeStart)
{
    return PaintChannel(kChannelClimate, latitude, longitude, brush, strokeStart);
}

int CKVDoc::PaintPrescaleOffset(double latitude, double longitude, ChannelBrush& brush, bool strokeStart)
{
    // Returns 0 without painting while prescale is off or its grid is absent.
    return PaintChannel(kChannelPrescale, latitude, longitude, brush, strokeStart);
}

// Unlike EditChannel, this does not check ChannelMissing. Only a null step name (climate or an
// out-of-range channel) stops it before recording.
int CKVDoc::GlobalAdjust(int channel, float amount, float minimum, float maximum)
{
    const char* step = StepName(kAdjustSteps, channel);
    if (step == nullptr)
        return -1;
    // Recorded even for a missing prescale grid, whose add then fails.
    RecordUndo(step, channel);
    return FinishRecorded(m_world.AddToChannel(channel, amount, minimum, maximum));
}

// The shared path of Smooth, Set, Clamp, Noise and Deterrace. It records the step, runs the edit,
// drops the step on Esc, and otherwise withdraws it when nothing changed. The edit runs only after
// its step exists, so a cancel can put the channel back.
int CKVDoc::EditChannel(const char* step, int channel, const std::function<int()>& edit)
{
    if (step == nullptr)
        return -1;
    if (ChannelMissing(channel))
        return 0;
    RecordUndo(step, channel);
    const int result = edit();
    // Esc during the edit puts the channel back: no step, the modified mark as it was.
    if (DropCancelledStep())
        return result < 0 ? result : kEditUnchanged;
    return FinishRecorded(result);
}

int CKVDoc::SmoothGlobal(int channel, float amount)
{
    // Esc during a long smoothing leaves the channel as it was, and no step.
    const int result = EditChannel(StepName(kSmoothSteps, channel), channel,
                                   [&] { return m_world.SmoothChannel(channel, amount); });
    // Cleared after the edit so an Esc that stopped the smoothing does not stop the next
    // operation.
    g_abortValue = 0;
    return result;
}

int CKVDoc::SetGlobal(int channel, float value)
{
    return EditChannel(StepName(kSetSteps, channel), channel,
                       [&] { return m_world.GlobalSetChannel(channel, value); });
}

int CKVDoc::ClampGlobal(int channel, float low, float high)
{
    return EditChannel(StepName(kClampSteps, channel), channel,
                       [&] { return m_world.ClampChannel(channel, low, high); });
}

int CKVDoc::NoiseGlobal(int channel, int noiseType, float mean, float variance, float except)
{
    return EditChannel(StepName(kNoiseSteps, channel), channel, [&] {
        // Only noiseType 1 passes true; every other value passes false.
        return m_world.AddNoiseToChannel(channel, noiseType == 1, mean, variance, except);
    });
}

int CKVDoc::DeterraceGlobal(int channel, int directions)
{
    // The lambda always returns 0. A channel with no grid changes nothing, so the step is
    // withdrawn and the result is kEditUnchanged.
    const int result = EditChannel(StepName(kDeterraceSteps, channel), channel, [&] {
        // A stop (which clears the abort value) puts the channel back, with no step.
        if (Grid2D* grid = m_world.Channel(channel))
            if (Deterrace(*grid, directions) == kDeterraceStopped)
                g_abortValue.store(kAbortValue);
        return 0;
    });
    // Clears the abort value that a stopped deterrace set inside the lambda.
    g_abortValue.store(0);
    return result;
}

int CKVDoc::Deterrace(Grid2D& grid, int directions)
{
    // The world's selection is passed on with the grid.
    return DeterraceChannelGrid(grid, directions, m_world.selection);
}

} // namespace kv
