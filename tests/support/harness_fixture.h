// Races in a test: the generated data set in a temporary working directory,
// the manual clock and the harness's offscreen window. Base is the GoogleTest
// fixture to build on (::testing::TestWithParam<...> for parameterised suites);
// the clock starts at kStartTicks, which seeds the race's random numbers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/plat.h"
#include "tests/support/temp_dir.h"
#include "tools/harness/harness.h"

template <class Base = ::testing::Test, uint32_t kStartTicks = 5000>
class HarnessFixture : public Base {
protected:
    void SetUp() override {
        ASSERT_TRUE(HarnessWriteData(dir_.path()));
        PlatUseManualClock(true, kStartTicks);
        window_ = HarnessOpen();
        ASSERT_NE(window_, nullptr);
    }
    void TearDown() override {
        HarnessClose(window_);
        PlatUseManualClock(false);
    }

    TempDir dir_;
    WorkingDir cwd_{dir_.path()};
    PlatWindow* window_ = nullptr;
};
