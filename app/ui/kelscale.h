/* app/ui/kelscale.h: the Scale Tool window (103), which scales the selected
 * entities along their x, y and z axes.
 *
 * Three value sliders give a factor each on a range R (the range field):
 * linear from 1/R at the bottom to 1 in the middle, and on to R at the top.
 * Each entity keeps the factors last applied to it (its head's scale[3]),
 * so a slider's factor is always relative to the entity's size when it was
 * selected or last set absolutely: a move first takes the entity back by
 * its kept factors, then applies the new ones. "Scale All Axes" ties the
 * three sliders together; "Set Absolute" scales to typed sizes instead and
 * starts the kept factors anew at 1.
 */
#ifndef APP_UI_KELSCALE_H
#define APP_UI_KELSCALE_H

#include "model/entity.h"

#include "xvt/xvttypes.h"

/* Control ids of Scale Tool. */
enum {
    SCALE_SIZE_X = 7, SCALE_SIZE_Y = 8, SCALE_SIZE_Z = 9, SCALE_SET = 10,
    SCALE_BAR_X = 12, SCALE_BAR_Y = 13, SCALE_BAR_Z = 14,
    SCALE_RANGE = 15, SCALE_ALL = 16,
    SCALE_FACTOR_X = 17, SCALE_FACTOR_Y = 18, SCALE_FACTOR_Z = 19,
    SCALE_BOTTOM_A = 20, SCALE_BOTTOM_B = 21, SCALE_TOP = 22,
    SCALE_WIDEN = 23, SCALE_NARROW = 24,
};

/* The kinds the sliders scale, and the kinds Set Absolute scales (the same
 * but Polygon, whose factor is its texture's, not a size). */
#define SCALE_MASK_SLIDERS 0x167Du
#define SCALE_MASK_ABSOLUTE 0x147Du
/* The sliders: 100 steps, the middle (factor 1) at 50. */
#define SCALE_STEPS 100
#define SCALE_MIDDLE 50

/* The handler: the two range buttons are made and the window placed on
 * create; the sliders, Set Absolute, "Scale All Axes" and the range buttons
 * as below; edits of the fields do nothing. */
long scale_eh(xvt_win win, xvt_event* ev);
/* The three sliders in the middle, the range "2.0", sizes "0.0" and
 * factors "1.0". */
void scale_dialog_init(xvt_win win);
/* With a primary selected entity of SCALE_MASK_SLIDERS, the controls are
 * enabled, its sizes shown (a Texture's or a Polygon's texture scale, then
 * 0 and 0; any other kind's node extents) and the sliders put back to the
 * middle; without one the controls are disabled. Nothing while closed. */
void scale_dialog_update();
/* Applies the sliders to every selected entity of SCALE_MASK_SLIDERS with a
 * scale slot: back by its kept factors, then by the sliders' factors, which
 * it then keeps. "Scale All Axes" first gives the other two sliders this
 * one's place. Runs one engine frame. A range that is not a number of at
 * least 1 is refused on its field and nothing changes. */
void scale_dialog_apply_slider(long slider_id);
/* "Set Absolute": every selected entity of SCALE_MASK_ABSOLUTE is scaled so
 * that its node's extents become the typed sizes, and keeps factors of 1.
 * An axis along which the node has no extent keeps its size, with a
 * warning. A size that is not a positive number is refused on its field and
 * nothing changes. */
void scale_dialog_apply_size();
/* The factor slider_id gives under the typed range; 1 when the range is
 * not readable or the slider not made. */
float scale_slider_to_factor(long slider_id);
/* The slider position (counted from the top) that gives factor under the
 * typed range, truncated; the middle when the range is not readable. */
s32 scale_factor_to_slider(float factor);
/* The same mappings under a given range R of at least 1: the factor of the
 * slider value v (0..100, 100 at the top), and the position of a factor. */
float scale_factor_of_value(float v, float range);
s32 scale_position_of_factor(float factor, float range);
/* The range buttons: R becomes R + 2, or R - 2 when that is at least 1;
 * the sliders move so that the factors stay as they were (as far as a
 * whole position allows). Narrowing limits factors beyond the new range
 * and applies the limited factors at once. */
void scale_range_increase();
void scale_range_decrease();

#endif
