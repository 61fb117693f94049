/* xvt/xvt.h: the toolkit layer the application's windows are written
 * against, over Qt Widgets. The application includes this header only.
 *
 * Modules (each header lists what it provides):
 *   xvttypes.h      handles, rectangles, points, the event record and codes
 *   xvtapp.h        the application: create, destroy, quit, attributes, dispatch
 *   xvtres.h        window, panel, dialog and menu-bar definitions (the format)
 *   xvtwin.h        windows from definitions; operations on windows and controls
 *   xvtctl.h        passive controls: buttons, check boxes, radio buttons,
 *                   edit fields, texts, group boxes, list boxes, scroll bars
 *   xvtcust.h       the custom-control kit: picture toggle buttons, toolbars,
 *                   status bars from property lists
 *   xvtdraw.h       drawing in windows: pens, brushes, modes, lines,
 *                   rectangles, text, images, clipping, scrolling
 *   xvtimage.h      images: made, read from BMP files, pixel access
 *   xvtcursor.h     cursors and the pointer trap
 *   xvthelp.h       help files and the help window
 *   xvtmenu.h       menu bars: command events and check marks
 *   xvtevent.h      the text-edit layer's event processing
 *   xvtdlg.h        standard dialogs and modal dialogs from definitions
 *   xvtfile.h       directories and file records
 *   xvttimer.h      timers
 *   xvtmem.h        the allocator
 *   xvtresponder.h  the test responder (a test hook)
 *
 * No Qt type appears in these headers. Functions listed under "internal to
 * platform/xvt" in a module header are for the layer's own modules.
 */
#ifndef XVT_XVT_H
#define XVT_XVT_H

#include "xvt/xvtapp.h"
#include "xvt/xvtctl.h"
#include "xvt/xvtcursor.h"
#include "xvt/xvtcust.h"
#include "xvt/xvtdlg.h"
#include "xvt/xvtdraw.h"
#include "xvt/xvtevent.h"
#include "xvt/xvtfile.h"
#include "xvt/xvthelp.h"
#include "xvt/xvtimage.h"
#include "xvt/xvtmem.h"
#include "xvt/xvtmenu.h"
#include "xvt/xvtres.h"
#include "xvt/xvtresponder.h"
#include "xvt/xvttimer.h"
#include "xvt/xvttypes.h"
#include "xvt/xvtwin.h"

#endif
