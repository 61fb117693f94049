/* app/ui/kelwdata.cpp: the Terrain - Data tool window; see kelwdata.h. It
 * runs the makers' common handling (ui/maker.h). */
#include "ui/kelwdata.h"

#include "model/workspace.h"
#include "ui/maker.h"
#include "ui/tools.h"

#include "xvt/xvt.h"

namespace {

// Reads a form of lengths, sample counts, options and a height file path, and passes them to
// make_terrain_data. The window's events go through maker_form_eh, which gets this window's parts
// from FORM. FIELDS, RULES and the values read from them share one order, so an entry moved in one
// has to move in the others and in generate.
const long FIELDS[] = {TDATA_LENGTH_X, TDATA_LENGTH_Z, TDATA_SAMPLES_X, TDATA_SAMPLES_Z};
/* Samples are one more than the cells the engine counts. */
const maker_rule RULES[] = {{MAKER_POSITIVE, 0, EDIT_WORLD_LIMIT, "Patch Length X"},
                            {MAKER_POSITIVE, 0, EDIT_WORLD_LIMIT, "Patch Length Z"},
                            {MAKER_WHOLE, 0, MAKER_CELLS_MAX + 1, "Number of Polygons X"},
                            {MAKER_WHOLE, 0, MAKER_CELLS_MAX + 1, "Number of Polygons Z"}};

// Reads the name first, then the numbers, and makes nothing if either is refused. A null window is
// ignored.
void generate(xvt_win win) {
    if (win == nullptr) return;
    char name[129] = "";
    if (!maker_name_read(win, TDATA_NAME, name)) return;
    char path[XVT_PATH_MAX + XVT_NAME_MAX] = "";
    xvt_win_get_title(xvt_win_get_ctl(win, TDATA_FILE), path, sizeof path);
    double v[4];
    if (!maker_fields_read(win, FIELDS, RULES, 4, v)) return;
    // The maker takes the sample counts before the lengths, the reverse of the field order. With
    // the proposed values v is {10, 10, 50, 50}, so the call starts 50, 50, 10, 10: 50 samples,
    // thus 49 cells, each way.
    make_terrain_data((int)v[2], (int)v[3], (float)v[0], (float)v[1], TERRAIN_DATA_COLOUR,
                      maker_checked(win, TDATA_BOTHSIDES), maker_checked(win, TDATA_GOURAUD),
                      maker_checked(win, TDATA_STRIPS), name, path, maker_checked(win, TDATA_IN_VIEW));
}

/* Browse: a height file chosen in the project directory goes into the path
 * field. */
bool button(xvt_win win, long id) {
    // False means the id is not this function's. Browse gives true even when cancelled or failed,
    // since the press has been dealt with.
    if (id != TDATA_BROWSE) return false;
    xvt_file_spec spec{};
    const project* p = workspace_project();
    if (p == nullptr || !xvt_dir_from_str(p->directory, &spec.dir)) {
        app_error_pair("kelwdata", __LINE__, "failed to convert image dir to xvt representation\n");
        return true;
    }
    if (xvt_dlg_file_open(&spec, "Select Data file...") != XVT_FILE_OK) return true;
    char dir[XVT_PATH_MAX] = "";
    char path[XVT_PATH_MAX + XVT_NAME_MAX] = "";
    // The field changes only if both the conversion and the join succeed; otherwise the earlier
    // path stays.
    if (xvt_dir_to_str(&spec.dir, dir, sizeof dir) && str_join(path, sizeof path, dir, "/", spec.name))
        xvt_win_set_title(xvt_win_get_ctl(win, TDATA_FILE), path);
    return true;
}

const maker_form FORM = {TW_TERRAIN_DATA, TDATA_NAME, "data", TDATA_GENERATE,
                         terrain_data_dialog_init, generate, button};

}  // namespace

long terrain_data_eh(xvt_win win, xvt_event* ev) {
    return maker_form_eh(FORM, win, ev);
}

void terrain_data_dialog_init(xvt_win win) {
    maker_name_propose(win, TDATA_NAME, "data");
    xvt_win_set_title(xvt_win_get_ctl(win, TDATA_LENGTH_X), "10.0");
    xvt_win_set_title(xvt_win_get_ctl(win, TDATA_LENGTH_Z), "10.0");
    xvt_win_set_title(xvt_win_get_ctl(win, TDATA_SAMPLES_X), "50");
    xvt_win_set_title(xvt_win_get_ctl(win, TDATA_SAMPLES_Z), "50");
    xvt_ctl_set_checked(xvt_win_get_ctl(win, TDATA_GOURAUD), true);
    xvt_ctl_set_checked(xvt_win_get_ctl(win, TDATA_BOTHSIDES), true);
    xvt_ctl_set_checked(xvt_win_get_ctl(win, TDATA_STRIPS), false);
    xvt_ctl_set_checked(xvt_win_get_ctl(win, TDATA_IN_VIEW), true);
    xvt_win_set_focus(xvt_win_get_ctl(win, TDATA_GENERATE));
}

// Looks up the window itself; generate returns at once if the lookup gives null.
void terrain_data_dialog_generate() {
    generate(tool_window_open_window(TW_TERRAIN_DATA));
}
