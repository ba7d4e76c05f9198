#pragma once

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

// A "VmRSS:"-like line of this process's status, in kilobytes; -1 when missing.
inline long long ProcessStatusKilobytes(std::string_view field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':')
            return std::atoll(line.c_str() + field.size() + 1);
    }
    return -1;
}

// The most this process has held resident so far. The kernel raises its
// high-water mark only at some events (an unmap, the exit), so a resident
// size read earlier, given as atLeast, may lie above it.
inline long long PeakKilobytes(long long atLeast = 0)
{
    return std::max({ProcessStatusKilobytes("VmHWM"), ProcessStatusKilobytes("VmRSS"), atLeast});
}
