/* core/path.cpp: paths of poses and their nodes: the node chain, recording
 * the target's pose, playback with the end-of-run rules, stepping, seeking
 * and the marker objects that show the nodes in the scene.
 *
 * States of a path and the functions behind each change:
 *
 *   0 stopped --ZIZpath_record------------> 1 recording
 *   0 stopped --ZIZpath_play (nodes)------> 2 playing
 *   0 stopped --ZIZpath_step (nodes)------> 3 stepping
 *   any       --ZIZpath_stop, ZIZpath_save-> 0
 *   2 playing --end of chain, mode without 0x1 (ZIZpath_advance)--> 0
 *   3 stepping--the next ZIZpath_playstep-> 0
 *   2, 3      --ZIZpath_playstep with no node to stand on----------> 0
 *
 * Invariants: first, current and last are null together or are nodes of the
 * chain; every node of the chain has path == this path; a node is on at most
 * one path. A node's marker, once made, is an object on the universe's list
 * whose pathnode points back at the node; deleting the node first drops that
 * back link, so the object, freed later at the end of the pass, never writes
 * into the freed node. A path's marker template is its own private object,
 * on no list.
 *
 * Paths are on the universe's path list, newest first, from creation until
 * ZIZpath_delete (or the universe's reset, which drops the list).
 */
#include "core/path.h"

#include <cstring>

#include "core/object.h"
#include "core/universe.h"
#include "core/vecmath.h"
#include "ziz/object.h"
#include "ziz/path.h"
#include "ziz/services.h"
#include "ziz/universe.h"
#include "ziz/viewpoint.h"

/* ---- Constants ---------------------------------------------------------- */

/* Constraint groups: any bit of the first keeps the target's position, any
 * bit of the second its orientation (one bit per axis as the application
 * stores them). */
#define PATH_KEEP_POSITION 0x07
#define PATH_KEEP_ORIENTATION 0x38

/* Where ZIZpath_seek starts. */
#define PATH_SEEK_FIRST 1
#define PATH_SEEK_CURRENT 2
#define PATH_SEEK_LAST 3

/* ---- Helpers (prototypes) ----------------------------------------------- */

static void target_pose(ZIZpath* path, float pose[7]);
static ZIZpathnode* node_for(ZIZpath* path, ZIZpathnode* node);
static void unlink_path(ZIZpath* path);
static void start_playing(ZIZpath* path, s32 state);

/* ---- Paths -------------------------------------------------------------- */

ZIZpath* ZIZpath_new(ZIZobject* marker) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (marker == nullptr || universe == nullptr) return nullptr;
    ZIZpath* path = static_cast<ZIZpath*>(_ZIZmem_calloc(1, sizeof(ZIZpath)));
    path->direction = ZIZ_FORWARDS;
    path->speed = 1;
    path->interval = 1;
    path->markertemplate = ZIZobject_copyrecord(marker, marker->keepconvex, 0);
    path->next = universe->paths;
    universe->paths = path;
    return path;
}

void ZIZpath_delete(ZIZpath* path) {
    if (path == nullptr) return;
    path->state = ZIZ_PATH_STOPPED;
    while (path->last != nullptr)
        ZIZpathnode_delete(path->last);
    _ZIZobject_free(path->markertemplate);
    path->markertemplate = nullptr;
    unlink_path(path);
    ZIZfree(path);
}

ZIZpath* ZIZpath_copy(ZIZpath* path) {
    if (path == nullptr) return nullptr;
    ZIZpath* copy = ZIZpath_new(path->markertemplate);
    if (copy == nullptr) return nullptr;
    for (ZIZpathnode* node = path->first; node != nullptr; node = node->next)
        ZIZpath_appendnode(copy, ZIZpathnode_copy(node));
    return copy;
}

ZIZpath* ZIZpath_next(ZIZpath* path) {
    return path != nullptr ? path->next : nullptr;
}

void ZIZpath_setdata(ZIZpath* path, uintptr_t data) {
    if (path != nullptr) path->userdata = data;
}

uintptr_t ZIZpath_getdata(ZIZpath* path) {
    return path != nullptr ? path->userdata : 0;
}

void ZIZpath_setobject(ZIZpath* path, ZIZobject* object) {
    if (path != nullptr) path->target = object;
}

ZIZobject* ZIZpath_getobject(ZIZpath* path) {
    return path != nullptr ? path->target : nullptr;
}

void ZIZpath_setmarker(ZIZpath* path, ZIZobject* object) {
    if (path == nullptr || object == nullptr) return;
    _ZIZobject_free(path->markertemplate);
    path->markertemplate = ZIZobject_copyrecord(object, object->keepconvex, 0);
}

void ZIZpath_setvisible(ZIZpath* path, u8 visible) {
    if (path == nullptr || path->markersshown == visible) return;
    for (ZIZpathnode* node = path->first; node != nullptr; node = node->next)
        _ZIZpathnode_showmarker(node, visible);
    path->markersshown = visible;
}

u8 ZIZpath_getvisible(ZIZpath* path) {
    return path != nullptr ? path->markersshown : 0;
}

s32 ZIZpath_numnodes(ZIZpath* path) {
    if (path == nullptr) return -1;
    s32 count = 0;
    for (ZIZpathnode* node = path->first; node != nullptr; node = node->next)
        count++;
    return count;
}

ZIZpathnode* ZIZpath_getfirst(ZIZpath* path) {
    return path != nullptr ? path->first : nullptr;
}

ZIZpathnode* ZIZpath_getcurrent(ZIZpath* path) {
    return path != nullptr ? path->current : nullptr;
}

u8 ZIZpath_setcurrent(ZIZpath* path, ZIZpathnode* node) {
    if (path == nullptr || node == nullptr || node->path != path) return 0;
    path->current = node;
    return 1;
}

void ZIZpath_rewind(ZIZpath* path) {
    if (path != nullptr && path->state == ZIZ_PATH_STOPPED) path->current = path->first;
}

/* Walks |n| nodes from the start node towards the last (n > 0) or the first
 * (n < 0) node; the node reached becomes current. A walk that runs off the
 * chain changes nothing. */
u8 ZIZpath_seek(ZIZpath* path, s32 n, s32 from) {
    if (path == nullptr) return 0;
    ZIZpathnode* node;
    switch (from) {
    case PATH_SEEK_FIRST:
        node = path->first;
        break;
    case PATH_SEEK_CURRENT:
        node = path->current;
        break;
    case PATH_SEEK_LAST:
        node = path->last;
        break;
    default:
        return 0;
    }
    for (s32 i = 0; node != nullptr && i != n;) {
        if (n < 1) {
            i--;
            node = node->previous;
        } else {
            i++;
            node = node->next;
        }
    }
    if (node == nullptr) return 0;
    path->current = node;
    return 1;
}

void ZIZpath_setspeed(ZIZpath* path, s32 speed) {
    if (path != nullptr) path->speed = speed < 1 ? 1 : speed;
}

s32 ZIZpath_getspeed(ZIZpath* path) {
    return path != nullptr ? path->speed : -1;
}

void ZIZpath_setrecordinterval(ZIZpath* path, s32 interval) {
    if (path != nullptr) path->interval = interval < 1 ? 1 : interval;
}

s32 ZIZpath_getrecordinterval(ZIZpath* path) {
    return path != nullptr ? path->interval : -1;
}

void ZIZpath_setconstraints(ZIZpath* path, u8 bits) {
    if (path != nullptr) path->constraints = bits;
}

u8 ZIZpath_getconstraints(ZIZpath* path) {
    return path != nullptr ? path->constraints : 0;
}

void ZIZpath_setdirection(ZIZpath* path, s16 direction) {
    if (path != nullptr) path->direction = direction;
}

s16 ZIZpath_getdirection(ZIZpath* path) {
    return path != nullptr ? path->direction : 0;
}

void ZIZpath_setmode(ZIZpath* path, s32 mode) {
    if (path == nullptr || (mode & ~(ZIZ_MODE_REPEAT | ZIZ_MODE_REVERSE)) != 0) return;
    path->mode = (u16)mode;
}

s32 ZIZpath_getmode(ZIZpath* path) {
    return path != nullptr ? (s32)path->mode : -1;
}

/* ---- Recording and playback --------------------------------------------- */

u8 ZIZpath_record(ZIZpath* path) {
    if (path == nullptr || path->state != ZIZ_PATH_STOPPED) return 0;
    path->state = ZIZ_PATH_RECORDING;
    path->countdown = path->interval;
    return 1;
}

void ZIZpath_play(ZIZpath* path) {
    start_playing(path, ZIZ_PATH_PLAYING);
}

void ZIZpath_step(ZIZpath* path) {
    start_playing(path, ZIZ_PATH_STEPPING);
}

void ZIZpath_stop(ZIZpath* path) {
    if (path != nullptr) path->state = ZIZ_PATH_STOPPED;
}

void ZIZpath_apply(ZIZpath* path) {
    if (path != nullptr && path->current != nullptr) _ZIZpathnode_apply(path->current);
}

/* With interval k the first node is taken k steps after ZIZpath_record, then
 * every k steps; recording appends to the nodes already there. */
void ZIZpath_recordstep(ZIZpath* path) {
    if (path == nullptr) return;
    if (--path->countdown > 0) return;
    ZIZpath_appendnode(path, nullptr);
    path->countdown = path->interval;
}

/* Advances up to speed nodes, then applies the node reached, so a play that
 * starts on the first node shows the second in its first step. A path with
 * nothing to stand on is stopped after its one warning: left playing it
 * would repeat the warning every pass. */
void ZIZpath_playstep(ZIZpath* path) {
    if (path == nullptr || path->first == nullptr) {
        ZIZreport_warning("Invalid path or path list\n");
        if (path != nullptr) path->state = ZIZ_PATH_STOPPED;
        return;
    }
    if (path->current == nullptr) {
        ZIZreport_warning("Current node is invalid\n");
        path->state = ZIZ_PATH_STOPPED;
        return;
    }
    for (s32 i = 0; i < path->speed; i++)
        if (!ZIZpath_advance(path)) break;
    if (path->current != nullptr) _ZIZpathnode_apply(path->current);
    if (path->state == ZIZ_PATH_STEPPING) path->state = ZIZ_PATH_STOPPED;
}

/* One step towards the last node (direction 1) or the first (direction 2).
 * At the end of the chain: a mode without 0x1 stops the path, 0x1 alone
 * wraps to the other end, 0x2 turns the direction round on the end node. So
 * mode 0 stops, 1 repeats, 3 bounces, and 2 stops turned round, so that a
 * later play runs back. */
u8 ZIZpath_advance(ZIZpath* path) {
    ZIZpathnode* at = path->current;
    ZIZpathnode* candidate = path->direction == ZIZ_BACKWARDS ? at->previous : at->next;
    if (candidate != nullptr) {
        path->current = candidate;
        return 1;
    }
    if (!(path->mode & ZIZ_MODE_REPEAT)) path->state = ZIZ_PATH_STOPPED;
    if (path->mode & ZIZ_MODE_REVERSE)
        path->direction = path->direction == ZIZ_FORWARDS ? ZIZ_BACKWARDS : ZIZ_FORWARDS;
    else if (path->mode & ZIZ_MODE_REPEAT)
        path->current = path->direction == ZIZ_FORWARDS ? path->first : path->last;
    return 0;
}

/* ---- Nodes -------------------------------------------------------------- */

ZIZpathnode* ZIZpathnode_new(const float pose[7]) {
    ZIZpathnode* node = static_cast<ZIZpathnode*>(_ZIZmem_calloc(1, sizeof(ZIZpathnode)));
    if (pose != nullptr) {
        std::memcpy(node->position, pose, 3 * sizeof(float));
        std::memcpy(node->orientation, pose + 3, 4 * sizeof(float));
    } else {
        node->orientation[3] = 1.0f;
    }
    return node;
}

ZIZpathnode* ZIZpathnode_copy(ZIZpathnode* node) {
    if (node == nullptr) return nullptr;
    float pose[7];
    std::memcpy(pose, node->position, 3 * sizeof(float));
    std::memcpy(pose + 3, node->orientation, 4 * sizeof(float));
    return ZIZpathnode_new(pose);
}

void ZIZpath_appendnode(ZIZpath* path, ZIZpathnode* node) {
    if (path == nullptr || (node = node_for(path, node)) == nullptr) return;
    if (path->first == nullptr) path->first = node;
    if (path->last != nullptr) path->last->next = node;
    node->previous = path->last;
    node->next = nullptr;
    node->path = path;
    path->last = node;
    path->current = node;
    if (path->markersshown) _ZIZpathnode_showmarker(node, 1);
}

/* Puts the node after the current node; the current node stays current. A
 * path without nodes or without a current node appends it. */
void ZIZpath_insertnode(ZIZpath* path, ZIZpathnode* node) {
    if (path == nullptr || (node = node_for(path, node)) == nullptr) return;
    if (path->first == nullptr || path->current == nullptr) {
        ZIZpath_appendnode(path, node);
        return;
    }
    ZIZpathnode* at = path->current;
    node->previous = at;
    node->next = at->next;
    if (at->next != nullptr)
        at->next->previous = node;
    else
        path->last = node;
    at->next = node;
    node->path = path;
    if (path->markersshown) _ZIZpathnode_showmarker(node, 1);
}

/* The marker object is deleted through the object lifecycle, so it is freed
 * only at the end of the pass; its link back to this node goes first, since
 * the node is freed now. */
void ZIZpathnode_delete(ZIZpathnode* node) {
    if (node == nullptr) return;
    ZIZpathnode_unlink(node);
    ZIZobject* marker = node->marker;
    node->marker = nullptr;
    if (marker != nullptr) {
        if (marker->pathnode == node) marker->pathnode = nullptr;
        ZIZobject_delete(marker);
    }
    ZIZfree(node);
}

void ZIZpathnode_unlink(ZIZpathnode* node) {
    if (node == nullptr) return;
    ZIZpath* path = node->path;
    if (path != nullptr) {
        if (path->first == node) path->first = node->next;
        if (path->last == node) path->last = node->previous;
        if (path->current == node) path->current = node->next;
    }
    if (node->previous != nullptr) node->previous->next = node->next;
    if (node->next != nullptr) node->next->previous = node->previous;
    node->path = nullptr;
    node->previous = nullptr;
    node->next = nullptr;
}

ZIZpathnode* ZIZpathnode_next(ZIZpathnode* node) {
    return node != nullptr ? node->next : nullptr;
}

ZIZpath* ZIZpathnode_getpath(ZIZpathnode* node) {
    return node != nullptr ? node->path : nullptr;
}

void ZIZpathnode_getposition(ZIZpathnode* node, float out[3]) {
    if (out == nullptr) return;
    for (int i = 0; i < 3; i++)
        out[i] = node != nullptr ? node->position[i] : 0.0f;
}

void ZIZpathnode_setposition(ZIZpathnode* node, const float position[3]) {
    if (node == nullptr || position == nullptr) return;
    std::memcpy(node->position, position, 3 * sizeof(float));
    if (node->marker != nullptr) ZIZobject_setposition(node->marker, node->position);
}

void ZIZpathnode_getorientation(ZIZpathnode* node, float out[4]) {
    if (out == nullptr) return;
    static const float identity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    std::memcpy(out, node != nullptr ? node->orientation : identity, 4 * sizeof(float));
}

void ZIZpathnode_setorientation(ZIZpathnode* node, const float q[4]) {
    if (node == nullptr) return;
    if (_ZIZquat_refuse(q, "ZIZpathnode_setorientation")) return;
    std::memcpy(node->orientation, q, 4 * sizeof(float));
    if (node->marker != nullptr) ZIZobject_setorientation(node->marker, node->orientation);
}

ZIZobject* ZIZpathnode_getmarker(ZIZpathnode* node) {
    return node != nullptr ? node->marker : nullptr;
}

ZIZpathnode* ZIZobject_getpathnode(ZIZobject* object) {
    return object != nullptr ? object->pathnode : nullptr;
}

void _ZIZpathnode_apply(ZIZpathnode* node) {
    ZIZpath* path = node->path;
    if (path == nullptr) return;
    const u8 c = path->constraints;
    if (path->target == nullptr) {
        ZIZviewpoint* vp = ZIZuniverse_getviewpoint();
        if (!(c & PATH_KEEP_POSITION)) ZIZviewpoint_setposition(vp, node->position);
        if (!(c & PATH_KEEP_ORIENTATION)) ZIZviewpoint_setorientation(vp, node->orientation);
    } else {
        if (!(c & PATH_KEEP_POSITION)) ZIZobject_setposition(path->target, node->position);
        if (!(c & PATH_KEEP_ORIENTATION)) ZIZobject_setorientation(path->target, node->orientation);
    }
}

void _ZIZpathnode_showmarker(ZIZpathnode* node, u8 flag) {
    ZIZpath* path = node->path;
    if (path == nullptr) return;
    if (!flag) {
        if (node->marker != nullptr) ZIZobject_remove(node->marker);
        return;
    }
    if (path->markertemplate == nullptr) return;
    if (node->marker == nullptr) {
        node->marker = ZIZobject_copy(path->markertemplate);
        if (node->marker == nullptr) return;
        ZIZpose pose;
        std::memcpy(pose.position, node->position, sizeof pose.position);
        std::memcpy(pose.orientation, node->orientation, sizeof pose.orientation);
        ZIZobject_setrecord(node->marker, &pose);
    }
    ZIZobject_add(node->marker);
    node->marker->pathnode = node;
}

/* ---- Helpers ------------------------------------------------------------ */

/* The pose of what the path records: its target object, else the current
 * viewpoint (identity when there is none). */
static void target_pose(ZIZpath* path, float pose[7]) {
    std::memset(pose, 0, 7 * sizeof(float));
    pose[6] = 1.0f;
    if (path->target != nullptr) {
        ZIZobject_getposition(path->target, pose);
        ZIZobject_getorientation(path->target, pose + 3);
    } else if (ZIZviewpoint* vp = ZIZuniverse_getviewpoint(); vp != nullptr) {
        ZIZviewpoint_getposition(vp, pose);
        ZIZviewpoint_getorientation(vp, pose + 3);
    }
}

/* The node to append or insert: a new one at the target's pose for null,
 * the given one when it is on no path, null (refused) when it is on one. */
static ZIZpathnode* node_for(ZIZpath* path, ZIZpathnode* node) {
    if (node != nullptr) return node->path == nullptr ? node : nullptr;
    float pose[7];
    target_pose(path, pose);
    return ZIZpathnode_new(pose);
}

static void unlink_path(ZIZpath* path) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe == nullptr) return;
    for (ZIZpath** link = &universe->paths; *link != nullptr; link = &(*link)->next) {
        if (*link == path) {
            *link = path->next;
            return;
        }
    }
}

/* Playing and stepping start only from the stopped state and only with
 * nodes; playback stands on the first node when none is current. */
static void start_playing(ZIZpath* path, s32 state) {
    if (path == nullptr || path->state != ZIZ_PATH_STOPPED || path->first == nullptr) return;
    if (path->current == nullptr) path->current = path->first;
    path->state = state;
}
