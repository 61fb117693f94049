// The UDP channel's per-frame operations while the channel is closed: they
// return at once and write nothing.
#include <gtest/gtest.h>

#include "devices/net.h"

namespace {

TEST(NetClosed, FlushAndPollDoNothing) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (int frame = 0; frame < 3; frame++) {
        _ZIZnet_flush();
        _ZIZnet_poll();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

} // namespace
