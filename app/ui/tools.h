/* app/ui/tools.h: the helpers every tool window shares: placement, position
 * saving, focus movement, enabling with the selection and the title summary;
 * value sliders; the reader of typed numbers; the progress window, the
 * confirmation dialog and the small helpers.
 */
#ifndef APP_TOOLS_H
#define APP_TOOLS_H

#include "ui/kelfuncs.h"

#include "xvt/xvttypes.h"

#include <cstddef>

/* ---- Tool-window protocol ----------------------------------------------- */

void dialog_place(tool_window* tw, xvt_win win);
void dialog_mark_open(tool_window* tw, xvt_win win);
void dialog_save_position(tool_window* tw);
void dialogs_save_positions();
bool dialog_restore(tool_window* tw);
void dialog_enable_controls(bool enable, tool_window* tw);
void dialog_key_navigate(int key, tool_window* tw);
/* The events every tool window answers alike: its destruction (its help
 * link forgotten, its place kept), a redraw, the close box and key
 * navigation. Other events are left alone. tw is null for a window
 * without a descriptor: nothing is kept and keys do not navigate. */
void dialog_common_event(tool_window* tw, xvt_win win, xvt_event* ev);
void dialog_focus_next(tool_window* tw);
void dialog_title_update(tool_window* tw);
/* The title dialog_title_update writes, for tests and the window code. */
void dialog_title_text(const tool_window* tw, char* buf, int size);

/* ---- Value sliders ------------------------------------------------------ */

struct value_slider {
    s32 edit_id;  /* the edit field echoing the value, -1 none */
    s32 steps;    /* the bar's range is 0..steps */
    float max;    /* value at position 0 */
    float min;    /* value at position steps */
    s32 position; /* steps counted from max, within 0..steps */
    s32 bar_type; /* scroll-bar kind handed to the toolkit */
    float value;  /* max - position * (max - min) / steps */
    u8 inverted;  /* 1: the top or left end is max */
};

/* Attaches a slider to bar, replacing one attached before; false (nothing
 * attached) for steps below 1. The slider belongs to the bar's window:
 * slider_detach frees it when that window goes. */
bool slider_attach(xvt_win bar, s32 edit_id, s32 steps, s32 max, s32 min, s32 position,
                   s32 bar_type, u8 inverted);
/* Frees the slider attached to bar, if any. */
void slider_detach(xvt_win bar);
value_slider* slider_of(xvt_win bar);
void slider_move(s32 amount, bool relative, xvt_win bar, bool show);
/* Moves a slider by one scroll-bar action on it (a line is one step, a
 * page four, the thumb goes where it was put) and echoes the value; false
 * for an action that moves nothing. */
bool slider_scroll(xvt_win bar, const xvt_ctl_info& ci);
void slider_set_max(xvt_win bar, float max);
void slider_set_min(xvt_win bar, float min);
void slider_set_pos(xvt_win bar, s32 position);
/* false (nothing changed) for steps below 1. */
bool slider_set_steps(xvt_win bar, s32 steps);
s32 slider_value_to_pos(xvt_win bar, float value);
/* Offers a typed limit to the slider: true, with the refusal on edit under
 * label, when a maximum below the slider's value or a minimum above it;
 * otherwise the limit is set and the answer is false. */
bool slider_check_limit(xvt_win bar, xvt_win edit, const char* label, bool is_max, float limit);
/* The program-wide reaction to a refused number in an edit field: the
 * modal warning "Edit field contains invalid value", followed on its own
 * line by the field's label and what it takes ("Tess: a whole number from
 * 1 to 10000"), then the keyboard focus on the field. A null label or
 * range leaves that part out. */
void edit_field_invalid(xvt_win edit, const char* label, const char* range);

/* How a field's bounds read in a refusal. */
enum edit_range_form {
    EDIT_RANGE_FROM,  /* a number from lo to hi */
    EDIT_RANGE_ABOVE, /* a number above lo, at most hi */
    EDIT_RANGE_WHOLE, /* a whole number from lo to hi */
};
/* What a field takes, in words, into out[size]: "a number from 0 to 1",
 * "a number above 0, at most 100000", "a whole number from 1 to 10000". A
 * hi of FLT_MAX or more is no upper bound ("a number of at least 0"), a lo
 * of -FLT_MAX or less no lower one. */
void edit_range_text(char* out, std::size_t size, edit_range_form form, double lo, double hi);
/* edit_field_invalid with the label and the range in those words. */
void edit_field_refuse(xvt_win edit, const char* label, edit_range_form form, double lo, double hi);

/* The world's extent on each axis, either way: no position, size, length
 * or height typed into a window is taken beyond it. Out there a float
 * still steps by less than a hundredth of a unit; at 1e38 a move by the
 * whole world would be lost in rounding. */
#define EDIT_WORLD_LIMIT 100000

/* ---- Typed numbers ------------------------------------------------------ */

/* Every number typed into a window is read by these, so that every window
 * takes and refuses the same texts. A number is an optional sign, digits
 * with an optional '.' and fraction (the point whatever the locale), and an
 * optional exponent, with nothing but spaces before and after it; it must
 * be finite and a float must hold it. "nan", "inf", hexadecimal, a comma
 * and trailing letters are refused. False (out untouched) for a refusal. */
bool edit_text_number(const char* text, float* out);
/* A whole number within lo..hi, written as above ("12", "-3", "3.0",
 * "1e3"). */
bool edit_text_integer(const char* text, long lo, long hi, long* out);
/* The same, read from an edit field's text; a null field is refused. */
bool edit_field_number(xvt_win edit, float* out);
bool edit_field_integer(xvt_win edit, long lo, long hi, long* out);

/* ---- Progress, confirmation, small helpers ------------------------------ */

/* While set, progress_window shows nothing (start-up and the tests). */
u8 progress_is_suppressed();
void progress_set_suppressed(u8 suppressed);
void progress_window(u8 open, u8 close, const char* message, float max, float min, float value,
                     s32 percent_hi, s32 percent_lo);
/* The open progress window, null when none (for tests). */
xvt_win progress_window_get();
/* A long edit (a rebuild, a decimation, a merge) lets pending events run
 * while it shows its progress or asks its questions; a command that ran
 * then would find the objects half way through the edit. Between
 * busy_begin and the matching busy_end the user's input (menu commands,
 * control clicks, keys, the mouse, close boxes and quit requests) is
 * refused, except in the progress window itself. Calls nest. */
void busy_begin();
void busy_end();
bool busy_active();
/* True when ev is user input that must not reach win now; the
 * application's event hook consumes such an event. */
bool busy_refuses(xvt_win win, const xvt_event* ev);
void confirm_dialog_open(const char* text1, const char* text2, const char* text3,
                         const char* text4, const char* message, s32* answer);
void control_rect_in_window(xvt_win win, xvt_win ctl, xvt_rect* out);
void window_centre(xvt_win win);
void delay_seconds(int n);
/* Checks radio button id among the controls first..last of win. */
void check_radio_in_group(xvt_win win, long id, long first, long last);

#endif
