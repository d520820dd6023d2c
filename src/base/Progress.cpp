/*
 * Holds the process-wide abort value, a counter of running long operations and the progress hooks,
 * where hooks set for the calling thread take precedence over the global set. The default hooks
 * share one lazily made state: ProgressBegin opens a window through the installed factory,
 * ProgressStep moves it when the percent changes, ProgressPoll drains the event pump and sets the
 * abort value on Esc or a quit request, and ProgressEnd keeps the window's placement for the next
 * one. EscapeWatch installs thread hooks whose poll remembers an abort seen while it lives.
 */
#include "base/Progress.h"

#include "base/ServiceSlots.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace kv {

std::atomic<int> g_abortValue{0};

namespace {
std::atomic<int> g_longOperations{0};
} // namespace

bool LongOperationRunning() { return g_longOperations.load(std::memory_order_relaxed) > 0; }
LongOperationScope::LongOperationScope() { g_longOperations.fetch_add(1, std::memory_order_relaxed); }
LongOperationScope::~LongOperationScope() { g_longOperations.fetch_sub(1, std::memory_order_relaxed); }

namespace {

ProgressHooks g_hooks = DefaultProgressHooks();
thread_local ProgressHooks* t_hooks = nullptr;

struct DefaultState {
    std::unique_ptr<ProgressWindow> window;
    int enabled = 1;
    int divisor = 1;
    int lastPercent = -1;
    int firstWindow = 1;
    std::string placement;
    std::chrono::steady_clock::time_point start;
    std::string text;
    ProgressWindowFactory factory = nullptr;
    ProgressEventPump* pump = nullptr;
};

DefaultState& State()
{
    static DefaultState s;
    return s;
}

void SilentBegin(const char*, int) {}
void SilentEnd() {}
int SilentStep(double, double) { return 0; }
int SilentPoll() { return 0; }

} // namespace

ProgressHooks DefaultProgressHooks() { return {ProgressBegin, ProgressEnd, ProgressStep, ProgressPoll}; }
ProgressHooks SilentProgressHooks() { return {SilentBegin, SilentEnd, SilentStep, SilentPoll}; }
ProgressHooks& GetProgressHooks() { return t_hooks != nullptr ? *t_hooks : g_hooks; }

ProgressHooks* SetThreadProgressHooks(ProgressHooks* hooks)
{
    ProgressHooks* old = t_hooks;
    t_hooks = hooks;
    return old;
}

ProgressHooks SetProgressHooks(const ProgressHooks& hooks)
{
    ProgressHooks old = g_hooks;
    g_hooks = hooks;
    return old;
}

void SetProgressWindowFactory(ProgressWindowFactory factory) { State().factory = factory; }
void SetProgressEventPump(ProgressEventPump* pump) { State().pump = pump; }

void ProgressBegin(const char* text, int stepMode)
{
    DefaultState& s = State();
    const std::string t = text ? text : "";
    // A begin while a window is up only replaces its text; the window stays until the next
    // ProgressEnd.
    if (s.window) {
        s.window->SetText(t);
        return;
    }
    if (s.enabled == 0) {
        s.enabled = 1;
        return;
    }
    // A stepMode of 1 to 99 sets the granularity in percent; any other value, 0 included, gives
    // 10.
    s.divisor = (stepMode > 0 && stepMode < 100) ? stepMode : 10;
    s.lastPercent = -1;
    s.window = s.factory ? s.factory() : nullptr;
    if (s.window) {
        // The first window keeps its own placement; later ones reopen where the previous one
        // closed.
        if (!s.firstWindow && !s.placement.empty())
            s.window->SetPlacement(s.placement);
        s.window->SetText(t);
    }
    s.firstWindow = 0;
    s.start = std::chrono::steady_clock::now();
    s.text = t;
}

void ProgressEnd()
{
    DefaultState& s = State();
    s.enabled = 1;
    if (s.window) {
        s.placement = s.window->GetPlacement();
        s.window.reset();
    }
}

int ProgressStep(double current, double total)
{
    DefaultState& s = State();
    if (!s.window || std::fabs(total) < 1e-20 || s.enabled == 0)
        return 0;
    // Example: 37 of 200 gives 18.5, cast to 18 after clamping to the int range.
    const double ratio = current / total * 100.0;
    if (!std::isfinite(ratio))
        return 0;
    const int percent = static_cast<int>(std::clamp(ratio, -2147483648.0, 2147483647.0));
    if (percent == s.lastPercent)
        return percent;
    s.lastPercent = percent;
    // With divisor 10, percent 18 returns 1 and leaves the window as it is; percent 20 moves it
    // and returns 20.
    if (percent % s.divisor != 0)
        return percent / s.divisor;
    s.window->SetPosition(percent);
    return percent;
}

int ProgressPoll()
{
    DefaultState& s = State();
    if (!s.pump)
        return 0;
    // An Esc ends the loop without being consumed, since WaitingEventIsEscape leaves it queued.
    while (s.pump->EventWaiting()) {
        if (s.pump->WaitingEventIsEscape()) {
            g_abortValue = kAbortValue;
            return -1;
        }
        if (!s.pump->PumpOne()) {
            g_abortValue = kAbortValue;
            return -1;
        }
    }
    return 0;
}

namespace {

// The hooks an EscapeWatch of the thread found in force, and whether an Esc came.
thread_local ProgressHooks t_watchedHooks{};
thread_local bool t_escaped = false;

int WatchingPoll()
{
    // Calls the poll that was in force when the watch began, then notes the abort so that a loop
    // clearing g_abortValue later cannot hide it.
    const int result = t_watchedHooks.poll != nullptr ? t_watchedHooks.poll() : 0;
    if (AbortRequested())
        t_escaped = true;
    return result;
}

} // namespace

EscapeWatch::EscapeWatch()
{
    // The hooks are copied before the thread hooks are replaced, so WatchingPoll never calls
    // itself.
    t_watchedHooks = GetProgressHooks();
    t_escaped = false;
    m_hooks = t_watchedHooks;
    m_hooks.poll = WatchingPoll;
    m_previous = SetThreadProgressHooks(&m_hooks);
}

EscapeWatch::~EscapeWatch() { SetThreadProgressHooks(m_previous); }

bool EscapeWatch::Escaped() const { return t_escaped || AbortRequested(); }

namespace {

const ServiceSlotRegistration kProgressWindowFactorySlot("ProgressWindowFactory", [] { return State().factory != nullptr; });
const ServiceSlotRegistration kProgressEventPumpSlot("ProgressEventPump", [] { return State().pump != nullptr; });

} // namespace

} // namespace kv
