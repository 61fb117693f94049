/* app/seam_objent.cpp
 * SEAM: stand-in for the borrowed Object entity operations; see
 * seam_objent.h. */
#include "seam_objent.h"

#include "kelfuncs.h"
#include "kelmora.h"

#include <cmath>
#include <vector>

// Recolours, measures, places and deletes entities by way of their engine nodes. Changes of place
// and deletions go through the entity's own operation slots, while colours are set and read
// straight on the node. The functions taking an entity accept null and then change nothing, though
// entity_get_colour still writes black to its outputs.
void entity_set_colour(entity_rec* e, int red, int green, int blue) {
    if (e == nullptr) return;
    ZIZobject_setrgb(e->node, (u8)red, (u8)green, (u8)blue);
    entity_set_modified(e, 1, REFRESH_MAIN);
}

void entity_get_colour(entity_rec* e, int* red, int* green, int* blue) {
    *red = *green = *blue = 0;
    if (e == nullptr) return;
    s32 n = ZIZobject_numpolys(e->node);
    if (n <= 0) return;
    // Each polygon counts once, whatever its size, and the mean is cut to a whole number: reds of
    // 255 and 0 give 127.
    double sum[3] = {0, 0, 0};
    for (ZIZpoly* p = ZIZobject_getpolys(e->node); p != nullptr; p = ZIZpoly_next(p)) {
        u8 c[3];
        ZIZpoly_getrgb(p, &c[0], &c[1], &c[2]);
        for (int i = 0; i < 3; ++i) sum[i] += c[i];
    }
    *red = (int)(sum[0] / n);
    *green = (int)(sum[1] / n);
    *blue = (int)(sum[2] / n);
}

void object_place_in_view(entity_rec* e) {
    if (e == nullptr || current_view == nullptr || e->op_translate == nullptr) return;
    ZIZviewpoint* vp = (ZIZviewpoint*)current_view->engine;
    float r = ZIZobject_getradius(e->node);
    float d[3], p[3], here[3];
    ZIZviewpoint_getdirection(vp, d);
    // The direction is brought to unit length so that the distance below depends on the radius
    // alone; a zero direction is left as it is.
    float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (len > 0.0f)
        for (float& c : d) c /= len;
    ZIZviewpoint_getposition(vp, p);
    ZIZobject_getposition(e->node, here);
    // The first move brings the entity onto the viewpoint, the second pushes it out along the
    // sight line. With the viewpoint at (0,0,-10), direction (0,0,1), radius 2 and the entity at
    // (5,0,0), the moves are (-5,0,-10) and (0,0,6), ending at (0,0,-4).
    float to[3] = {p[0] - here[0], p[1] - here[1], p[2] - here[2]};
    e->op_translate(e, to, ZIZ_FRAME_WORLD);
    float ahead[3] = {3 * r * d[0], 3 * r * d[1], 3 * r * d[2]};
    e->op_translate(e, ahead, ZIZ_FRAME_WORLD);
}

void objects_delete_all() {
    // The list is copied first, since a deleted entity cannot be used to find the next.
    std::vector<entity_rec*> all;
    for (entity_rec* e = entity_get_next(nullptr, KIND_OBJECT); e != nullptr;
         e = entity_get_next(e, KIND_OBJECT))
        all.push_back(e);
    for (entity_rec* e : all) {
        // A delete may take other objects with it.
        if (list_find(entity_list, e) == nullptr) continue;
        if (e->op_delete != nullptr) e->op_delete(e);
        else entity_free(e);
    }
}
