/* ziz/path.h: paths of poses, path nodes, path files and interpolation.
 *
 * A path records or plays back its target (an object, or the current
 * viewpoint when it has none), one step per frame. States: 0 stopped,
 * 1 recording, 2 playing, 3 stepping. Mode bits: 0x1 repeat from the other
 * end, 0x2 reverse at the end, neither: stop at the last node. Direction 1
 * forwards, 2 backwards. Null paths and nodes are ignored and give the value
 * in the comment.
 */
#ifndef ZIZ_PATH_H
#define ZIZ_PATH_H

#include "ziz/records.h"
#include "ziz/types.h"

/* ------------------------------------------------------------------ */
/* Paths.                                                             */
/* ------------------------------------------------------------------ */

/* A new stopped path with a private copy of the marker object as template,
 * at the head of the universe's list; null for a null object. */
[[nodiscard]] ZIZpath* ZIZpath_new(ZIZobject* marker);
/* Stops the path, deletes its nodes and markers and frees it. */
void ZIZpath_delete(ZIZpath* path);
/* A new path with the same template and copies of all nodes; null for null. */
[[nodiscard]] ZIZpath* ZIZpath_copy(ZIZpath* path);
/* The next path of the universe's list; null for null. */
ZIZpath* ZIZpath_next(ZIZpath* path);
/* Stores the caller's free word. */
void ZIZpath_setdata(ZIZpath* path, uintptr_t data);
/* The caller's free word; 0 for null. */
uintptr_t ZIZpath_getdata(ZIZpath* path);
/* Sets the object moved and recorded; null means the current viewpoint. */
void ZIZpath_setobject(ZIZpath* path, ZIZobject* object);
/* The target object; null for the current viewpoint and for null. */
ZIZobject* ZIZpath_getobject(ZIZpath* path);
/* Replaces the marker template by a private copy of the object; existing
 * markers keep their shape. Nothing when either is null. */
void ZIZpath_setmarker(ZIZpath* path, ZIZobject* object);
/* Shows (making markers as needed) or hides the node markers; repeated
 * settings do nothing. */
void ZIZpath_setvisible(ZIZpath* path, u8 visible);
/* Whether the markers are shown; 0 for null. */
u8 ZIZpath_getvisible(ZIZpath* path);
/* The number of nodes; -1 for null. */
s32 ZIZpath_numnodes(ZIZpath* path);
/* The first node; null for null. */
ZIZpathnode* ZIZpath_getfirst(ZIZpath* path);
/* The current node; null for null. */
ZIZpathnode* ZIZpath_getcurrent(ZIZpath* path);
/* Makes a node of the path current; 0 when it is not on the path. */
u8 ZIZpath_setcurrent(ZIZpath* path, ZIZpathnode* node);
/* Makes the first node current, only while stopped. */
void ZIZpath_rewind(ZIZpath* path);
/* Makes the node n steps from the first (1), current (2) or last (3) node
 * current (n < 0 walks back); 0 with nothing changed when the walk runs off. */
u8 ZIZpath_seek(ZIZpath* path, s32 n, s32 from);
/* Nodes advanced per frame while playing; values below 1 become 1. */
void ZIZpath_setspeed(ZIZpath* path, s32 speed);
/* Nodes per frame; -1 for null. */
s32 ZIZpath_getspeed(ZIZpath* path);
/* Frames between recorded nodes; values below 1 become 1. */
void ZIZpath_setrecordinterval(ZIZpath* path, s32 interval);
/* Frames between recorded nodes; -1 for null. */
s32 ZIZpath_getrecordinterval(ZIZpath* path);
/* Sets the constraint bits (sensor meanings; applied as position group 0x07
 * and orientation group 0x38). */
void ZIZpath_setconstraints(ZIZpath* path, u8 bits);
/* The constraint bits; 0 for null. */
u8 ZIZpath_getconstraints(ZIZpath* path);
/* Sets the direction, unchecked. */
void ZIZpath_setdirection(ZIZpath* path, s16 direction);
/* The direction; 0 for null. */
s16 ZIZpath_getdirection(ZIZpath* path);
/* Sets the mode bits; values with other bits than 0x1 and 0x2 ignored. */
void ZIZpath_setmode(ZIZpath* path, s32 mode);
/* The mode bits; -1 (all bits) for null. */
s32 ZIZpath_getmode(ZIZpath* path);
/* Starts recording a stopped path; 0 when not stopped or null. */
u8 ZIZpath_record(ZIZpath* path);
/* Starts playing a stopped path with nodes from its current (or first) node. */
void ZIZpath_play(ZIZpath* path);
/* Plays one frame, then stops. */
void ZIZpath_step(ZIZpath* path);
/* Stops recording or playing. */
void ZIZpath_stop(ZIZpath* path);
/* Applies the current node to the target at once. */
void ZIZpath_apply(ZIZpath* path);
/* The frame's recording step. */
void ZIZpath_recordstep(ZIZpath* path);
/* The frame's playback step. */
void ZIZpath_playstep(ZIZpath* path);
/* Moves the current node one step; 1 when it moved. WARNING: the path must
 * be valid and have a current node. */
u8 ZIZpath_advance(ZIZpath* path);
/* Writes the path file and stops the path; 0 for null or when the file
 * cannot be saved (ZIZsave_open's rules: a failed save leaves the old file
 * as it was, a name that is no regular file is refused). */
[[nodiscard]] u8 ZIZpath_save(ZIZpath* path, const char* file);
/* A new stopped path with the nodes of a path file, first node current;
 * null when the file cannot be opened, is not a path file or a node cannot
 * be read. */
[[nodiscard]] ZIZpath* ZIZpath_load(const char* file, ZIZobject* marker);
/* A new stopped path through n interpolated nodes per segment (method 1
 * Bezier, 2 B-spline, 3 linear), first node current; null for fewer than 2
 * nodes, n below 1 or another method. */
[[nodiscard]] ZIZpath* ZIZpath_interpolate(ZIZpath* path, s32 n, s32 method);

/* ------------------------------------------------------------------ */
/* Nodes.                                                             */
/* ------------------------------------------------------------------ */

/* A new node with the pose (position x y z, quaternion x y z w) or the
 * identity pose for null; on no path, no marker. */
[[nodiscard]] ZIZpathnode* ZIZpathnode_new(const float pose[7]);
/* A new node with the same pose; null for null. */
[[nodiscard]] ZIZpathnode* ZIZpathnode_copy(ZIZpathnode* node);
/* Appends the node at the end of the path and makes it current. */
void ZIZpath_appendnode(ZIZpath* path, ZIZpathnode* node);
/* Inserts the node after the current node. */
void ZIZpath_insertnode(ZIZpath* path, ZIZpathnode* node);
/* Unlinks the node from its path, deletes its marker and frees it. */
void ZIZpathnode_delete(ZIZpathnode* node);
/* Takes the node out of its path, keeping first, current and last valid. */
void ZIZpathnode_unlink(ZIZpathnode* node);
/* The next node; null at the end and for null. */
ZIZpathnode* ZIZpathnode_next(ZIZpathnode* node);
/* The node's path; null for null. */
ZIZpath* ZIZpathnode_getpath(ZIZpathnode* node);
/* out = position; 0,0,0 for null. */
void ZIZpathnode_getposition(ZIZpathnode* node, float out[3]);
/* Sets the position and moves the marker there. */
void ZIZpathnode_setposition(ZIZpathnode* node, const float position[3]);
/* out = orientation; identity for null. */
void ZIZpathnode_getorientation(ZIZpathnode* node, float out[4]);
/* Sets the orientation and turns the marker; an invalid quaternion is
 * refused with a warning naming this operation. */
void ZIZpathnode_setorientation(ZIZpathnode* node, const float q[4]);
/* The marker object, null until made. */
ZIZobject* ZIZpathnode_getmarker(ZIZpathnode* node);

#endif
