/* Help files: the format, opening by file record, showing topics,
 * topics tied to windows, controls and menu items, the help menu's items,
 * and the application event hook seeing the open help file. */
#include "xvtharness.h"

#include "../../scratch_dir.h"
#include "xvt/xvthelp.h"
#include "xvt/xvtmenu.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The record starts zeroed and snprintf cuts each part to its field with a terminator, so an
// overlong path names a different file instead of running over. The three pointers must not be
// null; an empty type is passed as "".
xvt_file_spec spec_of(const char* dir, const char* name, const char* type) {
    xvt_file_spec s{};
    std::snprintf(s.dir.path, sizeof s.dir.path, "%s", dir);
    std::snprintf(s.name, sizeof s.name, "%s", name);
    std::snprintf(s.type, sizeof s.type, "%s", type);
    return s;
}

// A failed open is reported here but does not end the test, since an ASSERT cannot be used in a
// function that returns a value. A caller that needs the file checks the handle itself, and it has
// to close the file.
xvt_help_file open_test_file() {
    xvt_file_spec s = spec_of(KEL_FIXTURES, "test", "hlp");
    xvt_help_file h = xvt_help_open_helpfile(&s, 0);
    EXPECT_NE(h, nullptr) << xvthelp_last_error();
    return h;
}

// With no window yet the result is an empty string, so a title check fails as a comparison and not
// by following a null pointer.
QString window_title(xvt_help_file h) {
    QWidget* w = xvthelp_window(h);
    return w != nullptr ? w->windowTitle() : QString();
}

using XvtHelp = XvtTest;

TEST(XvtHelpFormat, FilesThatBreakTheFormatAreRefused) {
    struct Case {
        const char* id;
        const char* text;
        const char* why; /* "" for a file that reads */
    } const cases[] = {
        {"smallest", "KELHELP 1\n@topic 1 One\n<p>x</p>\n", ""},
        {"CRLF and header lines",
         "KELHELP 1\r\ntitle T\r\ncontents 2\r\n# c\r\n\r\n@topic 1 A\r\n@topic 2 B\r\n", ""},
        {"a topic without a title or body", "KELHELP 1\n@topic 7\n", ""},
        {"wrong magic", "KELHELP 2\n@topic 1 A\n", "line 1: not a help file"},
        {"empty file", "", "line 1: not a help file"},
        {"no topics", "KELHELP 1\ntitle T\n", "no topics"},
        {"topic twice", "KELHELP 1\n@topic 5 A\n@topic 5 B\n", "line 3: topic 5 given twice"},
        {"topic 0", "KELHELP 1\n@topic 0 A\n", "line 2: bad topic number"},
        {"topic too large", "KELHELP 1\n@topic 2147483648 A\n", "line 2: bad topic number"},
        {"number glued to title", "KELHELP 1\n@topic 12ab A\n", "line 2: bad topic number"},
        {"unknown header", "KELHELP 1\nauthor me\n@topic 1 A\n",
         "line 2: unknown or repeated header line"},
        {"title twice", "KELHELP 1\ntitle A\ntitle B\n@topic 1 A\n",
         "line 3: unknown or repeated header line"},
        {"contents missing", "KELHELP 1\ncontents 9\n@topic 1 A\n",
         "the contents topic does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Preset so that a refusal which leaves the reason unwritten fails the comparison below.
        std::string why = "unset";
        bool ok = xvthelp_parse(c.text, std::strlen(c.text), &why);
        EXPECT_EQ(ok, *c.why == '\0');
        if (!ok) {
            EXPECT_EQ(why, c.why);
        }
    }
}

TEST(XvtHelpFormat, CutOffFilesNeverReadPastTheirEnd) {
    // Every prefix is read from an allocation of its own size, so the
    // sanitizer build sees any read past it. A file cut before its first
    // topic number is refused; later cuts may leave a shorter, valid file.
    std::FILE* f = std::fopen(KEL_FIXTURES "/test.hlp", "rb");
    ASSERT_NE(f, nullptr);
    std::string text;
    // The character is kept in an int because a byte 0xFF stored in a char could compare equal to
    // EOF and end the reading early.
    for (int c; (c = std::fgetc(f)) != EOF;)
        text.push_back(static_cast<char>(c));
    std::fclose(f);
    // The offset just after the first digit of the first topic number: "@topic 3" is 8 characters,
    // so a prefix shorter than this holds at most "@topic " with no number and cannot have a
    // topic.
    std::size_t first = text.find("@topic ") + std::strlen("@topic 3");
    // The bounds take in both ends: 0 is the empty file, and text.size() is the whole one, which
    // has to read.
    for (std::size_t n = 0; n <= text.size(); ++n) {
        std::unique_ptr<char[]> copy(new char[n + 1]);
        std::memcpy(copy.get(), text.data(), n);
        std::string why;
        bool ok = xvthelp_parse(copy.get(), n, &why);
        if (n < first) {
            EXPECT_FALSE(ok) << n;
        }
        if (n == text.size()) {
            EXPECT_TRUE(ok) << why;
        }
    }
}

// No main window is opened here, so help has to work without one. Topic 32006 is the fixture's
// contents topic. The checks build on each other: each one that expects no change relies on the
// topic shown just before it.
TEST_F(XvtHelp, AHelpTopicOpensInTheHelpWindow) {
    xvt_help_file h = open_test_file();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(xvthelp_window(h), nullptr) << "no window until a topic is shown";
    ASSERT_TRUE(xvt_help_display_topic(h, 32006));
    QWidget* w = xvthelp_window(h);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(window_title(h), QString("Test Help - Contents"));
    // The help window is itself the text browser, not a frame around one, so the cast is made on
    // the window pointer.
    auto* browser = qobject_cast<QTextBrowser*>(w);
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->toPlainText().contains("See the window"));
    EXPECT_EQ(xvthelp_shown_topic(h), 32006);

    // A link to another topic; links elsewhere are not followed.
    emit browser->anchorClicked(QUrl("topic:101"));
    // Read straight after the signal without pumping events, so the link has to be followed within
    // the emit.
    EXPECT_EQ(xvthelp_shown_topic(h), 101);
    EXPECT_EQ(window_title(h), QString("Test Help - The window"));
    emit browser->anchorClicked(QUrl("http://example.invalid/"));
    EXPECT_EQ(xvthelp_shown_topic(h), 101);

    EXPECT_FALSE(xvt_help_display_topic(h, 999)) << "a topic the file lacks";
    // A failed request must leave the earlier topic on show, not blank the window.
    EXPECT_EQ(xvthelp_shown_topic(h), 101);

    // A QPointer turns null when its object is destroyed. It therefore tells a deleted window from
    // one that is only hidden, which the plain pointer w could not do.
    QPointer<QWidget> gone = w;
    xvt_help_close_helpfile(h);
    pump();
    EXPECT_TRUE(gone.isNull());
    EXPECT_FALSE(xvt_help_display_topic(h, 32006)) << "a closed help file";
    // Closing a second time must do no harm, just as the display call above has to refuse the
    // closed handle.
    xvt_help_close_helpfile(h);
}

TEST_F(XvtHelp, TheHelpWindowOpensOverTheMainWindowAndStaysWhereItIsPut) {
    xvt_win main = open_main_at(600, 420);
    xvt_help_file h = open_test_file();
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(xvt_help_display_topic(h, 32006));
    QWidget* w = xvthelp_window(h);
    ASSERT_NE(w, nullptr);
    // Events are pumped before measuring, so that the window's final place is compared and not the
    // one from before it was laid out.
    pump();
    QPoint want = frame_centre(xvtrec_get(main)->top);
    // The centres may differ by up to 24 pixels on each axis, which leaves room for rounding and
    // window frames.
    EXPECT_NEAR(frame_centre(w).x(), want.x(), 24);
    EXPECT_NEAR(frame_centre(w).y(), want.y(), 24);

    // Moved by the user, it opens there again with the next topic.
    w->move(30, 40);
    pump();
    ASSERT_TRUE(xvt_help_display_topic(h, 101));
    pump();
    // For a top-level widget both move() and pos() count the window frame, so the two points can
    // be compared exactly.
    EXPECT_EQ(w->pos(), QPoint(30, 40));
    xvt_help_close_helpfile(h);
}

// A topic shows what the help file holds and the program's own pictures,
// never another local file: an <img> of /dev/zero grew without end, one of
// a FIFO hung the program. A FIFO named as the help file is refused too.
TEST_F(XvtHelp, TopicsShowNoLocalFilesButTheProgramsOwnPictures) {
    const ScratchDir dir;
    // A real picture is copied into the scratch directory so that the refusals below cannot come
    // from bad image data: the same bytes are accepted as a program resource and refused as a
    // local file.
    std::FILE* in = std::fopen(KEL_SOURCE_DIR "/resources/pictures/1.png", "rb");
    ASSERT_NE(in, nullptr);
    std::string png;
    char chunk[4096];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;)
        png.append(chunk, got);
    std::fclose(in);
    const std::string picture = dir.write("local.png", png);
    const std::string fifo = dir.file("pipe.png");
    // Opening a FIFO for reading blocks until something opens it for writing, and nothing does
    // here. A layer that opened this one would hang the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // One topic names the picture by plain path, by file URL and as a style sheet, then the FIFO,
    // the endless device and the allowed resource. Showing it must return with all of these on the
    // page.
    dir.write("pictures.hlp", "KELHELP 1\n@topic 1 Pictures\n<p>x</p>"
                              "<img src=\"" + picture + "\"><img src=\"file://" + picture + "\">"
                              "<img src=\"" + fifo + "\"><img src=\"/dev/zero\">"
                              "<link rel=\"stylesheet\" href=\"" + picture + "\">"
                              "<img src=\":/pictures/1.png\">\n");
    xvt_file_spec s = spec_of(dir.path().c_str(), "pictures", "hlp");
    xvt_help_file h = xvt_help_open_helpfile(&s, 0);
    ASSERT_NE(h, nullptr) << xvthelp_last_error();
    ASSERT_TRUE(xvt_help_display_topic(h, 1));
    auto* browser = qobject_cast<QTextBrowser*>(xvthelp_window(h));
    ASSERT_NE(browser, nullptr);
    // The loader is also asked directly, because a page that displays does not prove that its
    // pictures were refused. The addresses come with and without the file scheme, since both forms
    // can name a local file.
    for (const QUrl& url : {QUrl::fromLocalFile(QString::fromStdString(picture)),
                            QUrl(QString::fromStdString(picture)),
                            QUrl::fromLocalFile(QString::fromStdString(fifo)),
                            QUrl(QStringLiteral("/dev/zero"))}) {
        EXPECT_FALSE(browser->loadResource(QTextDocument::ImageResource, url).isValid())
            << url.toString().toStdString();
        EXPECT_FALSE(browser->loadResource(QTextDocument::StyleSheetResource, url).isValid())
            << url.toString().toStdString();
    }
    // ":/" and "qrc:/" are two spellings of Qt's built-in resources, and both have to stay usable.
    EXPECT_TRUE(browser->loadResource(QTextDocument::ImageResource, QUrl(":/pictures/1.png")).isValid());
    EXPECT_TRUE(
        browser->loadResource(QTextDocument::ImageResource, QUrl("qrc:/pictures/1.png")).isValid());
    xvt_help_close_helpfile(h);

    xvt_file_spec f = spec_of(dir.path().c_str(), "pipe.png", "");
    EXPECT_EQ(xvt_help_open_helpfile(&f, 0), nullptr) << "a FIFO is no help file";
    // The directory carries the help extension so that the name is found and only its being a
    // directory can cause the refusal.
    ASSERT_EQ(mkdir(dir.file("sub.hlp").c_str(), 0700), 0);
    xvt_file_spec d = spec_of(dir.path().c_str(), "sub", "hlp");
    EXPECT_EQ(xvt_help_open_helpfile(&d, 0), nullptr) << "nor is a directory";
}

TEST_F(XvtHelp, TheFileRecordNamesTheFile) {
    struct Case {
        const char* id;
        const char* dir;
        const char* name;
        const char* type;
        bool opens;
    } const cases[] = {
        {"name and type", KEL_FIXTURES, "test", "hlp", true},
        {"no type: the help type", KEL_FIXTURES, "test", "", true},
        {"a name with its extension", KEL_FIXTURES, "test.hlp", "", true},
        {"directory ending in /", KEL_FIXTURES "/", "test", "hlp", true},
        {"missing", KEL_FIXTURES, "none", "hlp", false},
        {"not a help file", KEL_FIXTURES, "win900.kui", "", false},
        {"the program's own", KEL_SOURCE_DIR "/resources/help", "kelgui", "hlp", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        xvt_file_spec s = spec_of(c.dir, c.name, c.type);
        xvt_help_file h = xvt_help_open_helpfile(&s, 0);
        EXPECT_EQ(h != nullptr, c.opens) << xvthelp_last_error();
        // Reached with a null handle in the cases that do not open, so closing has to accept null.
        xvt_help_close_helpfile(h);
    }
    EXPECT_EQ(xvt_help_open_helpfile(nullptr, 0), nullptr);
    // The program's file has the topic its Help command shows.
    xvt_file_spec s = spec_of(KEL_SOURCE_DIR "/resources/help", "kelgui", "hlp");
    xvt_help_file h = xvt_help_open_helpfile(&s, 0);
    EXPECT_TRUE(xvt_help_display_topic(h, 32006));
    xvt_help_close_helpfile(h);
}

// The topic is looked up from the nearest object outwards: a control's own topic, then its
// window's, then the contents. A menu item without a topic goes straight to the contents, although
// its window has topic 101.
TEST_F(XvtHelp, HelpEventsShowTheTopicTiedToControlWindowOrMenuItem) {
    xvt_help_file h = open_test_file();
    xvt_win w = open_main();
    xvt_win button = xvt_win_get_ctl(w, 1);
    // Control 13 is deliberately given no topic, to show the fallback to its window.
    xvt_win other = xvt_win_get_ctl(w, 13);
    ASSERT_TRUE(xvt_help_set_win_assoc(h, w, 101, 0));
    ASSERT_TRUE(xvt_help_set_win_assoc(h, button, 102, 0));
    ASSERT_TRUE(xvt_help_set_menu_assoc(h, w, 1001, 103, 0));
    EXPECT_FALSE(xvt_help_set_win_assoc(h, nullptr, 1, 0));
    EXPECT_FALSE(xvt_help_set_win_assoc(nullptr, w, 1, 0));

    // The tag is a control or a menu item number depending on the menu flag, so the flag has to be
    // right for the lookup to search the proper set.
    auto help_ev = [](xvt_win obj, long tag, bool menu) {
        xvt_event ev{};
        ev.type = XVT_E_HELP;
        ev.v.help.obj = obj;
        ev.v.help.tag = tag;
        ev.v.help.menu = menu;
        return ev;
    };
    auto command = [](long tag) {
        xvt_event ev{};
        ev.type = XVT_E_COMMAND;
        ev.v.cmd.tag = tag;
        return ev;
    };
    struct Case {
        const char* id;
        xvt_event ev;
        bool handled;
        long topic; /* shown afterwards; 0 for a page of the layer's own */
        const char* title;
    } const cases[] = {
        {"control with a topic", help_ev(button, 1, false), true, 102, "Test Help - The button"},
        {"control without: its window's", help_ev(other, 13, false), true, 101, nullptr},
        {"the window", help_ev(w, 0, false), true, 101, nullptr},
        {"menu item", help_ev(w, 1001, true), true, 103, nullptr},
        {"menu item without: contents", help_ev(w, 1004, true), true, 32006, nullptr},
        {"help menu: contents", command(XVT_HELP_MENU_CONTENTS), true, 32006, nullptr},
        {"help menu: index", command(XVT_HELP_MENU_INDEX), true, 0, "Test Help - Index"},
        {"help menu: using help", command(XVT_HELP_MENU_ON_HELP), true, 0,
         "Test Help - Using help"},
        {"help menu: this window", command(XVT_HELP_MENU_ON_WINDOW), true, 101, nullptr},
        {"help menu id not handled", command(XVT_HELP_MENU_LAST), false, 101, nullptr},
        {"other command", command(1001), false, 101, nullptr},
    };
    // The order of the cases matters, since all share one help file. The two unhandled commands
    // expect 101 only because "this window" has just shown it; placed after the index they would
    // find 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The table is const and the call takes a pointer to a changeable event, so each case
        // works on a copy.
        xvt_event ev = c.ev;
        EXPECT_EQ(xvt_help_process_event(h, w, &ev), c.handled);
        EXPECT_EQ(xvthelp_shown_topic(h), c.topic);
        if (c.title != nullptr) {
            EXPECT_EQ(window_title(h), QString(c.title));
        }
    }
    xvt_event ev = help_ev(w, 0, false);
    EXPECT_FALSE(xvt_help_process_event(nullptr, w, &ev));
    EXPECT_FALSE(xvt_help_process_event(h, w, nullptr));
    // Untied, the window's control falls back to the contents.
    ASSERT_TRUE(xvt_help_set_win_assoc(h, w, 0, 0));
    ev = help_ev(other, 13, false);
    EXPECT_TRUE(xvt_help_process_event(h, w, &ev));
    // Control 13 never had a topic and the window has just lost its own by being set to 0, so the
    // lookup ends at the contents.
    EXPECT_EQ(xvthelp_shown_topic(h), 32006);
    xvt_help_close_helpfile(h);
}

/* The application's hook, as the program installs it: help first. */
bool help_hook(xvt_help_file help, xvt_win win, xvt_event* ev) {
    // The result is inverted: true from the help means the event is used up, while true from the
    // hook lets it go on to the window's handler. With no help file open the help returns false
    // and the handler gets the event.
    return !xvt_help_process_event(help, win, ev);
}

TEST_F(XvtHelp, F1ReachesTheHelpThroughTheApplicationHookWithTheOpenFile) {
    xvt_win w = open_main();
    // Attributes are passed as integers, hence the cast of the function pointer.
    xvt_app_set_attr(XVT_ATTR_EVENT_HOOK, reinterpret_cast<std::intptr_t>(&help_hook));
    // Without a help file the hook hands on null and the handler hears F1.
    key(widget_of(w, 1), Qt::Key_F1);
    ASSERT_EQ(events_of(w, XVT_E_HELP).size(), 1u);
    EXPECT_EQ(xvthelp_current(), nullptr);

    xvt_help_file h = open_test_file();
    // Opening a file makes it the current one, which is how the hook comes to receive it without
    // being told.
    EXPECT_EQ(xvthelp_current(), h);
    xvt_help_set_win_assoc(h, xvt_win_get_ctl(w, 1), 102, 0);
    // The log still holds the F1 event from before the file was opened; without clearing it the
    // check for no help events would fail.
    g_log.clear();
    key(widget_of(w, 1), Qt::Key_F1);
    EXPECT_TRUE(events_of(w, XVT_E_HELP).empty()) << "the help used it up";
    EXPECT_EQ(xvthelp_shown_topic(h), 102);

    // F1 over a highlighted menu item asks for that item's help.
    xvt_help_set_menu_assoc(h, w, 1001, 103, 0);
    QAction* item = xvtmenu_find_action(w, 1001);
    ASSERT_NE(item, nullptr);
    // The action's parent is the menu that holds it, which gives the popup to open without
    // searching the menu bar.
    QMenu* menu = qobject_cast<QMenu*>(item->parent());
    ASSERT_NE(menu, nullptr);
    // popup() returns at once, where exec() would wait for the user. The menu has to be on screen
    // with an active item before F1 is sent to it.
    menu->popup(QPoint(100, 100));
    pump();
    menu->setActiveAction(item);
    key(menu, Qt::Key_F1);
    menu->hide();
    EXPECT_EQ(xvthelp_shown_topic(h), 103);

    // The application's end closes what is still open.
    xvt_app_destroy();
    // The file is not closed by the test itself, so a null here shows that ending the application
    // did it. The old handle is then refused like any closed one.
    EXPECT_EQ(xvthelp_current(), nullptr);
    EXPECT_FALSE(xvt_help_display_topic(h, 32006));
    SetUp(); // TearDown expects an application
}

} // namespace
