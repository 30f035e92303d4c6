#include <gtest/gtest.h>
#include "gwlib/src/mth.h"
TEST(Random, Seed1) { MthSeedRandom(1); EXPECT_EQ(MthRandom(), 41); }
