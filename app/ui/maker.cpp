/* app/ui/maker.cpp: the primitive makers; see maker.h.
 *
 * The five windows differ only in their table below: descriptor, name
 * prefix, the initial texts and rules of the three number fields, the order
 * in which Generate checks them, and where the Gouraud, Generate and In View
 * controls sit. One handler, one init and one Generate serve them all.
 */
#include "ui/maker.h"

#include "ui/kelfuncs.h"
#include "model/workspace.h"
#include "ui/tools.h"

#include "xvt/xvt.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace {

/* How a number field's text becomes a number, and what it must be. */
enum field_rule {
    DECIMAL_POSITIVE, /* a number above 0, used as it is */
    WHOLE_POSITIVE,   /* a number above 0, truncated toward zero */
    INTEGER_POSITIVE, /* a whole number above 0 */
};

enum maker_kind { BOX, CONE, CYLINDER, HEMISPHERE, SPHERE };

struct maker_window {
    maker_kind kind;
    tw_id tw;
    const char* prefix;
    const char* initial[3];  /* fields 7, 8, 9 */
    field_rule rules[3];     /* fields 7, 8, 9 */
    long check_order[3];     /* the order Generate checks the fields in */
    long gouraud;            /* -1: none */
    long generate;
    long in_view;
};

const maker_window WINDOWS[] = {
    {BOX, TW_CREATE_BOX, "block", {"10.0", "10.0", "10.0"},
     {WHOLE_POSITIVE, WHOLE_POSITIVE, WHOLE_POSITIVE}, {7, 9, 8}, -1, 12, 13},
    {CONE, TW_CREATE_CONE, "cone", {"10.0", "10.0", "10"},
     {WHOLE_POSITIVE, DECIMAL_POSITIVE, INTEGER_POSITIVE}, {7, 8, 9}, -1, 12, 13},
    {CYLINDER, TW_CREATE_CYLINDER, "cylinder", {"10.0", "10.0", "10"},
     {WHOLE_POSITIVE, DECIMAL_POSITIVE, INTEGER_POSITIVE}, {7, 8, 9}, 12, 13, 14},
    {HEMISPHERE, TW_CREATE_HEMISPHERE, "hemisphere", {"10.0", "5", "10"},
     {DECIMAL_POSITIVE, INTEGER_POSITIVE, INTEGER_POSITIVE}, {7, 8, 9}, 12, 13, 14},
    {SPHERE, TW_CREATE_SPHERE, "sphere", {"10.0", "10", "10"},
     {DECIMAL_POSITIVE, INTEGER_POSITIVE, INTEGER_POSITIVE}, {7, 8, 9}, 12, 13, 14},
};

const maker_window& window_of(maker_kind k) {
    return WINDOWS[k];
}

xvt_win control(const tool_window* tw, long id) {
    return tw != nullptr && tw->window != nullptr ? xvt_win_get_ctl(tw->window, id) : nullptr;
}

/* The field's number by its rule; false when the rule refuses it. The text
 * is read as every window reads a typed number; the rule then asks for a
 * number above 0 that the maker's integer holds, truncated toward zero for
 * a whole-unit size. */
bool field_read(xvt_win field, field_rule rule, double* out) {
    if (rule == INTEGER_POSITIVE) {
        long v = 0;
        if (!edit_field_integer(field, 1, INT_MAX, &v)) return false;
        *out = (double)v;
        return true;
    }
    float f = 0.0f;
    if (!edit_field_number(field, &f) || !(f > 0.0f)) return false;
    double v = f;
    if (rule == WHOLE_POSITIVE) {
        if (v >= (double)INT_MAX) return false;
        v = std::trunc(v);
    } else if (v > (double)INT_MAX) {
        return false;
    }
    *out = v;
    return true;
}

void propose_name(const maker_window& w, xvt_win win) {
    char name[ENTITY_NAME_MAX];
    str_copy(name, sizeof name, w.prefix);
    entity_name_make_unique(name, KIND_OBJECT);
    xvt_win_set_title(xvt_win_get_ctl(win, MAKER_NAME), name);
}

void dialog_init(const maker_window& w, xvt_win win) {
    propose_name(w, win);
    for (int i = 0; i < 3; ++i)
        xvt_win_set_title(xvt_win_get_ctl(win, MAKER_FIELD1 + i), w.initial[i]);
    xvt_ctl_set_checked(xvt_win_get_ctl(win, MAKER_BOTHSIDES), false);
    xvt_ctl_set_checked(xvt_win_get_ctl(win, MAKER_FASTMERGE), false);
    if (w.gouraud != -1) xvt_ctl_set_checked(xvt_win_get_ctl(win, w.gouraud), false);
    xvt_ctl_set_checked(xvt_win_get_ctl(win, w.in_view), true);
    xvt_win_set_focus(xvt_win_get_ctl(win, w.generate));
}

void dialog_generate(const maker_window& w) {
    tool_window* tw = tool_window_get(w.tw);
    if (tw == nullptr || !tw->open || tw->window == nullptr) return;
    // The field may hold more than a name can: the name rule refuses it.
    char name[129] = "";
    xvt_win_get_title(control(tw, MAKER_NAME), name, sizeof name);
    if (!entity_name_is_valid(name)) {
        xvt_dlg_warning("This name is invalid. Please try again");
        return;
    }
    if (!entity_name_is_unique(name, MASK_NAMED, nullptr)) {
        xvt_dlg_warning("This name already exists. Please try again");
        return;
    }
    double v[3] = {0, 0, 0};
    for (long id : w.check_order) {
        int i = (int)(id - MAKER_FIELD1);
        if (!field_read(control(tw, id), w.rules[i], &v[i])) {
            edit_field_invalid(control(tw, id));
            return;
        }
    }
    u8 twosided = xvt_ctl_is_checked(control(tw, MAKER_BOTHSIDES)) ? 1 : 0;
    u8 fastmerge = xvt_ctl_is_checked(control(tw, MAKER_FASTMERGE)) ? 1 : 0;
    u8 smooth = w.gouraud != -1 && xvt_ctl_is_checked(control(tw, w.gouraud)) ? 1 : 0;
    u8 in_view = xvt_ctl_is_checked(control(tw, w.in_view)) ? 1 : 0;
    switch (w.kind) {
    case BOX:
        make_box((int)v[0], (int)v[1], (int)v[2], twosided, fastmerge, name, "", in_view);
        break;
    case CONE:
        make_cone((int)v[0], (float)v[1], (int)v[2], twosided, fastmerge, name, "", in_view);
        break;
    case CYLINDER:
        make_cylinder((int)v[0], (float)v[1], (int)v[2], twosided, fastmerge, smooth, name, "",
                      in_view);
        break;
    case HEMISPHERE:
        make_hemisphere((float)v[0], (int)v[1], (int)v[2], twosided, fastmerge, smooth, name, "",
                        in_view);
        break;
    case SPHERE:
        make_sphere((float)v[0], (int)v[1], (int)v[2], twosided, fastmerge, smooth, name, "",
                    in_view);
        break;
    }
}

long maker_eh(const maker_window& w, xvt_win win, xvt_event* ev) {
    tool_window* tw = tool_window_get(w.tw);
    switch (ev->type) {
    case XVT_E_CREATE:
        dialog_place(tw, win);
        dialog_init(w, win);
        break;
    case XVT_E_DESTROY:
    case XVT_E_UPDATE:
    case XVT_E_CLOSE:
    case XVT_E_CHAR:
        dialog_common_event(tw, win, ev);
        break;
    case XVT_E_CONTROL: {
        long id = ev->v.ctl.id;
        xvt_win ctl = xvt_win_get_ctl(win, id);
        if (id == w.generate) {
            dialog_generate(w);
            // Whether or not it made anything, the field proposes the next
            // free name (so a refused name is replaced too).
            if (tw->open && tw->window == win) propose_name(w, win);
        } else if (xvt_win_get_type(ctl) == XVT_W_CHECK) {
            xvt_ctl_set_checked(ctl, !xvt_ctl_is_checked(ctl));
        }
        break;
    }
    default:
        break;
    }
    xvt_tx_process_event(win, ev);
    return 0;
}

/* The engine's primitive becomes a named Object, in view when asked. */
object_entity* finish(ZIZobject* obj, const char* what, bool warning_only, u8 fastmerge,
                      const char* name, const char* model_file, u8 in_view) {
    if (name != nullptr && name[0] != '\0') ZIZobject_setname(obj, name);
    if (obj == nullptr) {
        if (warning_only) {
            xvt_dlg_warning("unable to create %s \n", what);
        } else {
            app_error_pair("maker", __LINE__, "unable to create %s\n", what);
        }
        return nullptr;
    }
    object_entity* o = object_new(obj, model_file != nullptr ? model_file : "",
                                  name != nullptr ? name : "", nullptr, 0, fastmerge, 1);
    if (o == nullptr) {
        ZIZobject_delete(obj);
        return nullptr;
    }
    if (in_view) object_place_in_view(&o->head);
    tool_windows_set_changed(1);
    return o;
}

}  // namespace

/* ---- Windows ------------------------------------------------------------ */

long create_box_eh(xvt_win win, xvt_event* ev) {
    return maker_eh(window_of(BOX), win, ev);
}
long create_cone_eh(xvt_win win, xvt_event* ev) {
    return maker_eh(window_of(CONE), win, ev);
}
long create_cylinder_eh(xvt_win win, xvt_event* ev) {
    return maker_eh(window_of(CYLINDER), win, ev);
}
long create_hemisphere_eh(xvt_win win, xvt_event* ev) {
    return maker_eh(window_of(HEMISPHERE), win, ev);
}
long create_sphere_eh(xvt_win win, xvt_event* ev) {
    return maker_eh(window_of(SPHERE), win, ev);
}

void box_dialog_init(xvt_win win) {
    dialog_init(window_of(BOX), win);
}
void cone_dialog_init(xvt_win win) {
    dialog_init(window_of(CONE), win);
}
void cylinder_dialog_init(xvt_win win) {
    dialog_init(window_of(CYLINDER), win);
}
void hemisphere_dialog_init(xvt_win win) {
    dialog_init(window_of(HEMISPHERE), win);
}
void sphere_dialog_init(xvt_win win) {
    dialog_init(window_of(SPHERE), win);
}

void box_dialog_generate() {
    dialog_generate(window_of(BOX));
}
void cone_dialog_generate() {
    dialog_generate(window_of(CONE));
}
void cylinder_dialog_generate() {
    dialog_generate(window_of(CYLINDER));
}
void hemisphere_dialog_generate() {
    dialog_generate(window_of(HEMISPHERE));
}
void sphere_dialog_generate() {
    dialog_generate(window_of(SPHERE));
}

/* ---- Makers ------------------------------------------------------------- */

object_entity* make_box(int x, int y, int z, u8 twosided, u8 fastmerge, const char* name,
                        const char* model_file, u8 in_view) {
    ZIZobject* obj = ZIZobject_newblock((float)x, (float)y, (float)z, twosided, 0);
    return finish(obj, "block", true, fastmerge, name, model_file, in_view);
}

object_entity* make_cone(int height, float radius, int sides, u8 twosided, u8 fastmerge,
                         const char* name, const char* model_file, u8 in_view) {
    ZIZobject* obj = ZIZobject_newcone((float)height, radius, sides, twosided, 0);
    return finish(obj, "cone", false, fastmerge, name, model_file, in_view);
}

object_entity* make_cylinder(int height, float radius, int sides, u8 twosided, u8 fastmerge,
                             u8 smooth, const char* name, const char* model_file, u8 in_view) {
    ZIZobject* obj = ZIZobject_newcylinder((float)height, radius, sides, twosided, smooth, 0);
    return finish(obj, "cylinder", false, fastmerge, name, model_file, in_view);
}

object_entity* make_hemisphere(float radius, int bands, int segments, u8 twosided, u8 fastmerge,
                               u8 smooth, const char* name, const char* model_file, u8 in_view) {
    ZIZobject* obj = ZIZobject_newhemisphere(radius, bands, segments, twosided, smooth, 0);
    return finish(obj, "hemisphere", false, fastmerge, name, model_file, in_view);
}

object_entity* make_sphere(float radius, int bands, int segments, u8 twosided, u8 fastmerge,
                           u8 smooth, const char* name, const char* model_file, u8 in_view) {
    ZIZobject* obj = ZIZobject_newsphere(radius, bands, segments, twosided, smooth, 0);
    return finish(obj, "sphere", false, fastmerge, name, model_file, in_view);
}
