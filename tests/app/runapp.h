/* Shared by the application's tests that run the whole program in process:
 * kelgui's main in a start directory of its own, with a hook called on every
 * pass of the main loop. */
#ifndef TESTS_APP_RUNAPP_H
#define TESTS_APP_RUNAPP_H

#include "apptest.h"
#include "ui/quit.h"

#include "ui/kelmain.h"

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

inline std::vector<std::string> steps;
inline std::function<void(int pass)> on_loop;
inline int loop_pass;

inline void record_step(const char* step) {
    if (std::strcmp(step, "loop") != 0) {
        steps.push_back(step);
        return;
    }
    ++loop_pass;
    if (on_loop) on_loop(loop_pass);
    if (loop_pass > 200) quit_set_requested(1);  // a failing case never hangs
}

/* A menu command chosen in the running program's main window. */
inline void menu_command(long tag) {
    xvt_event ev{};
    ev.type = XVT_E_COMMAND;
    ev.v.cmd.tag = tag;
    main_win_eh(tool_window_get(TW_MAIN)->window, &ev);
}

/* The running program's main-window title. */
inline std::string main_title() {
    char buf[128] = "";
    xvt_win_get_title(tool_window_get(TW_MAIN)->window, buf, sizeof buf);
    return buf;
}

/* Runs kelgui's main in a start directory of its own that holds the icons
 * and the help file, with ZIZMODELS and ZIZIMAGES set unless asked not to. */
class Run : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("kelgui_run_" + std::to_string(getpid()));
        fs::create_directories(dir_ / "world");
        fs::create_directory_symlink(fs::path(KEL_SOURCE_DIR) / "resources/icons", dir_ / "icons");
        fs::copy_file(fs::path(KEL_SOURCE_DIR) / "resources/help/kelgui.hlp", dir_ / "kelgui.hlp");
        old_cwd_ = fs::current_path();
        fs::current_path(dir_);
        std::string world = (dir_ / "world").string();
        setenv("ZIZMODELS", (world + ";/elsewhere").c_str(), 1);
        setenv("ZIZIMAGES", world.c_str(), 1);
        xvt_responder_clear();
        xvt_responder_install();
        w32_set_time_hooks(fast_clock, no_sleep);
        steps.clear();
        on_loop = nullptr;
        loop_pass = 0;
        kelmora_trace = record_step;
    }
    void TearDown() override {
        kelmora_trace = nullptr;
        on_loop = nullptr;
        w32_set_time_hooks(nullptr, nullptr);
        fs::current_path(old_cwd_);
        fs::remove_all(dir_);
        unsetenv("ZIZMODELS");
        unsetenv("ZIZIMAGES");
        xvt_responder_clear();
        // The run's registry outlives its universe: its selection marks name
        // engine objects that are gone. The next fixture must never walk it.
        entity_list_set(nullptr);
        tool_window_set(TW_MAIN, nullptr);
        workspace_set_project(nullptr);
        view_set_current(nullptr);
    }
    std::string run(std::vector<std::string> args) {
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        StdoutCapture out;
        EXPECT_EQ(kelmora_main((int)args.size(), argv.data()), 0);
        std::string text = out.take();
        // Failures inside the run were reported into the captured output.
        if (HasFailure()) std::fputs(text.c_str(), stderr);
        return text;
    }
    fs::path dir_, old_cwd_;
};

#endif
