/* app/model/follow.cpp: the viewpoint following the primary selection. */
#include "model/follow.h"

#include "model/select.h"

#include <cstring>

/* One viewpoint follows one selection: global for the process. The pose is
 * taken afresh by follow_reset whenever the primary mark changes. */
static struct {
    u8 on;          /* Follow mode is on */
    float pos[3];   /* the primary's position at the last step */
    float quat[4];  /* the primary's orientation at the last step */
} F = {0, {0, 0, 0}, {0, 0, 0, 1}};

u8 follow_mode_on() { return F.on; }
void follow_set_mode(u8 on) { F.on = on; }

void follow_selection() {
    if (!F.on) return;
    entity_rec* e = selection_get_primary(MASK_MOVEABLE);
    ZIZviewpoint* vp = ZIZuniverse_getviewpoint();
    if (e == nullptr || e->node == nullptr || vp == nullptr) return;
    float p[3], q[4], d[3], r[4];
    ZIZobject_getposition(e->node, p);
    ZIZobject_getorientation(e->node, q);
    for (int i = 0; i < 3; ++i) d[i] = p[i] - F.pos[i];
    ZIZquat_invmult(F.quat, q, r);
    std::memcpy(F.pos, p, sizeof F.pos);
    std::memcpy(F.quat, q, sizeof F.quat);
    float vq[4], nq[4], vpos[3], npos[3];
    ZIZviewpoint_getorientation(vp, vq);
    ZIZquat_mult(vq, r, nq);
    ZIZviewpoint_setorientation(vp, nq);
    ZIZviewpoint_getposition(vp, vpos);
    ZIZquat_rotatepoint(vpos, r, npos, p);
    ZIZviewpoint_setposition(vp, npos);
    ZIZviewpoint_translate(vp, d, 1);
}

void follow_reset() {
    entity_rec* e = selection_get_primary(MASK_MOVEABLE);
    if (e == nullptr || e->node == nullptr) return;
    ZIZobject_getorientation(e->node, F.quat);
    ZIZobject_getposition(e->node, F.pos);
}

