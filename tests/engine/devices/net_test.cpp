// The UDP channel's per-frame operations while the channel is closed: they
// return at once and write nothing.
#include <gtest/gtest.h>

#include "devices/net.h"
#include "../report_capture.h"

namespace {

TEST(NetClosed, FlushAndPollDoNothing) {
    report_capture_stdout();
    report_capture_stderr();
    for (int frame = 0; frame < 3; frame++) {
        _ZIZnet_flush();
        _ZIZnet_poll();
    }
    EXPECT_EQ(report_captured_stderr(), "");
    EXPECT_EQ(report_captured_stdout(), "");
}

} // namespace
