/* render/keyboard.h: the engine-internal side of the keyboard buffer (the
 * public ZIZkeyboard_ operations are in ziz/window.h): the open flag and the
 * reset used by tests.
 */
#ifndef RENDER_KEYBOARD_H
#define RENDER_KEYBOARD_H

/* True between ZIZkeyboard_open and ZIZkeyboard_close. Nothing reads it to
 * decide anything: keys are stored either way. */
bool _ZIZkeyboard_isopen();

/* Empties the ring, closes the buffer and puts both indices at 0, as at
 * process start. For tests. */
void _ZIZkeyboard_reset();

#endif
