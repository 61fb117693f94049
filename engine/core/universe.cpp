/* core/universe.cpp: the one universe, the root of every engine record.
 *
 * The universe holds the lists of viewpoints, 3D windows, static scenery,
 * portals, sensors, objects, sequences, paths, fonts and lights, the terrain
 * grid, the scene-wide settings (background, ambient light, render flags,
 * option bytes) and the state of the simulation frame. This module makes,
 * clears, resets and deletes it, walks and searches its lists, computes its
 * bounds, and keeps the enter and exit hooks run when a universe file is
 * entered or left. The frame itself, the display and the windows are
 * conducted from above (run/).
 *
 * Life of the universe:
 *
 *   none --ZIZuniverse_new--> present (one viewpoint, the base window)
 *     ^        |  the display cannot be opened: a warning, and none again
 *     |        v
 *     |    present --ZIZuniverse_ready / frames / clear / reset--> present
 *     |        |
 *     +--------+ ZIZuniverse_delete (also from a fatal report)
 *
 * While there is none, every operation of this module does nothing and
 * returns its neutral value, so a caller that goes on after a failed
 * creation reads nothing freed or null.
 *
 * Every list is walked by taking the next element before the current one
 * may be freed.
 */
#include "core/universe.h"

#include <cctype>
#include <cmath>
#include <cstring>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "core/lists.h"
#include "core/portal.h"
#include "core/settings.h"
#include "core/object.h"
#include "core/objhit.h"
#include "core/objmotion.h"
#include "core/renderer.h"
#include "core/sensor.h"
#include "core/services.h"
#include "core/vecmath.h"
#include "core/version.h"
#include "core/viewpoint.h"
#include "core/viewstate.h"
#include "ziz/light.h"
#include "ziz/object.h"
#include "ziz/path.h"
#include "ziz/poly.h"
#include "ziz/services.h"
#include "ziz/settings.h"
#include "ziz/universe.h"
#include "ziz/viewpoint.h"

/* ---- Constants ---------------------------------------------------------- */

/* The graphics-ready byte once the renderer has the base window. */
#define UNIVERSE_GRAPHICS_READY 0x22

/* Render flags at creation and reset: texturing (0x07) and smooth shading. */
#define UNIVERSE_RENDER_DEFAULT 0x0F

/* The wireframe render flag; it drops every other flag. */
#define UNIVERSE_RENDER_WIREFRAME 0x80

/* Ambient intensity a reset puts back (the settings are not read again). */
#define UNIVERSE_AMBIENT_RESET 0.4f

/* Spare byte at creation and reset. */
#define UNIVERSE_SPARE_DEFAULT 2

/* Start value of the bounds search: any real coordinate is inside. */
#define UNIVERSE_BOUNDS_START 1e38f

/* The object flags that take an object out of the scene's walks. */
#define UNIVERSE_OBJ_GONE (ZIZ_OBJ_REMOVED | ZIZ_OBJ_REMOVEDONE | ZIZ_OBJ_DELETED)

/* Sequence state bits of a sequence that is hidden, out or being deleted. */
#define UNIVERSE_SEQ_NOT_LIVE 0x0e

/* ---- Module state ------------------------------------------------------- */

/* One universe per process: the engine has one scene root, one thread and
 * one set of windows. The hook lists and the global hooks outlive a universe
 * (they are registered by name, before the named file is ever loaded) and are
 * freed when the universe is deleted or reset. _ZIZuniverse_resetstate puts
 * everything back to the start values for tests. */
static struct {
    ZIZuniverse* universe;   /* the one universe, or null */
    ZIZhook* enterhooks;     /* enter hooks by universe name, newest first */
    ZIZhook* exithooks;      /* exit hooks by universe name, newest first */
    ZIZactionfn globalenter; /* run before the named enter hook; ZIZnop at start */
    ZIZactionfn globalexit;  /* run after the named exit hook; ZIZnop at start */
    u8 filterflag;           /* stored by ZIZuniverse_setfilterfn; nothing reads it */
    ZIZactionfn filterfn;    /* stored only while filterflag is set */
    u8 deleting;             /* 1 while ZIZuniverse_delete runs: a fatal report
                                raised meanwhile must not delete again */
    u8 changed;              /* an object changed since the frame last looked */
} UNI = {nullptr, nullptr, nullptr, ZIZnop, ZIZnop, 0, nullptr, 0, 0};

/* ---- Helpers (prototypes) ----------------------------------------------- */

static void universe_defaults(ZIZuniverse* universe);
static void universe_fromsettings(ZIZuniverse* universe);
static void universe_viewquery(float q[4]);
static void hooks_free(ZIZhook** list);
static ZIZhook* hooks_find(ZIZhook* list, const char* basename);
static void hooks_set(ZIZhook** list, ZIZactionfn* global, const char* name, ZIZactionfn fn);
static ZIZactionfn hooks_get(ZIZhook* list, ZIZactionfn global, const char* name);
static void extend_bounds(float lo[3], float hi[3], const float centre[3], float radius);
static void object_centre(const ZIZobject* object, float out[3]);
static void pose_identity(ZIZpose* pose);

/* ---- Creation and teardown ---------------------------------------------- */

/* Frame times must not depend on what ran before. Left to itself the C
 * library gives the top of the heap back whenever a large block at its end
 * is freed, and the OpenGL driver frees its large per-frame buffers every
 * frame: each frame then faults the same pages in again (a display list
 * compiled before its object's first frame drew 30 % slower for it). The
 * universe keeps the heap's top instead: a trim only above 512 MB free,
 * 64 MB of padding on every growth, and blocks up to 32 MB from the heap
 * (setting the other two turns off the library's own adaptation of that
 * threshold, which would otherwise map and unmap each large block). */
static void keep_heap_top() {
#if defined(__GLIBC__)
    static bool done = false;
    if (done) return;
    done = true;
    (void)mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    (void)mallopt(M_TOP_PAD, 64 * 1024 * 1024);
    (void)mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
#endif
}

/* The core's part of making the one universe: banner, record, settings
 * (defaults, then the settings file), the fatal clean-up, the default
 * viewpoint as current. The display is opened above (run/display.cpp); the
 * universe's graphics byte is 0 until the renderer has its base window.
 * Null, with a warning, when a universe exists already. */
ZIZuniverse* _ZIZuniverse_create(void (*fatalcleanup)()) {
    if (UNI.universe != nullptr) {
        /* Replacing the universe would orphan its windows and records. */
        ZIZreport_warning("A universe exists already: ZIZuniverse_new ignored.\n");
        return nullptr;
    }
    keep_heap_top();
    ZIZreport_message("%s\n", _ZIZversion_banner());
    ZIZreport_message("Copyright the Kelmora World Builder authors. All rights reserved.\n");

    ZIZuniverse* universe = (ZIZuniverse*)_ZIZmem_alloc(sizeof(ZIZuniverse));
    std::memset(universe, 0, sizeof *universe);
    UNI.universe = universe;
    universe->name = ZIZstring_dup(ZIZ_UNIVERSE_UNTITLED);
    universe->settings = ZIZwinparams_new();
    universe_defaults(universe);
    ZIZres_read(universe->settings);
    universe_fromsettings(universe);

    _ZIZservices_setfatalcleanup(fatalcleanup);
    _ZIZframe_setviewquery(universe_viewquery);

    universe->viewpoint = ZIZviewpoint_new();
    _ZIZviewpoint_refresh(universe->viewpoint);

    universe->graphicsready = 0;
    return universe;
}

bool _ZIZuniverse_graphicsready(const ZIZuniverse* universe) {
    return universe != nullptr && universe->graphicsready == UNIVERSE_GRAPHICS_READY;
}

/* The core's part of tearing everything down: sensors (closing their
 * devices), paths, fonts, the scene, lights, viewpoints and hooks. The
 * windows and the display go above; _ZIZuniverse_discard ends it. */
ZIZuniverse* _ZIZuniverse_teardown() {
    ZIZuniverse* universe = UNI.universe;
    if (universe == nullptr || UNI.deleting) return nullptr;
    UNI.deleting = 1;

    _ZIZsensor_deleteall();
    for (ZIZpath *path = universe->paths, *next; path != nullptr; path = next) {
        next = path->next;
        ZIZpath_delete(path);
    }
    universe->paths = nullptr;
    for (ZIZfont *font = universe->fonts, *next; font != nullptr; font = next) {
        next = font->next;
        ZIZfont_delete(font);
    }
    universe->fonts = nullptr;

    ZIZuniverse_clear();
    ZIZfree(universe->name);
    universe->name = nullptr;
    ZIZlight_deleteall();
    universe->lightson = nullptr;
    universe->lightsoff = nullptr;

    for (ZIZviewpoint *vp = universe->viewpoints, *next; vp != nullptr; vp = next) {
        next = vp->next;
        ZIZviewpoint_free(vp);
    }
    universe->viewpoint = nullptr;
    hooks_free(&UNI.enterhooks);
    hooks_free(&UNI.exithooks);
    return universe;
}

/* Empties the scene before a load. Viewpoints, windows, lights, sensors,
 * paths, options and the background remain. */
void ZIZuniverse_clear(void) {
    ZIZuniverse* universe = UNI.universe;
    if (universe == nullptr) return;
    if (universe->name != nullptr) {
        /* The hooks are the application's code: they may rename the
         * universe (whatever name it has afterwards is freed) or delete it
         * (then there is nothing left to clear). */
        ZIZuniverse_callexit(universe->name);
        if (UNI.universe != universe) return;
        ZIZfree(universe->name);
        universe->name = ZIZstring_dup(ZIZ_UNIVERSE_UNTITLED);
    }
    for (ZIZsequence *seq = universe->sequences, *next; seq != nullptr; seq = next) {
        next = seq->next;
        ZIZsequence_delete(seq);
    }
    universe->sequences = nullptr;
    for (ZIZpath *path = universe->paths, *next; path != nullptr; path = next) {
        next = path->next;
        ZIZpath_setvisible(path, 0);
    }
    _ZIZobject_freeall();
    universe->objects = nullptr;
    for (ZIZportal *portal = universe->portals, *next; portal != nullptr; portal = next) {
        next = portal->next;
        ZIZportal_delete(portal);
    }
    universe->portals = nullptr;
    for (ZIZcullbox *box = universe->scenery, *next; box != nullptr; box = next) {
        next = box->next;
        _ZIZrenderer_get()->deletecullbox(box);
    }
    universe->scenery = nullptr;
    universe->scenerycount = 0;
    universe->staticpolys = nullptr;
    universe->staticpolycount = 0;
    if (universe->terrain != nullptr) ZIZterraingrid_delete(universe->terrain);
    universe->terrain = nullptr;
    std::memset(universe->centre, 0, sizeof universe->centre);
    std::memset(universe->boxmin, 0, sizeof universe->boxmin);
    std::memset(universe->boxmax, 0, sizeof universe->boxmax);
    universe->radius = 0.0f;
    pose_identity(&universe->initialview);
    universe->alwaysvisible = nullptr;
    _ZIZrenderer_get()->deleteimages();
}

/* Clears the universe for reuse: sensors, scene, paths, lights and hooks
 * go and the creation defaults return (ambient 0.4; the settings are not
 * read again). Viewpoints, windows, fonts, the background and the options
 * stay. The paths and lights are deleted, not only dropped from their
 * lists: nothing else frees them, and the universe is their owner. */
void ZIZuniverse_reset(void) {
    ZIZuniverse* universe = UNI.universe;
    if (universe == nullptr) return;
    _ZIZsensor_deleteall();
    ZIZuniverse_clear();
    if (UNI.universe != universe) return; /* an exit hook deleted it */
    for (ZIZpath *path = universe->paths, *next; path != nullptr; path = next) {
        next = path->next;
        ZIZpath_delete(path);
    }
    ZIZlight_deleteall();
    hooks_free(&UNI.enterhooks);
    hooks_free(&UNI.exithooks);
    ZIZfree(universe->name);
    universe->name = ZIZstring_dup(ZIZ_UNIVERSE_UNTITLED);

    universe->sensors = nullptr;
    universe->objects = nullptr;
    universe->sequences = nullptr;
    universe->paths = nullptr;
    universe->portals = nullptr;
    universe->lightson = nullptr;
    universe->lightsoff = nullptr;
    universe->scenery = nullptr;
    universe->scenerycount = 0;
    universe->terrain = nullptr;
    universe->worldmotion = nullptr;
    universe->framerate = 0.0f;
    universe->lightschanged = 0;
    universe->actions = ZIZnop;
    universe->running = 0;
    universe->renderflags = UNIVERSE_RENDER_DEFAULT;
    universe->portalsenabled = 1;
    universe->spare = UNIVERSE_SPARE_DEFAULT;
    universe->stagecount = 4;
    for (s16 i = 0; i < 4; i++)
        universe->stageorder[i] = (s16)(i + 1);
    universe->ambient = UNIVERSE_AMBIENT_RESET;
    ZIZviewpoint_setviewangle(universe->viewpoint, universe->settings->viewangle);
}

/* Prepares the scene after a load or an edit: every object's current pose
 * counts as its last, the objects' end-of-pass work runs once (removals
 * finished, deleted objects freed), the scenery head becomes the
 * always-visible scenery, and the frame-time measurement restarts. Nothing
 * when there is neither scenery nor any object. */
void ZIZuniverse_ready(void) {
    ZIZuniverse* universe = UNI.universe;
    if (universe == nullptr || (universe->scenery == nullptr && universe->objects == nullptr))
        return;
    _ZIZobject_noteall();
    ZIZuniverse_prepareobjects();
    _ZIZobject_freedeleted();
    universe->alwaysvisible = universe->scenery;
    (void)ZIZtime_frame();
}

/* The objects' end-of-pass work outside a pass: the current viewpoint's
 * tangents into the view state, the moved checks of the objects in the
 * scene, then every flagged object finished. Unlike the end of a pass this
 * also takes objects whose removal is done: their change hook hears once
 * more that they are out of the scene, and one deleted after its removal
 * was done (which the passes leave on the list) is freed here. */
void ZIZuniverse_prepareobjects() {
    ZIZuniverse* universe = UNI.universe;
    if (universe == nullptr) return;
    _ZIZuniverse_copytangents();
    for (ZIZobject* object = universe->objects; object != nullptr; object = object->next) {
        if ((object->flags & UNIVERSE_OBJ_GONE) == 0) ZIZobject_endframe(object);
    }
    for (ZIZobject *object = universe->objects, *next; object != nullptr; object = next) {
        next = object->next;
        if (object->flags != 0) ZIZobject_finishremoval(object);
    }
}

void _ZIZuniverse_copytangents() {
    ZIZuniverse* universe = UNI.universe;
    if (universe == nullptr || universe->viewpoint == nullptr) return;
    _ZIZframeview* view = _ZIZview_state();
    view->htan = universe->viewpoint->viewtan;
    view->vtan = universe->viewpoint->verttan;
}

/* ---- Lists and finders -------------------------------------------------- */

ZIZviewpoint* ZIZuniverse_getviewpoint(void) {
    return UNI.universe != nullptr ? UNI.universe->viewpoint : nullptr;
}

ZIZviewpoint* ZIZuniverse_getviewpoints(void) {
    return UNI.universe != nullptr ? UNI.universe->viewpoints : nullptr;
}

ZIZsensor* ZIZuniverse_getsensors(void) {
    return UNI.universe != nullptr ? UNI.universe->sensors : nullptr;
}

ZIZpath* ZIZuniverse_getpaths(void) {
    return UNI.universe != nullptr ? UNI.universe->paths : nullptr;
}

ZIZlight* ZIZuniverse_getlights(void) {
    return UNI.universe != nullptr ? UNI.universe->lightson : nullptr;
}

ZIZsequence* ZIZuniverse_getsequences(void) {
    if (UNI.universe == nullptr) return nullptr;
    for (ZIZsequence* seq = UNI.universe->sequences; seq != nullptr; seq = seq->next) {
        if ((seq->state & UNIVERSE_SEQ_NOT_LIVE) == 0) return seq;
    }
    return nullptr;
}

ZIZobject* ZIZuniverse_getobjects(void) {
    if (UNI.universe == nullptr) return nullptr;
    for (ZIZobject* object = UNI.universe->objects; object != nullptr; object = object->next) {
        if ((object->flags & UNIVERSE_OBJ_GONE) == 0) return object;
    }
    return nullptr;
}

ZIZobject* ZIZuniverse_getremovedobjects(void) {
    if (UNI.universe == nullptr) return nullptr;
    for (ZIZobject* object = UNI.universe->objects; object != nullptr; object = object->next) {
        if ((object->flags & ZIZ_OBJ_REMOVED) && !(object->flags & ZIZ_OBJ_DELETED)) return object;
    }
    return nullptr;
}

/* The first undeleted object named exactly as the base name of the argument
 * (directories and extension dropped). */
ZIZobject* ZIZuniverse_findobject(const char* name) {
    if (UNI.universe == nullptr || name == nullptr) return nullptr;
    char* base = ZIZname_fromfile(name);
    if (base == nullptr) return nullptr;
    ZIZobject* found = nullptr;
    for (ZIZobject* object = UNI.universe->objects; object != nullptr; object = object->next) {
        if ((object->flags & ZIZ_OBJ_DELETED) == 0 && object->name != nullptr &&
            std::strcmp(object->name, base) == 0) {
            found = object;
            break;
        }
    }
    ZIZfree(base);
    return found;
}

ZIZpoly* ZIZuniverse_getpolys(void) {
    return UNI.universe != nullptr ? UNI.universe->staticpolys : nullptr;
}

ZIZpoly* ZIZuniverse_findpoly(s16 id) {
    if (UNI.universe == nullptr) return nullptr;
    for (ZIZpoly* poly = UNI.universe->staticpolys; poly != nullptr; poly = ZIZpoly_next(poly)) {
        if (poly->id == id) return poly;
    }
    return nullptr;
}

s32 ZIZuniverse_numpolys(void) {
    if (UNI.universe == nullptr) return 0;
    s32 count = UNI.universe->staticpolycount;
    for (ZIZobject* object = ZIZuniverse_getobjects(); object != nullptr;
         object = ZIZobject_next(object))
        count += ZIZobject_numpolys(object);
    return count;
}

void ZIZuniverse_getinitialview(ZIZpose* out) {
    if (out == nullptr) return;
    if (UNI.universe == nullptr) {
        pose_identity(out);
        return;
    }
    *out = UNI.universe->initialview;
}

/* ---- Viewpoint, bounds and picking -------------------------------------- */

void ZIZuniverse_setviewpoint(ZIZviewpoint* viewpoint) {
    ZIZuniverse* universe = UNI.universe;
    if (universe == nullptr || viewpoint == nullptr || !_ZIZviewpoint_islinked(viewpoint)) return;
    universe->viewpoint = viewpoint;
    _ZIZview_setmatrix(viewpoint, viewpoint->direction);
    _ZIZview_state()->convergence = viewpoint->convergence;
    universe->viewunchanged = 0;
}

float ZIZuniverse_getradius(void) {
    if (UNI.universe == nullptr) return 0.0f;
    ZIZuniverse_computebounds();
    return UNI.universe->radius;
}

void ZIZuniverse_getmidpoint(float out[3]) {
    if (out == nullptr) return;
    if (UNI.universe == nullptr) {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    ZIZuniverse_computebounds();
    std::memcpy(out, UNI.universe->centre, 3 * sizeof(float));
}

void ZIZuniverse_getextents(float out[6]) {
    if (out == nullptr) return;
    if (UNI.universe == nullptr) {
        std::memset(out, 0, 6 * sizeof(float));
        return;
    }
    ZIZuniverse_computebounds();
    std::memcpy(out, UNI.universe->boxmin, 3 * sizeof(float));
    std::memcpy(out + 3, UNI.universe->boxmax, 3 * sizeof(float));
}

/* The box of the static scenery and of every object still in the scene
 * (bounding spheres), its centre and half its diagonal. Nothing contributes
 * on some axis: all zero. */
void ZIZuniverse_computebounds() {
    ZIZuniverse* universe = UNI.universe;
    if (universe == nullptr || (universe->scenery == nullptr && universe->objects == nullptr))
        return;
    float lo[3] = {UNIVERSE_BOUNDS_START, UNIVERSE_BOUNDS_START, UNIVERSE_BOUNDS_START};
    float hi[3] = {-UNIVERSE_BOUNDS_START, -UNIVERSE_BOUNDS_START, -UNIVERSE_BOUNDS_START};
    for (const ZIZcullbox* box = universe->scenery; box != nullptr; box = box->next) {
        if (box->object == nullptr) continue;
        for (int i = 0; i < 3; i++) {
            if (box->min[i] < lo[i]) lo[i] = box->min[i];
            if (box->max[i] > hi[i]) hi[i] = box->max[i];
        }
    }
    for (const ZIZobject* object = universe->objects; object != nullptr; object = object->next) {
        if (object->flags & (ZIZ_OBJ_REMOVEDONE | ZIZ_OBJ_DELETED)) continue;
        float centre[3];
        object_centre(object, centre);
        extend_bounds(lo, hi, centre, object->radius);
    }
    if (lo[0] > hi[0] || lo[1] > hi[1] || lo[2] > hi[2]) {
        for (int i = 0; i < 3; i++)
            lo[i] = hi[i] = 0.0f;
    }
    float size[3];
    for (int i = 0; i < 3; i++) {
        size[i] = hi[i] - lo[i];
        universe->boxmin[i] = lo[i];
        universe->boxmax[i] = hi[i];
        universe->centre[i] = lo[i] + size[i] * 0.5f;
    }
    universe->radius = 0.5f * std::sqrt(size[0] * size[0] + size[1] * size[1] + size[2] * size[2]);
}

ZIZpoly* ZIZuniverse_pickpoly(const float point[2]) {
    ZIZuniverse* universe = UNI.universe;
    if (universe == nullptr || point == nullptr ||
        (universe->renderflags & UNIVERSE_RENDER_WIREFRAME))
        return nullptr;
    return ZIZwindow_pickpoly(universe->screen, point);
}

ZIZobject* ZIZuniverse_pickobject(const float point[2]) {
    ZIZpoly* poly = ZIZuniverse_pickpoly(point);
    if (poly == nullptr || poly->owner == nullptr) return nullptr;
    ZIZobject* owner = poly->owner;
    if (!_ZIZobject_islisted(owner) || (owner->flags & ZIZ_OBJ_REMOVEDONE)) return nullptr;
    return owner;
}

u8 ZIZuniverse_collides(ZIZobject* object, u8 includeobjects) {
    ZIZlistnode* hits = _ZIZuniverse_collidepolys(object, 1, includeobjects);
    u8 found = hits != nullptr ? 1 : 0;
    _ZIZlist_free(hits);
    return found;
}

ZIZlistnode* _ZIZuniverse_collidepolys(ZIZobject* object, s16 n, u8 include_objects) {
    ZIZuniverse* universe = UNI.universe;
    if (universe == nullptr || object == nullptr || n < 1 ||
        (object->flags & (ZIZ_OBJ_REMOVEDONE | ZIZ_OBJ_DELETED)))
        return nullptr;
    ZIZlistnode* hits = nullptr;
    s16 found = 0;
    for (ZIZpoly* poly = universe->staticpolys; poly != nullptr; poly = poly->next) {
        if (_ZIZobject_polyintersect(object, poly)) {
            hits = _ZIZlist_newnode(hits, poly);
            if (++found >= n) return hits;
        }
    }
    if (!include_objects) return hits;
    float centre[3];
    object_centre(object, centre);
    for (ZIZobject* other = universe->objects; other != nullptr; other = other->next) {
        if (other == object || (other->flags & UNIVERSE_OBJ_GONE)) continue;
        float oc[3], d2 = 0.0f;
        object_centre(other, oc);
        for (int i = 0; i < 3; i++)
            d2 += (oc[i] - centre[i]) * (oc[i] - centre[i]);
        float reach = object->radius + other->radius;
        if (d2 > reach * reach) continue;
        for (ZIZpoly* poly = other->polys; poly != nullptr; poly = poly->next) {
            if (_ZIZobject_polyintersect(object, poly)) {
                hits = _ZIZlist_newnode(hits, poly);
                if (++found >= n) return hits;
            }
        }
    }
    return hits;
}

/* Moves the viewer with the world: the world-motion pose, given in the
 * viewer's axes, turns the current viewpoint about the scene's bounding
 * centre and shifts it; every light that is on goes along. */
void _ZIZuniverse_applyworldmotion() {
    ZIZuniverse* universe = UNI.universe;
    if (universe == nullptr || universe->worldmotion == nullptr || universe->viewpoint == nullptr)
        return;
    ZIZviewpoint* vp = universe->viewpoint;
    const ZIZpose* pose = universe->worldmotion;
    float v[4], vconj[4], pshift[3], tmp[4], r[4];
    std::memcpy(v, vp->orientation, sizeof v);
    vconj[0] = -v[0];
    vconj[1] = -v[1];
    vconj[2] = -v[2];
    vconj[3] = v[3];
    ZIZquat_rotatevector(pose->position, v, pshift);
    ZIZquat_mult(vconj, pose->orientation, tmp);
    ZIZquat_mult(tmp, v, r);
    r[0] = -r[0];
    r[1] = -r[1];
    r[2] = -r[2];

    const float* m = universe->centre;
    float rel[3], moved[3];
    for (int i = 0; i < 3; i++)
        rel[i] = vp->position[i] - m[i];
    ZIZquat_rotatevector(rel, r, moved);
    for (int i = 0; i < 3; i++)
        vp->position[i] = m[i] + moved[i] - pshift[i];
    ZIZquat_mult(v, r, vp->orientation);
    _ZIZviewpoint_refresh(vp);

    for (ZIZlight* light = universe->lightson; light != nullptr; light = light->next) {
        for (int i = 0; i < 3; i++)
            rel[i] = light->position[i] - m[i];
        ZIZquat_rotatevector(rel, r, moved);
        for (int i = 0; i < 3; i++)
            light->position[i] = m[i] + moved[i] - pshift[i];
        ZIZquat_rotatevector(light->direction, r, light->direction);
    }
    universe->viewunchanged = 0;
}

/* ---- Rendering, redraw --------------------------------------------- */

/* Wireframe drops every other flag. Switching wireframe on or off changes
 * how lights apply, so it marks the lights changed. */
void ZIZuniverse_setrendering(u8 flags) {
    ZIZuniverse* universe = UNI.universe;
    if (universe == nullptr) return;
    if ((flags ^ universe->renderflags) & UNIVERSE_RENDER_WIREFRAME) universe->lightschanged = 1;
    universe->renderflags =
        (flags & UNIVERSE_RENDER_WIREFRAME) ? (u8)UNIVERSE_RENDER_WIREFRAME : flags;
    universe->viewunchanged = 0;
}

u8 ZIZuniverse_getrendering(void) {
    return UNI.universe != nullptr ? UNI.universe->renderflags : (u8)0;
}

void ZIZuniverse_redraw(void) {
    _ZIZuniverse_touch();
}

/* ---- Name, portals, options and small state ----------------------------- */

const char* ZIZuniverse_getname(void) {
    return UNI.universe != nullptr ? UNI.universe->name : nullptr;
}

void ZIZuniverse_setname(const char* path) {
    if (UNI.universe == nullptr || path == nullptr) return;
    char* base = ZIZname_fromfile(path);
    if (base == nullptr) return;
    ZIZfree(UNI.universe->name);
    UNI.universe->name = base;
}

u8 ZIZuniverse_getportals(void) {
    return UNI.universe != nullptr ? UNI.universe->portalsenabled : (u8)0;
}

void ZIZuniverse_setportals(u8 enabled) {
    if (UNI.universe != nullptr) UNI.universe->portalsenabled = enabled;
}

/* The byte behind each option number: 1 verbose, 2 old 3D Studio, 3 old
 * Wavefront, 4 coplanar check, 5 write uv, 6 write 24-bit colours (stored
 * inverted), 7 stored only, 8 3D Studio names to Targa, 9 texture rotation
 * sign, 10 the frame's message pump. Null for any other number. */
static u8* option_byte(ZIZuniverse* universe, s32 option) {
    switch (option) {
    case 1:
        return &universe->verbose;
    case 2:
        return &universe->old3ds;
    case 3:
        return &universe->oldwfront;
    case 4:
        return &universe->coplanar;
    case 5:
        return &universe->writeuv;
    case 6:
        return &universe->write24;
    case 7:
        return &universe->option7;
    case 8:
        return &universe->tganames3ds;
    case 9:
        return &universe->rotationsign;
    case 10:
        return &universe->settings->msgpump;
    default:
        return nullptr;
    }
}

void ZIZuniverse_setoption(s32 option, s32 value) {
    ZIZuniverse* universe = UNI.universe;
    if (universe == nullptr) {
        ZIZreport_warning("Must call ZIZuniverse_new before calling ZIZuniverse_setoption.\n");
        return;
    }
    u8* byte = option_byte(universe, option);
    if (byte == nullptr) {
        ZIZreport_warning("Specified option: %d is not available.\n", option);
        return;
    }
    /* Option 6 asks for 12-bit colours; the byte records 24-bit ones. */
    *byte = option == 6 ? (u8)(value == 0 ? 1 : 0) : (u8)(value & 0xFF);
}

s32 ZIZuniverse_getoption(s32 option) {
    ZIZuniverse* universe = UNI.universe;
    if (universe == nullptr) return -1;
    u8* byte = option_byte(universe, option);
    if (byte == nullptr) return -1;
    return option == 6 ? (s32)(*byte ^ 1) : (s32)*byte;
}

void ZIZuniverse_setcoplanar(u8 value) {
    if (UNI.universe != nullptr) UNI.universe->coplanar = value;
}

u8 ZIZuniverse_getcoplanar(void) {
    return UNI.universe != nullptr ? UNI.universe->coplanar : (u8)0;
}

void ZIZuniverse_setconvergencecull(u8 value) {
    if (UNI.universe == nullptr) return;
    UNI.universe->convergencecull = value;
    _ZIZview_setconvergencecull((s16)value);
}

u8 ZIZuniverse_getconvergencecull(void) {
    return UNI.universe != nullptr ? UNI.universe->convergencecull : (u8)0;
}

void ZIZuniverse_setspare(u8 value) {
    if (UNI.universe != nullptr) UNI.universe->spare = value;
}

u8 ZIZuniverse_getspare(void) {
    return UNI.universe != nullptr ? UNI.universe->spare : (u8)0;
}

u8 ZIZuniverse_getdisplayflag(void) {
    return UNI.universe != nullptr ? UNI.universe->display : (u8)0;
}

void ZIZuniverse_setfilterfn(u8 flag, ZIZactionfn fn) {
    UNI.filterflag = flag;
    if (flag != 0) UNI.filterfn = fn;
}

/* ---- Enter and exit hooks ----------------------------------------------- */

void ZIZuniverse_setenterfn(const char* name, ZIZactionfn fn) {
    hooks_set(&UNI.enterhooks, &UNI.globalenter, name, fn);
}

void ZIZuniverse_setexitfn(const char* name, ZIZactionfn fn) {
    hooks_set(&UNI.exithooks, &UNI.globalexit, name, fn);
}

ZIZactionfn ZIZuniverse_getenterfn(const char* name) {
    return hooks_get(UNI.enterhooks, UNI.globalenter, name);
}

ZIZactionfn ZIZuniverse_getexitfn(const char* name) {
    return hooks_get(UNI.exithooks, UNI.globalexit, name);
}

/* Enter runs the global hook first, then the named one. */
void _ZIZuniverse_callenter(const char* name) {
    char* base = name != nullptr ? ZIZname_fromfile(name) : nullptr;
    ZIZhook* hook = hooks_find(UNI.enterhooks, base);
    ZIZfree(base);
    ZIZactionfn named = hook != nullptr ? hook->fn : nullptr;
    if (UNI.globalenter != nullptr) UNI.globalenter();
    if (named != nullptr) named();
}

/* Exit runs the named hook first, then the global one. */
void ZIZuniverse_callexit(const char* name) {
    char* base = name != nullptr ? ZIZname_fromfile(name) : nullptr;
    ZIZhook* hook = hooks_find(UNI.exithooks, base);
    ZIZfree(base);
    if (hook != nullptr && hook->fn != nullptr) hook->fn();
    if (UNI.globalexit != nullptr) UNI.globalexit();
}

void ZIZuniverse_freename(ZIZhook* hook) {
    if (hook == nullptr) return;
    ZIZfree(hook->name);
    ZIZfree(hook);
}

/* ---- Engine-internal ---------------------------------------------------- */

ZIZuniverse* _ZIZuniverse_get() {
    return UNI.universe;
}

void _ZIZuniverse_touch() {
    if (UNI.universe != nullptr) UNI.universe->viewunchanged = 0;
}

void _ZIZuniverse_markchanged() {
    UNI.changed = 1;
}

bool _ZIZuniverse_takechanged() {
    const bool changed = UNI.changed != 0;
    UNI.changed = 0;
    return changed;
}

void _ZIZuniverse_resetstate() {
    UNI.universe = nullptr;
    UNI.enterhooks = nullptr;
    UNI.exithooks = nullptr;
    UNI.globalenter = ZIZnop;
    UNI.globalexit = ZIZnop;
    UNI.filterflag = 0;
    UNI.filterfn = nullptr;
    UNI.deleting = 0;
    UNI.changed = 0;
    _ZIZservices_setfatalcleanup(nullptr);
    _ZIZframe_setviewquery(nullptr);
}

/* ---- Helpers ------------------------------------------------------------ */

/* Fields of a new universe before the settings apply: every list and
 * pointer empty, the stage order 1, 2, 3, 4, the default actions and the
 * identity initial view. */
static void universe_defaults(ZIZuniverse* universe) {
    universe->focus = nullptr;
    universe->screen = 0;
    universe->framerate = 0.0f;
    universe->scenerycount = 0;
    universe->actions = ZIZnop;
    universe->lightschanged = 0;
    universe->running = 0;
    universe->spare = UNIVERSE_SPARE_DEFAULT;
    universe->renderflags = UNIVERSE_RENDER_DEFAULT;
    universe->portalsenabled = 1;
    universe->stagecount = 4;
    for (s16 i = 0; i < 4; i++)
        universe->stageorder[i] = (s16)(i + 1);
    universe->worldmotion = nullptr;
    universe->display = 0;
    pose_identity(&universe->initialview);
}

/* Background, ambient light and option bytes from the settings just read. */
static void universe_fromsettings(ZIZuniverse* universe) {
    const ZIZsettings* s = universe->settings;
    universe->ambientrgb[0] = (u8)((s->ambientrgb >> 16) & 0xFF);
    universe->ambientrgb[1] = (u8)((s->ambientrgb >> 8) & 0xFF);
    universe->ambientrgb[2] = (u8)(s->ambientrgb & 0xFF);
    universe->background = s->background;
    universe->ambient = s->ambient;
    universe->coplanar = s->coplanar;
    universe->old3ds = s->old3ds;
    universe->oldwfront = s->oldwfront;
    universe->verbose = s->verbose;
    universe->writeuv = s->writeuv;
    universe->write24 = s->write24;
    universe->option7 = s->option7;
    universe->tganames3ds = s->tganames;
    universe->rotationsign = s->rotsign;
}

/* Frame 2 of the motion operations: the current viewpoint's orientation. */
static void universe_viewquery(float q[4]) {
    const ZIZviewpoint* vp = UNI.universe != nullptr ? UNI.universe->viewpoint : nullptr;
    if (vp == nullptr) {
        q[0] = q[1] = q[2] = 0.0f;
        q[3] = 1.0f;
        return;
    }
    std::memcpy(q, vp->orientation, 4 * sizeof(float));
}

void _ZIZuniverse_discard(ZIZuniverse* universe) {
    for (ZIZviewpoint *vp = universe->viewpoints, *next; vp != nullptr; vp = next) {
        next = vp->next;
        ZIZviewpoint_free(vp);
    }
    _ZIZservices_setfatalcleanup(nullptr);
    _ZIZframe_setviewquery(nullptr);
    UNI.universe = nullptr;
    ZIZfree(universe->name);
    ZIZwinparams_delete(universe->settings);
    ZIZfree(universe);
    UNI.deleting = 0;
}

static void hooks_free(ZIZhook** list) {
    for (ZIZhook *hook = *list, *next; hook != nullptr; hook = next) {
        next = hook->next;
        ZIZuniverse_freename(hook);
    }
    *list = nullptr;
}

/* The record of a base name, compared ignoring case; null for a null name. */
static ZIZhook* hooks_find(ZIZhook* list, const char* basename) {
    if (basename == nullptr) return nullptr;
    for (ZIZhook* hook = list; hook != nullptr; hook = hook->next) {
        if (_ZIZstr_caseequal(hook->name, basename) == 0) return hook;
    }
    return nullptr;
}

/* An empty name sets the global hook only; any other name registers fn for
 * its base name (one record per name; a second registration replaces the
 * function). A null fn stands for the empty hook. The caller's string is
 * never written: records keep their own lower-case copy. */
static void hooks_set(ZIZhook** list, ZIZactionfn* global, const char* name, ZIZactionfn fn) {
    if (name == nullptr) return;
    if (fn == nullptr) fn = ZIZnop;
    if (name[0] == '\0') {
        *global = fn;
        return;
    }
    char* base = ZIZname_fromfile(name);
    if (base == nullptr) return;
    ZIZhook* hook = hooks_find(*list, base);
    if (hook == nullptr) {
        hook = (ZIZhook*)_ZIZmem_alloc(sizeof(ZIZhook));
        hook->name = ZIZstring_lower(base);
        hook->next = *list;
        *list = hook;
    } else {
        ZIZfree(base);
    }
    hook->fn = fn;
}

/* The function registered for a name; null when none or when it is the
 * empty hook. An empty name asks for the global hook. */
static ZIZactionfn hooks_get(ZIZhook* list, ZIZactionfn global, const char* name) {
    if (name == nullptr) return nullptr;
    if (name[0] == '\0') return global == ZIZnop ? nullptr : global;
    char* base = ZIZname_fromfile(name);
    ZIZhook* hook = hooks_find(list, base);
    ZIZfree(base);
    if (hook == nullptr || hook->fn == ZIZnop) return nullptr;
    return hook->fn;
}

static void extend_bounds(float lo[3], float hi[3], const float centre[3], float radius) {
    for (int i = 0; i < 3; i++) {
        if (centre[i] - radius < lo[i]) lo[i] = centre[i] - radius;
        if (centre[i] + radius > hi[i]) hi[i] = centre[i] + radius;
    }
}

/* The centre of an object's bounding sphere: its position, or its handle
 * origin while a handle is set. */
static void object_centre(const ZIZobject* object, float out[3]) {
    const float* c = object->handleset ? object->handleorigin : object->pose.position;
    std::memcpy(out, c, 3 * sizeof(float));
}

static void pose_identity(ZIZpose* pose) {
    std::memset(pose, 0, sizeof *pose);
    pose->orientation[3] = 1.0f;
}

