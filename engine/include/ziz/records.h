/* ziz/records.h: the scene engine's records.
 *
 * Every record here is a plain heap record made and freed by its own engine
 * operations (never by new/delete), so each one is trivial and its fields keep
 * the order in which the engine lays them out. The application keeps handles
 * to these records and changes them only through the engine's operations;
 * the device drivers write the sensor record's motion fields directly.
 *
 * Conventions of every field below: vectors are float[3] (x, y, z),
 * quaternions float[4] (x, y, z, w), poses ZIZpose; positions, normals and
 * centroids of geometry are in the owning object's geometry frame (the world
 * coordinates they had when the object's geometry pose was last set); angles
 * are radians; colour words are 0xRRGGBB unless said otherwise.
 *
 * NOTE: several records keep a caller's "free word" (user data, driver data).
 * Those words are pointer-sized (uintptr_t) so that a caller may keep a
 * pointer in them on a 64-bit build.
 */
#ifndef ZIZ_RECORDS_H
#define ZIZ_RECORDS_H

#include <cstdint>
#include <type_traits>

#include "ziz/types.h"

/* ------------------------------------------------------------------ */
/* Records defined by other headers of the interface.                 */
/* ------------------------------------------------------------------ */

struct ZIZlistnode;   /* engine list node {data, next}: ziz/lists.h */
struct ZIZsettings;   /* window and rendering defaults: ziz/settings.h */
struct ZIZserialport; /* an open serial port: ziz/devices.h */
struct ZIZwindow;     /* a 3D window: ziz/windowrec.h */

/* Records defined below, named before use. */
struct ZIZuniverse;
struct ZIZviewpoint;
struct ZIZobject;
struct ZIZpoly;
struct ZIZvertex;
struct ZIZsensor;
struct ZIZpath;
struct ZIZpathnode;
struct ZIZlight;
struct ZIZportal;
struct ZIZsequence;
struct ZIZfont;
struct ZIZterraingrid;
struct ZIZterraincell;
struct ZIZcullbox;
struct ZIZconvexpieces;
struct ZIZgroup;
struct ZIZgroupmember;
struct ZIZbitmap;
struct ZIZpolytex;
struct ZIZtextureinfo;
struct ZIZhook;

/* ------------------------------------------------------------------ */
/* Function slots.                                                    */
/* ------------------------------------------------------------------ */

/* The application's per-frame action; also the type of the universe's enter
 * and exit hooks. */
typedef void (*ZIZactionfn)(void);

/* Per-object callbacks: the per-frame task, the renderer's draw function and
 * the change hook called before geometry, colours or textures change and
 * when the object leaves or re-enters the scene. */
typedef void (*ZIZobjectfn)(ZIZobject* object);

/* Sensor driver functions. Open is called once while the sensor is made and
 * returns 0 on failure (the sensor is then discarded); update is called once
 * per frame for a polled sensor; close is called when the sensor is deleted. */
typedef int (*ZIZsensor_openfn)(ZIZsensor* sensor);
typedef void (*ZIZsensor_updatefn)(ZIZsensor* sensor);
typedef void (*ZIZsensor_closefn)(ZIZsensor* sensor);

/* ------------------------------------------------------------------ */
/* Universe.                                                          */
/* ------------------------------------------------------------------ */

/* Stage numbers of the simulation frame, as kept in the stage order. */
#define ZIZ_STAGE_ACTIONS 1 /* the application's per-frame action */
#define ZIZ_STAGE_MOTION 2  /* sensors move viewpoints, objects, lights */
#define ZIZ_STAGE_TASKS 3   /* each object's task */
#define ZIZ_STAGE_PATHS 4   /* one step of path recording or playback */

/* The one scene root. Exactly one exists between ZIZuniverse_new and
 * ZIZuniverse_delete; it owns every record on its lists. Deleting the
 * universe frees the record and its settings too, so no stale universe can
 * be reached afterwards. */
struct ZIZuniverse {
    char* name;                     /* owned; "untitled" until set */
    ZIZviewpoint* viewpoint;        /* the current viewpoint (on the viewpoint list), or null once freed */
    ZIZviewpoint* viewpoints;       /* first viewpoint, chained through ZIZviewpoint::next */
    ZIZwindow* windows;             /* first 3D window, chained through the window's next */
    void* focus;                    /* native handle of the 3D window with input focus; null when none */
    s32 screen;                     /* screen considered by focus search and picking; always 0 */
    ZIZcullbox* scenery;            /* first static-scenery box */
    float centre[3];                /* centre of the scene's bounding box */
    float radius;                   /* half the diagonal of that box */
    float boxmin[3];                /* smallest corner of the scene's box */
    float boxmax[3];                /* largest corner of the scene's box */
    s16 scenerycount;               /* number of static-scenery boxes */
    ZIZcullbox* alwaysvisible;      /* scenery head at the last ready; passes culling untested */
    s32 background;                 /* default window background, 0xRRGGBB */
    ZIZportal* portals;             /* first portal, newest first */
    s16 stagecount;                 /* 3 or 4: stages given to the last setorder */
    s16 stageorder[4];              /* ZIZ_STAGE_* numbers in running order */
    ZIZpoly* staticpolys;           /* first polygon of the static scene */
    s32 staticpolycount;            /* number of static polygons */
    ZIZsensor* sensors;             /* first sensor, in creation order */
    ZIZpose* worldmotion;           /* pose by which the viewer is moved with the world; null when none */
    ZIZpose initialview;            /* view stored in the last universe file loaded; identity otherwise */
    ZIZobject* objects;             /* first object, chained through ZIZobject::next */
    ZIZsequence* sequences;         /* first object sequence, newest first */
    ZIZpath* paths;                 /* first path */
    ZIZfont* fonts;                 /* first 3D font */
    ZIZlight* lightson;             /* first light that is on, newest first */
    ZIZlight* lightsoff;            /* first light that is off, newest first */
    ZIZterraingrid* terrain;        /* the universe's terrain grid; null when none */
    float ambient;                  /* ambient intensity, 0..1 */
    u8 ambientrgb[3];               /* ambient colour r, g, b */
    u8 lightschanged;               /* set by light and render-mode changes; cleared each frame pass */
    float framerate;                /* frames per second over the last 30 frames */
    ZIZactionfn actions;            /* the per-frame action of stage 1; ZIZnop by default, never null */
    u8 running;                     /* 1 while the frame loop runs */
    u8 viewunchanged;               /* set at the end of every pass; cleared by anything that changes the view */
    u8 spare;                       /* kept for the caller's spare get/set; 2 at creation */
    u8 renderflags;                 /* 0x07 texturing, 0x08 smooth, 0x10 antialias, 0x20 nicest, 0x80 wireframe; 0x0F at creation */
    u8 portalsenabled;              /* 1: the frame crosses portals */
    u8 convergencecull;             /* 1: culling shifts projected x by the current convergence */
    u8 display;                     /* byte handed back when the display opened; 0 */
    ZIZsettings* settings;          /* defaults read at creation; freed with the universe */
    u8 graphicsready;               /* 0x22 once the base window is open, 0 before */
    /* Option bytes (option numbers of ZIZuniverse_setoption in brackets). */
    u8 coplanar;                    /* [4] polygon close refuses non-coplanar vertices */
    u8 old3ds;                      /* [2] old 3D Studio reading */
    u8 oldwfront;                   /* [3] old Wavefront reading */
    u8 verbose;                     /* [1] report removed unused vertices */
    u8 writeuv;                     /* [5] model writers write texture coordinates */
    u8 write24;                     /* [6, stored inverted] write 24-bit polygon colours */
    u8 option7;                     /* [7] stored and returned only */
    u8 tganames3ds;                 /* [8] 3D Studio texture names become Targa names */
    u8 rotationsign;                /* [9] negate texture rotation angles */
};
static_assert(std::is_trivial_v<ZIZuniverse>);

/* A universe's enter or exit hook: run when a universe file of that name is
 * entered or left. Kept on a process-wide list, newest first. */
struct ZIZhook {
    char* name;          /* owned universe name, lower case once compared */
    ZIZactionfn fn;      /* the hook; never null */
    ZIZhook* next;       /* next hook of the same list */
};
static_assert(std::is_trivial_v<ZIZhook>);

/* ------------------------------------------------------------------ */
/* Viewpoints.                                                        */
/* ------------------------------------------------------------------ */

/* A camera of the universe. Its direction is the z axis turned by its
 * orientation and is kept equal to it by every change. */
struct ZIZviewpoint {
    float position[3];      /* world position of the eye */
    float orientation[4];   /* world orientation */
    float direction[3];     /* unit view direction, derived from the orientation */
    ZIZlistnode* sensors;   /* sensors that move it (nodes {sensor, next}) */
    float parallax;         /* eye separation along the viewpoint's x axis */
    s16 convergence;        /* stereo convergence in pixels, as reported */
    s16 drawconvergence;    /* per-eye pixel shift the renderer applies */
    float hscale;           /* pixels per unit x at unit distance; 0 while no display is open */
    float vscale;           /* aspect * hscale */
    float hither;           /* near clipping distance, at least 0.004 */
    float viewtan;          /* tangent of half the horizontal field of view */
    float verttan;          /* half screen height / vscale */
    float aspect;           /* vscale / hscale, above 0.004 */
    void* userdata;         /* the caller's; never read by the engine */
    s16 projection;         /* projection type 1, 2 or 3 */
    u8 projectionoverride;  /* 1: renderer uses this projection type, not the window's */
    u8 hitheroverride;      /* 1: renderer uses this hither, not the window's */
    u8 yonoverride;         /* 1: renderer uses this yon, not the window's */
    u8 viewangleoverride;   /* 1: renderer uses this view-angle tangent, not the window's */
    float yon;              /* far clipping distance, above hither */
    float focal;            /* stereo focus distance; 100.0 at creation */
    float eyeoffset[3];     /* second-eye offset translation */
    float eyerotation[4];   /* second-eye offset rotation */
    s16 eyeframe;           /* frame code of the eye offset; -1 means no offset */
    ZIZviewpoint* next;     /* next viewpoint of the universe's list */
};
static_assert(std::is_trivial_v<ZIZviewpoint>);

/* ------------------------------------------------------------------ */
/* Objects.                                                           */
/* ------------------------------------------------------------------ */

/* Object flag bits (ZIZobject::flags). Removed and deleted objects stay on
 * the universe's object list until the end of the pass; walkers skip them. */
#define ZIZ_OBJ_MOVED 0x01       /* pose or geometry changed this pass */
#define ZIZ_OBJ_REMOVED 0x04     /* out of the scene: not drawn, moved or picked */
#define ZIZ_OBJ_REMOVEDONE 0x08  /* end-of-frame removal finished */
#define ZIZ_OBJ_DELETED 0x10     /* freed at the end of the pass; never cleared */

/* Render style bit that draws an object as wireframe; 0x40 means "as the
 * universe" and is the style at allocation. */
#define ZIZ_STYLE_WIREFRAME 0x80
#define ZIZ_STYLE_DEFAULT 0x40

/* Number of render classes the display-list builder keeps per object. */
#define ZIZ_RENDER_CLASSES 256

/* The convex pieces of an object's concave polygons, kept apart while the
 * object's keep-convex-pieces byte is set. All three lists are empty when
 * made; the record owns everything on them. */
struct ZIZconvexpieces {
    ZIZpoly* polys;      /* convex pieces, chained through ZIZpoly::next */
    ZIZvertex* vertices; /* their vertices, chained through ZIZvertex::next */
    ZIZvertex* refverts; /* parallel copies of the vertex positions */
};
static_assert(std::is_trivial_v<ZIZconvexpieces>);

/* A polygonal object. Its vertex coordinates are world coordinates of the
 * object as it stood at its geometry pose; its current pose is applied as a
 * displacement when it is drawn, picked or read. The polygon count always
 * equals the length of the polygon list. */
struct ZIZobject {
    ZIZobject* next;              /* next object of the universe's list */
    ZIZlistnode* children;        /* child objects (nodes {object, next}) */
    ZIZlistnode* parents;         /* objects it is attached to; mirrors their child lists */
    ZIZgroup* group;              /* the group holding it, or null */
    float pivot[3];               /* world point about which it turns */
    float handleoffset[3];        /* origin-to-handle offset in own axes; zero without a handle */
    float storedhandleoffset[3];  /* the handle offset as applied to stored vertices */
    ZIZlistnode* portals;         /* portals of this object (nodes {portal, next}) */
    ZIZobjectfn task;             /* per-frame task; the empty task by default, never null */
    uintptr_t userdata;           /* the caller's free word; never interpreted */
    ZIZterraingrid* terrain;      /* its terrain grid, or null */
    ZIZobjectfn draw;             /* renderer's draw function while display-listed; locks edits while set */
    ZIZobjectfn changehook;       /* called before geometry/colour/texture edits and on scene entry/exit */
    u32 displaylist;              /* renderer list id; 0 when none */
    u32 displaylist2;             /* second list id, released with the first */
    s32 classcounts[ZIZ_RENDER_CLASSES];  /* polygons per render class (classes 0..127 used) */
    s32* classtables[ZIZ_RENDER_CLASSES]; /* per class: indices into polyorder */
    ZIZpoly** polyorder;          /* the polygons in list order, one per polygon */
    void* drawarrays;             /* renderer's vertex arrays of the classes, in table order; null without tables */
    u8 renderstyle;               /* ZIZ_STYLE_*; other bits are the application's */
    ZIZconvexpieces* convex;      /* convex pieces of concave polygons, or null */
    ZIZpose pose;                 /* current pose; the position is the handle point while a handle is set */
    ZIZpose geometrypose;         /* pose at which the stored vertices are world coordinates */
    ZIZpose notedpose;            /* pose at the last moved-check */
    float corners[8][3];          /* world box corners; corner i takes max x if i&4, max y if i&2, max z if i&1 */
    float halfextents[3];         /* half the box size along own x, y, z */
    float handleorigin[3];        /* world origin while a handle is set */
    float radius;                 /* bounding radius: length of halfextents */
    ZIZpoly* polys;               /* first polygon, chained through ZIZpoly::next */
    s32 polycount;                /* length of the polygon list */
    ZIZvertex* vertices;          /* first vertex, chained through ZIZvertex::next */
    ZIZvertex* refverts;          /* parallel list of copies of the vertex positions */
    ZIZlistnode* sensors;         /* sensors that move it (nodes {sensor, next}) */
    ZIZsequence* sequence;        /* the sequence whose frame it is, or null */
    ZIZpathnode* pathnode;        /* the path node it marks, or null */
    s16 sensorframe;              /* frame code in which attached sensors move it */
    u8 flags;                     /* ZIZ_OBJ_* bits */
    u8 movedlast;                 /* the moved bit as it stood at the end of the previous pass */
    u8 cullresult;                /* 0 passed, 1 not tested (box stale), 2 culled */
    u8 complete;                  /* finished by the builder or a reader; set again when drawn */
    u8 keepconvex;                /* 1: concave polygons stay whole, pieces go to `convex` */
    u8 shading;                   /* shading flag for the application and readers; 1 by default */
    u8 visible;                   /* only visible objects are drawn and picked; 1 by default */
    u8 editopen;                  /* a geometry edit session is open */
    u8 boxstale;                  /* box no longer matches the vertices; culling passes it */
    u8 handleset;                 /* a handle has been set */
    u8 listed;                    /* 1 while on the universe's list; kept by link and unlink */
    char* name;                   /* owned name, or null */
};
static_assert(std::is_trivial_v<ZIZobject>);

/* An object group: a set of objects handled together. Each object belongs to
 * at most one group and points back at it. */
struct ZIZgroupmember {
    ZIZobject* object;      /* the member */
    s32 flag;               /* 1 for every member */
    ZIZgroupmember* next;   /* next member, newest first */
};
static_assert(std::is_trivial_v<ZIZgroupmember>);

struct ZIZgroup {
    ZIZgroupmember* first;  /* newest member, or null when empty */
    uintptr_t reserved;     /* always 0 */
};
static_assert(std::is_trivial_v<ZIZgroup>);

/* ------------------------------------------------------------------ */
/* Polygons and vertices.                                             */
/* ------------------------------------------------------------------ */

/* Polygon flag bits (ZIZpoly::flags). */
#define ZIZ_POLY_TWOSIDED 0x001    /* drawn and picked from both faces */
#define ZIZ_POLY_FIXEDNORMAL 0x002 /* plane computation keeps the stored normal */
#define ZIZ_POLY_CONVEX 0x010      /* known convex */
#define ZIZ_POLY_ENGINEMADE 0x020  /* added to an object by the engine's builders */
#define ZIZ_POLY_INOBJECT 0x040    /* belongs to an object, not the static scene */
#define ZIZ_POLY_DEGENERATE 0x100  /* fewer than 3 distinct vertices */
#define ZIZ_POLY_DXFMARK 0x200     /* working mark of the DXF reader */

/* Polygon vertex-data bits (ZIZpoly::vertexdata). */
#define ZIZ_PVD_NORMALS 0x01 /* every vertex has (or wants) a normal */
#define ZIZ_PVD_COLOURS 0x02 /* every vertex has a colour */

/* A polygon. Its ring runs counter-clockwise seen from the side its unit
 * normal points to. It lies in exactly one list (its owner's polygons or its
 * owner's convex pieces); it owns its ring nodes and texture record, not the
 * vertices. The vertex count equals the number of ring nodes. */
struct ZIZpoly {
    ZIZpolytex* texture;      /* owned texture record; null when untextured */
    float normal[3];          /* unit normal, geometry frame */
    float refnormal[3];       /* normal at the last plane computation; used by ray tests */
    ZIZobject* owner;         /* object holding it; the static-scenery object for static polygons */
    float centroid[3];        /* mean of the vertex positions, geometry frame */
    float refcentroid[3];     /* centroid at the last plane computation */
    float radius;             /* bounding radius about the centroid */
    float plane;              /* normal . centroid */
    ZIZlistnode* ring;        /* vertex references in boundary order (nodes {vertex, next}) */
    ZIZpoly* next;            /* next polygon of the list holding it */
    s16 id;                   /* number from the model file; 0 when none */
    u8 flagbyte;              /* fourth colour byte; 0xFF at creation */
    u8 red, green, blue;      /* colour; white at creation */
    u16 flags;                /* ZIZ_POLY_* bits */
    u8 vertexdata;            /* ZIZ_PVD_* bits */
    s16 vertexcount;          /* number of ring nodes */
};
static_assert(std::is_trivial_v<ZIZpoly>);

/* Vertex flag bits (ZIZvertex::flags). */
#define ZIZ_VTX_USED 0x01     /* referenced by a polygon */
#define ZIZ_VTX_MARK 0x02     /* working mark of model readers and writers */
#define ZIZ_VTX_COLOUR 0x04   /* has its own colour */
#define ZIZ_VTX_MERGED 0x08   /* working mark of level-of-detail merging */
#define ZIZ_VTX_EDITED 0x10   /* moved during an open edit session */
#define ZIZ_VTX_SMOOTH 0x80   /* wants a smooth normal computed when finished */

/* A vertex of an object's vertex list. It knows neither its owner nor the
 * polygons that use it; the owner frees it. */
struct ZIZvertex {
    ZIZvertex* next;      /* next vertex of the owner's list */
    float* normal;        /* owned 3-float normal, or null when it has none */
    float position[3];    /* geometry frame */
    u8 red, green, blue;  /* colour, meaningful with ZIZ_VTX_COLOUR */
    u8 flags;             /* ZIZ_VTX_* bits */
};
static_assert(std::is_trivial_v<ZIZvertex>);

/* ------------------------------------------------------------------ */
/* Terrain grids.                                                     */
/* ------------------------------------------------------------------ */

/* One cell of a terrain grid: up to two triangles split by a diagonal. */
struct ZIZterraincell {
    ZIZpoly* first;       /* polygon on the -z side of the diagonal when there are two */
    ZIZpoly* second;      /* the other polygon, or null */
    float split;          /* split constant of the diagonal */
    u8 diagonal;          /* 0 rising (low x,z to high x,z), 1 falling */
    s8 count;             /* polygons in the cell, 0..2 */
};
static_assert(std::is_trivial_v<ZIZterraincell>);

/* A regular grid over a terrain, for height and ground queries. Held by at
 * most one object or by the universe. */
struct ZIZterraingrid {
    s32 nx;                   /* cells along x */
    s32 nz;                   /* cells along z */
    ZIZobject* owner;         /* object holding the grid; null for the universe's */
    ZIZterraincell** cells;   /* nx columns of nz cells, column x first */
    float dx;                 /* cell size along x */
    float dz;                 /* cell size along z */
    float min[3];             /* lower corner of the bounds */
    float max[3];             /* upper corner of the bounds */
    float extent[3];          /* max - min */
    float risingnormal[2];    /* (x, z): (-dz, dx) normalised */
    float fallingnormal[2];   /* (x, z): (dz, dx) normalised */
};
static_assert(std::is_trivial_v<ZIZterraingrid>);

/* ------------------------------------------------------------------ */
/* Sensors.                                                           */
/* ------------------------------------------------------------------ */

/* Sensor modes. */
#define ZIZ_SENSOR_POLLED 0   /* opened, updated every frame, closed */
#define ZIZ_SENSOR_UNPOLLED 1 /* opened and closed, never updated by the engine */
#define ZIZ_SENSOR_NODEVICE 2 /* never opened, updated or closed */

/* Constraint bits (sensors and paths). */
#define ZIZ_NO_TX 0x01
#define ZIZ_NO_TY 0x02
#define ZIZ_NO_TZ 0x04
#define ZIZ_NO_RX 0x08
#define ZIZ_NO_RY 0x10
#define ZIZ_NO_RZ 0x20

/* An input device as the engine sees it. The driver writes the relative
 * record (this frame's motion) which the motion stage applies, unscaled by
 * frame time, to everything the sensor is attached to. The field order is
 * relied on by the device drivers. */
struct ZIZsensor {
    float translation[3];         /* relative record: this frame's translation */
    float rotation[4];            /* relative record: this frame's rotation */
    float lastposition[3];        /* absolute record: last position reading */
    float lastorientation[4];     /* absolute record: last orientation reading */
    u32 buttons;                  /* buttons and button events as the driver reports them */
    void* rawdata;                /* driver block, owned: freed with the sensor */
    void* rawdata2;               /* second driver block, owned the same way */
    float sensitivity;            /* translation scale, >= 0; 1.0 at creation */
    float angularrate;            /* rotation scale in radians; 0.087266 at creation */
    ZIZsensor_updatefn update;    /* the driver's per-frame read */
    ZIZsensor_closefn close;      /* the driver's shutdown */
    uintptr_t driverdata;         /* free word of the driver or caller; never read by the engine */
    s16 mode;                     /* ZIZ_SENSOR_* */
    s16 unit;                     /* unit or station number on a shared port */
    ZIZsensor* next;              /* next sensor of the universe's list */
    ZIZserialport* serial;        /* port the device is on, owned; null when none */
    float refquat[4];             /* reference frame the relative record is re-expressed in */
    u8 refflag;                   /* 1 while refquat is not the identity */
    u8 constraints;               /* ZIZ_NO_* bits, applied by the drivers */
    /* The relative record (translation, then rotation) exactly as the last
     * re-expression in the reference frame left it. A record still equal to
     * it was not rewritten since and is not re-expressed again, so motion
     * that stands in the record does not turn further frame after frame. */
    float expressed[7];
};
static_assert(std::is_trivial_v<ZIZsensor>);

/* Mouse button word bits written into ZIZsensor::buttons by the mouse
 * driver. Presses run left, middle, right; releases run left, right, middle. */
#define ZIZ_MOUSE_LEFT_PRESSED 0x001
#define ZIZ_MOUSE_MIDDLE_PRESSED 0x002
#define ZIZ_MOUSE_RIGHT_PRESSED 0x004
#define ZIZ_MOUSE_LEFT_HELD 0x008
#define ZIZ_MOUSE_MIDDLE_HELD 0x010
#define ZIZ_MOUSE_RIGHT_HELD 0x020
#define ZIZ_MOUSE_LEFT_RELEASED 0x040
#define ZIZ_MOUSE_RIGHT_RELEASED 0x080
#define ZIZ_MOUSE_MIDDLE_RELEASED 0x100

/* ------------------------------------------------------------------ */
/* Paths.                                                             */
/* ------------------------------------------------------------------ */

/* Path states. */
#define ZIZ_PATH_STOPPED 0
#define ZIZ_PATH_RECORDING 1
#define ZIZ_PATH_PLAYING 2
#define ZIZ_PATH_STEPPING 3

/* End-of-run mode bits and directions, shared by paths and sequences. */
#define ZIZ_MODE_REPEAT 0x1
#define ZIZ_MODE_REVERSE 0x2
#define ZIZ_FORWARDS 1
#define ZIZ_BACKWARDS 2

/* A pose on a path. position and orientation together form a ZIZpose and
 * may be handed as one to operations that take a pose. */
struct ZIZpathnode {
    float position[3];       /* world position */
    float orientation[4];    /* world orientation */
    ZIZpathnode* previous;   /* towards the first node; null at the first */
    ZIZpathnode* next;       /* towards the last node; null at the last */
    ZIZpath* path;           /* the path it belongs to, or null */
    ZIZobject* marker;       /* object showing it in the scene; null until made */
};
static_assert(std::is_trivial_v<ZIZpathnode>);

/* A recorded or loaded chain of poses that can be played back onto an
 * object or the current viewpoint. */
struct ZIZpath {
    s32 state;               /* ZIZ_PATH_* */
    u16 mode;                /* ZIZ_MODE_* bits */
    s16 direction;           /* ZIZ_FORWARDS or ZIZ_BACKWARDS */
    ZIZpathnode* first;      /* first node, or null */
    ZIZpathnode* current;    /* node playback stands on, or null */
    ZIZpathnode* last;       /* last node, or null */
    ZIZobject* markertemplate; /* owned private copy of the marker object; not in the scene */
    ZIZobject* target;       /* object recorded and moved; null means the current viewpoint */
    uintptr_t userdata;      /* the caller's free word */
    s32 speed;               /* nodes advanced per frame while playing, >= 1 */
    s32 interval;            /* frames between recorded nodes, >= 1 */
    s32 countdown;           /* frames left until the next recorded node */
    u8 markersshown;         /* 1 while the node markers are in the scene */
    ZIZpath* next;           /* next path of the universe's list */
    u8 constraints;          /* any of 0x07 keeps the target's position, any of 0x38 its orientation */
};
static_assert(std::is_trivial_v<ZIZpath>);

/* ------------------------------------------------------------------ */
/* Lights.                                                            */
/* ------------------------------------------------------------------ */

/* Light types. */
#define ZIZ_LIGHT_DIRECTED 0
#define ZIZ_LIGHT_POINT 1
#define ZIZ_LIGHT_SPOT 2

/* Renderer light slots: slot 0 is the ambient light, 1..7 lights that are
 * on, so at most seven lights shine at once. */
#define ZIZ_LIGHT_SLOTS 8

/* A light, on exactly one of the universe's two light lists. */
struct ZIZlight {
    float intensity;         /* 0.004 .. 1 */
    float position[3];       /* world position (kept for directed lights too) */
    float direction[3];      /* unit direction the light shines along */
    ZIZlistnode* sensors;    /* sensors that move it, newest first */
    uintptr_t userdata;      /* the caller's free word */
    s16 sensorframe;         /* 2 viewpoint axes, anything else world axes */
    s16 type;                /* ZIZ_LIGHT_* */
    float spotangle;         /* cone angle 0 .. pi/2 (spot only) */
    float spotexponent;      /* 0 or 1 .. 128 (spot only) */
    float colour[3];         /* red, green, blue, 0..1 */
    s16 slot;                /* renderer slot 1..7 while on */
    float attenuation[3];    /* constant, linear, quadratic */
    ZIZlight* next;          /* next light of the on or off list */
};
static_assert(std::is_trivial_v<ZIZlight>);

/* ------------------------------------------------------------------ */
/* Portals, object sequences, 3D fonts.                               */
/* ------------------------------------------------------------------ */

/* A doorway polygon that loads another universe file when the viewer
 * crosses it. */
struct ZIZportal {
    ZIZpoly* polygon;        /* the doorway, a polygon of some object */
    float lastside;          /* viewer position . normal at the last test; 0 before any */
    char* name;              /* owned: the universe file it leads to */
    uintptr_t userdata;      /* the caller's free word */
    u8 active;               /* 1: tested by the frame */
    ZIZportal* next;         /* next portal of the universe's list */
};
static_assert(std::is_trivial_v<ZIZportal>);

/* Sequence state bits. A sequence with none of 0x0e set is live. */
#define ZIZ_SEQ_ENDED 0x01
#define ZIZ_SEQ_HIDDEN 0x02
#define ZIZ_SEQ_OUT 0x04
#define ZIZ_SEQ_DELETE 0x08

/* A flip-book of objects shown one after another. */
struct ZIZsequence {
    ZIZobject** frames;      /* owned array of count frame objects */
    char* name;              /* owned base name of the frame files */
    s16 count;               /* number of frames, >= 1 */
    double period;           /* seconds each frame is shown */
    double lastswitch;       /* clock time of the last switch, seconds */
    s16 current;             /* index of the frame shown */
    s16 nextindex;           /* index the next switch shows */
    ZIZsequence* next;       /* next sequence of the universe's list */
    s16 direction;           /* ZIZ_FORWARDS or ZIZ_BACKWARDS */
    uintptr_t userdata;      /* the caller's free word */
    u16 mode;                /* ZIZ_MODE_* bits; repeat at creation */
    u8 state;                /* ZIZ_SEQ_* bits */
};
static_assert(std::is_trivial_v<ZIZsequence>);

/* A 3D font: one template object per character code. Templates are not in
 * the scene and are never drawn themselves. */
struct ZIZfont {
    ZIZobject* chars[256];   /* object of each character code, or null; chars[0] is null */
    ZIZlistnode* objects;    /* owned: every object read from the font file */
    float width;             /* widest extent along x over all characters */
    float spacing;           /* distance between character places; 1.1 * width when loaded */
    float min[3];            /* smallest box corner over all characters */
    float max[3];            /* largest box corner over all characters */
    ZIZfont* next;           /* next font of the universe's list */
};
static_assert(std::is_trivial_v<ZIZfont>);

/* ------------------------------------------------------------------ */
/* Static scenery culling.                                            */
/* ------------------------------------------------------------------ */

/* A bounding box around one piece of static scenery. */
struct ZIZcullbox {
    ZIZobject* object;       /* the static-geometry object, or null */
    float min[3];            /* bounds of its vertex positions (world) */
    float max[3];
    float centre[3];         /* middle of the bounds */
    float radius;            /* half the bounds' diagonal */
    ZIZcullbox* next;        /* next box of the universe's list */
    u8 visible;              /* result of the last visibility test */
};
static_assert(std::is_trivial_v<ZIZcullbox>);

/* ------------------------------------------------------------------ */
/* Textures.                                                          */
/* ------------------------------------------------------------------ */

/* A loaded texture image in the renderer's cache, shared by every polygon
 * texture that refers to it. Found by name and filter mode together. */
struct ZIZbitmap {
    char* name;              /* owned: the file name exactly as asked for */
    s16 width;               /* texels, a power of two */
    s16 height;              /* texels, equal to width */
    void* pixels;            /* RGBA texels bottom row first; null once handed to OpenGL */
    u32 glid;                /* texture object name or the display list specifying it */
    s32 refcount;            /* number of polygon textures holding it */
    ZIZbitmap* next;         /* next image of the cache, newest first */
    s32 filter;              /* filter mode when loaded: 1 linear, 0 nearest */
};
static_assert(std::is_trivial_v<ZIZbitmap>);

/* A polygon's texture, owned by the polygon. Unresolved, it carries only the
 * name a model file gave; resolved, it holds an image reference and one u
 * and v per ring vertex. */
struct ZIZpolytex {
    char* name;              /* owned: unresolved texture name ("S_file.tga" form); empty once resolved */
    ZIZbitmap* image;        /* the shared image, one reference held; null until resolved */
    float rotation;          /* sum of the rotation angles given */
    float scale;             /* product of the scale factors given; 1.0 at creation */
    float shiftu;            /* sum of the u shifts given, in pixels */
    float shiftv;            /* sum of the v shifts given, in pixels */
    float* u;                /* owned: count u coordinates in ring order; null until resolved */
    float* v;                /* owned: count v coordinates in ring order; null until resolved */
    s16 count;               /* entries in u and v */
    u8 mirror;               /* toggled by each mirroring */
    u8 shaded;               /* lit and coloured by the polygon */
    u8 transparent;          /* black texels are not drawn */
    u8 resolved;             /* 1 once image and coordinates are present */
};
static_assert(std::is_trivial_v<ZIZpolytex>);

/* What the application may read of a polygon's texture. */
struct ZIZtextureinfo {
    const char* image;       /* the image's name, owned by the image */
    float rotation;          /* accumulated rotation */
    float scale;             /* accumulated scale */
    float shift[2];          /* accumulated u and v shifts in pixels */
    u8 mirror;
    u8 shaded;
    u8 transparent;
};
static_assert(std::is_trivial_v<ZIZtextureinfo>);

/* ------------------------------------------------------------------ */
/* Process-wide state shared by the engine's own modules.             */
/* Not for the application: it reads none of these.                   */
/* ------------------------------------------------------------------ */

/* The mouse as the 3D window procedure last saw it; read by every mouse
 * sensor and by the cross-hair drawing. One instance for the process. */
struct _ZIZmousestate {
    s32 lheld, mheld, rheld;           /* button is down now */
    s32 lpressed, mpressed, rpressed;  /* went down since the last button read */
    s32 lreleased, mreleased, rreleased; /* went up since the last button read */
    s32 x, y;                          /* pointer in the mouse window's client area, y down */
    void* window;                      /* native handle of the 3D window of the last mouse message */
    s32 crosshair;                     /* 1 while the pointing update runs: a cross is drawn */
    float centrex, centrey;            /* centre of the mouse window (or one stereo half) */
    s32 motionx, motiony;              /* pointer position the motion updates measure from */
};
static_assert(std::is_trivial_v<_ZIZmousestate>);

/* The view of the window and eye being drawn, rewritten by the projection
 * step for every window and eye and read by the scene walk, the object view
 * test, picking, display lists and culling. One instance for the process. */
struct _ZIZframeview {
    float eye[3];            /* world eye position */
    float rotation[3][3];    /* rows: the viewpoint's x, y, z axes in world coordinates */
    float objecteye[3];      /* the eye in the frame of the object being drawn */
    float savedeye[3];       /* world eye saved at the projection step */
    float htan;              /* horizontal view tangent */
    float vtan;              /* htan / window aspect */
    float hither;            /* near clip distance of this eye */
    float yon;               /* far clip distance of this eye */
    s16 projection;          /* projection type 1, 2 or 3 */
    float hscale;            /* pixels per unit x/z */
    float vscale;            /* pixels per unit y/z */
    s16 convergence;         /* signed horizontal image shift of this eye, pixels */
    float sideplanes[4][3];  /* inward unit normals (eye space): left, right, lower, upper */
    s16 displaywidth;        /* display size in pixels */
    s16 displayheight;
    float halfwidth;         /* displaywidth / 2 */
    float halfheight;        /* displayheight / 2 */
};
static_assert(std::is_trivial_v<_ZIZframeview>);

#endif
