/* app/ui/maker.cpp: the primitive and terrain makers; see maker.h.
 *
 * The five primitive windows differ only in their table below: descriptor,
 * name prefix, the initial texts and rules of the three number fields, the
 * order in which Generate checks them, and where the Gouraud, Generate and
 * In View controls sit. One handler, one init and one Generate serve them
 * all; the terrain windows, here and in their own modules, run the same
 * handler through a maker_form.
 */
#include "ui/maker.h"

#include "ui/help.h"
#include "model/workspace.h"
#include "ui/tools.h"

#include "xvt/xvt.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace {

/* The rules the windows share. */
constexpr double WORLD = EDIT_WORLD_LIMIT;

// The braces fill kind, lower bound, upper bound and label. A size typed as 12.7 is accepted as
// 12, because field_read drops the fraction of a MAKER_WHOLE value.
constexpr maker_rule size_rule(const char* label) {
    return {MAKER_WHOLE, 0, WORLD, label};
}
// Differs from size_rule only in keeping the fraction: 2.5 stays 2.5. Zero is refused although the
// lower bound is 0, since field_read wants a value above it.
constexpr maker_rule length_rule(const char* label) {
    return {MAKER_POSITIVE, 0, WORLD, label};
}
// Counts are read as integers with both ends included, so 1 and most are themselves accepted.
constexpr maker_rule count_rule(const char* label, double most) {
    return {MAKER_COUNT, 1, most, label};
}
// The one rule here that lets zero and negative values through, as an altitude may lie below the
// origin.
constexpr maker_rule height_rule(const char* label) {
    return {MAKER_NUMBER, -WORLD, WORLD, label};
}

// The values index WINDOWS, so a new kind must be added at the same position in both lists.
enum maker_kind { BOX, CONE, CYLINDER, HEMISPHERE, SPHERE };

// One row of the table. initial and rules are both indexed by field, control id minus
// MAKER_FIELD1, while check_order holds the control ids themselves.
struct maker_window {
    maker_kind kind;
    tw_id tw;
    const char* prefix;
    const char* initial[3];  /* fields 7, 8, 9 */
    maker_rule rules[3];     /* fields 7, 8, 9 */
    long check_order[3];     /* the order Generate checks the fields in */
    long gouraud;            /* -1: none */
    long generate;
    long in_view;
};

// Rows stand in the order of maker_kind, because window_of indexes the table by kind without
// comparing the kind member. The Gouraud box, where there is one, takes id 12 and pushes Generate
// and In View up by one.
const maker_window WINDOWS[] = {
    {BOX, TW_CREATE_BOX, "block", {"10.0", "10.0", "10.0"},
     {size_rule("Lx"), size_rule("Ly"), size_rule("Lz")}, {7, 9, 8}, -1, 12, 13},
    {CONE, TW_CREATE_CONE, "cone", {"10.0", "10.0", "10"},
     {size_rule("Height"), length_rule("Radius"), count_rule("Tess", MAKER_SIDES_MAX)}, {7, 8, 9},
     -1, 12, 13},
    {CYLINDER, TW_CREATE_CYLINDER, "cylinder", {"10.0", "10.0", "10"},
     {size_rule("Height"), length_rule("Radius"), count_rule("Tess", MAKER_SIDES_MAX)}, {7, 8, 9},
     12, 13, 14},
    {HEMISPHERE, TW_CREATE_HEMISPHERE, "hemisphere", {"10.0", "5", "10"},
     {length_rule("Radius"), count_rule("Nlat", MAKER_BANDS_MAX),
      count_rule("Nlong", MAKER_BANDS_MAX)},
     {7, 8, 9}, 12, 13, 14},
    {SPHERE, TW_CREATE_SPHERE, "sphere", {"10.0", "10", "10"},
     {length_rule("Radius"), count_rule("Nlat", MAKER_BANDS_MAX),
      count_rule("Nlong", MAKER_BANDS_MAX)},
     {7, 8, 9}, 12, 13, 14},
};

const maker_window& window_of(maker_kind k) {
    return WINDOWS[k];
}

/* The field's number by its rule; false when the rule refuses it. The text
 * is read as every window reads a typed number, then held to the rule's
 * bounds, truncated toward zero where the rule says so. */
bool field_read(xvt_win field, const maker_rule& rule, double* out) {
    // Counts take the integer reader, which applies both bounds itself. The bounds are stored as
    // doubles in the rule and are cast back here.
    if (rule.kind == MAKER_COUNT) {
        long v = 0;
        if (!edit_field_integer(field, (long)rule.lo, (long)rule.hi, &v)) return false;
        *out = (double)v;
        return true;
    }
    // The number is parsed as a float and widened, so the bounds are compared in double against
    // the value as float holds it.
    float f = 0.0f;
    if (!edit_field_number(field, &f)) return false;
    double v = f;
    if (rule.kind == MAKER_NUMBER) {
        if (v < rule.lo || v > rule.hi) return false;
    } else {
        // MAKER_WHOLE and MAKER_POSITIVE must be above zero. Here rule.lo is not consulted and
        // serves only the range text. The negated test also refuses a NaN, which v <= 0.0 would
        // let pass.
        if (!(v > 0.0)) return false;
        // Truncation comes before the upper bound is tested, so the limit applies to the whole
        // number that will be used.
        if (rule.kind == MAKER_WHOLE) v = std::trunc(v);
        if (v > rule.hi) return false;
    }
    *out = v;
    // out is written only on success; a refused field leaves the caller's value as it was.
    return true;
}

void propose_name(const maker_window& w, xvt_win win) {
    maker_name_propose(win, MAKER_NAME, w.prefix);
}

// Puts a primitive window into its starting state from its table row: a free name, the three
// initial texts, the check boxes off except In View, and the focus on Generate. win must be an
// open window, as it is not tested here.
void dialog_init(const maker_window& w, xvt_win win) {
    propose_name(w, win);
    for (int i = 0; i < 3; ++i)
        xvt_win_set_title(xvt_win_get_ctl(win, MAKER_FIELD1 + i), w.initial[i]);
    xvt_ctl_set_checked(xvt_win_get_ctl(win, MAKER_BOTHSIDES), false);
    xvt_ctl_set_checked(xvt_win_get_ctl(win, MAKER_FASTMERGE), false);
    // Box and cone have no Gouraud control, and -1 must not be looked up as an id.
    if (w.gouraud != -1) xvt_ctl_set_checked(xvt_win_get_ctl(win, w.gouraud), false);
    xvt_ctl_set_checked(xvt_win_get_ctl(win, w.in_view), true);
    xvt_win_set_focus(xvt_win_get_ctl(win, w.generate));
}

// Reads the name, then the fields, then the boxes, and calls the make function of the kind. The
// first refused entry ends it after its message, so nothing is made from a partly valid form.
void dialog_generate(const maker_window& w, xvt_win win) {
    if (win == nullptr) return;
    // 129 is the size maker_name_read passes when it copies the field's text, so the buffer may
    // not be smaller.
    char name[129] = "";
    if (!maker_name_read(win, MAKER_NAME, name)) return;
    double v[3] = {0, 0, 0};
    // Fields are read one at a time because the order of checking may differ from the order of
    // storing. The box checks 7, 9, 8: id 9 gives i = 2, is held to the "Lz" rule and lands in
    // v[2], so Ly is refused last although it is the middle field.
    for (long id : w.check_order) {
        int i = (int)(id - MAKER_FIELD1);
        if (!maker_fields_read(win, &id, &w.rules[i], 1, &v[i])) return;
    }
    u8 twosided = maker_checked(win, MAKER_BOTHSIDES);
    u8 fastmerge = maker_checked(win, MAKER_FASTMERGE);
    u8 smooth = w.gouraud != -1 ? maker_checked(win, w.gouraud) : 0;
    u8 in_view = maker_checked(win, w.in_view);
    // The casts follow the rules in the table: sizes are already truncated and counts already
    // integers, so (int) loses nothing. Changing a field's rule kind means checking its cast here
    // too.
    switch (w.kind) {
    case BOX:
        make_box((int)v[0], (int)v[1], (int)v[2], twosided, fastmerge, name, "", in_view);
        break;
    case CONE:
        // Only the radius keeps a fraction. The cone takes no smooth argument, as its window has
        // no Gouraud box.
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

// Works on the window the descriptor holds at the moment. The Generate button does not come this
// way; it passes its own window through form_generate.
void dialog_generate(const maker_window& w) {
    dialog_generate(w, tool_window_open_window(w.tw));
}

/* The primitive windows as maker forms: one form per kind. */
template <maker_kind K>
void form_init(xvt_win win) {
    // The kind is a template argument because maker_form wants plain function pointers that take
    // only a window, which leaves no place to pass the table row.
    dialog_init(window_of(K), win);
}
template <maker_kind K>
void form_generate(xvt_win win) {
    dialog_generate(window_of(K), win);
}
// Each kind gets its own static form, built on the first call and kept for the program's life, so
// the returned reference stays valid.
template <maker_kind K>
const maker_form& form_of() {
    // The last member is the hook for a window's own extra buttons; null means it has none.
    static const maker_form f = {window_of(K).tw, MAKER_NAME,      window_of(K).prefix,
                                 window_of(K).generate, form_init<K>, form_generate<K>,
                                 nullptr};
    return f;
}

/* The windows the maker forms have open, with their descriptors: a
 * descriptor holds one window, and Terrain - Rand may have several. */
std::vector<std::pair<tw_id, xvt_win>>& live_windows() {
    // Entries are added on create and removed on destroy by maker_form_eh, in order of opening, so
    // the first match for a descriptor is its oldest open window.
    static std::vector<std::pair<tw_id, xvt_win>> live;
    return live;
}

// The handle is only compared, not used, so this may be asked about a window that has already been
// destroyed.
bool is_live(tw_id tw, xvt_win win) {
    const auto& live = live_windows();
    return std::find(live.begin(), live.end(), std::make_pair(tw, win)) != live.end();
}

/* The engine's primitive becomes a named Object, in view when asked. */
object_entity* finish(ZIZobject* obj, const char* what, bool warning_only, u8 fastmerge,
                      const char* name, const char* model_file, u8 in_view) {
    // A null obj means the engine made nothing. The message then takes one of two routes, a plain
    // warning (the box) or the error pair, and the caller gets null.
    if (obj == nullptr) {
        if (warning_only) {
            xvt_dlg_warning("unable to create %s \n", what);
        } else {
            app_error_pair("maker", __LINE__, "unable to create %s\n", what);
        }
        return nullptr;
    }
    // From here maker_object_adopt owns obj and deletes it if no entity can be made.
    return maker_object_adopt(obj, name, model_file, fastmerge, in_view);
}

/* The terrain fields Generate reads, in the order it checks them. */
const long FLAT_FIELDS[] = {TFLAT_ALTITUDE, TFLAT_CELLS_X, TFLAT_CELLS_Z, TFLAT_LENGTH_X,
                            TFLAT_LENGTH_Z};
// Runs parallel to FLAT_FIELDS: entry i is the rule for field i, and v[i] in flat_generate its
// value. A field added to one list must be added to the other, to the size of v and to the count
// passed.
const maker_rule FLAT_RULES[] = {height_rule("Altitude"),
                                 count_rule("Number of Polygons X", MAKER_CELLS_MAX),
                                 count_rule("Number of Polygons Z", MAKER_CELLS_MAX),
                                 length_rule("Patch Length X"), length_rule("Patch Length Z")};
// The order also fixes the indices in rand_generate: v[2] is Nsteps, v[3] and v[4] the cell
// counts, v[5] and v[6] the lengths.
const long RAND_FIELDS[] = {TRAND_ALTITUDE, TRAND_MAG,      TRAND_NSTEPS,  TRAND_CELLS_X,
                            TRAND_CELLS_Z,  TRAND_LENGTH_X, TRAND_LENGTH_Z};
// Nsteps is written out instead of using count_rule because its lowest value is 2, not 1.
const maker_rule RAND_RULES[] = {height_rule("Altitude"),
                                 length_rule("Mag"),
                                 {MAKER_COUNT, 2, MAKER_CELLS_MAX, "Nsteps"},
                                 count_rule("Number of Polygons X", MAKER_CELLS_MAX),
                                 count_rule("Number of Polygons Z", MAKER_CELLS_MAX),
                                 length_rule("Patch Length X"),
                                 length_rule("Patch Length Z")};

// The name is checked before the numbers, so with both wrong only the name is reported. v is left
// uninitialised because maker_fields_read fills all five entries whenever it returns true.
void flat_generate(xvt_win win) {
    if (win == nullptr) return;
    char name[129] = "";
    if (!maker_name_read(win, TFLAT_NAME, name)) return;
    double v[5];
    if (!maker_fields_read(win, FLAT_FIELDS, FLAT_RULES, 5, v)) return;
    make_terrain_flat((float)v[0], (int)v[1], (int)v[2], (float)v[3], (float)v[4],
                      TERRAIN_FLAT_COLOUR1, TERRAIN_FLAT_COLOUR2, maker_checked(win, TFLAT_BOTHSIDES),
                      name, "", maker_checked(win, TFLAT_IN_VIEW));
}

// Works as flat_generate does, on the window it is given. With several of these windows open, each
// one's button therefore generates from its own fields.
void rand_generate(xvt_win win) {
    if (win == nullptr) return;
    char name[129] = "";
    if (!maker_name_read(win, TRAND_NAME, name)) return;
    double v[7];
    if (!maker_fields_read(win, RAND_FIELDS, RAND_RULES, 7, v)) return;
    make_terrain_rand((float)v[0], (float)v[1], (int)v[2], (int)v[3], (int)v[4], (float)v[5],
                      (float)v[6], TERRAIN_RAND_COLOUR, maker_checked(win, TRAND_BOTHSIDES),
                      maker_checked(win, TRAND_GOURAUD), maker_checked(win, TRAND_STRIPS), name, "",
                      maker_checked(win, TRAND_IN_VIEW));
}

// The prefix in a form serves only the proposal made after Generate. The first name comes from the
// init function, which here starts from "terrflat" instead of "tflat".
const maker_form FLAT_FORM = {TW_TERRAIN_FLAT, TFLAT_NAME,     "tflat",       TFLAT_GENERATE,
                              terrain_flat_dialog_init, flat_generate, nullptr};
const maker_form RAND_FORM = {TW_TERRAIN_RAND, TRAND_NAME,     "trand",       TRAND_GENERATE,
                              terrain_rand_dialog_init, rand_generate, nullptr};

}  // namespace

/* ---- Windows ------------------------------------------------------------ */

long create_box_eh(xvt_win win, xvt_event* ev) {
    return maker_form_eh(form_of<BOX>(), win, ev);
}
long create_cone_eh(xvt_win win, xvt_event* ev) {
    return maker_form_eh(form_of<CONE>(), win, ev);
}
long create_cylinder_eh(xvt_win win, xvt_event* ev) {
    return maker_form_eh(form_of<CYLINDER>(), win, ev);
}
long create_hemisphere_eh(xvt_win win, xvt_event* ev) {
    return maker_form_eh(form_of<HEMISPHERE>(), win, ev);
}
long create_sphere_eh(xvt_win win, xvt_event* ev) {
    return maker_form_eh(form_of<SPHERE>(), win, ev);
}

// Gives the window the same starting state as its create event does, for callers outside the form
// handler; anything typed so far is overwritten.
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

// Generates from the open box window without its button. The name field is left as it is, since
// the next free name is proposed only by maker_form_eh after a button press.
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

// Arguments are not range-checked by the make functions. The bounds are applied when the window's
// fields are read, so a direct caller must keep to them itself.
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

/* ---- Terrain windows ---------------------------------------------------- */

long terrain_flat_eh(xvt_win win, xvt_event* ev) {
    return maker_form_eh(FLAT_FORM, win, ev);
}

long terrain_rand_eh(xvt_win win, xvt_event* ev) {
    return maker_form_eh(RAND_FORM, win, ev);
}

// Texts set here must satisfy FLAT_RULES, or Generate would refuse an untouched window. Unlike the
// primitive windows, Both Sides starts checked.
void terrain_flat_dialog_init(xvt_win win) {
    maker_name_propose(win, TFLAT_NAME, "terrflat");
    xvt_win_set_title(xvt_win_get_ctl(win, TFLAT_ALTITUDE), "0.0");
    xvt_win_set_title(xvt_win_get_ctl(win, TFLAT_LENGTH_X), "1.0");
    xvt_win_set_title(xvt_win_get_ctl(win, TFLAT_LENGTH_Z), "1.0");
    xvt_win_set_title(xvt_win_get_ctl(win, TFLAT_CELLS_X), "4");
    xvt_win_set_title(xvt_win_get_ctl(win, TFLAT_CELLS_Z), "4");
    xvt_ctl_set_checked(xvt_win_get_ctl(win, TFLAT_BOTHSIDES), true);
    xvt_ctl_set_checked(xvt_win_get_ctl(win, TFLAT_IN_VIEW), true);
}

// The starting texts are bound by RAND_RULES in the same way; "255" for Nsteps, for example, has
// to lie within 2..MAKER_CELLS_MAX.
void terrain_rand_dialog_init(xvt_win win) {
    maker_name_propose(win, TRAND_NAME, "trand");
    xvt_win_set_title(xvt_win_get_ctl(win, TRAND_ALTITUDE), "0.0");
    xvt_win_set_title(xvt_win_get_ctl(win, TRAND_MAG), "0.5");
    xvt_win_set_title(xvt_win_get_ctl(win, TRAND_NSTEPS), "255");
    xvt_win_set_title(xvt_win_get_ctl(win, TRAND_LENGTH_X), "10.0");
    xvt_win_set_title(xvt_win_get_ctl(win, TRAND_LENGTH_Z), "10.0");
    xvt_win_set_title(xvt_win_get_ctl(win, TRAND_CELLS_X), "10");
    xvt_win_set_title(xvt_win_get_ctl(win, TRAND_CELLS_Z), "10");
    xvt_ctl_set_checked(xvt_win_get_ctl(win, TRAND_GOURAUD), true);
    xvt_ctl_set_checked(xvt_win_get_ctl(win, TRAND_BOTHSIDES), true);
    xvt_ctl_set_checked(xvt_win_get_ctl(win, TRAND_STRIPS), false);
    xvt_ctl_set_checked(xvt_win_get_ctl(win, TRAND_IN_VIEW), true);
}

void terrain_flat_dialog_generate() {
    flat_generate(tool_window_open_window(TW_TERRAIN_FLAT));
}

void terrain_rand_dialog_generate() {
    rand_generate(tool_window_open_window(TW_TERRAIN_RAND));
}

object_entity* make_terrain_flat(float height, int cells_x, int cells_z, float size_x, float size_z,
                                 s16 colour1, s16 colour2, u8 twosided, const char* name,
                                 const char* model_file, u8 in_view) {
    // Cell counts are narrowed to s16 for the engine, so a caller must keep them within 32767 or
    // they change value.
    ZIZobject* obj = ZIZterrain_newflat(height, (s16)cells_x, (s16)cells_z, 0.0f, 0.0f, size_x,
                                        size_z, colour1, colour2, twosided);
    // Terrain has no fast merge choice in its window, so 0 is passed on.
    return finish(obj, "flat terrain", false, 0, name, model_file, in_view);
}

object_entity* make_terrain_rand(float base, float amplitude, int steps, int cells_x, int cells_z,
                                 float size_x, float size_z, s16 colour, u8 twosided, u8 smooth,
                                 u8 strips, const char* name, const char* model_file, u8 in_view) {
    // steps is narrowed to s16 along with the two cell counts, so the same limit of 32767 holds
    // for all three.
    ZIZobject* obj = ZIZterrain_newrandom(base, amplitude, (s16)steps, (s16)cells_x, (s16)cells_z,
                                          0.0f, 0.0f, size_x, size_z, colour, twosided, smooth,
                                          strips);
    return finish(obj, "random terrain", false, 0, name, model_file, in_view);
}

// Takes counts of height samples, not of cells. The file name goes to the engine only; the entity
// gets an empty model file, not the height file.
object_entity* make_terrain_data(int samples_x, int samples_z, float size_x, float size_z,
                                 s16 colour, u8 twosided, u8 smooth, u8 strips, const char* name,
                                 const char* height_file, u8 in_view) {
    // A row of n samples spans n - 1 cells: 257 by 257 samples give 256 by 256 cells. A null file
    // name is passed as an empty string.
    ZIZobject* obj = ZIZterrain_newfile(height_file != nullptr ? height_file : "",
                                        (s16)(samples_x - 1), (s16)(samples_z - 1), 0.0f, 0.0f,
                                        size_x, size_z, colour, twosided, smooth, strips);
    if (obj == nullptr) {
        xvt_dlg_warning("unable to create data terrain\n");
        return nullptr;
    }
    return maker_object_adopt(obj, name, "", 0, in_view);
}

/* ---- What every maker window shares ------------------------------------- */

long maker_form_eh(const maker_form& f, xvt_win win, xvt_event* ev) {
    // The descriptor knows one window, while events may come from an older window of the same
    // descriptor. The branches below use own to tell the two apart.
    tool_window* tw = tool_window_get(f.tw);
    // An earlier window of a descriptor that has moved on to a newer one
    // keeps its own focus order and leaves the descriptor's place alone.
    const bool own = tw != nullptr && tw->window == win;
    switch (ev->type) {
    case XVT_E_CREATE:
        // Registered before init runs, so the window already counts as live for anything init sets
        // off.
        live_windows().emplace_back(f.tw, win);
        dialog_place(tw, win);
        if (f.init != nullptr) f.init(win);
        break;
    case XVT_E_DESTROY: {
        auto& live = live_windows();
        // The closing window leaves the list first, so the search below can find only other
        // windows of the descriptor.
        live.erase(std::remove(live.begin(), live.end(), std::make_pair(f.tw, win)), live.end());
        // For an older window null is passed in place of the descriptor, which still belongs to
        // the newer window and must not be marked closed.
        dialog_common_event(own ? tw : nullptr, win, ev);
        if (own)
            for (const auto& other : live)
                if (other.first == f.tw) {
                    // When the descriptor's own window goes while others remain, it is handed to
                    // the oldest of them. Without this the descriptor would count as closed with a
                    // window still on screen.
                    dialog_mark_open(tw, other.second);
                    break;
                }
        break;
    }
    case XVT_E_CHAR:
        if (own || tw == nullptr) {
            dialog_common_event(tw, win, ev);
        } else {
            // The key is handled against a copy that names this window as the open one. The real
            // descriptor keeps pointing at the newer window, and whatever is written to the copy
            // is lost on return.
            tool_window earlier = *tw;
            earlier.window = win;
            earlier.open = 1;
            dialog_common_event(&earlier, win, ev);
        }
        break;
    case XVT_E_UPDATE:
    case XVT_E_CLOSE:
        dialog_common_event(tw, win, ev);
        break;
    case XVT_E_CONTROL: {
        long id = ev->v.ctl.id;
        xvt_win ctl = xvt_win_get_ctl(win, id);
        // The order of the tests matters: Generate first, then the form's own button hook, and
        // only an id neither claims is tried as a check box. A hook that returns true for a check
        // box id therefore has to toggle it itself.
        if (id == f.generate_id) {
            f.generate(win);
            // Whether or not it made anything, the field proposes the next
            // free name (so a refused name is replaced too), when the window
            // is still there after the dialogs Generate may have shown.
            if (is_live(f.tw, win)) maker_name_propose(win, f.name_id, f.next_prefix);
        } else if (f.button != nullptr && f.button(win, id)) {
            // the window's own button
        } else if (xvt_win_get_type(ctl) == XVT_W_CHECK) {
            // The check mark changes only through this call, which inverts the box's present
            // state.
            xvt_ctl_set_checked(ctl, !xvt_ctl_is_checked(ctl));
        }
        break;
    }
    default:
        break;
    }
    // Reached by every event type, including those the switch ignores.
    xvt_tx_process_event(win, ev);
    return 0;
}

// The prefix is copied because entity_name_make_unique alters the name in place. The name is only
// proposed, not reserved: maker_name_read tests it again at Generate.
void maker_name_propose(xvt_win win, long id, const char* prefix) {
    char name[ENTITY_NAME_MAX];
    str_copy(name, sizeof name, prefix);
    entity_name_make_unique(name, KIND_OBJECT);
    xvt_win_set_title(xvt_win_get_ctl(win, id), name);
}

// True only for a name that is well formed and not yet taken among the MASK_NAMED entities;
// otherwise a warning has been shown. name must hold 129 bytes, and after a refusal it still
// contains the refused text.
bool maker_name_read(xvt_win win, long id, char* name) {
    // The field may hold more than a name can: the name rule refuses it.
    name[0] = '\0';
    xvt_win_get_title(xvt_win_get_ctl(win, id), name, 129);
    if (!entity_name_is_valid(name)) {
        xvt_dlg_warning("This name is invalid. Please try again");
        return false;
    }
    // Uniqueness is asked only of a valid name, so one bad entry gives one warning.
    if (!entity_name_is_unique(name, MASK_NAMED, nullptr)) {
        xvt_dlg_warning("This name already exists. Please try again");
        return false;
    }
    return true;
}

// Reads n fields in the order of ids and stops at the first refused one, after reporting its label
// and permitted range. Entries of out before that one are already written and later ones
// untouched, so out may be used only when the result is true. ids, rules and out must each have n
// entries.
bool maker_fields_read(xvt_win win, const long* ids, const maker_rule* rules, int n, double* out) {
    for (int i = 0; i < n; ++i) {
        xvt_win field = xvt_win_get_ctl(win, ids[i]);
        if (!field_read(field, rules[i], &out[i])) {
            char range[96];
            maker_rule_range(rules[i], range, sizeof range);
            edit_field_invalid(field, rules[i].label, range);
            return false;
        }
    }
    return true;
}

// The form of the text has to match what field_read accepts: whole numbers for counts, both ends
// included for MAKER_NUMBER, and strictly above the lower bound for MAKER_WHOLE and
// MAKER_POSITIVE.
void maker_rule_range(const maker_rule& rule, char* out, std::size_t size) {
    const edit_range_form form = rule.kind == MAKER_COUNT    ? EDIT_RANGE_WHOLE
                                 : rule.kind == MAKER_NUMBER ? EDIT_RANGE_FROM
                                                             : EDIT_RANGE_ABOVE;
    edit_range_text(out, size, form, rule.lo, rule.hi);
}

u8 maker_checked(xvt_win win, long id) {
    // Any true answer becomes exactly 1, the form in which the make functions take their u8 flags.
    return xvt_ctl_is_checked(xvt_win_get_ctl(win, id)) ? 1 : 0;
}

// Takes over obj in every case: it either ends up in the returned entity or is deleted, so the
// caller must not touch it after a null result.
object_entity* maker_object_adopt(ZIZobject* obj, const char* name, const char* model_file,
                                  u8 fastmerge, u8 in_view) {
    if (obj == nullptr) return nullptr;
    // An empty or null name leaves the engine object's name alone, while object_new below gets an
    // empty string for null.
    if (name != nullptr && name[0] != '\0') ZIZobject_setname(obj, name);
    object_entity* o = object_new(obj, model_file != nullptr ? model_file : "",
                                  name != nullptr ? name : "", nullptr, 0, fastmerge, 1);
    // No entity took the engine object, so it is deleted here or it would leak.
    if (o == nullptr) {
        ZIZobject_delete(obj);
        return nullptr;
    }
    // Placed before the tool windows are told of the change, so that they find the object at its
    // final position.
    if (in_view) object_place_in_view(&o->head);
    tool_windows_set_changed(1);
    return o;
}
