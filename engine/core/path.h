/* core/path.h: the engine-internal side of paths and path nodes (the public
 * ZIZpath_ and ZIZpathnode_ operations are in ziz/path.h).
 *
 * A path is a doubly linked chain of nodes (first .. last, each node's path
 * pointing back at it) with one current node that playback stands on. The
 * helpers below expect a node or path that is not null; their public callers
 * check first.
 */
#ifndef CORE_PATH_H
#define CORE_PATH_H

#include "ziz/records.h"

/* Moves the node's path target (an object, or the current viewpoint when the
 * path has none) to the node's pose; the constraint groups 0x07 (position)
 * and 0x38 (orientation) keep the target's own value. Nothing for a node on
 * no path. */
void _ZIZpathnode_apply(ZIZpathnode* node);

/* Flag 1 puts the node's marker into the scene, making it from the path's
 * marker template first when there is none, and links it back to the node;
 * flag 0 takes it out of the scene and keeps it. Nothing for a node on no
 * path. */
void _ZIZpathnode_showmarker(ZIZpathnode* node, u8 flag);

#endif
