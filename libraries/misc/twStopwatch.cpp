/*
 * Measures the seconds between Start and Stop from steady_clock's monotonic tick count, using a
 * ticks-to-seconds factor fixed at construction.
 */
#include "misc/twStopwatch.h"

#include <chrono>

namespace misc {

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t Now() {
    return static_cast<std::int64_t>(Clock::now().time_since_epoch().count());
}

} // namespace

twStopwatch::twStopwatch()
    : frequency_(static_cast<std::int64_t>(Clock::period::den / Clock::period::num)),
      secondsPerTick_(1.0 / static_cast<double>(frequency_)) {}

void twStopwatch::Start() {
    start_ = Now();
}

double twStopwatch::Stop() {
    stop_ = Now();
    return static_cast<double>(stop_ - start_) * secondsPerTick_;
}

double twStopwatch::GetElapsedTime() {
    return Stop();
}

} // namespace misc
