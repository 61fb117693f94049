/* render/keyboard.cpp: the keyboard buffer of the 3D windows.
 *
 * The window procedure puts the character code of every typed character and
 * the engine code of the function and navigation keys; the application reads
 * the oldest key, or only the newest one (once per frame). A ring of
 * KEYBOARD_RING entries: empty when the write index equals the read index,
 * so it holds at most KEYBOARD_RING - 1 keys; a put into a full ring drops
 * the oldest key.
 */
#include "render/keyboard.h"

#include "ziz/window.h"

/* Ring entries. One stays unused to tell a full ring from an empty one, so
 * the buffer holds 199 keys. */
#define KEYBOARD_RING 200

/* The one keyboard buffer: one process, one set of 3D windows. Invariant:
 * both indices lie in 0 .. KEYBOARD_RING - 1. _ZIZkeyboard_reset clears it. */
static struct {
    u16 ring[KEYBOARD_RING]; /* key codes */
    int write;               /* where the next key goes */
    int read;                /* the oldest key, when write != read */
    bool open;               /* set by open, cleared by close */
} s_keys;

static int advance(int index) {
    return index + 1 == KEYBOARD_RING ? 0 : index + 1;
}

void ZIZkeyboard_open(void) {
    s_keys.write = 0;
    s_keys.read = 0;
    s_keys.open = true;
}

void ZIZkeyboard_close(void) {
    s_keys.open = false;
    s_keys.write = 0;
    s_keys.read = 0;
}

void ZIZkeyboard_putkey(unsigned short key) {
    s_keys.ring[s_keys.write] = key;
    s_keys.write = advance(s_keys.write);
    if (s_keys.write == s_keys.read) s_keys.read = advance(s_keys.read);
}

short ZIZkeyboard_getkey(void) {
    if (s_keys.read == s_keys.write) return 0;
    const short key = (short)s_keys.ring[s_keys.read];
    s_keys.read = advance(s_keys.read);
    return key;
}

short ZIZkeyboard_getlastkey(void) {
    if (s_keys.read == s_keys.write) return 0;
    const int newest = s_keys.write == 0 ? KEYBOARD_RING - 1 : s_keys.write - 1;
    s_keys.read = s_keys.write;
    return (short)s_keys.ring[newest];
}

bool _ZIZkeyboard_isopen() {
    return s_keys.open;
}

void _ZIZkeyboard_reset() {
    s_keys = {};
}
