/* Shared by the application's tests: a captured standard output, a fresh
 * entity registry per test, a universe when a case needs engine objects, a
 * toolkit application with the test responder, and the engine clock replaced
 * so that start-up pauses take no time. */
#ifndef TESTS_APP_APPTEST_H
#define TESTS_APP_APPTEST_H

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "model/entity.h"
#include "model/enviro.h"
#include "model/icon.h"
#include "model/light.h"
#include "ui/kelfuncs.h"
#include "kelmora.h"
#include "documents/project.h"
#include "model/follow.h"
#include "model/workspace.h"
#include "ui/edit.h"
#include "ui/quit.h"
#include "model/object.h"
#include "model/select.h"
#include "model/sensor.h"
#include "ui/tools.h"
#include "model/view.h"
#include "model/window.h"

#include "win32/system.h"
#include "xvt/xvt.h"
#include "ziz.h"

#include <gtest/gtest.h>

#include "../stdout_capture.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

/* A whole file as bytes ("" when it cannot be read), and a file written
 * with exactly the given bytes. */
inline std::string read_all(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void write_all(const std::filesystem::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

/* Texts of every responder record of a kind, oldest first. */
inline std::vector<std::string> dialogs_of(int kind) {
    std::vector<std::string> out;
    for (int i = 0; i < xvt_responder_record_count(); ++i)
        if (xvt_responder_record(i)->kind == kind) out.push_back(xvt_responder_record(i)->text);
    return out;
}

inline bool dialog_shown(int kind, const std::string& text) {
    for (const std::string& s : dialogs_of(kind))
        if (s == text) return true;
    return false;
}

/* Every dialog text recorded since the last call, one a line, oldest first;
 * the records are cleared. */
inline std::string dialogs_taken() {
    std::string out;
    for (int i = 0; i < xvt_responder_record_count(); ++i) out += std::string(xvt_responder_record(i)->text) + "\n";
    xvt_responder_clear();
    return out;
}

/* A FIFO whose writer, a child process, waits to hand it bytes: a reader
 * that wrongly opens it with a plain (blocking) open gets the bytes and
 * their end instead of waiting for ever, so the fault shows as a result and
 * never as a hang. The writer is released (a reader end opened without
 * blocking) and reaped at the end, so the bytes must fit in the FIFO's
 * buffer (64 KiB). The child calls only open, write, close and _exit,
 * which a child of a process with threads may. */
class FifoWithWriter {
  public:
    FifoWithWriter(const std::string& path, const std::string& bytes) : path_(path) {
        if (mkfifo(path.c_str(), 0600) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            const int fd = open(path.c_str(), O_WRONLY);
            if (fd >= 0) {
                (void)!write(fd, bytes.data(), bytes.size());
                close(fd);
            }
            _exit(0);
        }
    }
    ~FifoWithWriter() {
        if (pid_ <= 0) return;
        const int fd = open(path_.c_str(), O_RDONLY | O_NONBLOCK);
        int status = 0;
        waitpid(pid_, &status, 0);
        if (fd >= 0) close(fd);
    }
    FifoWithWriter(const FifoWithWriter&) = delete;
    FifoWithWriter& operator=(const FifoWithWriter&) = delete;

    bool ready() const { return pid_ > 0; }

  private:
    std::string path_;
    pid_t pid_ = -1;
};

/* The first lines of the texts of every responder record of a kind: a
 * refused number's warning "Edit field contains invalid value" goes on
 * with the field's label and range, which the tests of that refusal check
 * themselves. */
inline std::vector<std::string> dialog_heads_of(int kind) {
    std::vector<std::string> out;
    for (const std::string& s : dialogs_of(kind)) out.push_back(s.substr(0, s.find('\n')));
    return out;
}

inline bool dialog_head_shown(int kind, const std::string& text) {
    for (const std::string& s : dialog_heads_of(kind))
        if (s == text) return true;
    return false;
}

/* The text of a window's control. */
inline std::string text_of(xvt_win w, long id) {
    char buf[256] = "";
    xvt_win_get_title(xvt_win_get_ctl(w, id), buf, sizeof buf);
    return buf;
}

/* A click on a window's control, handed to its handler as the toolkit
 * reports it. */
inline void click_control(xvt_handler eh, xvt_win win, long id) {
    xvt_event ev{};
    ev.type = XVT_E_CONTROL;
    ev.v.ctl.id = id;
    ev.v.ctl.ci.win = xvt_win_get_ctl(win, id);
    ev.v.ctl.ci.type = xvt_win_get_type(ev.v.ctl.ci.win);
    eh(win, &ev);
}

/* A scroll-bar action (what: XVT_SC_*, pos for the thumb) on a window's
 * vertical bar, or horizontal one, handed to its handler as the toolkit
 * reports it. */
inline void scroll_control(xvt_handler eh, xvt_win win, long id, int what, int pos = 0,
                           bool horizontal = false) {
    xvt_event ev{};
    ev.type = XVT_E_CONTROL;
    ev.v.ctl.id = id;
    ev.v.ctl.ci.win = xvt_win_get_ctl(win, id);
    ev.v.ctl.ci.type = horizontal ? XVT_W_HSCROLL : XVT_W_VSCROLL;
    ev.v.ctl.ci.v.sbar.what = what;
    ev.v.ctl.ci.v.sbar.pos = pos;
    eh(win, &ev);
}

/* How many registry entities match the kind mask. */
inline int count_of(u32 mask) {
    int n = 0;
    for (entity_rec* e = entity_get_next(nullptr, mask); e != nullptr; e = entity_get_next(e, mask))
        ++n;
    return n;
}

/* The registry's lookups by name against a plain walk of the list nodes,
 * newest first: for every name given and every name on the list, under
 * several masks, entity_find_by_name finds what the walk finds and
 * entity_name_is_unique agrees with it. The names that disagree, with the
 * mask, each once. */
inline std::vector<std::string> name_lookups_that_disagree(std::vector<std::string> names) {
    auto walk = [](const std::string& name, u32 mask) -> entity_rec* {
        for (list_node* n = entity_list_get()->last; n != nullptr; n = n->prev) {
            auto* e = (entity_rec*)n->data;
            if ((e->kind & mask) != 0 && name == e->name) return e;
        }
        return nullptr;
    };
    for (list_node* n = entity_list_get()->first; n != nullptr; n = n->next)
        names.push_back(((entity_rec*)n->data)->name);
    std::vector<std::string> wrong;
    for (const std::string& name : names) {
        for (u32 mask : {(u32)KIND_OBJECT, (u32)KIND_LIGHT, (u32)KIND_SENSOR, (u32)KIND_CLIPBOARD_COPY,
                         (u32)(KIND_OBJECT | KIND_CLIPBOARD_COPY), MASK_NAMED, MASK_ALL})
            if (entity_find_by_name(name.c_str(), mask) != walk(name, mask))
                wrong.push_back(name + " in mask " + std::to_string(mask));
        if (entity_name_is_unique(name.c_str(), KIND_OBJECT, nullptr) != (walk(name, MASK_NAMED) == nullptr))
            wrong.push_back(name + " unique");
    }
    std::sort(wrong.begin(), wrong.end());
    wrong.erase(std::unique(wrong.begin(), wrong.end()), wrong.end());
    return wrong;
}

/* A clock that moves one second each time it is read, so busy waits on the
 * engine clock end at once. */
inline std::int64_t fast_clock_ms = 0;
inline std::int64_t fast_clock() {
    return fast_clock_ms += 1000;
}
inline void no_sleep(DWORD) {}

/* A fresh registry (and the responder) for each case. */
class RegistryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        xvt_responder_clear();
        xvt_responder_install();
        selection_clear();
        entity_list_set(list_create("data"));
        tool_window_set(TW_MAIN, nullptr);
        tool_windows_install();
    }
    void TearDown() override {
        selection_clear();
        // Descriptors own their control tables and states: they go through
        // their own free before the list frees the plain records.
        tool_windows_free();
        // The plain free below does not know an entity's exported text
        // (the program frees it with the entity, one at a time).
        for (list_node* n = entity_list_get()->first; n != nullptr; n = n->next) {
            auto* e = (entity_rec*)n->data;
            wzfree(e->vrml_text);
            e->vrml_text = nullptr;
        }
        list_destroy(entity_list_get(), true);
        entity_list_set(nullptr);
        xvt_responder_clear();
    }
    /* A bare record of a kind, as big as the kind's own record, so code that
     * reads the kind's fields finds them zero rather than past the end. */
    entity_rec* make(u32 kind, const char* name) {
        return entity_alloc(record_size(kind), kind, name, "test", __LINE__);
    }
    static std::size_t record_size(u32 kind) {
        switch (kind) {
        case KIND_OBJECT: return sizeof(object_entity);
        case KIND_VPOINT: return sizeof(viewpoint_entity);
        case KIND_SENSOR: return sizeof(sensor_entity);
        case KIND_WINDOW_ZIZ: return sizeof(window_entity);
        case KIND_VERTEX: return sizeof(vertex_entity);
        case KIND_LIGHT: return sizeof(light_entity);
        default: return sizeof(entity_rec);
        }
    }
};

/* A registry and a universe with the icon templates loaded from the
 * project's icons. */
class UniverseTest : public RegistryTest {
  protected:
    void SetUp() override {
        RegistryTest::SetUp();
        {
            StdoutCapture quiet;  // the engine's banner
            ZIZuniverse_new(0, 0);
        }
        static project p;
        std::memset(&p, 0, sizeof p);
        std::snprintf(p.icons_dir, sizeof p.icons_dir, "%s/resources/icons", KEL_SOURCE_DIR);
        workspace_set_project(&p);
    }
    void TearDown() override {
        selection_clear();  // the markers are engine objects
        icons_forget();
        ZIZuniverse_delete();
        workspace_set_project(nullptr);
        RegistryTest::TearDown();
    }
};

/* A toolkit application for the case, with the responder. */
class AppTest : public RegistryTest {
  protected:
    void SetUp() override {
        RegistryTest::SetUp();
        static char name[] = "test_app";
        static char* argv[] = {name, nullptr};
        xvt_config cfg{0, 0, "kelgui", "Kelmora", "Test"};
        ASSERT_TRUE(xvt_app_create(1, argv, 0, idle_eh, &cfg));
    }
    void TearDown() override {
        xvt_app_destroy();
        RegistryTest::TearDown();
    }
    static long idle_eh(xvt_win, xvt_event*) { return 0; }
    static void pump() {
        for (int i = 0; i < 5; ++i) xvt_app_process_pending_events();
    }
    /* A universe without a 3D window (made quietly: the engine prints its
     * banner) and the tool-window descriptors: where the tool-window tests
     * start. */
    static void start_universe_and_tool_windows() {
        {
            StdoutCapture quiet;
            ZIZuniverse_new(0, 0);
        }
        tool_windows_init();
    }
    /* Opens the tool window tw with its handler and lets it show; its window. */
    static xvt_win open_tool_window(tw_id tw, xvt_handler eh) {
        EXPECT_TRUE(tool_window_open(tool_window_get(tw), eh));
        pump();
        return tool_window_get(tw)->window;
    }
    /* Types t into the control id of win. */
    static void type(xvt_win win, long id, const std::string& t) {
        xvt_win_set_title(xvt_win_get_ctl(win, id), t.c_str());
    }
    /* Gives ctl the keyboard focus inside its window and says whether the
     * window holds it there. The window's own focus is asked, not the
     * display's: other programs on the shared test display may take the
     * activation at any moment. */
    static bool focus_on(xvt_win ctl) {
        xvt_win_set_focus(ctl);
        pump();
        return xvt_win_get_focus_in(ctl) == ctl;
    }
};

/* An application with a universe drawn in a 3D window, the icon models,
 * the tool-window descriptors and the start-up environment, as the program
 * has them after start. */
class EnvironmentTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        {
            StdoutCapture quiet;
            ZIZuniverse_new(1, 0);
        }
        static project p;
        std::memset(&p, 0, sizeof p);
        std::snprintf(p.icons_dir, sizeof p.icons_dir, "%s/resources/icons", KEL_SOURCE_DIR);
        workspace_set_project(&p);
        const char* files[ICON_COUNT] = {"",         "light.nff",    "p_light.nff", "light.nff",
                                         "pathicon.nff", "nodeicon.nff", "axis.nff", "polycg.nff",
                                         "view.nff", "plane.nff",    "sphtool1.nff", "halfcyl.nff"};
        for (int i = 0; i < ICON_COUNT; ++i) icon_table_set(i, files[i], i == 0 ? 0 : 1, 1.0f);
        icons_load(true);
        tool_windows_init();
        StdoutCapture quiet;
        environment_init();
        xvt_responder_clear();
    }
    void TearDown() override {
        pump();
        selection_clear();
        icons_forget();
        ZIZuniverse_delete();
        workspace_set_project(nullptr);
        view_set_current(nullptr);
        AppTest::TearDown();
    }
};

/* A quad per colour, side by side, in one object in the scene. */
inline ZIZobject* coloured_object(const std::vector<std::array<u8, 3>>& colours) {
    ZIZobject* o = ZIZobject_begin();
    int k = 0;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        float x = 2.0f * (float)i;
        float p[4][3] = {{x, 0, 0}, {x + 1, 0, 0}, {x + 1, 1, 0}, {x, 1, 0}};
        for (auto& v : p) ZIZobject_addvertex(o, ZIZvertex_new(v));
        ZIZpoly* poly = ZIZpoly_begin(o);
        for (int j = 0; j < 4; ++j) ZIZpoly_addvertex(poly, k + j);
        EXPECT_TRUE(ZIZpoly_close(poly));
        ZIZpoly_setrgb(poly, colours[i][0], colours[i][1], colours[i][2]);
        k += 4;
    }
    EXPECT_TRUE(ZIZobject_close(o, 0, 0));
    ZIZobject_add(o);
    return o;
}

/* A closed cube of side 2 about the origin, as NFF text. */
inline const char* CUBE_NFF =
    "nff\nversion 2.1\ncube\n8\n"
    "-1 -1 -1\n1 -1 -1\n1 1 -1\n-1 1 -1\n-1 -1 1\n1 -1 1\n1 1 1\n-1 1 1\n"
    "6\n"
    "4 0 3 2 1 0xfff\n4 4 5 6 7 0xfff\n4 0 1 5 4 0xfff\n"
    "4 2 3 7 6 0xfff\n4 1 2 6 5 0xfff\n4 0 4 7 3 0xfff\n";

#endif
