/*
 * Smoke test whose single constant check always passes once the program builds and runs.
 */
#include <gtest/gtest.h>
TEST(Placeholder, Builds) { EXPECT_EQ(1, 1); }
