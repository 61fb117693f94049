// The program's run, in process: the task window's create event, universe
// creation with its start-up checks, the main loop and quit.
#include "runapp.h"
#include "ui/quit.h"

#include <cstdio>

#include "ui/menus.h"
#include "model/sensor.h"
#include "xvt/xvtcust.h"
#include "ui/kelmain.h"

namespace {

TEST_F(Run, CreateEventOrderAndBothWindowsThenExit) {
    std::string title;
    bool had_3d_window = false, main_open = false;
    // The windows exist only while the program runs, so the state is copied out in pass 3 and
    // checked after run returns. The locals begin as false or empty, so a loop that never gets to
    // pass 3 fails the checks.
    on_loop = [&](int pass) {
        if (pass != 3) return;
        main_open = tool_window_get(TW_MAIN) != nullptr && tool_window_get(TW_MAIN)->open;
        title = main_title();
        had_3d_window = ZIZuniverse_getwindows() != nullptr;
        menu_command(M_FILE_EXIT);
    };
    // A sensor word, so no mouse fallback warning is due.
    std::string out = run({"kelgui", "-mvm"});
    EXPECT_EQ(steps, (std::vector<std::string>{"help", "project", "descriptors", "main window",
                                               "universe"}));
    EXPECT_TRUE(main_open);
    EXPECT_EQ(title, "Vantor Interface - Win - Untitled.kel");
    EXPECT_TRUE(had_3d_window);
    EXPECT_EQ(loop_pass, 3) << "Exit ends the loop at its next test";
    // Two separate messages: this one has a line break before its text, so neither search can be
    // satisfied by the other's output.
    EXPECT_NE(out.find("Message: \nexiting kelmora\n"), std::string::npos);
    EXPECT_NE(out.find("Message: exiting kelmora\n"), std::string::npos);
    EXPECT_EQ(xvt_app_get_task_win(), nullptr);
    EXPECT_EQ(ZIZuniverse_getwindows(), nullptr);
    for (int i = 0; i < xvt_responder_record_count(); ++i)
        ADD_FAILURE() << "unexpected dialog: " << xvt_responder_record(i)->text;
}

TEST_F(Run, StartUpStateAndDirectories) {
    std::string models_first = (dir_ / "world").string();
    on_loop = [&](int) {
        // EXPECT rather than ASSERT in this callback: a failing ASSERT would return before the
        // quit request at its end, and the loop would go round again.
        EXPECT_EQ(std::string(workspace_project()->directory), models_first);
        EXPECT_EQ(std::string(workspace_project()->model_dir), models_first);
        EXPECT_EQ(std::string(workspace_project()->image_dir), models_first);
        EXPECT_EQ(std::string(workspace_project()->path_dir), models_first);
        EXPECT_STREQ(workspace_project()->model_ext, "nff");
        EXPECT_STREQ(workspace_project()->path_ext, "pth");
        EXPECT_STREQ(workspace_project()->file_name, "Untitled.kel");
        // The icons directory is under the current directory, unlike the four paths above, which
        // start at the first models directory.
        EXPECT_EQ(std::string(workspace_project()->icons_dir), (fs::current_path() / "icons").string());
        EXPECT_EQ(workspace_edit_mode(), 2);
        EXPECT_EQ(workspace_run_state(), 4);
        EXPECT_NE(entity_find_by_name("environment", KIND_ENVIRONMENT), nullptr);
        for (int i = 0; i < ICON_COUNT; ++i) EXPECT_NE(icon_object(i), nullptr) << i;
        const s16* order = ZIZuniverse_getorder();
        EXPECT_EQ(order[0], 3);  // the stage count, then the stages
        EXPECT_EQ(order[1], 2);
        EXPECT_EQ(order[2], 3);
        EXPECT_EQ(order[3], 1);
        quit_set_requested(1);
    };
    run({"kelgui"});
    EXPECT_EQ(loop_pass, 1);
}

TEST_F(Run, LongWordReachesUniverseCreationCutTo99) {
    std::size_t seen = 0;
    on_loop = [&](int) {
        seen = std::strlen(kelmora_kept_argv()[1]);
        quit_set_requested(1);
    };
    run({"kelgui", std::string(150, 'w')});
    EXPECT_EQ(seen, 99u);
}

TEST_F(Run, ModelsUnsetWarnsTwiceAndEndsAfterItsPause) {
    unsetenv("ZIZMODELS");
    // The clock is read before the run because only its advance counts: at least 10000 ms by the
    // end.
    std::int64_t before = fast_clock_ms;
    std::string out = run({"kelgui"});
    EXPECT_GE(fast_clock_ms - before, 10000);
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, "the Models ennvironment variable is not set\n"));
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, "Kelmora will not run without its icons directory\n"));
    EXPECT_NE(out.find("Message: exiting Kelmora - BYE"), std::string::npos);
    EXPECT_EQ(loop_pass, 0) << "the main loop never starts";
    EXPECT_EQ(xvt_app_get_task_win(), nullptr);
    EXPECT_EQ(ZIZuniverse_getwindows(), nullptr);
}

// The main loop's pace on the test's clock: a pass costs 3 ms of it and a
// sleep moves it on by what was asked. With a cap of 60 frames a second,
// one second of the loop runs about 60 passes, the rest of each frame slept
// away; with no cap ("maxframerate" 0) the loop never sleeps.
std::int64_t pace_clock_ms;
// Total of the sleeps asked for, kept apart from pace_clock_ms because that also grows by the 3 ms
// each pass costs. Both are globals because the hooks are plain functions and cannot capture a
// test's locals.
std::int64_t slept_ms;
std::int64_t pace_clock() {
    return pace_clock_ms;
}
void pace_sleep(DWORD ms) {
    pace_clock_ms += ms;
    slept_ms += ms;
}

TEST_F(Run, TheMainLoopRunsAtMostTheFrameCap) {
    for (const char* cap : {"60", "0"}) {
        SCOPED_TRACE(cap);
        {
            // The file has to be complete and closed before run reads it; opening with "w" drops
            // the previous cap's text.
            std::FILE* ini = std::fopen("zazaza.ini", "w");
            ASSERT_NE(ini, nullptr);
            std::fprintf(ini, "[ziz]\nmaxframerate=%s\n", cap);
            std::fclose(ini);
        }
        pace_clock_ms = 0;
        slept_ms = 0;
        w32_set_time_hooks(pace_clock, pace_sleep);
        int passes = 0;
        // -1 means no pass yet. The first pass stores the clock here, so time spent on start-up is
        // not counted in the second.
        std::int64_t loop_start = -1;
        on_loop = [&](int) {
            if (loop_start < 0) loop_start = pace_clock_ms;
            pace_clock_ms += 3;
            // Two limits, one per cap. At 60 the 1000 ms run out first, after about 60 passes.
            // Unpaced, 100 passes take only 300 ms, so the pass count stops it and passes ends at
            // exactly 100.
            if (pace_clock_ms - loop_start <= 1000 && loop_pass <= 100)
                passes++;
            else
                quit_set_requested(1);
        };
        // Must be 0 again for the second cap, or the limit of 100 would already be partly used up.
        loop_pass = 0;
        run({"kelgui", "-mvm"});
        if (cap[0] == '6') {
            // The range leaves room for frames of whole milliseconds: 16 ms gives about 62 passes,
            // 17 ms about 58.
            EXPECT_GE(passes, 50);
            EXPECT_LE(passes, 70);
            EXPECT_GT(slept_ms, 500) << "most of the second is given back";
        } else {
            EXPECT_EQ(passes, 100) << "unpaced, a hundred passes take 300 ms";
            EXPECT_EQ(slept_ms, 0);
        }
        w32_set_time_hooks(fast_clock, no_sleep);
    }
}

TEST_F(Run, ImagesUnsetWarnsAndGoesOn) {
    unsetenv("ZIZIMAGES");
    on_loop = [](int) { quit_set_requested(1); };
    std::int64_t before = fast_clock_ms;
    run({"kelgui"});
    EXPECT_GE(fast_clock_ms - before, 5000);
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, "the Images ennvironment variable is not set\n"));
    EXPECT_EQ(loop_pass, 1);
}

TEST_F(Run, QuitQuestionTable) {
    struct Case {
        bool modified;
        // Answer queued for the question: 1 Save, 2 Discard, 3 Cancel.
        int button;   // 0: no question expected
        bool quits;
    };
    for (const Case& c : std::vector<Case>{{false, 0, true},
                                           {true, 1, false},  // Save refused: still modified
                                           {true, 2, true},   // Discard clears the scene
                                           {true, 3, false}}) {
        // The program runs once per row, so what the last run left is cleared. With an old
        // loop_pass the first pass would not be 1, and the callback would quit before trying
        // anything.
        steps.clear();
        loop_pass = 0;
        xvt_responder_clear();
        bool quit_after = false;
        int asks = 0;
        on_loop = [&](int pass) {
            if (pass != 1) {
                quit_set_requested(1);
                return;
            }
            entity_rec* e = entity_alloc(sizeof(object_entity), KIND_OBJECT, "box1", "test", __LINE__);
            e->modified = c.modified;
            // Queued before quit_program, which asks during the call. An unmodified row queues
            // nothing because no question is due.
            if (c.button != 0) xvt_responder_push_button(c.button);
            quit_program();
            // Read at once, since the second pass sets the same flag itself and would hide a
            // refusal.
            quit_after = quit_requested();
            asks = (int)dialogs_of(XVT_RESP_ASK).size();
            if (c.button == 2) {
                EXPECT_EQ(entity_find_by_name("box1", KIND_OBJECT), nullptr);
            }
        };
        run({"kelgui"});
        EXPECT_EQ(quit_after, c.quits) << c.button;
        EXPECT_EQ(asks, c.button != 0 ? 1 : 0) << c.button;
        if (c.button != 0) {
            EXPECT_TRUE(dialog_shown(XVT_RESP_ASK,
                                     "The project has been modified, would you like to save it"));
        }
    }
}

TEST_F(Run, QuitEventWithoutQueryEndsAtOnce) {
    on_loop = [](int pass) {
        if (pass != 1) return;
        entity_rec* e = entity_alloc(sizeof(object_entity), KIND_OBJECT, "box1", "test", __LINE__);
        // A modified box would bring up the save question on an ordinary exit; here it shows that
        // query = false skips the question.
        e->modified = 1;
        xvt_event ev{};
        ev.type = XVT_E_QUIT;
        ev.v.quit.query = false;
        task_win_eh(xvt_app_get_task_win(), &ev);
    };
    run({"kelgui"});
    // The callback never sets the quit flag, so the event alone must have ended the loop in its
    // first pass.
    EXPECT_EQ(loop_pass, 1);
    EXPECT_TRUE(dialogs_of(XVT_RESP_ASK).empty()) << "no question is asked";
    EXPECT_EQ(xvt_app_get_task_win(), nullptr);
}

TEST_F(Run, ClosingTheMainWindowAsksLikeExit) {
    on_loop = [](int pass) {
        if (pass != 1) {
            quit_set_requested(1);
            return;
        }
        entity_alloc(sizeof(entity_rec), KIND_LIGHT, "l1", "test", __LINE__)->modified = 1;
        xvt_responder_push_button(3);
        xvt_event ev{};
        ev.type = XVT_E_CLOSE;
        main_win_eh(tool_window_get(TW_MAIN)->window, &ev);
        EXPECT_FALSE(quit_requested()) << "Cancel keeps the program running";
    };
    run({"kelgui"});
    // The light is still modified when pass 2 sets the quit flag directly, so a count of 1 also
    // shows that this way out asks nothing.
    EXPECT_EQ(dialogs_of(XVT_RESP_ASK).size(), 1u);
}

}  // namespace

namespace {

TEST(ModelsDir, FirstDirectoryBoundedAndReported) {
    xvt_responder_install();
    struct Case {
        const char* value; // null: unset
        bool ok;
        std::string dir;
        const char* warning;
    };
    // 131 characters, refused as too long. The string is declared outside the loop because the
    // table holds only its c_str() pointer.
    std::string long_dir = "/" + std::string(130, 'm');
    // Only the part before the first semicolon is taken: the first value gives /data/models.
    for (const Case& c : std::vector<Case>{
             {"/data/models;/data/more", true, "/data/models", nullptr},
             {"/data/models", true, "/data/models", nullptr},
             {nullptr, false, "", "ZIZMODELS environment variable not set\n"},
             {long_dir.c_str(), false, "", nullptr},
         }) {
        xvt_responder_clear();
        if (c.value != nullptr) setenv("ZIZMODELS", c.value, 1);
        else unsetenv("ZIZMODELS");
        char buf[PROJECT_PATH_MAX] = "old";
        EXPECT_EQ(models_dir_get(buf, sizeof buf), c.ok);
        if (c.ok) {
            EXPECT_EQ(std::string(buf), c.dir);
        }
        // Each refusal warns exactly once. The long directory's text is not checked, as its row
        // has no warning.
        EXPECT_EQ(dialogs_of(XVT_RESP_WARNING).size(), c.ok ? 0u : 1u);
        if (c.warning != nullptr) {
            EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, c.warning));
        }
    }
    unsetenv("ZIZMODELS");
    xvt_responder_clear();
}

}  // namespace

namespace {

TEST_F(Run, MainWindowMenuCommandsAndEditModeInARunningProgram) {
    bool status_visible_after = true, status_back = false;
    int abouts = 0;
    int mode_after_release = -1;
    std::string bar_none, bar_one, title_modified, title_saved;
    on_loop = [&](int pass) {
        // Work is spread over passes because the title and status bar are read one pass after
        // tool_windows_set_changed(1): the environment is modified in pass 4, for example, and its
        // star is read in pass 5.
        xvt_win mw = tool_window_get(TW_MAIN)->window;
        if (pass == 3) {
            menu_command(M_OPT_STATUSBAR);
            main_state* ms = (main_state*)tool_window_get(TW_MAIN)->state;
            status_visible_after = ms->statusbar_shown != 0;
            menu_command(M_OPT_STATUSBAR);
            status_back = ms->statusbar_shown != 0;
            menu_command(M_HELP_ABOUT);
            // The handle is kept so that the second About can be checked for the same window, not
            // merely for an open one.
            xvt_win first = tool_window_get(TW_ABOUT)->window;
            menu_command(M_HELP_ABOUT);
            if (tool_window_get(TW_ABOUT)->open && tool_window_get(TW_ABOUT)->window == first) abouts = 1;
            xvt_win_destroy(first);
            // The down object button pressed again: released, mode unchanged.
            xvt_toggle_set_state(xvt_win_get_ctl(mw, MAIN_TOGGLE_OBJECT), XVT_TOGGLE_UP);
            xvt_event ev{};
            ev.type = XVT_E_CONTROL;
            ev.v.ctl.id = MAIN_TOGGLE_OBJECT;
            // The handler is called directly, so the event must carry the same up state that was
            // set on the control.
            ev.v.ctl.ci.v.cust.state = XVT_TOGGLE_UP;
            main_win_eh(mw, &ev);
            mode_after_release = workspace_edit_mode();
            tool_windows_set_changed(1);
        }
        if (pass == 4) {
            bar_none = xvtcust_statbar_text(xvt_win_get_ctl(mw, MAIN_STATUSBAR));
            entity_rec* env = entity_find_by_name("environment", KIND_ENVIRONMENT);
            selection_add(env);
            env->modified = 1;
            tool_windows_set_changed(1);
        }
        if (pass == 5) {
            bar_one = xvtcust_statbar_text(xvt_win_get_ctl(mw, MAIN_STATUSBAR));
            title_modified = main_title();
            // Clears the modified flags by hand in place of a save, leaving graphics windows
            // alone. The star must then go from the title, and the Exit in pass 6 has no queued
            // answer because no question is due.
            for (entity_rec* e = entity_get_next(nullptr, MASK_ALL); e != nullptr;
                 e = entity_get_next(e, MASK_ALL))
                if (e->kind != KIND_GRAPHICS_WINDOW) e->modified = 0;
            selection_clear();
            tool_windows_set_changed(1);
        }
        if (pass == 6) {
            title_saved = main_title();
            menu_command(M_FILE_EXIT);
        }
    };
    run({"kelgui"});
    EXPECT_FALSE(status_visible_after);
    EXPECT_TRUE(status_back);
    EXPECT_EQ(abouts, 1) << "About twice gives one window";
    EXPECT_EQ(mode_after_release, 2);
    EXPECT_NE(bar_none.find("\tPick single\tNone"), std::string::npos) << bar_none;
    EXPECT_NE(bar_one.find("\tEnvironment - environment "), std::string::npos) << bar_one;
    EXPECT_EQ(title_modified, "Vantor Interface - Win - Untitled.kel*");
    EXPECT_EQ(title_saved, "Vantor Interface - Win - Untitled.kel");
}

}  // namespace

namespace {

TEST_F(Run, NoSensorWordStartsWithAMouseThatPicks) {
    u8 fly_at_start = 1;
    ZIZsensor* mouse = nullptr;
    std::string name;
    on_loop = [&](int) {
        fly_at_start = sensor_fly_mode();
        mouse = sensor_mouse();
        entity_rec* e = entity_get_next(nullptr, KIND_SENSOR);
        if (e != nullptr) name = e->name;
        quit_set_requested(1);
    };
    // The counters live as long as the process, which here runs many times.
    sensor_counters_reset();
    run({"kelgui"});
    EXPECT_EQ(dialogs_of(XVT_RESP_WARNING),
              std::vector<std::string>{"No sensors found starting with a mouse"});
    // The name holds only because the counters were reset; otherwise the number would go on from
    // earlier runs.
    EXPECT_EQ(name, "mouse1");
    EXPECT_NE(mouse, nullptr);
    EXPECT_EQ(fly_at_start, 0) << "universe creation switches the mouse to picking";
}

TEST_F(Run, DisplayAndSensorWordsOfBothPasses) {
    int mode = 0;
    int sensors = 0;
    on_loop = [&](int) {
        mode = workspace_display_mode();
        // += adds the count of every pass, so the expected 1 also needs the loop to run once.
        sensors += count_of(KIND_SENSOR);
        quit_set_requested(1);
    };
    run({"kelgui", "-n", "-m2v", "-m2v"});
    EXPECT_EQ(mode, 0x20);
    EXPECT_EQ(sensors, 1);
    EXPECT_TRUE(dialogs_of(XVT_RESP_WARNING).empty());
}

}  // namespace
