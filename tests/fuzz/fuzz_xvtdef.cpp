/* libFuzzer target: the toolkit's window definitions end to end. The input
 * is a definition's text; one that reads is built into a window under the
 * task window, sent its create event and destroyed again, as the program
 * does with its own. Runs on Qt's offscreen platform. */
#include "xvt/xvt.h"
#include "xvt/xvtres.h"
#include "xvt/xvtwin.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

static long quiet_eh(xvt_win, xvt_event*) {
    return 0;
}

static xvt_win task_window() {
    static xvt_win task = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static char name[] = "fuzz_xvtdef";
        static char* argv[] = {name, nullptr};
        xvt_config cfg{0, 0, "kelgui", "Kelmora", "Fuzz"};
        if (!xvt_app_create(1, argv, 0, quiet_eh, &cfg)) std::abort();
        // The task window lives for the run; it goes at exit, so the leak
        // check sees only what an input left behind.
        std::atexit([] { xvt_app_destroy(); });
        return xvt_app_get_task_win();
    }();
    return task;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    xvt_win task = task_window();
    std::unique_ptr<char[]> text(new char[size == 0 ? 1 : size]);
    if (size > 0) std::memcpy(text.get(), data, size);
    std::vector<xvt_res_entry> def;
    if (!xvtres_parse_window(text.get(), size, def)) return 0;
    if (def.empty()) std::abort();
    xvt_win win = xvtwin_build(def, task, quiet_eh, nullptr);
    if (win != nullptr && xvtwin_send_create(win)) xvt_win_destroy(win);
    xvt_app_process_pending_events();
    return 0;
}
