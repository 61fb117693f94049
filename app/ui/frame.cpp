/* app/ui/frame.cpp: the per-frame interaction; see frame.h. */
#include "ui/frame.h"

#include "model/follow.h"

#include "model/icon.h"
#include "ui/kelfuncs.h"
#include "model/workspace.h"
#include "model/path.h"
#include "model/polygon.h"
#include "model/sensor.h"
#include "model/select.h"
#include "model/view.h"

#include "xvt/xvt.h"

#include <cmath>
#include <cstring>

/* The manipulator of the one selection: global for the process. */
static manipulator_rec manipulator = {nullptr, {0, 0, 0}, {0, 0, 0, 1}};

namespace {

// May give null; both callers test for that.
ZIZobject* manipulator_node() {
    return icon_object(0);
}

void beep() {
    xvt_dlg_beep();
}
}  // namespace

void frame_update() {
    // The order matters: picking runs before the manipulator is placed, so an entity picked in
    // this frame gets the manipulator at once, and before the tool windows are refreshed, so they
    // can show the new selection.
    follow_selection();
    (void)ZIZkeyboard_getlastkey();
    pick_update();
    manipulator_to_selection();
    tool_windows_refresh();
}

/* Brings the icon of every Vpoint showing the universe's current viewpoint
 * to that viewpoint's pose, so flying leaves no icon behind. */
static void current_view_icons_sync() {
    // Several Vpoint entities may share the universe's viewpoint, so the walk goes on after the
    // first match.
    ZIZviewpoint* vp = ZIZuniverse_getviewpoint();
    if (vp == nullptr) return;
    for (entity_rec* v = entity_get_next(nullptr, KIND_VPOINT); v != nullptr;
         v = entity_get_next(v, KIND_VPOINT))
        if (view_viewpoint(v) == vp) view_icon_sync(v);
}

// Records the pose of the first moveable selected entity and brings the manipulator's node to it.
// manipulator_drive_selection works the other way round and relies on this record.
void manipulator_to_selection() {
    entity_rec* e = selection_get_next(nullptr, MASK_MOVEABLE);
    if (e == nullptr || e->node == nullptr) {
        // Clearing the entity pointer makes manipulator_drive_selection do nothing until a new
        // entity is recorded.
        manipulator = {nullptr, {0, 0, 0}, {0, 0, 0, 1}};
        current_view_icons_sync();
        return;
    }
    manipulator.entity = e;
    ZIZobject_getorientation(e->node, manipulator.orientation);
    ZIZobject_getposition(e->node, manipulator.position);
    ZIZobject* m = manipulator_node();
    if (m != nullptr) {
        float pivot[3], here[3], d[3];
        ZIZobject_getpivot(e->node, pivot, 1);
        ZIZobject_getpivot(m, here, 1);
        // The node is moved by the gap between the two pivots, so the pivots meet even if the
        // positions differ: from a pivot at (1,0,0) to one at (4,0,0) the move is (3,0,0).
        for (int i = 0; i < 3; ++i) d[i] = pivot[i] - here[i];
        ZIZobject_translate(m, d, 1);
        ZIZobject_setorientation(m, manipulator.orientation);
    }
    current_view_icons_sync();
}

void manipulator_drive_selection() {
    entity_rec* e = selection_get_next(nullptr, MASK_MOVEABLE);
    ZIZobject* m = manipulator_node();
    // The recorded entity must still be the selected one; otherwise the stored pose belongs to
    // something else.
    if (e == nullptr || e->node == nullptr || m == nullptr || manipulator.entity != e) return;
    float p[3], q[4];
    ZIZobject_getposition(e->node, p);
    ZIZobject_getorientation(e->node, q);
    // If the entity has moved since its pose was recorded, its own movement wins and the
    // manipulator does not pull it back.
    if (!pose_equal(p, q, manipulator.position, manipulator.orientation)) return;
    float mp[3], mq[4], pivot[3], d[3];
    ZIZobject_getpivot(m, mp, 1);
    ZIZobject_getorientation(m, mq);
    ZIZobject_getpivot(e->node, pivot, 1);
    // The offset and the orientation are both read before either operation runs, so the move
    // cannot alter the turn that follows.
    for (int i = 0; i < 3; ++i) d[i] = mp[i] - pivot[i];
    if (e->ops->op_translate != nullptr) e->ops->op_translate(e, d, 1);
    if (e->ops->op_set_orientation != nullptr) e->ops->op_set_orientation(e, mq);
}

void pick_update() {
    u32 buttons = 0;
    float point[2] = {0, 0};
    // Without a mouse sensor or a reading there is nothing to pick with.
    if (sensor_mouse() == nullptr || !mouse_sensor_read(&buttons, point)) return;
    pick_at(buttons, point);
}

// The left button selects entities, the right one selects polygons or makes vertex markers, and
// the middle one switches between flying and picking. The mode is read once at the start, so a
// middle press does not change how a right press in the same call is treated.
void pick_at(u32 buttons, const float point[2]) {
    const bool left = (buttons & ZIZ_MOUSE_LEFT_PRESSED) != 0;
    const bool right = (buttons & ZIZ_MOUSE_RIGHT_PRESSED) != 0;
    const bool picking = !sensor_fly_mode();
    if (left && picking) {
        ZIZobject* object = ZIZuniverse_pickobject(point);
        if (object == nullptr) {
            // Empty space changes nothing, so the project stays unmodified.
            app_message("you are not pointing at an entity\n");
            beep();
        } else {
            // A node marker has no entity until it is picked: its Path_node
            // entity is made here, and freed when it leaves the selection.
            (void)pathnode_for_pick(object);
            entity_rec* e = entity_find_by_handle(object, KIND_ENTITY);
            if (e != nullptr && (e->kind & MASK_SELECTABLE) != 0) {
                // Picking an entity that is already selected takes it out of the selection.
                selection_toggle(e);
                tool_windows_set_changed(1);
                // A selection is not saved: the project stays as it was.
                entity_notify(ENTITY_CHANGED_MAIN);
            }
        }
    }
    if ((buttons & ZIZ_MOUSE_MIDDLE_PRESSED) != 0) {
        fly_pick_toggle();
        // The main window is marked for redraw after the switch, if it is open.
        if (tool_window_get(TW_MAIN) != nullptr) tool_window_get(TW_MAIN)->redraw = 1;
    }
    if (right && picking) {
        ZIZpoly* poly = ZIZuniverse_pickpoly(point);
        ZIZobject* object = ZIZuniverse_pickobject(point);
        // Polygons and vertices can be edited only on an Object entity, so the picked node must
        // belong to one.
        entity_rec* owner = object != nullptr ? entity_find_by_handle(object, KIND_OBJECT) : nullptr;
        if (object != nullptr && owner == nullptr) {
            app_message("this is an invalid entity\n");
            beep();
        } else if (poly == nullptr || owner == nullptr) {
            app_message(workspace_edit_mode() == 0 ? "No polygon found vertex detection\n"
                                       : "you are not pointing to a polygon\n");
            // Reached when no polygon was hit, with a message that depends on the edit mode: 0
            // works on vertices, other values on polygons.
            beep();
        } else if (workspace_edit_mode() == 0) {
            vertex_markers_make(poly, object, owner);
            // Markers and Vertex entities are not saved: the project stays
            // as it was.
            entity_notify(ENTITY_CHANGED_MAIN);
        } else {
            entity_rec* pe = polygon_find(poly);
            // An existing Polygon entity is used again, so picking the same polygon twice selects
            // and then deselects it instead of making a second entity.
            if (pe == nullptr) pe = polygon_new(poly, object, owner);
            if (pe != nullptr) {
                selection_toggle(pe);
                tool_windows_set_changed(1);
                entity_notify(ENTITY_CHANGED_MAIN);
            }
        }
    }
}

void fly_pick_toggle() {
    if (sensor_mouse() == nullptr) return;
    sensor_set_fly_mode(sensor_fly_mode() ? 0 : 1);
    // The mode is set first, then read back to give the mouse sensor the matching update.
    mouse_sensor_set_flying(sensor_fly_mode() != 0);
    fly_pick_report();
}

void fly_pick_report() {
    if (!app_verbose()) return;
    if (!sensor_fly_mode()) {
        app_info("PICK MODE\n");
        app_info("use mouse to pick Entities/Polygons\n");
        return;
    }
    app_info("FLY MODE\n");
    // With no target selected, or a target without an entity, the mouse is reported as moving the
    // viewpoint.
    void* h = selection_first_target();
    entity_rec* e = h != nullptr ? entity_find_by_handle(h, KIND_ENTITY) : nullptr;
    if (e == nullptr)
        app_info("use mouse to move your Viewpoint\n");
    else
        app_info("use mouse to move the '%s'\n", entity_kind_name((s32)e->kind));
}

/* ---- Pose history ------------------------------------------------------- */

bool pose_equal(const float p1[3], const float q1[4], const float p2[3], const float q2[4]) {
    // Each component may differ by less than 0.004: 1.000 and 1.003 match, 1.000 and 1.005 do not.
    // The test is written negated so that a NaN counts as different.
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(p1[i] - p2[i]) < 0.004f)) return false;
    for (int i = 0; i < 4; ++i)
        if (!(std::fabs(q1[i] - q2[i]) < 0.004f)) return false;
    return true;
}

// Stores a pose once it has come to rest. A pose that differs from the one seen at the last call
// is just remembered, so a long drag does not fill the ten slots with steps along the way.
void pose_history_update() {
    for (entity_rec* e = entity_get_next(nullptr, MASK_MOVEABLE); e != nullptr;
         e = entity_get_next(e, MASK_MOVEABLE)) {
        if (e->node == nullptr) continue;
        float p[3], q[4];
        ZIZobject_getposition(e->node, p);
        ZIZobject_getorientation(e->node, q);
        if (!pose_equal(p, q, e->seen_pos, e->seen_quat)) {
            std::memcpy(e->seen_pos, p, sizeof e->seen_pos);
            std::memcpy(e->seen_quat, q, sizeof e->seen_quat);
            continue;
        }
        // All ten slots are searched, not just the current one. A pose brought back by undo or
        // redo is therefore found here and not stored again, which keeps the redo steps alive.
        bool held = false;
        for (int k = 0; k < 10 && !held; ++k)
            held = pose_equal(p, q, e->history_pos[k], e->history_quat[k]);
        // A fresh entity's ring is all zero, which is not a pose it has held.
        if (held && e->history_count > 0) continue;
        // The slots form a ring: after index 9 comes 0, and once ten poses are held the oldest is
        // overwritten.
        e->history_index = (s16)((e->history_index + 1) % 10);
        std::memcpy(e->history_pos[e->history_index], p, sizeof e->history_pos[0]);
        std::memcpy(e->history_quat[e->history_index], q, sizeof e->history_quat[0]);
        // Undo and redo move one step between the two counts, so their sum stays the same and,
        // from zero counts, never passes ten. With ten poses held the redo count is therefore
        // already 0 and needs no reset.
        if (e->history_count < 10) {
            ++e->history_count;
            e->redo_count = 0;
        }
    }
}

// Moves by way of the entity's own translate operation, so the kind's side effects of a move still
// happen.
void entity_translate_to(entity_rec* e, const float target[3]) {
    if (e == nullptr || e->node == nullptr || e->ops->op_translate == nullptr) return;
    // The first move rounds where target and the present position differ
    // in size; the second, between two floats that now lie close, is exact.
    for (int pass = 0; pass < 2; ++pass) {
        float p[3], d[3];
        ZIZobject_getposition(e->node, p);
        // The comparison is exact on purpose: a first move that lands on the target makes the
        // second needless.
        if (p[0] == target[0] && p[1] == target[1] && p[2] == target[2]) return;
        for (int i = 0; i < 3; ++i) d[i] = target[i] - p[i];
        e->ops->op_translate(e, d, ZIZ_FRAME_WORLD);
    }
}

/* The orientation first: turning about the pivot may move the position. */
static void history_apply(entity_rec* e) {
    e->ops->op_set_orientation(e, e->history_quat[e->history_index]);
    entity_translate_to(e, e->history_pos[e->history_index]);
}

void history_undo() {
    for (entity_rec* e = selection_get_next(nullptr, MASK_MOVEABLE); e != nullptr;
         e = selection_get_next(e, MASK_MOVEABLE)) {
        // The pose now shown is itself one of the stored ones, so going back needs at least two.
        if (e->history_count <= 1 || e->ops->op_translate == nullptr ||
            e->ops->op_set_orientation == nullptr || e->node == nullptr)
            continue;
        // Adding 9 modulo 10 steps back one slot without going negative, so 0 becomes 9. With
        // index 3, three poses and nothing to redo, one undo gives index 2, two poses and one redo
        // step.
        e->history_index = (s16)((e->history_index + 9) % 10);
        history_apply(e);
        ++e->redo_count;
        --e->history_count;
    }
}

// The mirror of history_undo: each selected entity steps forward through its own ring.
void history_redo() {
    for (entity_rec* e = selection_get_next(nullptr, MASK_MOVEABLE); e != nullptr;
         e = selection_get_next(e, MASK_MOVEABLE)) {
        if (e->redo_count <= 0 || e->ops->op_translate == nullptr ||
            e->ops->op_set_orientation == nullptr || e->node == nullptr)
            continue;
        // The slot ahead still holds the undone pose, because storing a new pose there would have
        // cleared the redo count.
        e->history_index = (s16)((e->history_index + 1) % 10);
        history_apply(e);
        --e->redo_count;
        ++e->history_count;
    }
}
