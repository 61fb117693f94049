/* run/frame.cpp: the simulation frame, the engine's heartbeat.
 *
 * One pass, in this order:
 *    1. at most one portal crossing (the target file is checked before the
 *       present scene is given up);
 *    2. the engine's message pump, while option 10 is on;
 *    3. every sensor's read;
 *    4. the frame-rate meter;
 *    5. the four stages in the stored order (1 the application's action,
 *       2 motion, 3 tasks, 4 paths);
 *    6. the network channel's flush (which polls);
 *    7. end-of-pass work on objects (removals finished, deleted objects
 *       freed);
 *    8. the renderer's static hook, told whether anything changed;
 *    9. every 3D window drawn, changed or not; or, while the program has
 *       asked the frame to rest (ZIZuniverse_setrest), only when the pass
 *       changed something (below);
 *   10. the view-unchanged flag set, the lights-changed byte cleared;
 *   11. the objects' moved flags rolled over.
 *
 * Running states and the functions behind each change:
 *
 *   stopped (running 0) --ZIZuniverse_go--> running 1 --passes-->
 *        ^                                      | ZIZuniverse_stop (action,
 *        |                                      | task, driver, message
 *        +------- the current pass ends <-------+ handler, the one-pass guard)
 *
 *   ZIZuniverse_go1: guard clear and stopped -> guard 1 -> ZIZuniverse_go
 *   (which stops itself after one pass because of the guard) -> guard 0.
 *   Inside a pass (guard set, or running) both ZIZuniverse_go and
 *   ZIZuniverse_go1 refuse with a warning and run nothing; re-entry can only
 *   come from handlers the message pump dispatches, or from the action.
 *
 * A resting frame draws a pass that changed something and skips the draw
 * of one that did not, doing every other step alike. Changed means any of:
 * the view-unchanged flag cleared (viewpoints, object poses, colours and
 * the other scene changes that clear it) or the lights-changed byte set; an
 * object's geometry, colours, textures or presence changed (the changes
 * that call its change hook, _ZIZuniverse_markchanged); a
 * sensor that reported motion (a relative record that moves or turns, a
 * button word not 0, an absolute reading that differs from the last); a
 * path recording or playing; an object in the scene with a task or moved;
 * a 3D window exposed, resized or given input since the last pass
 * (w32_window_activity); the first pass after the rest was asked for; and
 * ZIZuniverse_redraw, by which the program says that something else may
 * have changed. A skipped draw leaves the picture on screen as it was.
 *
 * A pass re-reads the universe after every step that runs outside code (the
 * action, tasks, sensor drivers, message handlers): when one of them deleted
 * the universe the pass ends there.
 */
#include "run/frame.h"

#include <cstddef>
#include <cstring>

#include "core/light.h"
#include "core/object.h"
#include "core/portal.h"
#include "core/renderer.h"
#include "core/sequence.h"
#include "core/universe.h"
#include "core/vecmath.h"
#include "core/viewpoint.h"
#include "core/viewstate.h"
#include "win32/system.h"
#include "win32/winuser.h" // w32_window_activity
#include "win32/wingdi.h" // GetDeviceCaps
#include "ziz/devices.h"  // _ZIZnet_flush
#include "ziz/model.h"    // ZIZuniverse_canload, ZIZuniverse_load
#include "ziz/object.h"
#include "ziz/sensor.h"
#include "ziz/path.h"
#include "ziz/services.h"
#include "ziz/settings.h"
#include "ziz/universe.h"
#include "ziz/viewpoint.h"

/* ---- Constants ---------------------------------------------------------- */

/* Passes over which the frame rate is measured. The ring holds one clock
 * stamp per pass, so the rate is this many passes over the time since the
 * stamp taken that many passes ago; until the ring is full, the passes so
 * far over the time since the first stamp. */
#define FRAME_RATE_PASSES 30

/* Frames a second the main loop draws at most when neither the settings
 * nor the display give a rate. */
#define FRAME_CAP_DEFAULT 60

/* ---- Module state ------------------------------------------------------- */

/* The frame's state is process-wide because the frame runs the one universe
 * on the one thread; the guard and the first-run flag must survive the
 * nested calls that the message pump makes possible. _ZIZuniverse_resetframe
 * puts it back to the start values (tests). */
static struct {
    u8 guard;                      /* 1 while ZIZuniverse_go1 runs its pass */
    u8 firstrun;                   /* 1 until the first ZIZuniverse_go */
    u8 staticstate;                /* 1 while the renderer was told nothing changes */
    u8 rest;                       /* 1: only passes that changed something draw */
    u8 mustdraw;                   /* 1: the next resting pass draws whatever happened */
    unsigned long activity;        /* w32_window_activity at the last pass */
    s32 stamps[FRAME_RATE_PASSES]; /* clock milliseconds of the last passes */
    s32 next;                      /* index the next stamp goes to */
    s32 count;                     /* stamps taken, at most FRAME_RATE_PASSES */
} FRAME = {0, 1, 0, 0, 0, 0, {}, 0, 0};

/* ---- Helpers (prototypes) ----------------------------------------------- */

static void frame_pass();
static void frame_portals(ZIZuniverse* universe);
static void frame_stages(ZIZuniverse* universe);
static void frame_pathstage(ZIZuniverse* universe);
static void frame_statichook(ZIZuniverse* universe);
static bool frame_readsensors(ZIZuniverse* universe);
static bool frame_changed(ZIZuniverse* universe, bool sensed);

/* ---- Running the frame -------------------------------------------------- */

void ZIZuniverse_go(void) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe == nullptr) return;
    if (universe->running) {
        ZIZreport_warning("Function ZIZuniverse_go is not reentrant");
        return;
    }
    if (FRAME.firstrun) {
        /* The very first pass counts as changed. */
        FRAME.firstrun = 0;
        universe->viewunchanged = 0;
        FRAME.staticstate = 0;
    }
    universe->running = 1;
    while ((universe = _ZIZuniverse_get()) != nullptr && universe->running)
        frame_pass();
}

void ZIZuniverse_go1(void) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe == nullptr) return;
    if (FRAME.guard || universe->running) {
        ZIZreport_warning("Function ZIZuniverse_go1 is not reentrant.\n");
        return;
    }
    FRAME.guard = 1;
    ZIZuniverse_go();
    FRAME.guard = 0;
}

void ZIZuniverse_stop(void) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe != nullptr) universe->running = 0;
}

void ZIZuniverse_setactions(ZIZactionfn fn) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe == nullptr) return;
    /* A null action would be called every pass: the empty one stands in. */
    universe->actions = fn != nullptr ? fn : ZIZnop;
}

/* Accepts a count of 3 or 4 and a first count entries that hold every stage
 * 1..count; with 3 the paths run fourth. A refused order changes nothing,
 * the stored count included. */
u8 ZIZuniverse_setorder(s16 count, const s16* order) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe == nullptr || order == nullptr || (count != 3 && count != 4)) return 0;
    for (s16 stage = 1; stage <= count; stage++) {
        bool present = false;
        for (s16 i = 0; i < count; i++)
            present = present || order[i] == stage;
        if (!present) return 0;
    }
    universe->stagecount = count;
    for (s16 i = 0; i < count; i++)
        universe->stageorder[i] = order[i];
    if (count == 3) universe->stageorder[3] = ZIZ_STAGE_PATHS;
    return 1;
}

static_assert(offsetof(ZIZuniverse, stageorder) == offsetof(ZIZuniverse, stagecount) + sizeof(s16),
              "the stage count must be followed directly by the stage order");

const s16* ZIZuniverse_getorder(void) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    return universe != nullptr ? &universe->stagecount : nullptr;
}

float ZIZuniverse_getframerate(void) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    return universe != nullptr ? universe->framerate : 0.0f;
}

/* The setting when given; else the display's refresh, 60 where it gives
 * none (0 or 1, Win32's "hardware default"). */
int ZIZuniverse_getframecap(void) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe != nullptr && universe->settings != nullptr && universe->settings->maxframerate >= 0)
        return universe->settings->maxframerate;
    const int refresh = GetDeviceCaps(nullptr, VREFRESH);
    return refresh > 1 ? refresh : FRAME_CAP_DEFAULT;
}

void ZIZuniverse_updatesensors(void) {
    (void)frame_readsensors(_ZIZuniverse_get());
}

void ZIZuniverse_setrest(u8 on) {
    FRAME.rest = on != 0;
    FRAME.mustdraw = 1;
}

u8 ZIZuniverse_getrest(void) {
    return FRAME.rest;
}

/* One clock reading per pass. The rate is the passes since the oldest
 * stamp of the ring over the time since it: before the ring has filled,
 * the passes so far, never a full ring's count over a shorter time. The
 * first reading only starts the ring. A clock that has not moved since
 * the oldest stamp leaves the rate and the ring alone (no division by
 * zero). */
void ZIZuniverse_framerate_tick(void) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe == nullptr) return;
    const s32 now = (s32)w32_clock();
    if (FRAME.count > 0) {
        // Full, the oldest stamp is the one the next overwrites.
        const s32 oldest = FRAME.count < FRAME_RATE_PASSES
                               ? (FRAME.next - FRAME.count + FRAME_RATE_PASSES) % FRAME_RATE_PASSES
                               : FRAME.next;
        /* Stamps are 32-bit milliseconds; the difference is taken modulo
         * 2^32 so a clock that passes the 32-bit range still gives the true
         * span. */
        const s32 elapsed = (s32)((u32)now - (u32)FRAME.stamps[oldest]);
        if (elapsed == 0) return;
        universe->framerate = (float)FRAME.count * 1000.0f / (float)elapsed;
    }
    FRAME.stamps[FRAME.next] = now;
    FRAME.next = (FRAME.next + 1) % FRAME_RATE_PASSES;
    if (FRAME.count < FRAME_RATE_PASSES) FRAME.count++;
}

/* Stage 2: lights, viewpoints, object sequences and objects follow their
 * sensors (sequences advance), each list walked with the next element taken
 * first. */
void ZIZuniverse_motionstage(void) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe == nullptr) return;
    for (ZIZlight *light = universe->lightson, *next; light != nullptr; light = next) {
        next = light->next;
        _ZIZlight_updatesensors(light);
    }
    for (ZIZviewpoint *vp = universe->viewpoints, *next; vp != nullptr; vp = next) {
        next = vp->next;
        ZIZviewpoint_updatesensors(vp);
    }
    for (ZIZsequence *seq = universe->sequences, *next; seq != nullptr; seq = next) {
        next = seq->next;
        _ZIZsequence_advance(seq);
    }
    _ZIZobject_motionstage();
}

void ZIZuniverse_taskstage(void) {
    if (_ZIZuniverse_get() != nullptr) _ZIZobject_taskstage();
}

/* End-of-pass work: the current viewpoint's tangents into the view state,
 * then the objects' end of pass (moved checks of the objects in the scene,
 * then removals finished and deleted objects freed, skipping objects whose
 * removal is done). */
void ZIZuniverse_endframe(void) {
    if (_ZIZuniverse_get() == nullptr) return;
    _ZIZuniverse_copytangents();
    _ZIZobject_endpass();
}

u8 _ZIZuniverse_inpass() {
    return FRAME.guard;
}

u8 _ZIZuniverse_staticstate() {
    return FRAME.staticstate;
}

void _ZIZuniverse_resetframe() {
    std::memset(&FRAME, 0, sizeof FRAME);
    FRAME.firstrun = 1;
}

/* ---- Helpers ------------------------------------------------------------ */

/* One pass of the frame, in the order of the file comment. */
static void frame_pass() {
    ZIZuniverse* universe = _ZIZuniverse_get();
    frame_portals(universe);
    if ((universe = _ZIZuniverse_get()) == nullptr) return;
    if (universe->settings != nullptr && universe->settings->msgpump) _ZIZrenderer_get()->pumpmessages();
    const bool sensed = frame_readsensors(universe);
    ZIZuniverse_framerate_tick();
    if ((universe = _ZIZuniverse_get()) == nullptr) return;
    frame_stages(universe);
    if ((universe = _ZIZuniverse_get()) == nullptr) return;
    _ZIZnet_flush();
    ZIZuniverse_endframe();
    frame_statichook(universe);
    if (frame_changed(universe, sensed) || !FRAME.rest) _ZIZrenderer_get()->drawwindows();
    if ((universe = _ZIZuniverse_get()) == nullptr) return;
    universe->viewunchanged = 1;
    universe->lightschanged = 0;
    _ZIZobject_rollmoved();
    if (FRAME.guard) ZIZuniverse_stop();
}

/* At most one portal crossing per pass: the first active portal that the
 * viewpoint's last move went through loads its universe file. The file is
 * checked first, so a target that cannot be read leaves the present scene
 * as it is. The name comes from a model file: only a plain relative name
 * (no absolute path, no "..") is looked for along the model search path. */
static void frame_portals(ZIZuniverse* universe) {
    if (universe == nullptr || !universe->portalsenabled) return;
    for (ZIZportal *portal = universe->portals, *next; portal != nullptr; portal = next) {
        next = portal->next;
        if (!portal->active || !_ZIZportal_crossed(portal)) continue;
        /* The load clears the universe, portal included: keep the name. */
        char* name = ZIZstring_dup(portal->name);
        ZIZpose view = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
        if (name == nullptr || !_ZIZportal_safename(name) || !ZIZuniverse_canload(name) ||
            !ZIZuniverse_load(name, &view, 1.0f)) {
            ZIZreport_warning("Couldn't portal to universe %s\n", name != nullptr ? name : "");
        } else {
            ZIZuniverse_ready();
            _ZIZuniverse_touch();
        }
        ZIZfree(name);
        return;
    }
}

/* The four stages in the stored order; an entry that names no stage does
 * nothing. Each stage may delete the universe; the rest are then skipped. */
static void frame_stages(ZIZuniverse* universe) {
    s16 order[4];
    std::memcpy(order, universe->stageorder, sizeof order);
    for (s16 stage : order) {
        universe = _ZIZuniverse_get();
        if (universe == nullptr) return;
        switch (stage) {
        case ZIZ_STAGE_ACTIONS:
            universe->actions();
            break;
        case ZIZ_STAGE_MOTION:
            ZIZuniverse_motionstage();
            break;
        case ZIZ_STAGE_TASKS:
            ZIZuniverse_taskstage();
            break;
        case ZIZ_STAGE_PATHS:
            frame_pathstage(universe);
            break;
        default:
            break;
        }
    }
}

/* Stage 4: one step of recording or playback for every path. */
static void frame_pathstage(ZIZuniverse* universe) {
    for (ZIZpath *path = universe->paths, *next; path != nullptr; path = next) {
        next = path->next;
        if (path->state == ZIZ_PATH_RECORDING)
            ZIZpath_recordstep(path);
        else if (path->state == ZIZ_PATH_PLAYING || path->state == ZIZ_PATH_STEPPING)
            ZIZpath_playstep(path);
    }
}

/* Tells the renderer, once per change, whether the pass changed nothing
 * visible (view unchanged and lights unchanged). */
static void frame_statichook(ZIZuniverse* universe) {
    bool nothing_changed = universe->viewunchanged && !universe->lightschanged;
    if (nothing_changed && FRAME.staticstate == 0) {
        _ZIZrenderer_get()->setstatic(1);
        FRAME.staticstate = 1;
    } else if (!nothing_changed && FRAME.staticstate == 1) {
        _ZIZrenderer_get()->setstatic(0);
        FRAME.staticstate = 0;
    }
}

/* Reads every sensor of the universe in list order, the next one taken
 * first; true when any reported motion (see the file comment). */
static bool frame_readsensors(ZIZuniverse* universe) {
    if (universe == nullptr) return false;
    bool sensed = false;
    for (ZIZsensor *sensor = universe->sensors, *next; sensor != nullptr; sensor = next) {
        next = sensor->next;
        float position[3], orientation[4];
        std::memcpy(position, sensor->lastposition, sizeof position);
        std::memcpy(orientation, sensor->lastorientation, sizeof orientation);
        ZIZsensor_update(sensor);
        sensed = sensed || sensor->buttons != 0 || sensor->translation[0] != 0.0f ||
                 sensor->translation[1] != 0.0f || sensor->translation[2] != 0.0f ||
                 sensor->rotation[0] != 0.0f || sensor->rotation[1] != 0.0f ||
                 sensor->rotation[2] != 0.0f ||
                 std::memcmp(position, sensor->lastposition, sizeof position) != 0 ||
                 std::memcmp(orientation, sensor->lastorientation, sizeof orientation) != 0;
    }
    return sensed;
}

/* Whether the pass changed something to draw (see the file comment). The
 * window activity and the first-pass mark are taken up on every pass, so a
 * pass that draws for any reason leaves none of them pending. */
static bool frame_changed(ZIZuniverse* universe, bool sensed) {
    const unsigned long activity = w32_window_activity();
    bool changed = _ZIZuniverse_takechanged();
    changed = FRAME.mustdraw || activity != FRAME.activity || sensed || changed ||
              !universe->viewunchanged || universe->lightschanged;
    FRAME.activity = activity;
    FRAME.mustdraw = 0;
    for (ZIZpath* path = universe->paths; path != nullptr && !changed; path = path->next)
        changed = path->state == ZIZ_PATH_RECORDING || path->state == ZIZ_PATH_PLAYING ||
                  path->state == ZIZ_PATH_STEPPING;
    for (ZIZobject* object = universe->objects; object != nullptr && !changed; object = object->next)
        changed = (object->flags & ZIZ_OBJ_REMOVED) == 0 &&
                  (object->task != _ZIZobject_nulltask || (object->flags & ZIZ_OBJ_MOVED) != 0);
    return changed;
}
