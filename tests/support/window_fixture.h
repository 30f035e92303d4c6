// Draws on the harness's offscreen window, opened once for a whole suite,
// with the empty data folders in a temporary working directory per test.
#pragma once

#include <gtest/gtest.h>

#include "platform/plat.h"
#include "tests/support/temp_dir.h"
#include "tools/harness/harness.h"
#include "tools/lib/datadir.h"

class SuiteWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { window_ = HarnessOpen(); }
    static void TearDownTestSuite() {
        HarnessClose(window_);
        window_ = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(window_, nullptr);
        ASSERT_TRUE(ToolMakeDataDirs(dir_.path()));
    }

    TempDir dir_;
    WorkingDir cwd_{dir_.path()};
    inline static PlatWindow* window_ = nullptr;
};
