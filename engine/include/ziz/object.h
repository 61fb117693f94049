/* ziz/object.h: objects and what is built from them.
 *
 * Objects: lifecycle, motion and hierarchy, geometry edits, attributes,
 * intersection, the object builder, primitives, terrains, level-of-detail
 * reduction, picking, groups, portals, object sequences and 3D text.
 *
 * Unless a comment says otherwise, a null object or one with the deleted bit
 * is ignored: nothing changes, outputs are left as they were and results are
 * 0 or null. Frame codes are 16-bit: 0 own axes, 1 world, 2 current
 * viewpoint's axes. An invalid quaternion (all four components below 0.004
 * in magnitude) is refused with a warning naming the operation. Colours are
 * 0xRRGGBB, or 12-bit 0xRGB where the name ends in 12.
 */
#ifndef ZIZ_OBJECT_H
#define ZIZ_OBJECT_H

#include "ziz/records.h"
#include "ziz/types.h"

/* Texture-mapping callback: the u or the v coordinate for a point. */
typedef float (*ZIZtexmapfn)(const float point[3]);

/* ------------------------------------------------------------------ */
/* Lifecycle and the scene.                                           */
/* ------------------------------------------------------------------ */

/* Puts the object and its descendants (back) into the scene, linking it into
 * the universe's list when absent and clearing its removed flags. */
void ZIZobject_add(ZIZobject* object);
/* Takes the object and its descendants out of the scene (kept in memory);
 * clears the view-unchanged flag. A deleted object is not refused. */
void ZIZobject_remove(ZIZobject* object);
/* Deletes the object and, unless it is a sequence frame, its descendants,
 * and detaches it from its parents; freed at the end of the frame or by
 * ZIZuniverse_ready (or with the universe), also when it was never added.
 * Without a universe nothing frees it: its maker does. */
void ZIZobject_delete(ZIZobject* object);
/* Installs the per-frame task; null installs the empty task. */
void ZIZobject_settask(ZIZobject* object, ZIZobjectfn task);
/* The installed task, null when it is the empty one. */
ZIZobjectfn ZIZobject_gettask(ZIZobject* object);
/* Reinstalls the empty task. */
void ZIZobject_removetask(ZIZobject* object);
/* Runs the task unless the object is removed; nothing for null. */
void ZIZobject_runtask(ZIZobject* object);
/* Attaches a sensor once (frame 0, 1 or 2, else nothing) and makes the frame
 * the object's sensor frame. */
void ZIZobject_addsensor(ZIZobject* object, ZIZsensor* sensor, s16 frame);
/* Detaches a sensor (the sensor itself stays); nothing when absent. */
void ZIZobject_removesensor(ZIZobject* object, ZIZsensor* sensor);
/* End-of-pass moved-check; clears the view-unchanged flag when it moved. */
void ZIZobject_endframe(ZIZobject* object);
/* End-of-frame step for an object flagged removed or deleted. */
void ZIZobject_finishremoval(ZIZobject* object);
/* Frees a convex-piece record with its polygons and vertices; null ignored. */
void ZIZobject_freegeometry(ZIZconvexpieces* pieces);
/* A new convex-piece record with three empty lists. */
[[nodiscard]] ZIZconvexpieces* ZIZlist_new3(void);
/* The next object in the scene after this one (removed and removal-done
 * skipped); null for null, deleted and at the end. */
ZIZobject* ZIZobject_next(ZIZobject* object);
/* As ZIZobject_next, but null also when this object is itself removed,
 * removal-done or deleted. */
ZIZobject* ZIZobject_nextfrom(ZIZobject* object);
/* The next removed, undeleted object; null for null, deleted and at the end. */
ZIZobject* ZIZobject_nextremoved(ZIZobject* object);

/* ------------------------------------------------------------------ */
/* Motion and hierarchy.                                              */
/* ------------------------------------------------------------------ */

/* Moves the object with its descendants by a motion record (translation,
 * rotation about the pivot) in a frame. */
void ZIZobject_move(ZIZobject* object, const ZIZpose* motion, s16 frame);
/* Moves the object with its descendants, pivot and box by t in a frame. */
void ZIZobject_translate(ZIZobject* object, const float t[3], s16 frame);
/* Moves the object with its descendants so its position is p (world). */
void ZIZobject_setposition(ZIZobject* object, const float p[3]);
/* Turns the object with its descendants about its pivot to orientation q. */
void ZIZobject_setorientation(ZIZobject* object, const float q[4]);
/* Sets position and orientation at once. */
void ZIZobject_setrecord(ZIZobject* object, const ZIZpose* pose);
/* Turns about its pivot by an angle (radians) about axis 0..2 of a frame;
 * other axes ignored. */
void ZIZobject_rotate(ZIZobject* object, s16 axis, float angle, s16 frame);
/* Turns by q about the point c, expressed in a frame. */
void ZIZobject_rotatepoint(ZIZobject* object, const float q[4], const float c[3], s16 frame);
/* Turns about its pivot back to the identity orientation. */
void ZIZobject_resetorientation(ZIZobject* object);
/* Turns the object so its own axis 0..2 points along d; a d below 0.004 on
 * every component is ignored. */
void ZIZobject_alignaxis(ZIZobject* object, s16 axis, const float d[3]);
/* Gives the object's own axes orientation q without moving its geometry;
 * refits box, half extents and radius. */
void ZIZobject_setaxes(ZIZobject* object, const float q[4]);
/* out = world position (the handle point while a handle is set). */
void ZIZobject_getposition(ZIZobject* object, float out[3]);
/* out = world origin while a handle is set, else the position. */
void ZIZobject_gethandleposition(ZIZobject* object, float out[3]);
/* out = orientation (x, y, z, w). */
void ZIZobject_getorientation(ZIZobject* object, float out[4]);
/* out = unit own axis 0..2 in world coordinates; 0,0,0 for null, deleted or
 * another axis. */
void ZIZobject_getaxis(ZIZobject* object, s16 axis, float out[3]);
/* out = pivot in world (frame 1) or object (frame 0) coordinates; other
 * frames leave out untouched. */
void ZIZobject_getpivot(ZIZobject* object, float out[3], s16 frame);
/* Sets the pivot given in world (frame 1) or object (frame 0) coordinates;
 * other frames ignored. Nothing else moves. */
void ZIZobject_setpivot(ZIZobject* object, const float p[3], s16 frame);
/* out = point p in the object's own frame; out may be p. */
void ZIZobject_world2local(ZIZobject* object, const float p[3], float out[3]);
/* out = point p of the object's frame in world coordinates; out may be p. */
void ZIZobject_local2world(ZIZobject* object, const float p[3], float out[3]);
/* Makes p (given in a frame) the object's handle point. */
void ZIZobject_sethandle(ZIZobject* object, const float p[3], s16 frame);
/* out = the handle offset in own axes (frame 0) or world (frame 1); 0,0,0
 * otherwise. */
void ZIZobject_gethandleoffset(ZIZobject* object, float out[3], s16 frame);
/* The frame in which attached sensors move the object; 0 for null. */
s16 ZIZobject_getsensorframe(ZIZobject* object);
/* Stores the sensor frame as given. */
void ZIZobject_setsensorframe(ZIZobject* object, s16 frame);
/* The motion-stage step: moves the object by its sensors' records. */
void ZIZobject_updatesensors(ZIZobject* object);
/* Carries the descendants along a world motion record about the point c. */
void ZIZobject_movechildren(ZIZobject* object, const float c[3], const ZIZpose* motion);
/* Links child below parent (child then follows the parent); refused for
 * null, deleted, the same object, a parent that descends from the child, or
 * a child already attached to that parent (it changes nothing). */
void ZIZobject_attach(ZIZobject* parent, ZIZobject* child);
/* Removes the link from both lists; 1 when it existed. */
u8 ZIZobject_detach(ZIZobject* parent, ZIZobject* child);
/* Detaches the object from every parent; 1 when it had parents. */
u8 ZIZobject_detachall(ZIZobject* object);
/* 1 when x is on the list or descends from an object on it. */
u8 ZIZobject_isdescendant(ZIZlistnode* list, ZIZobject* x);
/* The view test: 1 in view, 0 culled; 0 for null. */
u8 ZIZobject_cull(ZIZobject* object);
/* out = world position and orientation; identity pose for null or deleted;
 * nothing for a null out. */
void ZIZobject_getpose(ZIZobject* object, ZIZpose* out);

/* ------------------------------------------------------------------ */
/* Geometry operations.                                               */
/* ------------------------------------------------------------------ */

/* Scales the geometry by three factors about c, along own (frame 0) or world
 * (frame 1) axes; tiny factors or all near 1 do nothing; refused while the
 * object has a draw function. */
void ZIZobject_stretch(ZIZobject* object, const float factors[3], const float c[3], s16 frame);
/* Scales the geometry uniformly about the world point c; factors below 0.004
 * or within 0.004 of 1 ignored; refused while it has a draw function. */
void ZIZobject_scale(ZIZobject* object, float factor, const float c[3]);
/* A duplicate linked into the universe's list but out of the scene until
 * ZIZobject_add; null for null or deleted. */
[[nodiscard]] ZIZobject* ZIZobject_copy(ZIZobject* object);
/* The copy behind ZIZobject_copy; link 1 puts it on the universe's list.
 * Null for null. */
[[nodiscard]] ZIZobject* ZIZobject_copyrecord(ZIZobject* object, u8 unused, u8 link);
/* Opens a geometry edit; 0 for null or when one is open, else 1. */
u8 ZIZobject_beginedit(ZIZobject* object);
/* Closes the edit and, unless skip, repairs the edited polygons
 * (triangulating non-planar ones, splitting concave ones); 0 when none open. */
u8 ZIZobject_endedit(ZIZobject* object, u8 triangulate, u8 split, u8 skip);
/* Refits the box and moves the position to its centre, geometry kept in
 * place. Nothing for null. */
void ZIZobject_recenter(ZIZobject* object, u8 removeunused, u8 pivottocentre, u8 principal);
/* The first vertex of the object's list; null for null. */
ZIZvertex* ZIZobject_getvertices(ZIZobject* object);
/* Moves a vertex to a world point; 0 for null, a draw function or a null
 * vertex, else 1. */
u8 ZIZobject_setvertexposition(ZIZobject* object, ZIZvertex* vertex, const float p[3]);
/* Moves a vertex to a point given in a reference frame; 0 for a null frame. */
u8 ZIZobject_setvertexinframe(ZIZobject* object, ZIZvertex* vertex, const float p[3], const ZIZpose* frame);
/* out = the vertex's world position; nothing for null object or vertex. */
void ZIZobject_getvertexposition(ZIZobject* object, ZIZvertex* vertex, float out[3]);
/* Gives the vertex a world-direction normal; 0 for null or a zero vector. */
s16 ZIZobject_setvertexnormal(ZIZobject* object, ZIZvertex* vertex, const float n[3]);
/* out = the vertex normal in world orientation, 1; 0,0,0 and 0 without one. */
u8 ZIZobject_getvertexnormal(ZIZobject* object, ZIZvertex* vertex, float out[3]);
/* Gives the vertex a colour; 0 for a null vertex. What the renderer keeps
 * of the object (when given and not compiled) is made afresh. */
u8 ZIZobject_setvertexrgb(ZIZobject* object, ZIZvertex* vertex, u8 red, u8 green, u8 blue);
/* Copies the vertex colour out; 0 for a null vertex or one without colour. */
u8 ZIZobject_getvertexrgb(ZIZobject* object, ZIZvertex* vertex, u8* red, u8* green, u8* blue);

/* ------------------------------------------------------------------ */
/* Attributes and queries.                                            */
/* ------------------------------------------------------------------ */

/* Stores the caller's free word. */
void ZIZobject_setdata(ZIZobject* object, uintptr_t data);
/* The caller's free word; 0 for null. */
uintptr_t ZIZobject_getdata(ZIZobject* object);
/* Sets the shading flag (kept for the application and readers). */
void ZIZobject_setshading(ZIZobject* object, u8 shading);
/* The shading flag; 0 for null. */
u8 ZIZobject_getshading(ZIZobject* object);
/* Sets the visible flag: only visible objects are drawn and picked. */
void ZIZobject_setvisible(ZIZobject* object, u8 visible);
/* The visible flag; 0 for null. */
u8 ZIZobject_getvisible(ZIZobject* object);
/* Sets the render style byte (0x80 wireframe; other bits the caller's). */
void ZIZobject_setrenderstyle(ZIZobject* object, u8 style);
/* The render style byte; 0x40 by default, 0 for null. */
u8 ZIZobject_getrenderstyle(ZIZobject* object);
/* Names the object after the base name of the string (directories and
 * extension cut); empty or blank-holding names and null are ignored. */
void ZIZobject_setname(ZIZobject* object, const char* name);
/* The name, or "untitled" when it has none; owned by the object. Null for
 * null. */
const char* ZIZobject_getname(ZIZobject* object);
/* The bounding radius; 0.0 for null or deleted. */
float ZIZobject_getradius(ZIZobject* object);
/* out = the box's full size along own x, y, z. */
void ZIZobject_getextents(ZIZobject* object, float out[3]);
/* The sequence whose frame the object is, or null. */
ZIZsequence* ZIZobject_getsequence(ZIZobject* object);
/* The last view-test result: 0 passed, 1 not tested, 2 culled. */
u8 ZIZobject_getcullresult(ZIZobject* object);
/* 1 when the object is on the universe's list and neither removed nor
 * deleted. */
u8 ZIZobject_isinuniverse(ZIZobject* object);
/* The path node whose marker the object is, or null. */
ZIZpathnode* ZIZobject_getpathnode(ZIZobject* object);

/* The number of polygons; 0 for null or deleted. */
s32 ZIZobject_numpolys(ZIZobject* object);
/* The first polygon, null for none; walk on with ZIZpoly_next. */
ZIZpoly* ZIZobject_getpolys(ZIZobject* object);
/* The first polygon with this id, or null. */
ZIZpoly* ZIZobject_findpoly(ZIZobject* object, s16 id);
/* Sets every polygon's flag byte; refused while it has a draw function. */
void ZIZobject_setpolyflag(ZIZobject* object, u8 flag);

/* Colours every polygon (and convex piece) with a 12-bit colour; refused
 * while it has a draw function; clears the view-unchanged flag. */
void ZIZobject_setcolor12(ZIZobject* object, s16 rgb12);
/* Colours every polygon; refused while it has a draw function. */
void ZIZobject_setrgb(ZIZobject* object, u8 red, u8 green, u8 blue);
/* The distinct 0xRRGGBB polygon colours in order of first appearance, written
 * to colours when given (room for one per polygon); their count. */
s16 ZIZobject_getcolors(ZIZobject* object, u32* colours);
/* The number of distinct polygon colours. */
s16 ZIZobject_numcolors(ZIZobject* object);
/* The distinct colours split into three byte arrays (room for one per
 * polygon each); their count. */
s16 ZIZobject_getrgbs(ZIZobject* object, u8* red, u8* green, u8* blue);
/* The distinct 12-bit colours (room for one per polygon); their count. */
s16 ZIZobject_getcolors12(ZIZobject* object, s16* colours);
/* Recolours polygons of colour (r, g, b) with (r2, g2, b2). */
void ZIZobject_replacergb(ZIZobject* object, u8 red, u8 green, u8 blue, u8 red2, u8 green2, u8 blue2);
/* Recolours polygons of 0xRRGGBB colour oldrgb with newrgb. */
void ZIZobject_replacecolor(ZIZobject* object, u32 oldrgb, u32 newrgb);
/* Recolours polygons (and convex pieces) of 12-bit colour old with new. */
void ZIZobject_replacecolor12(ZIZobject* object, s16 oldrgb12, s16 newrgb12);

/* Applies a texture image to every polygon; 0 at the first failure
 * (earlier polygons keep it), for null, a null name or a draw function. */
u8 ZIZobject_settexture(ZIZobject* object, const char* texture, u8 shaded, u8 transparent);
/* Applies a texture with u and v from callbacks of each vertex's position in
 * object (frame 0) or world (frame 1) coordinates; 0 on failure. */
u8 ZIZobject_settexturemap(ZIZobject* object, const char* texture, ZIZtexmapfn u, ZIZtexmapfn v, s16 frame,
                           u8 shaded, u8 transparent);
/* Recomputes u and v of the textured polygons from callbacks; 0 on failure. */
u8 ZIZobject_setuvmap(ZIZobject* object, ZIZtexmapfn u, ZIZtexmapfn v, s16 frame);
/* Removes the texture of every polygon. */
void ZIZobject_removetexture(ZIZobject* object);

/* A new list of nodes {object, next} of the parents, reverse order; the
 * caller frees the nodes. */
[[nodiscard]] ZIZlistnode* ZIZobject_parentlist(ZIZobject* object);
/* A new list of nodes {object, next} of the children, reverse order. */
[[nodiscard]] ZIZlistnode* ZIZobject_childlist(ZIZobject* object);
/* A new group of the children; null when it has none. */
[[nodiscard]] ZIZgroup* ZIZobject_getchildren(ZIZobject* object);

/* 1 when the two bounding boxes overlap; 0 for null, the same object,
 * removal-done or deleted objects. */
u8 ZIZobject_intersect(ZIZobject* a, ZIZobject* b);

/* ------------------------------------------------------------------ */
/* In a reference frame F (a ZIZpose; nothing happens for a null one). */
/* ------------------------------------------------------------------ */

void ZIZobject_setposeinframe(ZIZobject* object, const ZIZpose* pose, const ZIZpose* frame);
void ZIZobject_setpositioninframe(ZIZobject* object, const float p[3], const ZIZpose* frame);
void ZIZobject_getpositioninframe(ZIZobject* object, float out[3], const ZIZpose* frame);
void ZIZobject_setorientationinframe(ZIZobject* object, const float q[4], const ZIZpose* frame);
void ZIZobject_getorientationinframe(ZIZobject* object, float out[4], const ZIZpose* frame);
void ZIZobject_translateinframe(ZIZobject* object, const float v[3], const ZIZpose* frame);
void ZIZobject_moveinframe(ZIZobject* object, const ZIZpose* motion, const ZIZpose* frame);
/* Turns about its pivot by an angle about F's axis 0..2; angle 0 nothing. */
void ZIZobject_rotateinframe(ZIZobject* object, s16 axis, float angle, const ZIZpose* frame);
void ZIZobject_rotatepointinframe(ZIZobject* object, const float q[4], const float c[3], const ZIZpose* frame);
void ZIZobject_setpivotinframe(ZIZobject* object, const float p[3], const ZIZpose* frame);
void ZIZobject_getpivotinframe(ZIZobject* object, float out[3], const ZIZpose* frame);
void ZIZobject_setaxesinframe(ZIZobject* object, const float q[4], const ZIZpose* frame);

/* ------------------------------------------------------------------ */
/* The object builder: one build open at a time in the whole engine.  */
/* ------------------------------------------------------------------ */

/* Opens a build and returns the new empty object (not in the scene); null
 * with a warning while another build is open. */
[[nodiscard]] ZIZobject* ZIZobject_begin(void);
/* Appends a vertex to the object being built; its number is the count
 * before the call, from 0. 0 for null arguments or no open build. */
u8 ZIZobject_addvertex(ZIZobject* object, ZIZvertex* vertex);
/* Ends the build and finishes the object (unused vertices dropped, bounds,
 * normals); 0 (object freed) when it cannot be made. The trailing word has
 * no effect. Not added to the scene. */
[[nodiscard]] u8 ZIZobject_close(ZIZobject* object, u8 principal, u32 unused);
/* A wire box showing the object's extents with edges of the given width,
 * in the scene; null for null or deleted or when it cannot be made. */
[[nodiscard]] ZIZobject* ZIZobject_newboundingbox(ZIZobject* object, float width);

/* ------------------------------------------------------------------ */
/* Primitives: each returns the new object, named after its kind and  */
/* already in the scene, or null (refused sizes, a build open, or the */
/* finish failed). The trailing word has no effect.                   */
/* ------------------------------------------------------------------ */

/* Cylinder along y: caps and one quad per side; null for |height| or
 * |radius| below 0.004 or sides below 3. */
ZIZobject* ZIZobject_newcylinder(float height, float radius, s32 sides, u8 twosided, u8 smooth, u32 unused);
/* Box with the given full sizes; null for any |size| below 0.004. */
ZIZobject* ZIZobject_newblock(float xsize, float ysize, float zsize, u8 twosided, u32 unused);
/* Cone along y; refusals as the cylinder. */
ZIZobject* ZIZobject_newcone(float height, float radius, s32 sides, u8 twosided, u32 unused);
/* Sphere; null for |radius| below 0.004, bands below 2 or segments below 3. */
ZIZobject* ZIZobject_newsphere(float radius, s32 bands, s32 segments, u8 twosided, u8 smooth, u32 unused);
/* Hemisphere (bands counts the half); refusals as the sphere. */
ZIZobject* ZIZobject_newhemisphere(float radius, s32 bands, s32 segments, u8 twosided, u8 smooth, u32 unused);
/* Extrusion along y of an outline of count (x, z) pairs; null for count
 * below 3, length not above 0.004, or fewer than 3 distinct points. */
ZIZobject* ZIZobject_newextrusion(const float* outline, s32 count, float length, u8 twosided, u8 smooth,
                                  u32 unused);
/* Truncated cone along y; null for height below 0.004, either |radius|
 * below 0.004 or sides below 3. */
ZIZobject* ZIZobject_newtrunccone(float height, float radius1, float radius2, s32 sides, u8 twosided, u8 smooth,
                                  u32 unused);
/* Rectangle facing -z; null for either size not above 0.004. */
ZIZobject* ZIZobject_newrectangle(float ysize, float xsize, u8 twosided, u32 unused);

/* ------------------------------------------------------------------ */
/* Terrains: each returns the new object named "terrain", in the      */
/* scene, or null. Colours are 12-bit 0xRGB; vertex (i, j) stands at  */
/* (x0 + i dx, height, z0 + j dz) for i = 0..nx, j = 0..nz.           */
/* ------------------------------------------------------------------ */

/* A flat chequered grid of quads in two colours. */
ZIZobject* ZIZterrain_newflat(float height, s16 nx, s16 nz, float x0, float z0, float dx, float dz, s16 colour1,
                              s16 colour2, u8 twosided);
/* Random heights base + amplitude (2r - n) / n, r drawn modulo n per vertex
 * in row order; the trailing byte has no effect. */
ZIZobject* ZIZterrain_newrandom(float base, float amplitude, s16 n, s16 nx, s16 nz, float x0, float z0, float dx,
                                float dz, s16 colour, u8 twosided, u8 normals, u8 unused);
/* Heights from (nx+1)(nz+1) floats, element (nx+1) j + i; null array gives
 * null. */
ZIZobject* ZIZterrain_newarray(const float* heights, s16 nx, s16 nz, float x0, float z0, float dx, float dz,
                               s16 colour, u8 twosided, u8 normals, u32 unused);
/* Heights read from a text file, row by row (z outer, x inner); null when it
 * does not open or ends early (with a warning). */
ZIZobject* ZIZterrain_newfile(const char* path, s16 nx, s16 nz, float x0, float z0, float dx, float dz, s16 colour,
                              u8 twosided, u8 normals, u32 unused);
/* Builds and attaches a ground grid for the object's polygons, or for the
 * static polygons when object is null; null when the owner has one or the
 * build fails. */
[[nodiscard]] ZIZterraingrid* ZIZterraingrid_new(ZIZobject* object);
/* Detaches and frees a grid; null ignored. */
void ZIZterraingrid_delete(ZIZterraingrid* grid);
/* Drops each of count points onto the ground (y replaced) and gives the
 * distance-weighted normal; false for null arguments, count below 1 or a
 * point off the grid. */
bool ZIZterraingrid_query(ZIZterraingrid* grid, float* points, s32 count, float normal[3]);

/* ------------------------------------------------------------------ */
/* Level of detail.                                                   */
/* ------------------------------------------------------------------ */

/* A reduced copy: vertices within distance (over the current view's scale)
 * merged, repeated and degenerate polygons removed; linked but out of the
 * scene. Null for null, distance below 0.004 or no usable viewpoint. */
[[nodiscard]] ZIZobject* ZIZobject_reduce(ZIZobject* object, float distance, u8 principal);

/* ------------------------------------------------------------------ */
/* Picking.                                                           */
/* ------------------------------------------------------------------ */

/* The nearest polygon under a screen point (pixels) on that screen, or null. */
ZIZpoly* ZIZwindow_pickpoly(s32 screen, const float point[2]);
/* The world ray through a window point (pixels from the top-left corner);
 * false with nothing written outside the window, without a viewpoint or in
 * a stereo gap. */
bool ZIZwindow_getray(ZIZwindow* window, const float point[2], float origin[3], float direction[3]);

/* ------------------------------------------------------------------ */
/* Groups: each object belongs to at most one.                        */
/* ------------------------------------------------------------------ */

/* An empty group. */
[[nodiscard]] ZIZgroup* ZIZgroup_new(void);
/* Adds an object; 0 for null, or with a warning when it is already in this
 * or another group. */
u8 ZIZgroup_addobject(ZIZgroup* group, ZIZobject* object);
/* Removes a member; 0 when either is null or it is not a member. */
u8 ZIZgroup_removeobject(ZIZgroup* group, ZIZobject* object);
/* The first member object, or null. */
ZIZobject* ZIZgroup_getfirst(ZIZgroup* group);
/* The member after the given object; null at the end or for a non-member. */
ZIZobject* ZIZgroup_getnext(ZIZgroup* group, ZIZobject* object);
/* Frees the group (not its objects); null ignored. */
void ZIZgroup_delete(ZIZgroup* group);
/* Loads a model file's objects into a new group; null on failure. */
[[nodiscard]] ZIZgroup* ZIZgroup_load(const char* file, float scale, u8 principal, u8 reserved);
/* Saves the members to one model file in a format code; 0 for null
 * arguments or failure. */
[[nodiscard]] u8 ZIZgroup_save(ZIZgroup* group, const char* file, s16 format);

/* ------------------------------------------------------------------ */
/* Portals.                                                           */
/* ------------------------------------------------------------------ */

/* A new active portal on a polygon leading to a universe file (name
 * copied); null when either is null. */
[[nodiscard]] ZIZportal* ZIZportal_new(ZIZpoly* polygon, const char* file);
/* Unlinks and frees a portal of the universe's list; others left alone. */
void ZIZportal_delete(ZIZportal* portal);
/* The universe file the portal leads to; null for null. */
const char* ZIZportal_getname(ZIZportal* portal);
/* Makes the frame test the portal. */
void ZIZportal_enable(ZIZportal* portal);
/* Stops the frame testing the portal. */
void ZIZportal_disable(ZIZportal* portal);
/* Stores the caller's free word. */
void ZIZportal_setdata(ZIZportal* portal, uintptr_t data);
/* The caller's free word; 0 for null. */
uintptr_t ZIZportal_getdata(ZIZportal* portal);

/* ------------------------------------------------------------------ */
/* Object sequences.                                                  */
/* ------------------------------------------------------------------ */

/* A running sequence of count frames loaded from numbered model files, each
 * shown for period seconds; null for a null name, count below 1 or a frame
 * that fails to load. */
[[nodiscard]] ZIZsequence* ZIZsequence_new(const char* name, s16 count, double period, u8 principal,
                                           u8 reserved);
/* Unlinks the sequence, deletes its frames and frees it. */
void ZIZsequence_delete(ZIZsequence* sequence);
/* Hides the sequence, then deletes it over the next two advances. */
void ZIZsequence_dispose(ZIZsequence* sequence);
/* A copy with copied frames, linked and started; null when a frame cannot be
 * copied. */
[[nodiscard]] ZIZsequence* ZIZsequence_copy(ZIZsequence* sequence);
/* Starts a stopped or hidden sequence; a running one is left alone. */
void ZIZsequence_start(ZIZsequence* sequence);
/* Stops switching; the current frame stays shown. */
void ZIZsequence_stop(ZIZsequence* sequence);
/* Takes the current frame out of the scene at the next advance. */
void ZIZsequence_hide(ZIZsequence* sequence);
/* The next switch shows frame n modulo count. */
void ZIZsequence_setframe(ZIZsequence* sequence, s16 n);
/* The index of the frame shown; -1 for null. */
s16 ZIZsequence_getframe(ZIZsequence* sequence);
/* The number of frames; -1 for null. */
s16 ZIZsequence_numframes(ZIZsequence* sequence);
/* Frame object i; null outside 0..count-1. */
ZIZobject* ZIZsequence_getobject(ZIZsequence* sequence, s16 i);
/* Seconds per frame; -1.0 for null. */
double ZIZsequence_getperiod(ZIZsequence* sequence);
/* Sets the seconds per frame. */
void ZIZsequence_setperiod(ZIZsequence* sequence, double period);
/* 1 forwards, 2 backwards; -1 for null. */
s16 ZIZsequence_getdirection(ZIZsequence* sequence);
/* Sets the direction; values other than 1 and 2 ignored. */
void ZIZsequence_setdirection(ZIZsequence* sequence, s16 direction);
/* The end-of-run mode bits; -1 for null. */
s16 ZIZsequence_getmode(ZIZsequence* sequence);
/* Sets the mode bits, unchecked. */
void ZIZsequence_setmode(ZIZsequence* sequence, s16 mode);
/* The caller's free word; 0 for null. */
uintptr_t ZIZsequence_getdata(ZIZsequence* sequence);
/* Stores the caller's free word. */
void ZIZsequence_setdata(ZIZsequence* sequence, uintptr_t data);
/* The base name of the frame files; null for null. */
const char* ZIZsequence_getname(ZIZsequence* sequence);
/* The next sequence of the list; null when this one is not live. */
ZIZsequence* ZIZsequence_next(ZIZsequence* sequence);
/* Moves every frame by a world motion record. */
void ZIZsequence_move(ZIZsequence* sequence, const ZIZpose* motion);
/* Scales every frame about the world origin. */
void ZIZsequence_scale(ZIZsequence* sequence, float factor);
/* Sets every frame's visible flag. */
void ZIZsequence_setvisible(ZIZsequence* sequence, u8 visible);
/* 1 when any frame is visible. */
u8 ZIZsequence_getvisible(ZIZsequence* sequence);

/* ------------------------------------------------------------------ */
/* 3D text.                                                           */
/* ------------------------------------------------------------------ */

/* Loads a 3D font model file onto the universe's font list; null on failure. */
[[nodiscard]] ZIZfont* ZIZfont_load(const char* file);
/* Unlinks and frees the font with its character objects. */
void ZIZfont_delete(ZIZfont* font);
/* The distance between character places; 0.0 for null. */
float ZIZfont_getspacing(ZIZfont* font);
/* Sets the distance between character places. */
void ZIZfont_setspacing(ZIZfont* font, float spacing);
/* out = minimum corner then maximum corner over the characters. */
void ZIZfont_getbounds(ZIZfont* font, float out[6]);
/* 1 when the font has an object for the character. */
u8 ZIZfont_haschar(ZIZfont* font, u8 character);
/* A new object named "text" showing the string, in the scene; null when
 * nothing could be placed. */
[[nodiscard]] ZIZobject* ZIZtext_new(ZIZfont* font, const char* text);

#endif
