// Waiting, in tests and benchmarks, for something another thread does.
#pragma once

#include <chrono>
#include <thread>

namespace kvtest {

// Calls `step` every millisecond until it returns true, for at most `limit`; false when it
// never did. The bound only ends a wait that would never succeed: it is generous enough for
// a sanitizer build on a busy machine.
template <class Step>
bool WaitUntil(Step step, std::chrono::steady_clock::duration limit = std::chrono::minutes(5))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (step())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

} // namespace kvtest
