/* render/scene.cpp: the scene walk that draws the objects of the universe.
 * See scene.h.
 */
#include "render/scene.h"

#include "core/universe.h"   // _ZIZuniverse_get
#include "core/viewstate.h"  // _ZIZview_state
#include "render/cull.h"     // _ZIZcullbox_drawall
#include "render/gllight.h"  // ZIZgl_beginobject, ZIZgl_drawobject, ...
#include "ziz/object.h"      // ZIZobject_cull
#include "ziz/vecmath.h"     // ZIZquat_invmult, ZIZquat_tomatrix, ZIZvector_multmatrix3

/* ---- Internal declarations ---------------------------------------------- */

/* The object matrix: its rotation relative to its geometry's pose, placed at
 * its position (or its handle origin). */
static void object_matrix(const ZIZobject* object, float m[16]);

/* ---- Module functions --------------------------------------------------- */

/* The scene walk for one window and eye: the viewpoint's projection scales
 * (made here when the display opened after the viewpoint's view angle was
 * set), the static scenery, then every object in the scene that is visible
 * and in view, each drawn through its own object matrix. */
void _ZIZscene_draw() {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe == nullptr || universe->viewpoint == nullptr) return;
    ZIZviewpoint* vp = universe->viewpoint;
    _ZIZframeview* view = _ZIZview_state();
    if (vp->hscale == 0.0f && vp->viewtan > 0.0f) {
        vp->hscale = ((float)view->displaywidth * 0.5f) / vp->viewtan;
        vp->vscale = vp->aspect * vp->hscale;
    }
    view->hscale = vp->hscale;
    view->vscale = vp->vscale;
    if (universe->scenery != nullptr) _ZIZcullbox_drawall(universe->scenery);
    for (ZIZobject* object = universe->objects; object != nullptr; object = object->next) {
        object->complete = 1;
        if ((object->flags & ZIZ_OBJ_REMOVED) || !object->visible || !ZIZobject_cull(object))
            continue;
        float m[16];
        ZIZgl_beginobject();
        object_matrix(object, m);
        ZIZgl_loadobjectmatrix(m);
        ZIZgl_drawobject(object);
        ZIZgl_restoreeye();
    }
}

/* ---- Helpers ------------------------------------------------------------ */

static void object_matrix(const ZIZobject* object, float m[16]) {
    float r[4], rot[9], o[3], t[3];
    ZIZquat_invmult(object->geometrypose.orientation, object->pose.orientation, r);
    ZIZquat_tomatrix(r, rot);
    const float* base = object->handleset ? object->handleorigin : object->pose.position;
    for (int i = 0; i < 3; i++) {
        o[i] = -object->geometrypose.position[i];
        if (object->handleset) o[i] += object->storedhandleoffset[i];
    }
    ZIZvector_multmatrix3(o, rot, t);
    for (int row = 0; row < 3; row++) {
        for (int col = 0; col < 3; col++)
            m[row * 4 + col] = rot[row * 3 + col];
        m[row * 4 + 3] = 0.0f;
    }
    for (int i = 0; i < 3; i++)
        m[12 + i] = base[i] + t[i];
    m[15] = 1.0f;
}
