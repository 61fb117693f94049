// Engine services: report texts and levels, the fatal road, allocation,
// frame time, random numbers, directory listings, cursor memory, colours.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/services.h"
#include "run/display.h" // _ZIZdisplay_open, _ZIZdisplay_close
#include "core/settings.h"
#include "core/universe.h"
#include "core/viewstate.h"
#include "render/winproc.h"
#include "win32/msgbox.h"
#include "win32/qtapp.h"
#include "win32/system.h"
#include "win32/winuser.h"
#include "ziz/universe.h"
#include "../report_capture.h"

// The address sanitizer ends the process itself on impossible allocation
// sizes, before the allocator could report them.
#if defined(__SANITIZE_ADDRESS__)
#define KEL_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KEL_UNDER_ASAN 1
#endif
#endif

namespace {

class Services : public ::testing::Test {
  protected:
    void SetUp() override {
        _ZIZservices_reset();
        w32_msgbox_respond(nullptr, 0);
        w32_set_time_hooks(nullptr, nullptr);
    }
    void TearDown() override {
        _ZIZservices_reset();
        w32_msgbox_stop();
        w32_set_time_hooks(nullptr, nullptr);
    }
};

// Reads back everything written to a temporary stream.
std::string stream_text(std::FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string text;
    int c;
    while ((c = std::fgetc(f)) != EOF)
        text.push_back((char)c);
    return text;
}

// ---- Report texts -------------------------------------------------------

struct ReportCase {
    const char* id;
    void (*report)(const char*, ...);
    const char* expected;
};

TEST_F(Services, ReportLevelsWriteTheirExactTexts) {
    const ReportCase cases[] = {
        {"warning", ZIZreport_warning, "ZIZ Warning: Line 12 in 'cube.nff'.\n"},
        {"message", ZIZreport_message, "Line 12 in 'cube.nff'.\n"},
        {"debug", ZIZreport_debug, ""},
    };
    for (const ReportCase& c : cases) {
        SCOPED_TRACE(c.id);
        report_capture_stdout();
        c.report("Line %d in '%s'.\n", 12, "cube.nff");
        EXPECT_EQ(report_captured_stdout(), c.expected);
        EXPECT_EQ(w32_msgbox_count(), 0);
    }
}

TEST_F(Services, DebugWritesNothingWhateverItsFlags) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ZIZreport_setmode(ZIZ_REPORT_DEBUG, ZIZ_REPORT_SHOW | ZIZ_REPORT_STREAM, f);
    report_capture_stdout();
    ZIZreport_debug("hidden %d\n", 1);
    EXPECT_EQ(report_captured_stdout(), "");
    EXPECT_EQ(stream_text(f), "");
    std::fclose(f);
}

TEST_F(Services, LongTextsAreCutToTheBuffer) {
    std::string longest(2000, 'a');
    struct {
        const char* id;
        void (*report)(const char*, ...);
        std::string expected;
    } cases[] = {
        {"message", ZIZreport_message, std::string(511, 'a')},
        {"warning", ZIZreport_warning, "ZIZ Warning: " + std::string(511 - 13, 'a')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        report_capture_stdout();
        c.report("%s", longest.c_str());
        EXPECT_EQ(report_captured_stdout(), c.expected);
    }
}

TEST_F(Services, SetModeChangesOnlyValidRequests) {
    struct Case {
        const char* id;
        int level;
        int flags;
        bool with_stream;
        const char* on_stdout; // what a message then prints
        const char* on_stream;
    };
    const Case cases[] = {
        {"level 0 refused", 0, 0, false, "hi\n", ""},
        {"level 5 refused", 5, 0, false, "hi\n", ""},
        {"stream bit without stream refused", 3, ZIZ_REPORT_STREAM, false, "hi\n", ""},
        {"silenced", 3, 0, false, "", ""},
        {"stream only", 3, ZIZ_REPORT_STREAM, true, "", "hi\n"},
        {"both", 3, ZIZ_REPORT_SHOW | ZIZ_REPORT_STREAM, true, "hi\n", "hi\n"},
        {"stream ignored without its bit", 3, ZIZ_REPORT_SHOW, true, "hi\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        _ZIZservices_reset();
        std::FILE* f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        ZIZreport_setmode(c.level, c.flags, c.with_stream ? f : nullptr);
        report_capture_stdout();
        ZIZreport_message("hi\n");
        EXPECT_EQ(report_captured_stdout(), c.on_stdout);
        EXPECT_EQ(stream_text(f), c.on_stream);
        std::fclose(f);
    }
}

// The sink takes each console line whole, tagged with the stream it would
// have reached, and nothing the console would not have shown.
TEST_F(Services, SinkTakesEveryConsoleLineInsteadOfTheConsole) {
    struct Line {
        int where;
        std::string text;
    };
    std::vector<Line> lines;
    auto sink = [](void* context, int where, const char* text) {
        static_cast<std::vector<Line>*>(context)->push_back({where, text});
    };
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    _ZIZreport_setsink(sink, &lines);
    void* context = nullptr;
    EXPECT_EQ(_ZIZreport_getsink(&context), sink);
    EXPECT_EQ(context, &lines);

    ZIZreport_message("banner %d\n", 7);
    ZIZreport_warning("odd %s\n", "bgcolor");
    ZIZreport_debug("never\n");
    ZIZreport_setmode(ZIZ_REPORT_MESSAGE, ZIZ_REPORT_STREAM, f); // shown no more
    ZIZreport_message("to the stream only\n");
    _ZIZreport_error("%s - error in reading\n", "a.tga");
    _ZIZreport_error(nullptr);
    _ZIZreport_error("%s", std::string(600, 'x').c_str()); // cut to the buffer

    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].where, ZIZ_REPORT_TO_STDOUT);
    EXPECT_EQ(lines[0].text, "banner 7\n");
    EXPECT_EQ(lines[1].where, ZIZ_REPORT_TO_STDOUT);
    EXPECT_EQ(lines[1].text, "ZIZ Warning: odd bgcolor\n");
    EXPECT_EQ(lines[2].where, ZIZ_REPORT_TO_STDERR);
    EXPECT_EQ(lines[2].text, "a.tga - error in reading\n");
    EXPECT_EQ(lines[3].where, ZIZ_REPORT_TO_STDERR);
    EXPECT_EQ(lines[3].text, std::string(ZIZ_REPORT_BUFSIZE - 1, 'x'));
    EXPECT_EQ(stream_text(f), "to the stream only\n"); // streams are not the sink's

    // Null gives the console back: the sink hears nothing more.
    _ZIZreport_setsink(nullptr, &lines);
    EXPECT_EQ(_ZIZreport_getsink(&context), nullptr);
    EXPECT_EQ(context, nullptr);
    ZIZreport_setmode(ZIZ_REPORT_MESSAGE, 0, nullptr);
    ZIZreport_message("silenced anyway\n");
    EXPECT_EQ(lines.size(), 4u);
    std::fclose(f);
}

TEST_F(Services, WarningStreamGetsThePrefixedText) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ZIZreport_setmode(ZIZ_REPORT_WARNING, ZIZ_REPORT_STREAM, f);
    report_capture_stdout();
    ZIZreport_warning("Invalid bgcolor %s.\n", "0x12");
    EXPECT_EQ(report_captured_stdout(), "");
    EXPECT_EQ(stream_text(f), "ZIZ Warning: Invalid bgcolor 0x12.\n");
    std::fclose(f);
}

// Calls the common writer directly, as the wrappers do.
void report_at(int level, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    _ZIZreport(level, format, args);
    va_end(args);
}

TEST_F(Services, FatalLevelAloneShowsTheBoxAndReturns) {
    // The common writer shows the box; ending the program is the fatal
    // report's job, not the writer's.
    report_at(ZIZ_REPORT_FATAL, "%s", "plain");
    ASSERT_EQ(w32_msgbox_count(), 1);
    EXPECT_STREQ(w32_msgbox_caption(0), "ZIZ-ERROR");
    EXPECT_STREQ(w32_msgbox_text(0), "plain");
    EXPECT_EQ(w32_msgbox_type(0), MB_OK | MB_ICONSTOP | MB_TASKMODAL);
}

// ---- The fatal road -----------------------------------------------------

// Stands in for the universe's deletion: records what the box showed, then
// raises a second fatal report, which must come back without a box.
void cleanup_reporting_boxes() {
    std::fprintf(stderr, "cleanup: boxes=%d caption=%s type=%u text=[%s]\n", w32_msgbox_count(),
                 w32_msgbox_caption(0), w32_msgbox_type(0), w32_msgbox_text(0));
    ZIZreport_fatal("second %d", 2);
    std::fprintf(stderr, "after second: boxes=%d\n", w32_msgbox_count());
}

using ServicesDeathTest = Services;

TEST_F(ServicesDeathTest, FatalShowsBoxDeletesUniverseAndExits255) {
    _ZIZservices_setfatalcleanup(cleanup_reporting_boxes);
    EXPECT_EXIT(ZIZreport_fatal("Could not create base window %d\n", 7),
                testing::ExitedWithCode(255),
                "cleanup: boxes=1 caption=ZIZ-ERROR type=8208 text=\\[Could not create base "
                "window 7\n\\]\nafter second: boxes=1\n");
}

TEST_F(ServicesDeathTest, FatalWithoutUniverseStillExits255) {
    EXPECT_EXIT(ZIZreport_fatal("no universe"), testing::ExitedWithCode(255), "");
}

TEST_F(ServicesDeathTest, FatalWithoutDisplayGoesToStandardError) {
    // No responder and no display: the box text goes to standard error. The
    // child is a fresh process of its own, so no Qt application exists yet.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    w32_msgbox_stop();
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            unsetenv("QT_QPA_PLATFORM");
            if (w32_have_display()) {
                // A Qt application made before the test would show a real box.
                std::fprintf(stderr, "a Qt application already exists\n");
                std::exit(2);
            }
            ZIZreport_fatal("Scan.l - group code problem");
        },
        testing::ExitedWithCode(255), "^ZIZ-ERROR: Scan.l - group code problem\n$");
    GTEST_FLAG_SET(death_test_style, style);
}

TEST_F(ServicesDeathTest, FatalWithShowBitClearStillExitsAndWritesItsStream) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ZIZreport_setmode(ZIZ_REPORT_FATAL, ZIZ_REPORT_STREAM, f);
    _ZIZservices_setfatalcleanup([] { std::fprintf(stderr, "boxes=%d\n", w32_msgbox_count()); });
    EXPECT_EXIT({ ZIZreport_fatal("quiet %s", "end"); }, testing::ExitedWithCode(255), "boxes=0");
    // The stream is shared with the dying child, which wrote to it.
    EXPECT_EQ(stream_text(f), "quiet end");
    std::fclose(f);
}

// Tells, as the process ends, whether the universe and its OpenGL context
// are still there.
void report_universe_at_exit() {
    std::fprintf(stderr, "at exit: universe=%d context=%d\n", _ZIZuniverse_get() != nullptr,
                 _ZIZwindow_glcontext() != nullptr);
}

TEST_F(ServicesDeathTest, FatalDeletesALiveUniverseThenExits255) {
    // A fresh process: the universe's windows must not share the display
    // connection of this one.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ZIZuniverse_new(0, 0);
            if (_ZIZuniverse_get() == nullptr || _ZIZwindow_glcontext() == nullptr) {
                std::fprintf(stderr, "no universe to delete\n");
                std::exit(2);
            }
            std::atexit(report_universe_at_exit);
            ZIZreport_fatal("OUT OF MEMORY!");
        },
        testing::ExitedWithCode(255), "at exit: universe=0 context=0\n");
    GTEST_FLAG_SET(death_test_style, style);
}

void cleanup_printing_text() {
    std::fprintf(stderr, "[%s]", w32_msgbox_text(0));
}

TEST_F(ServicesDeathTest, ExhaustedAllocationIsFatalOutOfMemory) {
    _ZIZservices_setfatalcleanup(cleanup_printing_text);
    // A count times size that cannot exist: refused before any allocation.
    EXPECT_EXIT((void)_ZIZmem_calloc(SIZE_MAX / 2, 4), testing::ExitedWithCode(255),
                "^\\[OUT OF MEMORY!\\]$");
#if !defined(KEL_UNDER_ASAN)
    EXPECT_EXIT((void)_ZIZmem_alloc(SIZE_MAX - 64), testing::ExitedWithCode(255),
                "^\\[OUT OF MEMORY!\\]$");
    void* block = _ZIZmem_alloc(16);
    EXPECT_EXIT((void)_ZIZmem_realloc(block, SIZE_MAX - 64), testing::ExitedWithCode(255),
                "^\\[OUT OF MEMORY!\\]$");
    ZIZfree(block);
#endif
}

// ---- Allocation ---------------------------------------------------------

TEST_F(Services, AllocationHandsBackUsableBlocks) {
    void* empty = _ZIZmem_alloc(0);
    EXPECT_NE(empty, nullptr);
    ZIZfree(empty);

    unsigned char* zeros = (unsigned char*)_ZIZmem_calloc(100, 3);
    for (int i = 0; i < 300; i++)
        ASSERT_EQ(zeros[i], 0) << "byte " << i;
    ZIZfree(zeros);

    char* grown = (char*)ZIZmalloc(4);
    std::memcpy(grown, "abc", 4);
    grown = (char*)_ZIZmem_realloc(grown, 1 << 20);
    EXPECT_STREQ(grown, "abc");
    grown[(1 << 20) - 1] = 'z';
    ZIZfree(grown);
    ZIZfree(nullptr);
}

// ---- Time ---------------------------------------------------------------

std::int64_t s_now_ms;
std::vector<DWORD> s_slept;
std::int64_t test_clock() {
    return s_now_ms;
}
void test_sleep(DWORD ms) {
    s_slept.push_back(ms);
}

TEST_F(Services, FrameTimeFollowsTheClock) {
    w32_set_time_hooks(test_clock, test_sleep);
    struct Step {
        std::int64_t now;
        double expected;
    };
    const Step steps[] = {
        {1000, -1.0},  // first call: no earlier stamp
        {1000, 0.004}, // same millisecond: never 0, stamp kept
        {1250, 0.25},  // measured from 1000
        {1250, 0.004}, {1251, 0.001}, {4251, 3.0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "clock " << s.now);
        s_now_ms = s.now;
        EXPECT_DOUBLE_EQ(ZIZtime_frame(), s.expected);
    }
    s_now_ms = 1500;
    EXPECT_DOUBLE_EQ(ZIZtime_now(), 1.5);
}

TEST_F(Services, SleepGoesThroughThePlatformSleep) {
    s_slept.clear();
    w32_set_time_hooks(test_clock, test_sleep);
    ZIZtime_sleep(1000);
    ZIZtime_sleep(0);
    EXPECT_EQ(s_slept, (std::vector<DWORD>{1000, 0}));
}

// ---- Random numbers -----------------------------------------------------

TEST_F(Services, RandomIsTheSameSequenceEveryRun) {
    // The first draws of the generator, worked out by hand from its
    // recurrence with seed 1.
    const int first[] = {16838, 5758, 10113, 17515, 31051};
    for (int expected : first)
        EXPECT_EQ(ZIZrandom(-32768), expected);
}

TEST_F(Services, RandomRemaindersFollowTheDraws) {
    std::vector<int> draws;
    for (int i = 0; i < 500; i++)
        draws.push_back(ZIZrandom(-32768));
    struct Case {
        const char* id;
        int n;
    };
    const Case cases[] = {
        {"ten", 10}, {"one", 1}, {"negative below", -100}, {"negative above", -87634}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        _ZIZservices_reset();
        for (int draw : draws) {
            int r = ZIZrandom(c.n);
            ASSERT_EQ(r, draw % c.n);
            ASSERT_GE(r, 0);
            ASSERT_LT(r, std::abs(c.n));
        }
    }
    // The display step's draw only advances the sequence by one.
    _ZIZservices_reset();
    _ZIZrandom_step();
    EXPECT_EQ(ZIZrandom(-32768), draws[1]);
    EXPECT_EQ(ZIZrandom(0), 0);
}

// ---- Display steps ------------------------------------------------------

// Drops what the window layer still queues (deleting the last window posts a
// quit message), so no later test's universe sees it.
void drain_messages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

TEST_F(Services, DisplayOpensTheBaseWindowAndDrawsOnce) {
    // The generator's second draw from its seed (the first is 16838).
    const int second_draw = 5758;
    struct Case {
        const char* id;
        const char* geometry; // null: the 640 x 480 default
        s16 width, height;
    };
    const Case cases[] = {
        {"default size", nullptr, 640, 480},
        {"size from the settings", "320x200+5+6", 320, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        drain_messages();
        _ZIZservices_reset();
        _ZIZsettings_reset();
        _ZIZview_reset();
        if (c.geometry != nullptr) _ZIZargs_addresource("geometry", c.geometry);
        report_capture_stdout();
        ZIZuniverse_new(0, 0); // runs the display step
        (void)report_captured_stdout();
        ZIZuniverse* universe = _ZIZuniverse_get();
        ASSERT_NE(universe, nullptr);
        EXPECT_EQ(_ZIZview_state()->displaywidth, c.width);
        EXPECT_EQ(_ZIZview_state()->displayheight, c.height);
        EXPECT_FLOAT_EQ(_ZIZview_state()->halfwidth, c.width / 2.0f);
        EXPECT_EQ(universe->display, 0);
        EXPECT_NE(_ZIZwindow_glcontext(), nullptr);
        // Creation drew exactly one value, so the next draw is the second.
        EXPECT_EQ(ZIZrandom(-32768), second_draw);

        ZIZuniverse_delete(); // runs the closing step
        EXPECT_EQ(_ZIZwindow_glcontext(), nullptr);
        _ZIZdisplay_close(); // no context left: nothing to do
        EXPECT_EQ(w32_msgbox_count(), 0);
    }
    _ZIZsettings_reset();
    drain_messages();

    // Without a universe the renderer opens nothing: the draw still happens,
    // but no display size is stored.
    _ZIZservices_reset();
    _ZIZview_reset();
    _ZIZdisplay_open(0, 0);
    EXPECT_EQ(_ZIZview_state()->displaywidth, 0);
    EXPECT_EQ(_ZIZwindow_glcontext(), nullptr);
    EXPECT_EQ(ZIZrandom(-32768), second_draw);
}

// ---- Directory listing --------------------------------------------------

class Listing : public Services {
  protected:
    void SetUp() override {
        Services::SetUp();
        char pattern[] = "/tmp/kel-dirXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        for (const char* name : {"b.txt", "a", "C.dat"}) {
            std::FILE* f = std::fopen((dir + "/" + name).c_str(), "w");
            ASSERT_NE(f, nullptr);
            std::fclose(f);
        }
    }
    void TearDown() override {
        for (const char* name : {"b.txt", "a", "C.dat"})
            std::remove((dir + "/" + name).c_str());
        rmdir(dir.c_str());
        Services::TearDown();
    }
    std::string dir;
};

TEST_F(Listing, ListsEveryEntryThenNullForever) {
    ZIZdirlist* list = ZIZdir_open(dir.c_str());
    ASSERT_NE(list, nullptr);
    std::vector<std::string> names;
    while (const char* name = ZIZdir_next(list))
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "C.dat", "a", "b.txt"}));
    EXPECT_EQ(ZIZdir_next(list), nullptr);
    EXPECT_EQ(ZIZdir_next(list), nullptr);
    ZIZdir_close(list);
}

TEST_F(Listing, RefusesWhatCannotBeListed) {
    struct Case {
        const char* id;
        std::string path;
    };
    const Case cases[] = {
        {"missing directory", dir + "/nothing"},
        {"a file, not a directory", dir + "/a"},
        {"too long for the pattern", dir + "/" + std::string(80, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        report_capture_stdout();
        EXPECT_EQ(ZIZdir_open(c.path.c_str()), nullptr);
        EXPECT_EQ(report_captured_stdout(), ""); // no report
    }
    EXPECT_EQ(ZIZdir_open(nullptr), nullptr);
    EXPECT_EQ(ZIZdir_next(nullptr), nullptr);
    ZIZdir_close(nullptr);
}

// ---- Wait cursor --------------------------------------------------------

TEST_F(Services, WaitCursorIsShownAndTheOldOneComesBack) {
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
    ASSERT_NE(wait, nullptr);
    (void)SetCursor(arrow);

    std::intptr_t before = ZIZcursor_set(ZIZ_CURSOR_WAIT);
    EXPECT_EQ(before, (std::intptr_t)arrow);
    EXPECT_EQ(GetCursor(), wait);

    // The loaders hand the cursor they got back.
    EXPECT_EQ(ZIZcursor_set(before), (std::intptr_t)wait);
    EXPECT_EQ(GetCursor(), arrow);

    // 1 shows the remembered cursor again.
    (void)ZIZcursor_set(ZIZ_CURSOR_WAIT);
    EXPECT_EQ(ZIZcursor_set(ZIZ_CURSOR_RESTORE), (std::intptr_t)wait);
    EXPECT_EQ(GetCursor(), arrow);
    (void)SetCursor(arrow);
}

// ---- Strings and colours ------------------------------------------------

TEST_F(Services, ColourWordsConvert) {
    struct Case {
        int rgb24;
        unsigned rgb12;
        unsigned back;
    };
    const Case cases[] = {
        {0x0000FF, 0x00F, 0x0000FF}, {0xFF0000, 0xF00, 0xFF0000}, {0x123456, 0x135, 0x113355},
        {0xFFFFFF, 0xFFF, 0xFFFFFF}, {0x000000, 0x000, 0x000000}, {0x0F0F0F, 0x000, 0x000000},
        {0x8090A0, 0x89A, 0x8899AA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "0x" << c.rgb24);
        EXPECT_EQ(ZIZcolor_to12(c.rgb24), c.rgb12);
        EXPECT_EQ(ZIZcolor_from12((int)c.rgb12), c.back);
    }
}

TEST_F(Services, LowerCasesInPlace) {
    char name[] = "Cube.NFF-2";
    EXPECT_EQ(ZIZstring_lower(name), name);
    EXPECT_STREQ(name, "cube.nff-2");
    EXPECT_EQ(ZIZstring_lower(nullptr), nullptr);
    ZIZnop();
}

} // namespace
