// The whole program: an object of the sample world selected, the Object
// Geometry window opened from its menu item, Pivot + pressed in it; the
// axis moved and deselected moves the object's pivot and not its
// geometry, and Pivot - takes the axis away. Every button of the window
// follows the selection. A sphere made in the running program and
// decimated through the window has fewer polygons and is still drawn.
#include "../framegrab.h"
#include "../runapp.h"

#include "model/axis.h"
#include "model/select.h"
#include "ui/kelgeom.h"
#include "ui/maker.h"
#include "ui/menus.h"

#include "xvt/xvtrec.h"

#include <QWidget>

#include <array>

namespace {

std::vector<std::array<float, 3>> world_vertices(ZIZobject* node) {
    std::vector<std::array<float, 3>> out;
    for (ZIZvertex* v = ZIZobject_getvertices(node); v != nullptr; v = ZIZvertex_next(v)) {
        std::array<float, 3> p{};
        ZIZobject_getvertexposition(node, v, p.data());
        out.push_back(p);
    }
    return out;
}

bool enabled(xvt_win win, long id) { return xvtrec_widget(xvt_win_get_ctl(win, id))->isEnabled(); }

TEST_F(Run, PivotPlusThroughTheGeometryWindowMovesThePivotNotTheGeometry) {
    for (const auto& f : fs::directory_iterator(fs::path(KEL_SOURCE_DIR) / "resources/world"))
        fs::copy_file(f.path(), dir_ / "world" / f.path().filename());
    bool menu_enabled = false, window_open = false, pivots_before = true, pivots_after = false;
    bool ops_after = false, axis_made = false, axis_gone = false;
    float pivot_before[3] = {}, pivot_after[3] = {};
    std::vector<std::array<float, 3>> geometry_before, geometry_after;
    on_loop = [&](int pass) {
        if (pass == 2) {
            menu_enabled = xvt_menu_is_item_enabled(tool_window_get(TW_MAIN)->window, M_ATTR_GEOMETRY);
            menu_command(M_ATTR_GEOMETRY);
        } else if (pass == 3) {
            tool_window* tw = tool_window_get(TW_GEOM);
            window_open = tw->open && tw->window != nullptr;
            if (!window_open) return;
            pivots_before = enabled(tw->window, 13) || enabled(tw->window, 14);
            selection_add(entity_find_by_name("house1", KIND_OBJECT));
            tool_windows_set_changed(1);  // as a pick in the 3D window does
        } else if (pass == 5) {
            tool_window* tw = tool_window_get(TW_GEOM);
            pivots_after = enabled(tw->window, 13) && enabled(tw->window, 14);
            ops_after = true;
            for (long id : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15})
                if (!enabled(tw->window, id)) ops_after = false;
            entity_rec* house = entity_find_by_name("house1", KIND_OBJECT);
            ZIZobject_getpivot(house->node, pivot_before, 1);
            geometry_before = world_vertices(house->node);
            click_control(geom_eh, tw->window, 13);  // Pivot +
            entity_rec* axis = entity_find_by_name("axis_house1", KIND_AXIS);
            axis_made = axis != nullptr && house->owner == axis;
            if (!axis_made) return;
            // The axis picked alone, moved one unit along x, and let go.
            selection_add(axis);
            const float step[3] = {1, 0, 0};
            axis->ops->op_translate(axis, step, 1);
            selection_clear();
            ZIZobject_getpivot(house->node, pivot_after, 1);
            geometry_after = world_vertices(house->node);
            selection_add(house);
            click_control(geom_eh, tw->window, 14);  // Pivot -
            axis_gone = entity_find_by_name("axis_house1", KIND_AXIS) == nullptr && house->owner == nullptr;
        } else if (pass == 7) {
            menu_command(M_FILE_EXIT);
        }
    };
    run({"kelgui", "sample.kel"});
    EXPECT_TRUE(menu_enabled);
    ASSERT_TRUE(window_open);
    EXPECT_FALSE(pivots_before) << "nothing selected";
    EXPECT_TRUE(pivots_after);
    EXPECT_TRUE(ops_after);
    ASSERT_TRUE(axis_made);
    EXPECT_NEAR(pivot_after[0], pivot_before[0] + 1, 1e-3f);
    EXPECT_NEAR(pivot_after[1], pivot_before[1], 1e-3f);
    EXPECT_NEAR(pivot_after[2], pivot_before[2], 1e-3f);
    ASSERT_EQ(geometry_after.size(), geometry_before.size());
    for (std::size_t i = 0; i < geometry_before.size(); ++i)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(geometry_after[i][k], geometry_before[i][k], 1e-3f);
    EXPECT_TRUE(axis_gone);
    for (const std::string& w : dialogs_of(XVT_RESP_ERROR)) ADD_FAILURE() << "error: " << w;
}

/* The polygon count the main window's status bar shows. */
int status_poly_count() {
    auto* s = (main_state*)tool_window_get(TW_MAIN)->state;
    int n = -1;
    if (s != nullptr && s->status_texts != nullptr) std::sscanf(s->status_texts, "Poly Count: %d", &n);
    return n;
}

TEST_F(Run, DecimateOnASphereLeavesFewerPolygonsAndTheSphereDrawn) {
    int count_before = -1, count_after = -1, prompts = 0;
    frame_pixels before, after;
    bool selected = false;
    on_loop = [&](int pass) {
        if (pass == 2) {
            w32_preswap_hook = read_frame;
            menu_command(M_NEW_SPHERE);
        } else if (pass == 4) {
            click_control(create_sphere_eh, tool_window_get(TW_CREATE_SPHERE)->window, 13);  // Generate
        } else if (pass == 7) {
            count_before = status_poly_count();
            before = last_frame();
            entity_rec* sphere = entity_get_next(nullptr, KIND_OBJECT);
            if (sphere == nullptr) return;
            selection_add(sphere);
            selected = true;
            menu_command(M_ATTR_GEOMETRY);
        } else if (pass == 9) {
            tool_window* tw = tool_window_get(TW_GEOM);
            if (!tw->open) return;
            xvt_responder_push_text("40");
            click_control(geom_eh, tw->window, 15);  // Decimate
            prompts = (int)dialogs_of(XVT_RESP_PROMPT).size();
            selection_clear();  // the marker would cover the look of the sphere
            tool_windows_set_changed(1);
        } else if (pass == 12) {
            count_after = status_poly_count();
            after = last_frame();
            w32_preswap_hook = nullptr;
            xvt_responder_push_button(2);  // Discard at the exit question
            menu_command(M_FILE_EXIT);
        }
    };
    run({"kelgui"});
    w32_preswap_hook = nullptr;

    ASSERT_TRUE(selected);
    EXPECT_EQ(prompts, 1);
    ASSERT_GT(count_before, 0);
    EXPECT_LT(count_after, count_before);
    EXPECT_GE(count_after, count_before - 40);
    ASSERT_GT(before.width, 0);
    // The sphere still covers about as much of the view as before.
    EXPECT_GT(after.covered(), before.covered() / 2);
    for (const std::string& w : dialogs_of(XVT_RESP_ERROR)) ADD_FAILURE() << "error: " << w;
}

}  // namespace
