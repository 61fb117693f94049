/* xvt/xvthelp.h: help files: topics by number, written in HTML, shown in a
 * help window; topics tied to windows, controls and menu items.
 *
 * Provides:
 *   XVT_HELP_MENU_FIRST .. XVT_HELP_MENU_LAST   the help menu's item ids
 *   xvt_help_open_helpfile, xvt_help_close_helpfile
 *   xvt_help_process_event
 *   xvt_help_display_topic
 *   xvt_help_set_win_assoc, xvt_help_set_menu_assoc
 *   xvthelp_current, xvthelp_window, xvthelp_shown_topic,
 *   xvthelp_last_error, xvthelp_reset           (internal)
 *
 * THE HELP FILE FORMAT
 *
 * A help file is UTF-8 text, lines ended by LF or CRLF:
 *   KELHELP 1                 line 1 exactly: the format and its version
 *   title <text>              optional header line: the help window's title
 *                             (the file's name when absent)
 *   contents <n>              optional header line: the contents topic (the
 *                             first topic when absent); it must exist
 *   # <comment>               header comment; blank header lines are ignored
 *   @topic <n> <title>        begins topic n (1..2147483647) with its title;
 *                             every line up to the next "@topic" line or the
 *                             end of the file is the topic's body, in HTML
 * Header lines come before the first topic; a file has at least one topic
 * and every number once. In a body, <a href="topic:n"> links to topic n;
 * other links are not followed. Files are at most 4 MiB with at most 4096
 * topics; a file that breaks any rule is refused as a whole.
 *
 * Where: xvt_help_open_helpfile takes a file record (xvtfile.h):
 * directory, name and type. The file read is the directory, '/', the name,
 * and, when the name has no '.', '.' and the type ("hlp" when the type is
 * empty). The program's file is "kelgui.hlp".
 *
 * Meanings kept for the callers:
 * - Only a regular file is read as a help file. A topic shows what the file
 *   holds and the program's own pictures (":/..." resources); pictures or
 *   style sheets named by any other path or URL show as missing.
 * - The help window is one top-level window per open help file, made at the
 *   first topic shown, over the centre of the main window (see
 *   xvtwin_centre_on_main), and kept where the user leaves it (hidden when
 *   closed) until the file closes.
 *   It answers no events of the application and never blocks.
 * - A help event shows the topic tied to the control it names, else to its
 *   window, else to the window the event came to, else the contents topic;
 *   over a menu item (help.menu set) the item's topic, else the contents.
 * - The help menu items: XVT_HELP_MENU_CONTENTS shows the contents topic,
 *   XVT_HELP_MENU_INDEX a list of every topic, XVT_HELP_MENU_ON_HELP how to
 *   use the help window, XVT_HELP_MENU_ON_WINDOW the topic tied to the
 *   window the command came to (else the contents). The other ids up to
 *   XVT_HELP_MENU_LAST are kept for the toolkit and are not handled.
 */
#ifndef XVT_XVTHELP_H
#define XVT_XVTHELP_H

#include "xvt/xvtfile.h"
#include "xvt/xvttypes.h"

#include <string>

/* The toolkit's help menu items. */
enum {
    XVT_HELP_MENU_FIRST = 32450,
    XVT_HELP_MENU_CONTENTS = 32450,
    XVT_HELP_MENU_INDEX = 32451,
    XVT_HELP_MENU_ON_HELP = 32452,
    XVT_HELP_MENU_ON_WINDOW = 32453,
    XVT_HELP_MENU_LAST = 32462,
};

/* Opens and reads the help file of spec (see above); flags: 0 (none is
 * defined). Null, reporting nothing, when spec is null or the file is
 * missing, unreadable or refused; xvthelp_last_error tells why. Closed with
 * xvt_help_close_helpfile. */
xvt_help_file xvt_help_open_helpfile(const xvt_file_spec* spec, unsigned long flags);

/* Closes a help file and its window; null and stale handles are
 * accepted. */
void xvt_help_close_helpfile(xvt_help_file help);

/* Handles the help side of an event of window win: help events and the
 * help menu's commands (see above). True when the event was help's and has
 * been handled; false for every other event, a bad help file or a null
 * event. */
bool xvt_help_process_event(xvt_help_file help, xvt_win win, xvt_event* ev);

/* Shows topic in the help window, raising it. False, showing nothing, for
 * a bad help file or a topic the file does not have. */
bool xvt_help_display_topic(xvt_help_file help, long topic);

/* Ties topic to a window or control (topic 0 unties it); flags: 0. False
 * for a bad help file or window. */
bool xvt_help_set_win_assoc(xvt_help_file help, xvt_win win, long topic, unsigned long flags);

/* Ties topic to item item_id of win's menu bar (topic 0 unties it); flags:
 * 0. False for a bad help file or window. */
bool xvt_help_set_menu_assoc(xvt_help_file help, xvt_win win, long item_id, long topic,
                             unsigned long flags);

/* ---- internal to platform/xvt ---- */

class QWidget;

/* The help file opened last that is still open, or null (the event hook
 * receives it). */
xvt_help_file xvthelp_current();

/* The help window of a help file, null while it has none (tests). */
QWidget* xvthelp_window(xvt_help_file help);

/* The topic the help window shows, 0 for none or a page of the layer's own
 * (the index, how to use help). */
long xvthelp_shown_topic(xvt_help_file help);

/* Why the last xvt_help_open_helpfile failed, "" after a success. */
const char* xvthelp_last_error();

/* Closes every help file (tests, the application's end). */
void xvthelp_reset();

/* Parses help file text of len bytes; false with the reason in *why. For
 * tests of the format (the file itself is not kept). */
[[nodiscard]] bool xvthelp_parse(const char* text, std::size_t len, std::string* why);

#endif
