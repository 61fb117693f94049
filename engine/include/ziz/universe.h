/* ziz/universe.h: the one universe, its simulation frame and reference frames.
 *
 * Exactly one universe exists between ZIZuniverse_new and ZIZuniverse_delete;
 * every operation here reads that process-wide universe and must not be
 * called before it exists unless its comment says otherwise. Operations that
 * change what is seen clear the universe's view-unchanged flag.
 */
#ifndef ZIZ_UNIVERSE_H
#define ZIZ_UNIVERSE_H

#include "ziz/records.h"
#include "ziz/types.h"

/* ------------------------------------------------------------------ */
/* Creation and teardown.                                             */
/* ------------------------------------------------------------------ */

/* Creates the universe: settings file, default viewpoint, base 3D window for
 * the display mode. Afterwards the universe, its current viewpoint and one
 * window exist. */
void ZIZuniverse_new(s32 displaymode, s32 windowflags);
/* Deletes sensors, paths, lights, viewpoints and windows, closes the
 * display and frees the universe record with its settings; afterwards every
 * engine operation acts as with no universe until ZIZuniverse_new. */
void ZIZuniverse_delete(void);
/* Empties the scene before a load (runs the exit hooks of the old name). */
void ZIZuniverse_clear(void);
/* Clears the universe for reuse: sensors, scene, paths and lights are
 * deleted, defaults return; viewpoints, windows, fonts, background and
 * options remain. */
void ZIZuniverse_reset(void);
/* Prepares the scene after loading, building or editing objects and frees
 * objects marked deleted. */
void ZIZuniverse_ready(void);

/* ------------------------------------------------------------------ */
/* Lists and finders.                                                 */
/* ------------------------------------------------------------------ */

/* The current viewpoint. */
ZIZviewpoint* ZIZuniverse_getviewpoint(void);
/* The first viewpoint of the list; walk on with ZIZviewpoint_next. */
ZIZviewpoint* ZIZuniverse_getviewpoints(void);
/* The first 3D window, null when none. */
ZIZwindow* ZIZuniverse_getwindows(void);
/* The first sensor, null when none. */
ZIZsensor* ZIZuniverse_getsensors(void);
/* The first path, null when none. */
ZIZpath* ZIZuniverse_getpaths(void);
/* The first light that is on, null when none; walk on with ZIZlight_next. */
ZIZlight* ZIZuniverse_getlights(void);
/* The first live object sequence (none of the state bits 0x0e), else null. */
ZIZsequence* ZIZuniverse_getsequences(void);
/* The first object in the scene (not removed, removal not done, not
 * deleted), else null; walk on with ZIZobject_next. */
ZIZobject* ZIZuniverse_getobjects(void);
/* The first removed, undeleted object, else null; walk on with
 * ZIZobject_nextremoved. */
ZIZobject* ZIZuniverse_getremovedobjects(void);
/* The first undeleted object whose name equals the base name of the
 * argument; null when none or when the argument yields no valid name. */
ZIZobject* ZIZuniverse_findobject(const char* name);
/* The first static polygon, null when none. */
ZIZpoly* ZIZuniverse_getpolys(void);
/* The first static polygon with this id, else null. */
ZIZpoly* ZIZuniverse_findpoly(s16 id);
/* Static polygons plus the polygons of every object in the scene. */
s32 ZIZuniverse_numpolys(void);
/* The window holding the input focus on the current screen, null when none. */
ZIZwindow* ZIZuniverse_getfocuswindow(void);
/* The native handle of the focus window, null when none. */
void* ZIZuniverse_getfocushandle(void);
/* The current screen number (always 0). */
s32 ZIZuniverse_getscreen(void);
/* Copies the view stored by the last universe file loaded (identity pose
 * otherwise). */
void ZIZuniverse_getinitialview(ZIZpose* out);

/* ------------------------------------------------------------------ */
/* Viewpoint, bounds and picking.                                     */
/* ------------------------------------------------------------------ */

/* Makes a viewpoint of the universe's list current and takes its
 * convergence; null or foreign viewpoints are ignored. */
void ZIZuniverse_setviewpoint(ZIZviewpoint* viewpoint);
/* Recomputes the scene bounds; the radius of the bounding sphere. */
float ZIZuniverse_getradius(void);
/* Recomputes the scene bounds; out = their centre. */
void ZIZuniverse_getmidpoint(float out[3]);
/* Recomputes the scene bounds; out = minimum corner then maximum corner. */
void ZIZuniverse_getextents(float out[6]);
/* The nearest polygon under a screen point (pixels) in the window that
 * holds it; null when none or while rendering is wireframe. */
ZIZpoly* ZIZuniverse_pickpoly(const float point[2]);
/* The object owning the polygon under a screen point when it is in the
 * scene; null otherwise and while rendering is wireframe. */
ZIZobject* ZIZuniverse_pickobject(const float point[2]);
/* True when some polygon of the scene intersects the object; with
 * includeobjects, other objects' polygons count too. */
u8 ZIZuniverse_collides(ZIZobject* object, u8 includeobjects);

/* ------------------------------------------------------------------ */
/* Background, rendering, redraw.                                     */
/* ------------------------------------------------------------------ */

/* Sets the background from a 12-bit 0xRGB word for the universe and every
 * window; clears the view-unchanged flag. */
void ZIZuniverse_setbgcolor(s16 rgb12);
/* The background as 12-bit 0xRGB (high nibble of each byte). */
s16 ZIZuniverse_getbgcolor(void);
/* Sets the background from 0xRRGGBB for the universe and every window; the
 * view-unchanged flag is left as it is. */
void ZIZuniverse_setbg(s32 rgb);
/* The background as 0xRRGGBB. */
s32 ZIZuniverse_getbg(void);
/* Sets the background from three components (low 8 bits of each used). */
void ZIZuniverse_setbgrgb(s32 red, s32 green, s32 blue);
/* Copies the background's three colour bytes out. */
void ZIZuniverse_getbgrgb(u8* red, u8* green, u8* blue);
/* Sets the render flags (0x07 texturing, 0x08 smooth, 0x20 nicest
 * perspective, 0x80 wireframe alone); clears the view-unchanged flag. */
void ZIZuniverse_setrendering(u8 flags);
/* The render flags; 0x0F by default. */
u8 ZIZuniverse_getrendering(void);
/* Clears the view-unchanged flag (so a resting frame draws its next
 * pass). */
void ZIZuniverse_redraw(void);

/* ------------------------------------------------------------------ */
/* Name, portals, options and small state.                            */
/* ------------------------------------------------------------------ */

/* The universe's name ("untitled" until set); owned by the universe. */
const char* ZIZuniverse_getname(void);
/* Names the universe after the base name of a path; invalid names and
 * null are ignored. */
void ZIZuniverse_setname(const char* path);
/* The portals-enabled byte. */
u8 ZIZuniverse_getportals(void);
/* Sets the portals-enabled byte (1: the frame crosses portals). */
void ZIZuniverse_setportals(u8 enabled);
/* Stores option 1..10 (low 8 bits of value; option 6 inverted); warns for
 * other options and before the universe exists. */
void ZIZuniverse_setoption(s32 option, s32 value);
/* The byte of option 1..10 (option 6 inverted back); -1 for other options. */
s32 ZIZuniverse_getoption(s32 option);
/* Sets the coplanar-check byte (option 4) directly. */
void ZIZuniverse_setcoplanar(u8 value);
/* The coplanar-check byte. */
u8 ZIZuniverse_getcoplanar(void);
/* Sets the convergence-culling byte. */
void ZIZuniverse_setconvergencecull(u8 value);
/* The convergence-culling byte. */
u8 ZIZuniverse_getconvergencecull(void);
/* Sets the spare byte. */
void ZIZuniverse_setspare(u8 value);
/* The spare byte; 2 at creation. */
u8 ZIZuniverse_getspare(void);
/* The byte handed back when the display opened. */
u8 ZIZuniverse_getdisplayflag(void);
/* Stores the filter flag, and the function only when the flag is set;
 * nothing consults them. */
void ZIZuniverse_setfilterfn(u8 flag, ZIZactionfn fn);

/* ------------------------------------------------------------------ */
/* Enter and exit hooks.                                              */
/* ------------------------------------------------------------------ */

/* Registers the hook run when the named universe is entered. */
void ZIZuniverse_setenterfn(const char* name, ZIZactionfn fn);
/* Registers the hook run when the named universe is left. */
void ZIZuniverse_setexitfn(const char* name, ZIZactionfn fn);
/* The enter hook registered for the name. */
ZIZactionfn ZIZuniverse_getenterfn(const char* name);
/* The exit hook registered for the name. */
ZIZactionfn ZIZuniverse_getexitfn(const char* name);
/* Runs the exit hooks of the named universe. */
void ZIZuniverse_callexit(const char* name);
/* Frees a hook record and its name. */
void ZIZuniverse_freename(ZIZhook* hook);

/* ------------------------------------------------------------------ */
/* The simulation frame.                                              */
/* ------------------------------------------------------------------ */

/* Runs frame passes until ZIZuniverse_stop; refused while already running. */
void ZIZuniverse_go(void);
/* Runs exactly one frame pass; inside a pass it only warns
 * "Function ZIZuniverse_go1 is not reentrant.\n". */
void ZIZuniverse_go1(void);
/* Ends the loop of ZIZuniverse_go after the current pass. */
void ZIZuniverse_stop(void);
/* Installs the application's per-frame action; must not be null (ZIZnop is
 * the empty one). */
void ZIZuniverse_setactions(ZIZactionfn fn);
/* Sets the order of the frame's stages: count 3 or 4 and a permutation of
 * 1..count (1 action, 2 motion, 3 tasks, 4 paths; with 3 the paths run
 * last). 1 accepted, 0 refused with nothing changed. */
u8 ZIZuniverse_setorder(s16 count, const s16* order);
/* Points at the stage count followed by the four stage numbers; owned by
 * the universe. */
const s16* ZIZuniverse_getorder(void);
/* Frames per second over the last 30 frames. */
float ZIZuniverse_getframerate(void);
/* The most frames a second the program's main loop is to draw: the
 * settings' "maxframerate" when given (0: no cap), else the display's
 * refresh rate, 60 where the display gives none. */
int ZIZuniverse_getframecap(void);
/* Reads every sensor of the universe, in list order. */
void ZIZuniverse_updatesensors(void);
/* 1: the frame rests, drawing a pass only when it changed something (a
 * view, light, object pose, sensor motion, a path at work, an object task,
 * a 3D window exposed, resized or given input, or ZIZuniverse_redraw); 0
 * (the start): every pass draws. Every other step of a pass runs either
 * way. Setting it makes the next pass draw. For a program that draws on
 * change; it holds for the process, across universes. */
void ZIZuniverse_setrest(u8 on);
/* The rest setting. */
u8 ZIZuniverse_getrest(void);
/* One step of the frame-rate meter. */
void ZIZuniverse_framerate_tick(void);
/* The motion stage: lights, viewpoints and objects follow their sensors. */
void ZIZuniverse_motionstage(void);
/* The task stage: each object's task. */
void ZIZuniverse_taskstage(void);
/* End-of-pass work on objects: removals finished, deleted objects freed. */
void ZIZuniverse_endframe(void);

/* ------------------------------------------------------------------ */
/* Reference frames: a ZIZpose used as a coordinate frame.            */
/* ------------------------------------------------------------------ */

/* Carries a point from frame a into frame b; 0,0,0 when either is null. */
void ZIZframe_convertpoint(const float point[3], const ZIZpose* a, const ZIZpose* b, float out[3]);
/* Carries an orientation from frame a into frame b; identity when either is
 * null. */
void ZIZframe_convertorientation(const float q[4], const ZIZpose* a, const ZIZpose* b, float out[4]);
/* Carries a pose from frame a into frame b; identity pose when either is
 * null. */
void ZIZframe_convertpose(const ZIZpose* pose, const ZIZpose* a, const ZIZpose* b, ZIZpose* out);
/* Sets a pose to position 0,0,0 and the identity orientation; null ignored. */
void ZIZpose_identity(ZIZpose* pose);

#endif
