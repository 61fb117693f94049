/* app/ui/kelxlate.h: the Translate (127) and Orientation (146) tool windows,
 * which move and turn the selected entities by hand.
 *
 * Each window has three rate bars, one per axis, over -100..100. A bar
 * holds no position: every movement of a bar moves (or turns) every
 * selected entity by the bar's change in steps times the step, through the
 * entity's translate or rotate slot, in the frame the radio buttons choose.
 * The bars count only the movements since they were last zeroed, which
 * every refresh, step change, re-read and Set Absolute does. The read-outs
 * and Set Absolute work on the manipulator, which the first selected
 * movable entity follows.
 */
#ifndef APP_UI_KELXLATE_H
#define APP_UI_KELXLATE_H

#include "model/entity.h"

#include "xvt/xvttypes.h"

/* Control ids of Translate. */
enum {
    XLATE_BAR_X = 3, XLATE_BAR_Y = 4, XLATE_BAR_Z = 5,
    XLATE_STEP = 6, XLATE_STEP_UP = 7, XLATE_STEP_DOWN = 8,
    XLATE_X = 14, XLATE_Y = 17, XLATE_Z = 19,
    XLATE_REREAD = 25, XLATE_UPDATE = 26, XLATE_SET = 27,
    XLATE_WORLD = 29, XLATE_LOCAL = 30, XLATE_VIEW = 31,
};
/* Control ids of Orientation. */
enum {
    ORIENT_REREAD = 1,
    ORIENT_X = 3, ORIENT_Y = 4, ORIENT_Z = 5, ORIENT_W = 6,
    ORIENT_SET = 7, ORIENT_STEP = 9, ORIENT_STEP_UP = 10, ORIENT_STEP_DOWN = 11,
    ORIENT_ANGLE_X = 20, ORIENT_ANGLE_Y = 21, ORIENT_ANGLE_Z = 22,
    ORIENT_UPDATE = 23,
    ORIENT_BAR_X = 27, ORIENT_BAR_Y = 28, ORIENT_BAR_Z = 29,
    ORIENT_WORLD = 31, ORIENT_LOCAL = 32, ORIENT_VIEW = 33,
    ORIENT_RESET = 34, ORIENT_PRIMARY_ALIGN = 35,
};

/* The private record of each window's descriptor: the bars' values since
 * they were last zeroed, each within -100..100, and the values the last
 * bar event left, from which the next one takes its change. Six integers,
 * as the registry allocates them, all 0 at first. */
struct rate_bars {
    s32 current[3];
    s32 previous[3];
};

/* The bar limits: a bar's value never leaves -XLATE_BAR_LIMIT..XLATE_BAR_LIMIT. */
#define XLATE_BAR_LIMIT 100
/* The translation step's bounds: "+" and "-" never leave them. */
#define XLATE_STEP_MIN 0.00001f
#define XLATE_STEP_MAX 10000.0f
/* The orientation step's bounds, in degrees. */
#define ORIENT_STEP_MIN -360.0f
#define ORIENT_STEP_MAX 360.0f

/* The handlers: place on create (then the update), keep the place on
 * destroy, close, Tab and Enter; the bars, buttons and radio buttons as the
 * functions below. Edits of the fields do nothing: they are read when a
 * button or a bar needs them. */
long translate_eh(xvt_win win, xvt_event* ev);
long orientate_eh(xvt_win win, xvt_event* ev);

/* The descriptors' updates: with a selected entity of the Saveable kinds
 * that has the window's slot (translate, rotate), the controls are enabled,
 * the step goes back to "1.0000" or "5.000", that entity's node position or
 * quaternion is shown and the bars are zeroed; without one the controls are
 * disabled. The title is written in both cases. Nothing while closed. */
void translate_dialog_update();
void orientate_dialog_update();

/* One bar event on axis 0..2: the bar's value becomes amount (absolute) or
 * its value plus amount (relative), kept within the bar limits; every
 * selected entity of the Saveable kinds is moved by the change times the
 * step (translate: units along the axis; orientate: degrees about it) in the
 * chosen frame through its slot when it has one, and marked modified
 * either way; with "Update " checked the manipulator's pose is shown; then
 * one engine frame runs. Nothing selected: the error pair and nothing
 * moves. A step that is not a number, or so large that a bar's whole
 * travel is no finite number: refused on its field, nothing moves. */
void translate_dialog_move(s32 amount, bool relative, int axis);
void orientate_dialog_rotate(s32 amount, bool relative, int axis);

/* Zero the bars: range -100..100, position 0, the record's values 0; the
 * Orientation window's angle read-outs show "0". */
void translate_dialog_reset_sliders();
void orientate_dialog_reset_sliders();

/* The step buttons, mode 0 "+" and 2 "-": Translate multiplies or divides
 * by 10 within XLATE_STEP_MIN..XLATE_STEP_MAX, shown "%.5f"; Orientation
 * adds or subtracts 1 within -360..360, shown "%.3f". A step field that
 * holds no number is refused and left as it is. */
void translate_step_adjust(int mode);
void orientate_step_adjust(int mode);

/* The read-outs of node's position ("%.5f", fields x, y, z) or its
 * quaternion ("%.5f", fields x, y, z, w). Nothing for a null node. */
void translate_dialog_show_position(ZIZobject* node);
void orientate_dialog_show_quaternion(ZIZobject* node);

/* The re-read buttons: the manipulator is put on the selection, its pose
 * shown, and the bars zeroed. */
void translate_dialog_refresh();
void orientate_dialog_refresh();

/* Set Absolute. Translate: the manipulator goes to the typed position,
 * which the first selected movable entity follows at the next frame, and
 * the primary selected entity is marked modified. Orientation: the
 * manipulator and every selected entity of the Saveable kinds with the slot
 * take the typed quaternion, and each is marked modified. Then the bars are
 * zeroed. A field that holds no number is refused and nothing changes. */
void translate_dialog_apply_position();
void orientate_dialog_apply_quaternion();

/* Reset and Primary Align of the Orientation window: every selected entity
 * of the Saveable kinds with the slot takes the unturned orientation
 * (0, 0, 0, 1), or the primary selected entity's orientation, and is
 * marked modified; the bars are zeroed and the manipulator's quaternion is
 * shown. Primary Align does nothing without a primary entity with a node. */
void orientate_dialog_reset();
void orientate_dialog_primary_align();

/* value * factor for mode 0, value / factor otherwise. */
float step_scale(float value, int mode, float factor);

#endif
