#include "misc/twStopwatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

TEST(twStopwatch, MeasuresElapsedSeconds) {
    misc::twStopwatch watch;
    watch.Start();
    const double immediate = watch.Stop();
    EXPECT_GE(immediate, 0.0);
    EXPECT_LT(immediate, 0.5);

    watch.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double slept = watch.GetElapsedTime();
    EXPECT_GE(slept, 0.02);
    // Each call measures up to its own moment, from the same start.
    EXPECT_GE(watch.Stop(), slept);
}
