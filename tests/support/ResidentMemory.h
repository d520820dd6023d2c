// The process's resident memory and its peak, for the benchmarks that bound what a piece of
// work holds (Linux /proc).
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

// The field of /proc/self/status ("VmRSS", "VmHWM"), in bytes; -1 when it is not there.
inline long long StatusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.compare(0, key.size(), key) == 0)
            return std::atoll(line.c_str() + key.size()) * 1024;
    return -1;
}

// Starts a measurement: the peak is set back to the present level, which is returned.
inline long long StartPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
    return StatusBytes("VmRSS");
}
