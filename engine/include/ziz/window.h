/* ziz/window.h: the engine's 3D windows and the keyboard buffer they fill.
 *
 * A 3D window is one of the engine's views of the universe: a system window
 * with an OpenGL surface showing the universe from one viewpoint, in mono or
 * as two eyes above each other. At most ZIZ_MAX_WINDOWS exist, on the
 * universe's window list in creation order; the first is the base window,
 * opened with the universe. One OpenGL context draws them all. Every frame
 * pass draws every window, so every setter takes effect at the next pass.
 *
 * "Not a window" below means a record that is not on the universe's window
 * list (null included); such records are refused as each operation says.
 * Positions and sizes are screen pixels; colours are 0xRRGGBB unless said
 * 12-bit (0xRGB, each nibble times 17 when widened); angles are radians.
 *
 * Keys typed into a 3D window are queued in the keyboard buffer: the
 * character code of every typed character, and for F1 to F12 and the eight
 * navigation keys the codes ZIZ_KEY_* below.
 */
#ifndef ZIZ_WINDOW_H
#define ZIZ_WINDOW_H

#include "win32/wintypes.h"
#include "ziz/records.h"
#include "ziz/types.h"
#include "ziz/windowrec.h"

/* Engine key codes of the function and navigation keys. */
#define ZIZ_KEY_F1 0x423 /* F1 .. F12 are 0x423 .. 0x42e */
#define ZIZ_KEY_F12 0x42e
#define ZIZ_KEY_HOME 0x42f
#define ZIZ_KEY_PAGEUP 0x431
#define ZIZ_KEY_END 0x437
#define ZIZ_KEY_PAGEDOWN 0x439
#define ZIZ_KEY_UP 0x3e8
#define ZIZ_KEY_DOWN 0x3e9
#define ZIZ_KEY_RIGHT 0x3ea
#define ZIZ_KEY_LEFT 0x3eb

/* ------------------------------------------------------------------ */
/* Creation and deletion.                                             */
/* ------------------------------------------------------------------ */

/* Opens a 3D window with its client area's frame at (x, y) and the given
 * size (clipped to the screen; the position is kept), shown and given the
 * input focus. Flags: ZIZ_WINDOW_*. The first window of a universe takes the
 * universe's current viewpoint, later ones none. Returns the window, or null
 * with the warning "Can not create more than 8 windows.\n" when 8 exist, and
 * null without a message when the screen is unknown or absent, stereo is
 * asked of a screen that cannot show it, the system refuses the window, or
 * there is no universe. */
ZIZwindow* ZIZwindow_new(int x, int y, int width, int height, int flags);

/* Unlinks the window, releases its OpenGL binding and device context,
 * destroys its system window (or gives a foreign window its own procedure
 * back) and frees the record. Nothing when not a window. Destroying the
 * system window of the last 3D window posts the quit message and stops the
 * universe. A window closed from its frame, or whose system window is
 * destroyed by other means, is deleted the same way. */
void ZIZwindow_delete(ZIZwindow* window);

/* True when the record is on the universe's window list; false for null. */
bool ZIZwindow_exists(ZIZwindow* window);

/* The next window of the list; null at the end and when not a window. The
 * first window is ZIZuniverse_getwindows(). */
ZIZwindow* ZIZwindow_next(ZIZwindow* window);

/* Adopts a system window made elsewhere: the window handle becomes the one
 * the next creation uses instead of making its own, and a 64 x 64 window is
 * created in it (it takes the foreign window's client size when bound).
 * Returns the window or null; a refused creation forgets the handle. A
 * destroyed window, or one that already is a 3D window, is refused. */
ZIZwindow* ZIZwindow_newinhwnd(HWND hwnd, int flags);

/* Stores a system window for the base window to adopt; only while no
 * universe exists, otherwise nothing. */
void ZIZinit_setparentwindow(HWND hwnd);

/* ------------------------------------------------------------------ */
/* Placement.                                                         */
/* ------------------------------------------------------------------ */

/* Moves and sizes the window (shown, not activated, z-order kept) when it
 * is a window, x >= 0, y >= 0, and width and height are both strictly less
 * than its screen's; otherwise nothing. The record's position and size
 * follow when the system has moved the window. */
void ZIZwindow_setposition(ZIZwindow* window, int x, int y, int width, int height);

/* The client area's screen position and size; nothing written when not a
 * window. */
void ZIZwindow_getposition(ZIZwindow* window, int* x, int* y, int* width, int* height);

/* True when (x, y) lies in x0 .. x0 + width - 1, y0 .. y0 + height - 1 (screen
 * pixels, (x0, y0) the client area's corner); false when not a window. */
bool ZIZwindow_containspoint(ZIZwindow* window, int x, int y);

/* The first window, in list order, whose client area holds the point
 * (screen pixels, each truncated toward zero); null when none does or the
 * point is null. */
ZIZwindow* ZIZwindow_findatpoint(const float point[2]);

/* The screen number; -1 for null. */
int ZIZwindow_getid(ZIZwindow* window);

/* The system window; null when not a window. */
HWND ZIZwindow_gethandle(ZIZwindow* window);

/* Pixels left between the two halves of a stereo-above window (18 until
 * set). */
void ZIZwindow_setstereogap(int pixels);
int ZIZwindow_getstereogap(void);

/* ------------------------------------------------------------------ */
/* Viewpoint, eye and projection.                                     */
/* ------------------------------------------------------------------ */

/* The viewpoint drawn from (null: background and overlay only); nothing /
 * null when not a window. */
void ZIZwindow_setviewpoint(ZIZwindow* window, ZIZviewpoint* viewpoint);
ZIZviewpoint* ZIZwindow_getviewpoint(ZIZwindow* window);

/* Eye of a mono window: 0 or 1 is stored and returned; any other value is
 * returned without being stored; 0 when not a window. */
short ZIZwindow_seteyemode(ZIZwindow* window, short eye);
/* The eye; -1 when not a window. */
short ZIZwindow_geteyemode(ZIZwindow* window);

/* Stores type 1, 2 or 3 (other values are ignored) and clears the
 * viewpoint's projection override; null: nothing. */
void ZIZwindow_setprojection(ZIZwindow* window, short type);
/* The projection type; 0 for null. */
short ZIZwindow_getprojection(ZIZwindow* window);

/* Stores the six frustum values of eye 0 or 1 (other eyes: nothing); a near
 * value of 0.004 or less becomes 0.004. Null: nothing. */
void ZIZwindow_seteye(ZIZwindow* window, char eye, float left, float right, float bottom, float top,
                      float near, float far);
/* Copies the six values of eye 0 or 1; other eyes and null: nothing. */
void ZIZwindow_geteye(ZIZwindow* window, char eye, float* left, float* right, float* bottom,
                      float* top, float* near, float* far);

/* Near distance: 0.004 or less becomes 0.004; clears the viewpoint's hither
 * override and the view-unchanged flag. Null: nothing / 0.0. */
void ZIZwindow_sethither(ZIZwindow* window, float hither);
float ZIZwindow_gethither(ZIZwindow* window);

/* Far distance: below hither + 0.004 becomes hither + 0.004; clears the
 * viewpoint's yon override and the view-unchanged flag. Null: nothing /
 * 0.0. */
void ZIZwindow_setyon(ZIZwindow* window, float yon);
float ZIZwindow_getyon(ZIZwindow* window);

/* View angle (line of sight to the left or right edge): accepted only in
 * 0.004 .. 1.5667964 (a quarter turn less 0.004), else nothing changes;
 * sets the view tangent and the vertical tangent (height * tangent /
 * (width * aspect)), clears the viewpoint's view-angle override and the
 * view-unchanged flag. Null: nothing. */
void ZIZwindow_setviewangle(ZIZwindow* window, float angle);
/* atan of the view tangent; 0.0 for null. */
float ZIZwindow_getviewangle(ZIZwindow* window);

/* ------------------------------------------------------------------ */
/* Background and user data.                                          */
/* ------------------------------------------------------------------ */

/* Stores the background 0xRRGGBB; null: nothing. */
void ZIZwindow_setbg(ZIZwindow* window, unsigned colour);
/* ZIZwindow_setbg of (r << 16) | (g << 8) | b. */
void ZIZwindow_setbgrgb(ZIZwindow* window, unsigned char r, unsigned char g, unsigned char b);
/* Stores the 12-bit colour widened and returns the stored 0xRRGGBB; 0 and
 * nothing stored when not a window. */
unsigned ZIZwindow_setbgcolor12(ZIZwindow* window, short rgb12);
/* The background 0xRRGGBB; 0 for null. */
unsigned ZIZwindow_getbg(ZIZwindow* window);
/* The three bytes of the background (all 0 for null). */
void ZIZwindow_getbgrgb(ZIZwindow* window, unsigned char* r, unsigned char* g, unsigned char* b);
/* The background narrowed to 12 bits (high nibble of each byte); 0xffff
 * when not a window. */
short ZIZwindow_getbgcolor12(ZIZwindow* window);

/* The application's pointer; null: nothing / null. */
void ZIZwindow_setdata(ZIZwindow* window, void* data);
void* ZIZwindow_getdata(ZIZwindow* window);

/* ------------------------------------------------------------------ */
/* Keyboard buffer.                                                   */
/* ------------------------------------------------------------------ */

/* Empties the buffer and marks it open. Keys typed before are dropped. */
void ZIZkeyboard_open(void);
/* Marks it closed and empties it. (Keys are stored whether it is open or
 * not.) */
void ZIZkeyboard_close(void);
/* Queues a key code; when the buffer is full (199 keys) the oldest key is
 * dropped. */
void ZIZkeyboard_putkey(unsigned short key);
/* The oldest queued key, which leaves the buffer; 0 when empty. */
short ZIZkeyboard_getkey(void);
/* The newest queued key, and the buffer is emptied; 0 when empty. */
short ZIZkeyboard_getlastkey(void);

#endif
