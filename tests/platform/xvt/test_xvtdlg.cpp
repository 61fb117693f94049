/* Standard dialogs and modal dialogs from definitions, answered by the test
 * responder; directory records. */
#include "xvtharness.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>

#include <cstring>
#include <string>

namespace {

using XvtDlg = XvtTest;

// One scripted button number should show up in three places: the return value, the record's answer
// and its scripted flag. Buttons count from 1, so 2 means "Discard".
TEST_F(XvtDlg, QuestionWithThreeButtonsIsAnsweredAndRecorded) {
    xvt_responder_push_button(2);
    int answer = xvt_dlg_ask("Save", "Discard", "Cancel",
                             "The project has been modified, would you like to save it");
    EXPECT_EQ(answer, 2);
    ASSERT_EQ(xvt_responder_record_count(), 1);
    const xvt_resp_record* r = xvt_responder_record(0);
    EXPECT_EQ(r->kind, XVT_RESP_ASK);
    EXPECT_STREQ(r->text, "The project has been modified, would you like to save it");
    // The detail field joins the button labels with newlines in button order, so one string shows
    // both which buttons were offered and in what sequence.
    EXPECT_STREQ(r->detail, "Save\nDiscard\nCancel");
    EXPECT_EQ(r->answer, 2);
    EXPECT_TRUE(r->scripted);
    EXPECT_EQ(xvt_responder_script_left(), 0);
}

// When the script gives no usable answer, the result is the number of the last button that exists.
// A null third label leaves two buttons and gives 2; with the second null as well it gives 1. A
// scripted 3 on a two-button question is likewise answered with 2 and recorded as not scripted.
TEST_F(XvtDlg, QuestionDefaultsToItsLastButton) {
    struct Case {
        const char* id;
        const char* b2;
        const char* b3;
        int scripted_button; /* 0: nothing scripted, -1: a text (does not fit) */
        int expect;
        bool scripted;
    } const cases[] = {
        {"empty script, three buttons", "No", "Cancel", 0, 3, false},
        {"empty script, two buttons", "No", nullptr, 0, 2, false},
        {"empty script, one button", nullptr, nullptr, 0, 1, false},
        {"button past the last", "No", nullptr, 3, 2, false},
        {"a text does not answer", "No", "Cancel", -1, 3, false},
        {"first button", "No", "Cancel", 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Without this reset, records from the previous case would break the count of one checked
        // below.
        xvt_responder_clear();
        if (c.scripted_button > 0)
            xvt_responder_push_button(c.scripted_button);
        else if (c.scripted_button < 0)
            xvt_responder_push_text("yes");
        EXPECT_EQ(xvt_dlg_ask("Yes", c.b2, c.b3, "Delete %s : %s?", "Object", "box1"), c.expect);
        ASSERT_EQ(xvt_responder_record_count(), 1);
        // The recorded text is the formatted message, so both %s arguments must already be filled
        // in.
        EXPECT_STREQ(xvt_responder_record(0)->text, "Delete Object : box1?");
        EXPECT_EQ(xvt_responder_record(0)->scripted, c.scripted);
        EXPECT_EQ(xvt_responder_script_left(), 0) << "a scripted answer is used up either way";
    }
}

// Messages have nothing to choose, so the button scripted first must still be waiting at the end.
// The records must also keep call order, because they are compared with the table by index.
TEST_F(XvtDlg, MessagesAreFormattedAndRecordedWithoutTakingAnswers) {
    xvt_responder_push_button(1);
    xvt_dlg_error("Error: in File '%s' at Line %d\n", "kelmora", 42);
    xvt_dlg_warning("Edit field contains invalid value");
    xvt_dlg_note("%s", "Invalid help file, please choose another.");
    // At 3000 characters plus the exclamation mark, this message shows that formatting does not
    // cut long text: the table expects all 3001 characters back.
    std::string long_text(3000, 'x');
    xvt_dlg_warning("%s!", long_text.c_str());
    xvt_dlg_beep();
    struct Row {
        int kind;
        std::string text;
    } const rows[] = {
        {XVT_RESP_ERROR, "Error: in File 'kelmora' at Line 42\n"},
        {XVT_RESP_WARNING, "Edit field contains invalid value"},
        {XVT_RESP_NOTE, "Invalid help file, please choose another."},
        {XVT_RESP_WARNING, long_text + "!"},
        {XVT_RESP_BEEP, ""},
    };
    // This has to be an ASSERT, because the loop indexes rows with the record count and would read
    // past the table if there were more records.
    ASSERT_EQ(xvt_responder_record_count(), static_cast<int>(std::size(rows)));
    for (int i = 0; i < xvt_responder_record_count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(xvt_responder_record(i)->kind, rows[i].kind);
        // The beep row compares against an empty string, so a record without a message must still
        // carry a text pointer that can be read.
        EXPECT_EQ(xvt_responder_record(i)->text, rows[i].text);
    }
    EXPECT_EQ(xvt_responder_script_left(), 1);
    // An index past the last record gives null, so callers can probe without checking the count
    // first.
    EXPECT_EQ(xvt_responder_record(99), nullptr);
}

// The size argument counts the terminating zero, so size 5 leaves four bytes and "abcdefghij"
// becomes "abcd". The accented character takes bytes four and five of its string; keeping four
// bytes would split it, so the whole character is dropped and "abc" remains.
TEST_F(XvtDlg, StringPromptKeepsItsLimitAndGivesNullOnCancel) {
    struct Case {
        const char* id;
        int push; /* 1 text, 2 cancel, 0 nothing */
        const char* text;
        int size;
        const char* expect; /* null: cancelled */
    } const cases[] = {
        {"answered", 1, "cone1", 40, "cone1"},
        {"cut to the buffer", 1, "abcdefghij", 5, "abcd"},
        {"exactly fits", 1, "abcd", 5, "abcd"},
        {"cut before a two-byte character", 1, "abc\xc3\xa9", 5, "abc"},
        {"empty answer", 1, "", 40, ""},
        {"cancelled", 2, nullptr, 40, nullptr},
        {"nothing scripted", 0, nullptr, 40, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        xvt_responder_clear();
        if (c.push == 1)
            xvt_responder_push_text(c.text);
        else if (c.push == 2)
            xvt_responder_push_cancel();
        // The array is larger than the biggest size in the table, 40, so the limit under test is
        // the number passed in and not the real end of the array.
        char buf[64];
        // A marker that shows whether a cancelled prompt wrote to the buffer: the text must
        // survive when null comes back.
        std::strcpy(buf, "untouched");
        char* got = xvt_dlg_string_prompt("Please enter Objects name", "cone2", buf, c.size);
        if (c.expect == nullptr) {
            EXPECT_EQ(got, nullptr);
            EXPECT_STREQ(buf, "untouched");
        } else {
            // Success returns the caller's own buffer, not separate storage, so there is nothing
            // to release.
            EXPECT_EQ(got, buf);
            EXPECT_STREQ(buf, c.expect);
        }
        ASSERT_EQ(xvt_responder_record_count(), 1);
        EXPECT_STREQ(xvt_responder_record(0)->text, "Please enter Objects name");
        // The detail holds the suggested default, not the answer, so it stays "cone2" whichever
        // case ran.
        EXPECT_STREQ(xvt_responder_record(0)->detail, "cone2");
    }
    char small[1];
    EXPECT_EQ(xvt_dlg_string_prompt("x", "", small, 1), nullptr);
}

// The file record is both input and output. It goes in with a starting directory, type and name; a
// chosen file replaces directory and name, a chosen directory replaces the directory and empties
// the name, and a cancel leaves both as they were.
TEST_F(XvtDlg, FileDialogsTellCancelFileAndDirectoryApart) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // Only "sub" is created. The "nope" directory must stay missing, since a file scripted there
    // has to come back as a cancel. The file scene.kel is not created either, so choosing a file
    // to open depends on its directory and not on the file.
    ASSERT_TRUE(QDir(tmp.path()).mkdir("sub"));
    // Paths are compared as plain text further down, so the expected root is put in the same
    // cleaned form first.
    std::string root = QDir::cleanPath(tmp.path()).toStdString();

    struct Case {
        const char* id;
        bool save;
        int push; /* 0 nothing, 1 cancel, 2 file, 3 dir */
        std::string dir;
        const char* name;
        int result;
        std::string expect_dir;
        const char* expect_name;
    } const cases[] = {
        {"open cancelled", false, 1, "", "", XVT_FILE_CANCEL, root, "start.kel"},
        {"open, nothing scripted", false, 0, "", "", XVT_FILE_CANCEL, root, "start.kel"},
        {"open chooses a file", false, 2, root + "/sub", "scene.kel", XVT_FILE_OK, root + "/sub",
         "scene.kel"},
        {"open chooses a directory", false, 3, root + "/sub", "", XVT_FILE_DIR, root + "/sub", ""},
        {"save chooses a file", true, 2, root, "out.wrl", XVT_FILE_OK, root, "out.wrl"},
        {"file in a missing directory", false, 2, root + "/nope", "a.kel", XVT_FILE_CANCEL, root,
         "start.kel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        xvt_responder_clear();
        if (c.push == 1)
            xvt_responder_push_cancel();
        else if (c.push == 2)
            xvt_responder_push_file(c.dir.c_str(), c.name);
        else if (c.push == 3)
            xvt_responder_push_dir(c.dir.c_str());
        // The record is rebuilt for each case, because a successful dialog overwrites it and the
        // next case relies on the starting values.
        xvt_file_spec spec{};
        ASSERT_TRUE(xvt_dir_from_str(root.c_str(), &spec.dir));
        std::strcpy(spec.type, "kel");
        std::strcpy(spec.name, "start.kel");
        int got = c.save ? xvt_dlg_file_save(&spec, "Save project file...")
                         : xvt_dlg_file_open(&spec, "Select project file...");
        EXPECT_EQ(got, c.result);
        EXPECT_EQ(std::string(spec.dir.path), c.expect_dir);
        EXPECT_STREQ(spec.name, c.expect_name);
        ASSERT_EQ(xvt_responder_record_count(), 1);
        const xvt_resp_record* r = xvt_responder_record(0);
        EXPECT_EQ(r->kind, c.save ? XVT_RESP_FILE_SAVE : XVT_RESP_FILE_OPEN);
        // The detail keeps what the caller passed in, as directory, type and name on separate
        // lines. It therefore still says start.kel in the cases where the dialog went on to return
        // scene.kel.
        EXPECT_EQ(std::string(r->detail), root + "\nkel\nstart.kel");
        EXPECT_EQ(r->answer, c.result);
    }
    EXPECT_EQ(xvt_dlg_file_open(nullptr, "x"), XVT_FILE_CANCEL);
}

/* The confirmation dialog of the application, as a handler would run it. */
struct Confirm {
    // The handler is a plain function without a context object, so its results live in static
    // members. They outlast a test, which is why each test using them sets them back to 0 first.
    static inline int answer = 0;
    static inline int closes = 0;
    // Creation relabels two controls, a control event stores the control's id and ends the dialog,
    // and a close is only counted before ending it. Keeping answer and closes apart lets a test
    // tell which way the dialog finished.
    static long eh(xvt_win win, xvt_event* ev) {
        // The event is copied into the log, because the pointer is only known to be good during
        // this call.
        g_log.push_back(Logged{win, *ev});
        switch (ev->type) {
        case XVT_E_CREATE:
            xvt_win_set_title(xvt_win_get_ctl(win, 5), "ENTITY DELETE\n\n Delete Object : box1?");
            xvt_win_set_title(xvt_win_get_ctl(win, 2), "Delete All");
            break;
        case XVT_E_CONTROL:
            answer = static_cast<int>(ev->v.ctl.id);
            // Destroying the window is what lets the modal call return, so both ways out of the
            // dialog have to do it.
            xvt_win_destroy(win);
            break;
        case XVT_E_CLOSE:
            ++closes;
            xvt_win_destroy(win);
            break;
        default:
            break;
        }
        return 0;
    }
};

TEST_F(XvtDlg, ModalDialogIsAnsweredByAClickAndReturnsWhenDestroyed) {
    Confirm::answer = 0;
    Confirm::closes = 0;
    g_log.clear();
    // The scripted control id 3 reaches the handler as a control event, so the same number is
    // expected in Confirm::answer and in the record.
    xvt_responder_push_control(3);
    ASSERT_TRUE(xvt_dlg_create_res(902, Confirm::eh, nullptr));
    EXPECT_EQ(Confirm::answer, 3);
    EXPECT_EQ(Confirm::closes, 0);
    ASSERT_EQ(xvt_responder_record_count(), 1);
    const xvt_resp_record* r = xvt_responder_record(0);
    EXPECT_EQ(r->kind, XVT_RESP_DIALOG);
    EXPECT_STREQ(r->text, "Confirm");
    // These are the labels after the create event: "Delete All" and the long message were set by
    // the handler. The dialog must therefore be recorded after its handler has seen creation.
    EXPECT_STREQ(r->detail, "Yes\nDelete All\nNo\nCancel\nENTITY DELETE\n\n Delete Object : box1?");
    EXPECT_EQ(r->answer, 3);
    // Creation, the control event and destruction make at least three entries. More are allowed,
    // so only the first and last are pinned down.
    ASSERT_GE(g_log.size(), 3u);
    EXPECT_EQ(g_log.front().ev.type, XVT_E_CREATE);
    EXPECT_EQ(g_log.back().ev.type, XVT_E_DESTROY);
    EXPECT_EQ(xvtrec_count(), 2) << "nothing of the dialog is left";
}

// With an empty script the dialog is sent a close event instead of a control event. The handler
// then counts one close and its answer stays 0.
TEST_F(XvtDlg, ModalDialogWithoutAnAnswerIsClosed) {
    Confirm::answer = 0;
    Confirm::closes = 0;
    ASSERT_TRUE(xvt_dlg_create_res(902, Confirm::eh, nullptr));
    EXPECT_EQ(Confirm::answer, 0);
    EXPECT_EQ(Confirm::closes, 1);
    // An answer of -1 marks a dialog that was closed without a control, while a scripted press
    // records the control's id.
    EXPECT_EQ(xvt_responder_record(0)->answer, -1);
    // A handler that ignores the close is destroyed all the same: nothing
    // may wait.
    g_log.clear();
    // The call still returns true here: its result tells whether the dialog could be made, not
    // whether it was answered.
    ASSERT_TRUE(xvt_dlg_create_res(902, logging_eh, nullptr));
    ASSERT_FALSE(g_log.empty());
    EXPECT_EQ(g_log.back().ev.type, XVT_E_DESTROY);
    EXPECT_EQ(xvtrec_count(), 2);
}

// Three refusals: a definition that is a window, an id that yields no dialog, and a missing
// handler. None may leave a trace in the records or the event log.
TEST_F(XvtDlg, ModalDialogsThatCannotBeMadeAreRefused) {
    EXPECT_FALSE(xvt_dlg_create_res(900, logging_eh, nullptr)) << "a window is not a dialog";
    EXPECT_FALSE(xvt_dlg_create_res(4242, logging_eh, nullptr));
    EXPECT_FALSE(xvt_dlg_create_res(902, nullptr, nullptr));
    EXPECT_EQ(xvt_responder_record_count(), 0);
    // The log is not cleared in this test, so the single entry comes from the set-up, and the
    // refused calls must not have sent logging_eh anything.
    EXPECT_TRUE(g_log.size() == 1u) << "only the task window's create event";
}

/* A dialog whose button asks a question: the answers are used in order. */
struct Nested {
    static inline int asked = 0;
    static long eh(xvt_win win, xvt_event* ev) {
        if (ev->type == XVT_E_CONTROL) {
            // The question is asked while the outer dialog is still open, so it takes the next
            // script entry after the one that pressed the control.
            asked = xvt_dlg_ask("Change", "OK", nullptr, "Convert to %s?", "wood.tga");
            xvt_win_destroy(win);
        } else if (ev->type == XVT_E_CLOSE) {
            xvt_win_destroy(win);
        }
        return 0;
    }
};

/* Where a dialog stood when its handler first saw it. */
struct Placed {
    static inline QRect frame;
    static long eh(xvt_win win, xvt_event* ev) {
        // The frame is read during the create event, so the dialog must already be in its final
        // place by then; a later move would go unnoticed here.
        if (ev->type == XVT_E_CREATE) frame = xvtrec_get(win)->top->frameGeometry();
        // These tests script nothing, so the dialog receives a close, and destroying it here ends
        // the modal call.
        if (ev->type == XVT_E_CLOSE) xvt_win_destroy(win);
        return 0;
    }
};

TEST_F(XvtDlg, ModalDialogOpensOverTheMainWindowsCentre) {
    const QRect usable = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* id;
        bool main;
        int left, top;
    } const cases[] = {
        {"main window near the top-left", true, 40, 60},
        {"main window low on the right", true, 700, 520},
        {"no main window: the screen's centre", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        xvt_win main = c.main ? open_main_at(c.left, c.top) : nullptr;
        // The frame is static, so it is emptied first; otherwise the position from the previous
        // case could pass for this one.
        Placed::frame = QRect();
        ASSERT_TRUE(xvt_dlg_create_res(902, Placed::eh, nullptr));
        ASSERT_FALSE(Placed::frame.isNull());
        // The target is the centre of the main window's whole frame, or the centre of the usable
        // screen area when no main window is open.
        QPoint want = main != nullptr ? frame_centre(xvtrec_get(main)->top) : usable.center();
        // A tolerance of 24 pixels each way leaves room for frame sizes and rounding while still
        // telling the three cases apart.
        EXPECT_NEAR(Placed::frame.center().x(), want.x(), 24);
        EXPECT_NEAR(Placed::frame.center().y(), want.y(), 24);
        xvt_win_destroy(main);
        // Pending events are run now, so the destroyed main window has gone before the next case
        // opens its own.
        pump();
    }
}

TEST_F(XvtDlg, ModalDialogOverAMainWindowOffTheEdgeStaysOnTheScreen) {
    const QRect usable = QGuiApplication::primaryScreen()->availableGeometry();
    // The main window starts 150 pixels from the right edge and 100 from the bottom. The whole
    // dialog frame must still fit in the usable area, so centring on the main window is not the
    // only rule.
    open_main_at(usable.right() - 150, usable.bottom() - 100);
    Placed::frame = QRect();
    ASSERT_TRUE(xvt_dlg_create_res(902, Placed::eh, nullptr));
    ASSERT_FALSE(Placed::frame.isNull());
    EXPECT_TRUE(usable.contains(Placed::frame)) << Placed::frame.x() << "," << Placed::frame.y();
}

TEST_F(XvtDlg, DialogsInsideDialogsTakeTheScriptInOrder) {
    // Order matters: the dialog takes the control entry first, and the question asked by its
    // handler then takes the button entry.
    xvt_responder_push_control(1);
    xvt_responder_push_button(2);
    ASSERT_TRUE(xvt_dlg_create_res(902, Nested::eh, nullptr));
    EXPECT_EQ(Nested::asked, 2);
    ASSERT_EQ(xvt_responder_record_count(), 2);
    // The dialog opened first but is recorded second. Records follow the order in which answers
    // are completed, so a nested question comes before the dialog that asked it.
    EXPECT_EQ(xvt_responder_record(0)->kind, XVT_RESP_ASK);
    EXPECT_STREQ(xvt_responder_record(0)->text, "Convert to wood.tga?");
    EXPECT_EQ(xvt_responder_record(1)->kind, XVT_RESP_DIALOG);
}

/* A dialog shown for real: a timer of the task window, whose events keep
 * arriving inside the dialog's own loop, presses its button; after enough
 * ticks it destroys the dialog outright, so the test cannot hang. */
struct Real {
    static inline xvt_win dialog = nullptr;
    static inline int ticks = 0;
    static inline int pressed = 0;
    static long dialog_eh(xvt_win win, xvt_event* ev) {
        // Keeping the handle lets the timer code, which runs for another window, find the dialog.
        if (ev->type == XVT_E_CREATE) dialog = win;
        if (ev->type == XVT_E_CONTROL) {
            pressed = static_cast<int>(ev->v.ctl.id);
            xvt_win_destroy(win);
        }
        return 0;
    }
    static void tick() {
        ++ticks;
        // Ticks may arrive before the dialog exists or after it has gone. The type check skips
        // both, since a destroyed handle reports XVT_W_NONE.
        if (xvt_win_get_type(dialog) != XVT_W_MODAL) return;
        // The test is for exactly 2, so the button is clicked once and not on each later tick. If
        // that click does not end the dialog, tick 201 destroys it.
        if (ticks == 2) {
            QWidget* b = xvtrec_widget(xvt_win_get_ctl(dialog, 4));
            click_at(b, QPoint(b->width() / 2, b->height() / 2));
        } else if (ticks > 200) {
            xvt_win_destroy(dialog);
        }
    }
};

TEST_F(XvtDlg, ModalDialogShownForRealReturnsWhenDestroyed) {
    // With the responder in place the script would answer at once; removing it makes the dialog
    // run its own event loop.
    xvt_responder_remove();
    g_react = [](xvt_win win, xvt_event* ev) {
        if (ev->type == XVT_E_TIMER) Real::tick();
    };
    // The timer has to exist before the dialog is opened, because the create call does not return
    // until something inside its loop destroys the dialog.
    long timer = xvt_timer_create(task, 20);
    ASSERT_GT(timer, 0);
    ASSERT_TRUE(xvt_dlg_create_res(902, Real::dialog_eh, nullptr));
    xvt_timer_destroy(timer);
    // Only a control event sets this value. Had the dialog ended through the tick limit it would
    // still be 0, so 4 proves that the click arrived.
    EXPECT_EQ(Real::pressed, 4);
    EXPECT_GE(Real::ticks, 2);
    EXPECT_EQ(xvt_win_get_type(Real::dialog), XVT_W_NONE);
}

TEST(XvtDir, ConversionsBetweenTextAndDirectories) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    std::string root = QDir::cleanPath(tmp.path()).toStdString();
    ASSERT_TRUE(QDir(tmp.path()).mkdir("models"));

    xvt_dir d{};
    ASSERT_TRUE(xvt_dir_from_str("", &d));
    EXPECT_EQ(std::string(d.path), QDir::cleanPath(QDir::currentPath()).toStdString());
    xvt_dir def{};
    ASSERT_TRUE(xvt_dir_get_default(&def));
    EXPECT_STREQ(def.path, d.path);

    struct Case {
        const char* id;
        std::string text;
        bool ok;
        std::string expect;
    } const cases[] = {
        {"plain", root + "/models", true, root + "/models"},
        {"trailing slash", root + "/models/", true, root + "/models"},
        {"dot segments", root + "/models/../models/.", true, root + "/models"},
        {"missing", root + "/nope", false, ""},
        {"a file is no directory", root + "/file.txt", false, ""},
        {"too long", "/" + std::string(XVT_PATH_MAX, 'a'), false, ""},
    };
    // The table above holds only path texts, so the file can be made here, as long as it exists
    // before the loop runs. It shows that an existing path is refused when it is not a directory.
    QFile f(QString::fromStdString(root + "/file.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        xvt_dir out;
        // A failed conversion must leave the output alone, and this marker makes any partial write
        // visible.
        std::strcpy(out.path, "unchanged");
        EXPECT_EQ(xvt_dir_from_str(c.text.c_str(), &out), c.ok);
        EXPECT_EQ(std::string(out.path), c.ok ? c.expect : std::string("unchanged"));
    }

    xvt_dir m{};
    ASSERT_TRUE(xvt_dir_from_str((root + "/models").c_str(), &m));
    std::string want = root + "/models";
    // One byte more than the text is the smallest buffer that holds it with its terminating zero,
    // so success here fixes the limit exactly.
    std::vector<char> exact(want.size() + 1);
    ASSERT_TRUE(xvt_dir_to_str(&m, exact.data(), static_cast<int>(exact.size())));
    EXPECT_EQ(std::string(exact.data()), want);
    char small[4] = "abc";
    // A path that does not fit is refused whole and the buffer keeps "abc". The string prompt
    // differs: it shortens its answer to fit.
    EXPECT_FALSE(xvt_dir_to_str(&m, small, sizeof small));
    EXPECT_STREQ(small, "abc");
    EXPECT_FALSE(xvt_dir_from_str(nullptr, &m));
}

} // namespace
