/* core/sequence.cpp: object sequences, flip-book animation of objects
 * loaded from numbered model files ("name.0", "name.1", ...).
 *
 * State bits and the functions behind each change:
 *
 *   0 running --ZIZsequence_stop, end of a run in a mode without 0x1--> 0x01 ended
 *   0 running --ZIZsequence_hide--> 0x02 --_ZIZsequence_advance--> 0x06 hidden
 *   any       --ZIZsequence_dispose--> 0x0a --advance--> 0x0e --advance--> deleted
 *   0x01, 0x06 (any bit) --ZIZsequence_start--> 0 running, current frame shown
 *
 * A sequence with none of 0x0e is live. End-of-run rules as for paths:
 * direction 1 forwards, 2 backwards; mode 0x1 repeats from the other end,
 * 0x2 turns round at the end, without 0x1 the run ends on the end frame.
 *
 * Timing is by the engine clock (ZIZtime_now, replaceable in tests): a frame
 * switches once strictly more than the period has passed since the last
 * switch, so a frame stays shown for the period rounded up to whole passes.
 *
 * Sequences are on the universe's sequence list, newest first.
 */
#include "core/sequence.h"

#include <cstdio>
#include <cstring>

#include "core/modelio.h"
#include "core/universe.h"
#include "ziz/object.h"
#include "ziz/services.h"
#include "ziz/settings.h"

/* ---- Constants ---------------------------------------------------------- */

/* What start and setframe take off the last switch time beyond the period,
 * so that the next step switches at once. */
#define SEQUENCE_SWITCH_NOW 0.004

/* The clock's milliseconds become seconds through a division that is rarely
 * exact: a frame shown for exactly its period would sometimes count as
 * longer. Differences within this many seconds of the period count as equal
 * to it. */
#define SEQUENCE_CLOCK_SLACK 1e-9

#define SEQUENCE_NOT_LIVE (ZIZ_SEQ_HIDDEN | ZIZ_SEQ_OUT | ZIZ_SEQ_DELETE)

/* ---- Helpers (prototypes) ----------------------------------------------- */

static void release_frames(ZIZobject** frames, s16 count);
static char* frame_file(const char* name, s16 index);
static void choose_next(ZIZsequence* sequence);
static bool live(const ZIZsequence* sequence);

/* ---- Creation and deletion ---------------------------------------------- */

/* Loads "name.0" to "name.<count-1>" as the frames. A frame that fails to
 * load deletes the frames loaded before it. */
ZIZsequence* ZIZsequence_new(const char* name, s16 count, double period, u8 principal,
                             u8 reserved) {
    if (name == nullptr || count < 1 || _ZIZuniverse_get() == nullptr) return nullptr;
    ZIZobject** frames = static_cast<ZIZobject**>(_ZIZmem_calloc((size_t)count, sizeof(ZIZobject*)));
    for (s16 i = 0; i < count; i++) {
        char* file = frame_file(name, i);
        ZIZpose view = {{0, 0, 0}, {0, 0, 0, 1}};
        frames[i] = _ZIZmodelio_get()->load(file, &view, 1.0f, principal, reserved);
        ZIZfree(file);
        if (frames[i] == nullptr) {
            release_frames(frames, i);
            ZIZfree(frames);
            return nullptr;
        }
    }
    ZIZsequence* sequence = _ZIZsequence_make(name, frames, count, period);
    ZIZfree(frames);
    return sequence;
}

ZIZsequence* _ZIZsequence_make(const char* name, ZIZobject* const* frames, s16 count, double period) {
    if (name == nullptr || frames == nullptr || count < 1 || _ZIZuniverse_get() == nullptr)
        return nullptr;
    ZIZsequence* sequence = static_cast<ZIZsequence*>(_ZIZmem_calloc(1, sizeof(ZIZsequence)));
    sequence->frames = static_cast<ZIZobject**>(_ZIZmem_calloc((size_t)count, sizeof(ZIZobject*)));
    sequence->name = ZIZstring_dup(name);
    sequence->count = count;
    sequence->period = period;
    sequence->current = (s16)(count - 1);
    sequence->nextindex = 0;
    sequence->direction = ZIZ_FORWARDS;
    sequence->mode = ZIZ_MODE_REPEAT;
    sequence->state = ZIZ_SEQ_OUT;
    for (s16 i = 0; i < count; i++) {
        sequence->frames[i] = frames[i];
        frames[i]->sequence = sequence;
        ZIZobject_remove(frames[i]);
    }
    _ZIZsequence_link(sequence);
    return sequence;
}

void ZIZsequence_delete(ZIZsequence* sequence) {
    if (sequence == nullptr) return;
    (void)_ZIZsequence_unlink(sequence);
    release_frames(sequence->frames, sequence->count);
    ZIZfree(sequence->frames);
    ZIZfree(sequence->name);
    ZIZfree(sequence);
}

void ZIZsequence_dispose(ZIZsequence* sequence) {
    if (sequence != nullptr) sequence->state |= ZIZ_SEQ_HIDDEN | ZIZ_SEQ_DELETE;
}

/* A copy of a running sequence keeps the copied timer; its current frame is
 * shown at once, as the original's is (the start that links it leaves a
 * running sequence alone). */
ZIZsequence* ZIZsequence_copy(ZIZsequence* sequence) {
    if (sequence == nullptr || _ZIZuniverse_get() == nullptr) return nullptr;
    ZIZsequence* copy = static_cast<ZIZsequence*>(_ZIZmem_alloc(sizeof(ZIZsequence)));
    *copy = *sequence;
    copy->next = nullptr;
    copy->name = ZIZstring_dup(sequence->name);
    copy->frames = static_cast<ZIZobject**>(_ZIZmem_calloc((size_t)copy->count, sizeof(ZIZobject*)));
    for (s16 i = 0; i < copy->count; i++) {
        ZIZobject* frame = ZIZobject_copy(sequence->frames[i]);
        if (frame == nullptr) {
            release_frames(copy->frames, i);
            ZIZfree(copy->frames);
            ZIZfree(copy->name);
            ZIZfree(copy);
            return nullptr;
        }
        frame->sequence = copy;
        copy->frames[i] = frame;
    }
    if (copy->state == 0) ZIZobject_add(copy->frames[copy->current]);
    _ZIZsequence_link(copy);
    return copy;
}

/* ---- Running ------------------------------------------------------------ */

void ZIZsequence_start(ZIZsequence* sequence) {
    if (sequence == nullptr || sequence->state == 0) return;
    ZIZobject_add(sequence->frames[sequence->current]);
    sequence->state = 0;
    sequence->lastswitch = ZIZtime_now() - sequence->period - SEQUENCE_SWITCH_NOW;
}

void ZIZsequence_stop(ZIZsequence* sequence) {
    if (sequence != nullptr) sequence->state |= ZIZ_SEQ_ENDED;
}

void ZIZsequence_hide(ZIZsequence* sequence) {
    if (sequence != nullptr) sequence->state |= ZIZ_SEQ_HIDDEN;
}

void ZIZsequence_setframe(ZIZsequence* sequence, s16 n) {
    if (sequence == nullptr) return;
    const s32 count = sequence->count;
    sequence->nextindex = (s16)(((s32)n % count + count) % count);
    sequence->lastswitch = ZIZtime_now() - sequence->period - SEQUENCE_SWITCH_NOW;
}

void _ZIZsequence_advance(ZIZsequence* sequence) {
    if (sequence == nullptr) return;
    const u8 state = sequence->state;
    if ((state & ZIZ_SEQ_OUT) && (state & ZIZ_SEQ_DELETE)) {
        ZIZsequence_delete(sequence);
        return;
    }
    if (state & (ZIZ_SEQ_HIDDEN | ZIZ_SEQ_DELETE)) {
        sequence->state |= ZIZ_SEQ_OUT;
        ZIZobject_remove(sequence->frames[sequence->current]);
        return;
    }
    if (state & ZIZ_SEQ_ENDED) return;
    const double now = ZIZtime_now();
    if (now - sequence->lastswitch <= sequence->period + SEQUENCE_CLOCK_SLACK) return;
    sequence->lastswitch = now;
    ZIZobject_remove(sequence->frames[sequence->current]);
    _ZIZuniverse_touch();
    sequence->current = sequence->nextindex;
    ZIZobject_add(sequence->frames[sequence->current]);
    choose_next(sequence);
}

/* ---- Accessors ---------------------------------------------------------- */

s16 ZIZsequence_getframe(ZIZsequence* sequence) {
    return sequence != nullptr ? sequence->current : -1;
}

s16 ZIZsequence_numframes(ZIZsequence* sequence) {
    return sequence != nullptr ? sequence->count : -1;
}

ZIZobject* ZIZsequence_getobject(ZIZsequence* sequence, s16 i) {
    if (sequence == nullptr || i < 0 || i >= sequence->count) return nullptr;
    return sequence->frames[i];
}

double ZIZsequence_getperiod(ZIZsequence* sequence) {
    return sequence != nullptr ? sequence->period : -1.0;
}

void ZIZsequence_setperiod(ZIZsequence* sequence, double period) {
    if (sequence != nullptr) sequence->period = period;
}

s16 ZIZsequence_getdirection(ZIZsequence* sequence) {
    return sequence != nullptr ? sequence->direction : -1;
}

void ZIZsequence_setdirection(ZIZsequence* sequence, s16 direction) {
    if (sequence != nullptr && (direction == ZIZ_FORWARDS || direction == ZIZ_BACKWARDS))
        sequence->direction = direction;
}

s16 ZIZsequence_getmode(ZIZsequence* sequence) {
    return sequence != nullptr ? (s16)sequence->mode : -1;
}

void ZIZsequence_setmode(ZIZsequence* sequence, s16 mode) {
    if (sequence != nullptr) sequence->mode = (u16)mode;
}

uintptr_t ZIZsequence_getdata(ZIZsequence* sequence) {
    return sequence != nullptr ? sequence->userdata : 0;
}

void ZIZsequence_setdata(ZIZsequence* sequence, uintptr_t data) {
    if (sequence != nullptr) sequence->userdata = data;
}

const char* ZIZsequence_getname(ZIZsequence* sequence) {
    return sequence != nullptr ? sequence->name : nullptr;
}

/* The next live sequence after this one: hidden and disposed ones are
 * skipped, so a walk from ZIZuniverse_getsequences sees every live one. */
ZIZsequence* ZIZsequence_next(ZIZsequence* sequence) {
    if (sequence == nullptr) return nullptr;
    ZIZsequence* next = sequence->next;
    while (next != nullptr && !live(next))
        next = next->next;
    return next;
}

/* ---- Every frame -------------------------------------------------------- */

void ZIZsequence_move(ZIZsequence* sequence, const ZIZpose* motion) {
    if (sequence == nullptr || motion == nullptr) return;
    for (s16 i = 0; i < sequence->count; i++)
        ZIZobject_move(sequence->frames[i], motion, ZIZ_FRAME_WORLD);
}

void ZIZsequence_scale(ZIZsequence* sequence, float factor) {
    if (sequence == nullptr) return;
    static const float origin[3] = {0.0f, 0.0f, 0.0f};
    for (s16 i = 0; i < sequence->count; i++)
        ZIZobject_scale(sequence->frames[i], factor, origin);
}

void ZIZsequence_setvisible(ZIZsequence* sequence, u8 visible) {
    if (sequence == nullptr) return;
    for (s16 i = 0; i < sequence->count; i++)
        ZIZobject_setvisible(sequence->frames[i], visible);
}

u8 ZIZsequence_getvisible(ZIZsequence* sequence) {
    if (sequence == nullptr) return 0;
    for (s16 i = 0; i < sequence->count; i++)
        if (ZIZobject_getvisible(sequence->frames[i])) return 1;
    return 0;
}

/* ---- The universe's list ------------------------------------------------ */

void _ZIZsequence_link(ZIZsequence* sequence) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (sequence == nullptr || universe == nullptr) return;
    bool listed = false;
    for (ZIZsequence* s = universe->sequences; s != nullptr && !listed; s = s->next)
        listed = s == sequence;
    if (!listed) {
        sequence->next = universe->sequences;
        universe->sequences = sequence;
    }
    ZIZsequence_start(sequence);
}

u8 _ZIZsequence_unlink(ZIZsequence* sequence) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (sequence == nullptr || universe == nullptr) return 0;
    for (ZIZsequence** link = &universe->sequences; *link != nullptr; link = &(*link)->next) {
        if (*link != sequence) continue;
        *link = sequence->next;
        sequence->next = nullptr;
        return 1;
    }
    return 0;
}

/* ---- Helpers ------------------------------------------------------------ */

/* Deletes the first count frames, each link to the sequence cleared first so
 * that the object lifecycle accepts the deletion. */
static void release_frames(ZIZobject** frames, s16 count) {
    for (s16 i = 0; i < count; i++) {
        if (frames[i] == nullptr) continue;
        frames[i]->sequence = nullptr;
        ZIZobject_delete(frames[i]);
    }
}

/* "name.index", allocated to fit. */
static char* frame_file(const char* name, s16 index) {
    const int length = std::snprintf(nullptr, 0, "%s.%d", name, (int)index);
    char* file = static_cast<char*>(_ZIZmem_alloc((size_t)length + 1));
    std::snprintf(file, (size_t)length + 1, "%s.%d", name, (int)index);
    return file;
}

/* The index after the current one in the direction; past an end, the
 * end-of-run rules: without 0x1 the run ends on this frame, 0x1 alone wraps,
 * 0x2 turns round (so mode 2 ends turned round for the next start). */
static void choose_next(ZIZsequence* sequence) {
    const s16 count = sequence->count;
    const s16 step = sequence->direction == ZIZ_FORWARDS ? 1 : -1;
    s16 next = (s16)(sequence->current + step);
    if (next >= 0 && next < count) {
        sequence->nextindex = next;
        return;
    }
    const u16 mode = sequence->mode;
    if (!(mode & ZIZ_MODE_REPEAT)) {
        sequence->state |= ZIZ_SEQ_ENDED;
        next = sequence->current;
    }
    if (mode & ZIZ_MODE_REVERSE) {
        sequence->direction = sequence->direction == ZIZ_FORWARDS ? ZIZ_BACKWARDS : ZIZ_FORWARDS;
        next = (s16)(sequence->current - step);
        if (next < 0 || next >= count) next = sequence->current; // one frame: stays on 0
    } else if (mode & ZIZ_MODE_REPEAT) {
        next = next < 0 ? (s16)(count - 1) : 0;
    }
    sequence->nextindex = next;
}

static bool live(const ZIZsequence* sequence) {
    return (sequence->state & SEQUENCE_NOT_LIVE) == 0;
}
