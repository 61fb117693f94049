/* xvt/xvtres.h: window, panel, dialog and menu-bar definitions: our own small
 * plain-text format, one file per definition, embedded with Qt's resource
 * system.
 *
 * Provides:
 *   xvt_res_get_win_def, xvt_res_free_win_def   a definition's entries, for
 *                                               the application (control tables)
 *   xvtres_load_window, xvtres_load_menubar     (internal) read a definition by id
 *   xvtres_parse_window, xvtres_parse_menubar   (internal) parse definition text
 *   xvtres_last_error                           (internal) why the last read failed
 *
 * THE FORMAT
 *
 * Where: a window, panel or dialog with id N is the resource file
 * ":/xvt/winN.kui"; a menu bar with id N is ":/xvt/menuN.kui" (a .qrc with
 * prefix "/xvt" lists them). A file's first statement must name that same id.
 *
 * Text: UTF-8, one statement per line, LF or CRLF. Words are separated by
 * blanks or tabs. '#' outside quotes starts a comment that runs to the end of
 * the line; blank lines are ignored. Texts are written in double quotes, with
 * the escapes \" \\ \n and \t. Numbers are decimal integers with an optional
 * leading '-'.
 *
 * Window, panel or dialog:
 *   window <id> <kind>        first statement; kind is one of
 *                               window  a top-level window
 *                               child   a panel inside the window that creates it
 *                               dialog  a modal dialog
 *   title "<text>"            optional, "" when absent
 *   size <width> <height>     required: the client area, 1..32767 pixels
 *   menubar <id>              optional, windows only: the menu bar definition
 *   flags <flag>...           optional: invisible (starts hidden), disabled
 *   control <kind> <id> <left> <top> <right> <bottom> ["<text>"] [<option>...]
 *                             one control; controls keep the order of their lines.
 *     kind:    button check radio edit text group list hscroll vscroll
 *     rectangle: client co-ordinates; right and bottom lie outside the control
 *     text:    may be left out ("" then), as for scroll bars and lists
 *     options: disabled | invisible
 *              | checked                     check and radio only
 *              | data0 "<text>" | data1 "<text>"   the control's data strings
 *              | limit <n>                   edit only: at most n characters
 *              | align left|center|right     text only (left by default)
 *   Header statements (title, size, menubar, flags) come before the first
 *   control. Control ids are 0..32767 and unique within the definition.
 *
 * Menu bar:
 *   menubar <id>              first statement
 *   menu "<title>" [greyed]   opens a menu; inside a menu, opens a submenu
 *   item <id> "<title>" [greyed] [checked]
 *   separator
 *   end                       closes the innermost open menu
 *   Items and separators lie inside a menu; every menu is closed by the end of
 *   the file; menus nest at most 8 deep. '&' in a title marks the access
 *   letter, "&&" is a literal '&'. Item ids are 1..32767 and unique.
 *
 * Example:
 *   window 157 window
 *   title "Rename "
 *   size 260 90
 *   control text 1 10 12 110 30 "Object Name"
 *   control edit 2 110 10 250 32 "title" limit 39
 *   control button 3 40 50 120 78 "OK"
 *
 * What a reader promises for bad input: a definition that breaks any rule
 * above (unknown word, missing or extra field, number out of range, text too
 * long, unterminated quote, file over 256 KiB or line over 1024 bytes) is
 * refused as a whole, with the line and reason in xvtres_last_error; nothing
 * is truncated, nothing read past the text given.
 */
#ifndef XVT_XVTRES_H
#define XVT_XVTRES_H

#include "xvt/xvttypes.h"

#include <cstddef>
#include <vector>

/* Longest text of an entry (title or control text), terminating zero
 * included. */
#define XVT_RES_TEXT_MAX 256
/* Longest data string, terminating zero included. */
#define XVT_RES_DATA_MAX 64

/* Entry flags. */
enum { XVT_RES_DISABLED = 1, XVT_RES_INVISIBLE = 2, XVT_RES_CHECKED = 4 };

/* Alignment of static texts. */
enum { XVT_ALIGN_LEFT = 0, XVT_ALIGN_CENTER = 1, XVT_ALIGN_RIGHT = 2 };

/* One entry of a definition. Entry 0 is the window itself: type XVT_W_DOC,
 * XVT_W_CHILD or XVT_W_MODAL, its resource id, rect (0, 0, height, width),
 * its title as text, its flags and menu bar. The controls follow in
 * definition order; an entry of type XVT_W_NONE ends the table. */
struct xvt_res_entry {
    int type;        /* xvt_win_type */
    long id;         /* resource id (entry 0) or control id */
    xvt_rect rect;   /* client co-ordinates of the control */
    unsigned flags;  /* XVT_RES_... */
    int limit;       /* edit fields: most characters, 0 for no limit */
    int align;       /* static texts: XVT_ALIGN_... */
    long menubar_id; /* entry 0: menu bar definition, 0 for none */
    char text[XVT_RES_TEXT_MAX];
    char data[2][XVT_RES_DATA_MAX]; /* data strings 0 and 1, "" when absent */
};
static_assert(std::is_trivial_v<xvt_res_entry>);

/* Reads the definition of window, panel or dialog res_id and returns its
 * entries (entry 0, the controls, the end entry); null when it does not
 * exist or is refused. The caller frees the table with
 * xvt_res_free_win_def. */
xvt_res_entry* xvt_res_get_win_def(long res_id);

/* Frees a table of xvt_res_get_win_def; null is accepted. */
void xvt_res_free_win_def(xvt_res_entry* def);

/* ---- internal to platform/xvt ---- */

/* Kinds of menu-bar entries, in file order. */
enum {
    XVTRES_MENU_OPEN = 1,
    XVTRES_MENU_ITEM = 2,
    XVTRES_MENU_SEPARATOR = 3,
    XVTRES_MENU_CLOSE = 4
};
/* Menu-entry flags. */
enum { XVTRES_MENU_GREYED = 1, XVTRES_MENU_CHECKED = 2 };

struct xvtres_menu_entry {
    int kind;       /* XVTRES_MENU_... */
    long id;        /* items: the command id */
    unsigned flags; /* XVTRES_MENU_GREYED, XVTRES_MENU_CHECKED */
    char title[XVT_RES_TEXT_MAX];
};
static_assert(std::is_trivial_v<xvtres_menu_entry>);

/* Parses window definition text of len bytes into out (entry 0 and the
 * controls, without the end entry). False, with out emptied and the reason
 * in xvtres_last_error, for text that breaks the format. */
[[nodiscard]] bool xvtres_parse_window(const char* text, std::size_t len,
                                       std::vector<xvt_res_entry>& out);

/* Parses menu-bar definition text; out holds its id's entries in file order
 * (the menubar statement itself gives no entry); *id receives its id. */
[[nodiscard]] bool xvtres_parse_menubar(const char* text, std::size_t len, long* id,
                                        std::vector<xvtres_menu_entry>& out);

/* Reads and parses ":/xvt/win<res_id>.kui"; refuses a file whose window
 * statement names another id. */
[[nodiscard]] bool xvtres_load_window(long res_id, std::vector<xvt_res_entry>& out);

/* Reads and parses ":/xvt/menu<res_id>.kui" likewise. */
[[nodiscard]] bool xvtres_load_menubar(long res_id, std::vector<xvtres_menu_entry>& out);

/* The reason the last failed parse or load gave, e.g. "line 3: unknown
 * control kind 'slider'"; "" after a success. */
const char* xvtres_last_error();

#endif
