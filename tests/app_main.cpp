/* The application's tests run with one Qt application made by the toolkit
 * first (so the engine's windows and the toolkit's widgets share it), and
 * with engine message boxes answered at once. */
#include "win32/msgbox.h"
#include "xvt/xvt.h"

#include <gtest/gtest.h>

static long idle_eh(xvt_win, xvt_event*) {
    return 0;
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    xvt_config cfg{0, 0, "kelgui", "Kelmora", "Test"};
    if (!xvt_app_create(argc, argv, 0, idle_eh, &cfg)) return 1;
    xvt_app_destroy();
    w32_msgbox_respond(nullptr, 0);
    return RUN_ALL_TESTS();
}
