/* core/sequence.h: the engine-internal side of object sequences (the public
 * ZIZsequence_ operations are in ziz/object.h): making a sequence from
 * frame objects, the universe's list and the per-pass step.
 *
 * A sequence owns its frame objects; each frame's sequence field points back
 * at it, which makes ZIZobject_delete refuse the frame alone. Exactly one
 * frame (the current one) is in the scene while the sequence runs or has
 * ended; none once it is hidden (state 0x04 set by the step).
 */
#ifndef CORE_SEQUENCE_H
#define CORE_SEQUENCE_H

#include "ziz/records.h"

/* A new running sequence of count frames (count >= 1) that takes the frame
 * objects over: each is linked back to it and taken out of the scene, the
 * name is copied, the sequence goes on the universe's list and starts, its
 * last frame shown and frame 0 next. The objects must be on the universe's
 * object list. Null (and nothing taken over) for a null name or array, a
 * count below 1 or without a universe. */
ZIZsequence* _ZIZsequence_make(const char* name, ZIZobject* const* frames, s16 count, double period);

/* Puts the sequence at the head of the universe's list unless it is there,
 * then starts it (ZIZsequence_start). */
void _ZIZsequence_link(ZIZsequence* sequence);

/* Takes the sequence off the universe's list; 1 when it was there. */
u8 _ZIZsequence_unlink(ZIZsequence* sequence);

/* The per-pass step the motion stage runs for every sequence of the list
 * (it takes the next link first: the step may delete the sequence):
 * deletion asked and hidden: deleted; deletion asked or hidden: the current
 * frame leaves the scene; ended: nothing; else, once more than the period
 * has passed since the last switch, the next frame is shown and the index
 * after it chosen by the end-of-run rules. Nothing for null. */
void _ZIZsequence_advance(ZIZsequence* sequence);

#endif
