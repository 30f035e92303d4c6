// GL tests with the generated mech packs in a temporary working directory, the
// course light on and the texture folder chosen, as a race draws them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "gwlib/src/tex.h"
#include "k3/race/course.h"
#include "k3/race/mdl.h"
#include "k3/shell/pf_data.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/datadir.h"
#include "tools/lib/mechgen.h"

class MechGlTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        ASSERT_TRUE(ToolMakeDataDirs(dir_.path()));
        std::string error;
        ASSERT_TRUE(ToolWriteMechs(dir_.path(), nullptr, &error)) << error;
        TexSetExtension("tex");
        CourseInitLight();
        PfSetDataDir(PF_DIR_TEX);
    }
    void TearDown() override {
        MdlFree();
        MdlReset();
        GlTest::TearDown();
    }

    TempDir dir_;
    WorkingDir cwd_{dir_.path()};
};
