/* xvt/xvtpict.h: the program's pictures and cursors, found by id among the
 * resources embedded with Qt's resource system. Internal to platform/xvt.
 *
 * Provides:
 *   xvtpict_picture                 picture n, e.g. for a "#n" property line
 *   xvtpict_cursor                  cursor n with its hot spot
 *   xvtpict_reset                   forgets what was loaded (tests)
 *
 * WHERE THEY ARE
 *   picture n   ":/pictures/<n>.png"
 *   cursor n    ":/cursors/<n>.png"; the PNG text chunk "Hotspot" holds the
 *               hot spot as "x,y" (pixels from the top-left corner); without
 *               it, or with a spot outside the picture, the hot spot is 0,0.
 * n is written in decimal without leading zeros. The application's .qrc lists
 * the files under these two prefixes; the layer reads nothing else.
 */
#ifndef XVT_XVTPICT_H
#define XVT_XVTPICT_H

#include <QCursor>
#include <QImage>

/* Picture id, or a null image when there is none (or it cannot be read). */
QImage xvtpict_picture(long id);

/* Cursor id into *out; false, leaving *out alone, when there is none. */
bool xvtpict_cursor(long id, QCursor* out);

/* Forgets the pictures read so far, so that resources registered later are
 * found (tests). */
void xvtpict_reset();

#endif
