/* xvt/xvttypes.h: the handles, small records, event record and codes of the
 * toolkit layer that the application's windows are written against.
 *
 * Provides (types and constants only, no functions):
 *   xvt_win, xvt_help_file, xvt_image   opaque handles
 *   xvt_color                       colours as 0xRRGGBB
 *   xvt_point, xvt_rect             geometry in pixels (16-bit, vertical first)
 *   xvt_win_type                    kinds of windows and controls (XVT_W_...)
 *   xvt_event and its codes         XVT_E_... with the detail records
 *   xvt_handler, xvt_event_hook     the window handler and the application
 *                                   event hook
 *
 * Meanings the callers rely on: the event codes create 0, destroy 1, close 5,
 * command 13, quit 17 (with its query flag), help 18 and user 19 are fixed;
 * the others are this layer's own. Rectangles are top, left, bottom, right
 * with the right and bottom edges outside the area, so a rectangle's width is
 * right - left. Points are vertical, then horizontal.
 *
 * NOTE: handles are opaque and never reused within a run: a handle of a
 * destroyed window or control makes every call fail (null, false, -1) instead
 * of reaching freed memory.
 */
#ifndef XVT_XVTTYPES_H
#define XVT_XVTTYPES_H

#include <cstdint>
#include <type_traits>

/* A window, child panel, dialog, control, the task window or the screen. */
typedef struct xvt_win_tag* xvt_win;
/* An open help file (xvthelp.h); the event hook receives the one open. */
typedef struct xvt_help_tag* xvt_help_file;
/* An image in memory (xvtimage.h). */
typedef struct xvt_image_tag* xvt_image;

/* A colour: red in bits 16-23, green in 8-15, blue in 0-7 (0xRRGGBB); the
 * top byte is not used and must be 0. */
typedef std::uint32_t xvt_color;

/* A point in pixels: v vertical (down), h horizontal (right). */
struct xvt_point {
    std::int16_t v;
    std::int16_t h;
};
static_assert(std::is_trivial_v<xvt_point>);

/* A rectangle in pixels; right and bottom lie just outside it. */
struct xvt_rect {
    std::int16_t top;
    std::int16_t left;
    std::int16_t bottom;
    std::int16_t right;
};
static_assert(std::is_trivial_v<xvt_rect>);

/* Kinds of windows and controls, as xvt_win_get_type answers and as resource
 * definitions name their entries. XVT_W_NONE answers for a bad handle and
 * ends an entry table. */
enum xvt_win_type {
    XVT_W_NONE = 0,
    XVT_W_TASK = 1,     /* the task window: no widget, parent of top windows */
    XVT_W_SCREEN = 2,   /* the screen, for its client rectangle */
    XVT_W_DOC = 3,      /* a top-level window */
    XVT_W_CHILD = 4,    /* a panel inside another window, without title */
    XVT_W_MODAL = 5,    /* a modal dialog */
    XVT_W_BUTTON = 10,  /* push button */
    XVT_W_CHECK = 11,   /* check box */
    XVT_W_RADIO = 12,   /* radio button */
    XVT_W_EDIT = 13,    /* single-line edit field */
    XVT_W_TEXT = 14,    /* static text */
    XVT_W_GROUP = 15,   /* group box */
    XVT_W_LIST = 16,    /* list box */
    XVT_W_HSCROLL = 17, /* horizontal scroll bar */
    XVT_W_VSCROLL = 18, /* vertical scroll bar */
    XVT_W_ICON = 19,    /* a picture control; no definition makes one yet */
    XVT_W_TOGGLE = 20,  /* picture toggle button of the custom-control kit */
    XVT_W_TOOLBAR = 21, /* toolbar of the custom-control kit */
    XVT_W_STATBAR = 22, /* status bar of the custom-control kit */
};

/* Event codes. */
enum {
    XVT_E_CREATE = 0,     /* the window exists with its controls */
    XVT_E_DESTROY = 1,    /* the window is going; it and its controls still answer */
    XVT_E_FOCUS = 2,      /* the top window became active or inactive */
    XVT_E_SIZE = 3,       /* the client area changed size */
    XVT_E_UPDATE = 4,     /* part of the client area must be drawn again */
    XVT_E_CLOSE = 5,      /* the close box: the window stays until destroyed */
    XVT_E_MOUSE_DOWN = 6, /* a button pressed over the client area */
    XVT_E_MOUSE_UP = 7,   /* a button released */
    XVT_E_MOUSE_MOVE = 8, /* the pointer moved over the client area */
    XVT_E_CHAR = 10,      /* a character, Tab (9) and Enter (13) included */
    XVT_E_CONTROL = 12,   /* a control reports something (details below) */
    XVT_E_COMMAND = 13,   /* a menu item was chosen */
    XVT_E_TIMER = 15,     /* a timer of the window ran out */
    XVT_E_QUIT = 17,      /* the application is asked to end */
    XVT_E_HELP = 18,      /* help was asked for (F1) */
    XVT_E_USER = 19,      /* an event of the application's own */
};

/* Mouse buttons of mouse events. */
enum { XVT_BUTTON_LEFT = 0, XVT_BUTTON_RIGHT = 1, XVT_BUTTON_MIDDLE = 2 };

/* Scroll-bar actions of control events. Left counts as up, right as down. */
enum xvt_sbar_action {
    XVT_SC_LINE_UP = 0,
    XVT_SC_LINE_DOWN = 1,
    XVT_SC_PAGE_UP = 2,
    XVT_SC_PAGE_DOWN = 3,
    XVT_SC_THUMB = 4,       /* the thumb was released at pos */
    XVT_SC_THUMB_TRACK = 5, /* the thumb is being dragged, now at pos */
};

/* What a control reports. Only the detail record of its type is filled. */
struct xvt_ctl_info {
    int type;    /* xvt_win_type of the control */
    xvt_win win; /* the control itself */
    union {
        struct {
            int what; /* xvt_sbar_action */
            int pos;  /* thumb position (thumb actions), else the bar's position */
        } sbar;
        struct {
            bool focus_change; /* true: focus gained or lost; false: text typed */
            bool active;       /* with focus_change: true gained, false lost */
        } edit;
        struct {
            int index;      /* selected row, -1 for none */
            bool dbl_click; /* a double click chose the row */
        } list;
        struct {
            long button; /* toolbars: the id of the button clicked; toggles: 0 */
            int state;   /* the button's state after the click (XVT_TOGGLE_...) */
        } cust;
    } v;
};

struct xvt_event {
    int type; /* XVT_E_... */
    union {
        struct {
            xvt_point where; /* client co-ordinates */
            int button;      /* XVT_BUTTON_... (moves: the first held button, else 0) */
            bool shift;
            bool control;
        } mouse;
        struct {
            int ch; /* the character; 9 Tab, 13 Enter, 8 Backspace, 27 Escape */
            bool shift;
            bool control;
        } chr;
        struct {
            long tag; /* menu item id */
            bool shift;
            bool control;
        } cmd;
        struct {
            int width; /* client size in pixels */
            int height;
        } size;
        struct {
            xvt_rect rect; /* client co-ordinates */
        } update;
        struct {
            bool active;
        } focus;
        struct {
            long id; /* as xvt_timer_create gave it */
        } timer;
        struct {
            bool query; /* true: may the application end? false: it ends now */
        } quit;
        struct {
            xvt_win obj; /* the control with the focus, else the window */
            long tag;    /* that control's id (a menu item's id with menu set), else 0 */
            bool menu;   /* asked over a highlighted item of the window's menu bar */
        } help;
        struct {
            long id;
            void* ptr;
        } user;
        struct {
            long id; /* control id within its window */
            xvt_ctl_info ci;
        } ctl;
    } v;
};
static_assert(std::is_trivial_v<xvt_event>);

/* A window's event handler; the result is not used. */
typedef long (*xvt_handler)(xvt_win win, xvt_event* ev);

/* The application event hook (attribute XVT_ATTR_EVENT_HOOK): sees every
 * event before the window's handler; false consumes it. help is the open help
 * file, null while there is none. */
typedef bool (*xvt_event_hook)(xvt_help_file help, xvt_win win, xvt_event* ev);

#endif
