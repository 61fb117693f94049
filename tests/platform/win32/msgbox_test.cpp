// MessageBoxA under the test responder: answers from the script, records
// every call, never shows a box.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "win32/msgbox.h"
#include "win32/qtapp.h"

namespace {

TEST(MessageBoxResponder, AnswersFromTheScriptAndRecords) {
    const int script[] = {IDOK, 7};
    w32_msgbox_respond(script, 2);
    struct Call {
        const char* text;
        const char* caption;
        UINT type;
        int answer;
    };
    const Call calls[] = {
        {"OUT OF MEMORY!", "ZIZ-ERROR", MB_OK | MB_ICONSTOP | MB_TASKMODAL, IDOK},
        {"second\n", "Title", MB_OK, 7},
        {nullptr, nullptr, MB_OK, IDOK}, // script used up: IDOK
    };
    for (const Call& c : calls)
        EXPECT_EQ(MessageBoxA(nullptr, c.text, c.caption, c.type), c.answer);
    ASSERT_EQ(w32_msgbox_count(), 3);
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(w32_msgbox_text(i), calls[i].text ? calls[i].text : "");
        EXPECT_STREQ(w32_msgbox_caption(i), calls[i].caption ? calls[i].caption : "");
        EXPECT_EQ(w32_msgbox_type(i), calls[i].type);
    }
    for (int bad : {-1, 3}) {
        EXPECT_STREQ(w32_msgbox_text(bad), "");
        EXPECT_STREQ(w32_msgbox_caption(bad), "");
        EXPECT_EQ(w32_msgbox_type(bad), 0u);
    }

    // Installing again restarts the script and the record.
    w32_msgbox_respond(script + 1, 1);
    EXPECT_EQ(w32_msgbox_count(), 0);
    EXPECT_EQ(MessageBoxA(nullptr, "again", "T", MB_OK), 7);
    EXPECT_EQ(w32_msgbox_count(), 1);

    w32_msgbox_stop();
    EXPECT_EQ(w32_msgbox_count(), 0);
}

TEST(MessageBoxDeathTest, WithoutADisplayTheTextGoesToStandardError) {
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
            int answer = MessageBoxA(nullptr, "no display", "ZIZ-ERROR", MB_OK | MB_ICONSTOP);
            std::fprintf(stderr, "answer=%d\n", answer);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "^ZIZ-ERROR: no display\nanswer=1\n$");
    GTEST_FLAG_SET(death_test_style, style);
}

} // namespace
