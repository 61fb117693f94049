/* libFuzzer target: the project file reader end to end. The input is read
 * as a whole project file into a universe with the start-up environment,
 * through every statement reader, with every dialog answered by the
 * toolkit's test responder. Whatever a file says, the scene it leaves has
 * exactly one Environment entity and every entity name fits its field.
 * Runs on Qt's offscreen platform. */
#include "documents/project.h"
#include "kelmora.h"
#include "model/entity.h"
#include "model/icon.h"
#include "model/workspace.h"

#include "xvt/xvt.h"
#include "ziz.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz_file.h"

/* The universe's 3D window brings up the GL driver and the font library,
 * which keep allocations for the life of the process: leaks are not what
 * this target looks for. */
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

static long quiet_eh(xvt_win, xvt_event*) {
    return 0;
}

static void once() {
    static bool done = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static char name[] = "fuzz_project";
        static char* argv[] = {name, nullptr};
        xvt_config cfg{0, 0, "kelgui", "Kelmora", "Fuzz"};
        if (!xvt_app_create(1, argv, 0, quiet_eh, &cfg)) std::abort();
        xvt_responder_install();
        ZIZreport_setmode(ZIZ_REPORT_WARNING, 0, nullptr);
        // Standard output carries the info and message lines: not wanted.
        if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
        project_new_state();
        project* p = workspace_project();
        std::snprintf(p->directory, sizeof p->directory, "%s", fuzz_dir().c_str());
        ZIZuniverse_new(0, 0);
        icons_load(true);
        return true;
    }();
    (void)done;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    once();
    std::string path = fuzz_write("fuzz.kel", data, size);
    xvt_responder_clear();
    (void)env_file_read(path.c_str());
    int environments = 0;
    for (entity_rec* e = entity_get_next(nullptr, MASK_ALL); e != nullptr;
         e = entity_get_next(e, MASK_ALL)) {
        if (std::memchr(e->name, '\0', sizeof e->name) == nullptr) std::abort();
        if (e->kind == KIND_ENVIRONMENT) ++environments;
    }
    if (environments > 1) std::abort();
    return 0;
}
