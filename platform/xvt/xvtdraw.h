/* xvt/xvtdraw.h: drawing in windows: pens, brushes, copy and exclusive-or
 * modes, lines, rectangles, text, images, clipping, invalidating and
 * scrolling parts of a window.
 *
 * Provides:
 *   xvt_pen, xvt_brush, the XVT_PAT_, XVT_M_, XVT_FS_ and XVT_COLOR_ values
 *   xvt_draw_set_pen, xvt_draw_set_brush, xvt_draw_set_mode,
 *   xvt_draw_set_fore_color, xvt_draw_set_font        the drawing tools
 *   xvt_draw_get_back_color, xvt_draw_clear
 *   xvt_draw_move_to, xvt_draw_line_to, xvt_draw_rect, xvt_draw_text,
 *   xvt_draw_image
 *   xvt_draw_set_clip, xvt_draw_get_clip
 *   xvt_win_invalidate_rect, xvt_win_scroll_rect
 *   xvtdraw_free, xvtdraw_paint, xvtdraw_resize, xvtdraw_exposed,
 *   xvtdraw_backing                                             (internal)
 *
 * Meanings kept for the callers:
 * - Every window and panel has a backing image the size of its client area.
 *   Drawing paints into it at once, whether or not an update event is being
 *   handled, and the screen shows it: what is drawn stays until drawn over.
 *   An update event reaches the handler only for an area that was
 *   invalidated (xvt_win_invalidate_rect, xvt_win_scroll_rect) or newly
 *   exposed (the window shown, or its client area grown).
 * - Co-ordinates are the window's client co-ordinates. Rectangles keep their
 *   right and bottom edges outside (xvttypes.h); an empty rectangle draws
 *   nothing.
 * - Each window keeps its own tools; a new window has a solid black pen one
 *   pixel wide, a solid white brush, copy mode, black text in the
 *   application's font, no clipping and the current point at 0, 0.
 * - Exclusive-or mode: each pixel a drawing covers is combined by exclusive
 *   or with the inverse of the drawing colour. On a white background a
 *   colour therefore shows as itself (a black outline is black), and drawing
 *   the same thing twice gives back the pixels that were there.
 * - Only windows, panels and dialogs draw: for controls, the task window,
 *   the screen and bad handles every call answers false and does nothing.
 */
#ifndef XVT_XVTDRAW_H
#define XVT_XVTDRAW_H

#include "xvt/xvttypes.h"

/* Named colours (0xRRGGBB). */
#define XVT_COLOR_BLACK 0x000000u
#define XVT_COLOR_WHITE 0xFFFFFFu
#define XVT_COLOR_RED 0xFF0000u
#define XVT_COLOR_GREEN 0x00FF00u
#define XVT_COLOR_BLUE 0x0000FFu
#define XVT_COLOR_CYAN 0x00FFFFu
#define XVT_COLOR_MAGENTA 0xFF00FFu
#define XVT_COLOR_YELLOW 0xFFFF00u
#define XVT_COLOR_GRAY 0x808080u
#define XVT_COLOR_LTGRAY 0xC0C0C0u
#define XVT_COLOR_DKGRAY 0x404040u

/* Patterns of pens and brushes. */
enum { XVT_PAT_HOLLOW = 0, XVT_PAT_SOLID = 1 };

/* Drawing modes. */
enum { XVT_M_COPY = 0, XVT_M_XOR = 1 };

/* Font styles, combined with |. */
enum { XVT_FS_NONE = 0, XVT_FS_BOLD = 1, XVT_FS_ITALIC = 2 };

/* The pen draws lines and the outlines of rectangles. */
struct xvt_pen {
    int width;       /* pixels, 1 or more (0 counts as 1) */
    int pattern;     /* XVT_PAT_SOLID, or XVT_PAT_HOLLOW for no outline */
    xvt_color color; /* 0xRRGGBB */
};
static_assert(std::is_trivial_v<xvt_pen>);

/* The brush fills the inside of rectangles. */
struct xvt_brush {
    int pattern;     /* XVT_PAT_SOLID, or XVT_PAT_HOLLOW for no fill */
    xvt_color color; /* 0xRRGGBB */
};
static_assert(std::is_trivial_v<xvt_brush>);

/* Sets the pen; false for a null pen or an unknown pattern. */
bool xvt_draw_set_pen(xvt_win win, const xvt_pen* pen);

/* Sets the brush; false for a null brush or an unknown pattern. */
bool xvt_draw_set_brush(xvt_win win, const xvt_brush* brush);

/* Sets the drawing mode, XVT_M_COPY or XVT_M_XOR; false for others. */
bool xvt_draw_set_mode(xvt_win win, int mode);

/* Sets the colour of text. */
bool xvt_draw_set_fore_color(xvt_win win, xvt_color color);

/* Sets the font of text: family (null, "" or "System" for the
 * application's font), size in points (0 or less keeps the application's
 * size) and XVT_FS_ style flags. */
bool xvt_draw_set_font(xvt_win win, const char* family, int size, unsigned style);

/* The window's background colour, which a new backing image starts with and
 * scrolling exposes; 0 for a bad handle. */
xvt_color xvt_draw_get_back_color(xvt_win win);

/* Fills the client area (within the clipping rectangle, when one is set)
 * with color, in copy mode whatever the drawing mode. */
bool xvt_draw_clear(xvt_win win, xvt_color color);

/* Moves the current point. */
bool xvt_draw_move_to(xvt_win win, xvt_point p);

/* Draws a line with the pen from the current point to p (p itself is left
 * out, so joined lines cover each pixel once) and makes p current. A hollow
 * pen only moves the current point. */
bool xvt_draw_line_to(xvt_win win, xvt_point p);

/* Draws rectangle r: its inside filled with the brush, then its outline,
 * the pen's width wide just inside its edges, with the pen. False for a null
 * rectangle. */
bool xvt_draw_rect(xvt_win win, const xvt_rect* r);

/* Draws len bytes of UTF-8 text (len < 0: up to its terminating zero) with
 * the font and text colour, its left end at x and its baseline at y. Only
 * the letters are painted. False for null text. */
bool xvt_draw_text(xvt_win win, int x, int y, const char* text, int len);

/* Draws the part source of image (null: the whole image) scaled into dest
 * (null: the source's size at the top-left corner). False for a bad image
 * or window, or an empty source. */
bool xvt_draw_image(xvt_win win, xvt_image image, const xvt_rect* dest, const xvt_rect* source);

/* Limits all further drawing to r; null drawing anywhere. */
bool xvt_draw_set_clip(xvt_win win, const xvt_rect* r);

/* Whether a clipping rectangle is set; with one, it is copied to r (which
 * may be null). False also for a bad handle. */
bool xvt_draw_get_clip(xvt_win win, xvt_rect* r);

/* Asks for an update event for r (null: the whole client area); the event
 * comes during the next dispatch, covering every area invalidated since the
 * last one. False for a bad handle; true with nothing to do for an empty
 * rectangle. Works for any window, panel or dialog. */
bool xvt_win_invalidate_rect(xvt_win win, const xvt_rect* r);

/* Moves the pixels inside r by dh to the right and dv down (negative: left
 * and up), keeping them inside r; the strip they leave is filled with the
 * background colour and invalidated, so an update event asks the handler to
 * draw it. The clipping rectangle does not apply. */
bool xvt_win_scroll_rect(xvt_win win, const xvt_rect* r, int dh, int dv);

/* ---- internal to platform/xvt ---- */

struct xvtrec;
class QImage;
class QPainter;
class QRect;
class QSize;

/* Frees a record's drawing state (xvtrec_free calls it). */
void xvtdraw_free(xvtrec* rec);

/* Paints area r of the window's backing image with p (the client area's
 * paint code); without a backing image, the background colour. */
void xvtdraw_paint(xvt_win win, QPainter& p, const QRect& r);

/* The client area now has size: the backing image follows, keeping its
 * pixels, the new part in the background colour. */
void xvtdraw_resize(xvt_win win, const QSize& size);

/* The bounding rectangle of the area a client area resized from old to now
 * shows for the first time (empty when it did not grow; all of it when old
 * is not valid, as before the first size). */
QRect xvtdraw_exposed(const QSize& old, const QSize& now);

/* The backing image of a window (made when missing), or null for a handle
 * that cannot draw. For tests and the image module. */
const QImage* xvtdraw_backing(xvt_win win);

#endif
