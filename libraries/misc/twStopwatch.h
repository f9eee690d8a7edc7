#pragma once

#include <cstdint>

namespace misc {

// Elapsed wall-clock time from the monotonic high-resolution counter.
class twStopwatch {
public:
    twStopwatch();

    void Start();
    // Seconds since Start; also records the stop count.
    double Stop();
    // The same as Stop.
    double GetElapsedTime();

private:
    std::int64_t frequency_ = 0;
    std::int64_t start_ = 0;
    std::int64_t stop_ = 0;
    double secondsPerTick_ = 0.0;
};

} // namespace misc
