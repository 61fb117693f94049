/* run/display.cpp: the universe's creation and deletion around the display.
 *
 * The core makes and tears down the universe's records; this module puts the
 * renderer's table (and the serial layer's port closer) into the core first,
 * opens the display with its base window between the two halves of
 * creation, and closes every window and the display before the record is
 * discarded.
 */
#include "run/display.h"

#include "core/modelio.h"
#include "core/renderer.h"
#include "core/sensor.h"
#include "core/services.h"
#include "core/universe.h"
#include "core/viewstate.h"
#include "render/renderapi.h"
#include "run/uniwindow.h"
#include "ziz/devices.h" // ZIZserial_close
#include "ziz/model.h"
#include "ziz/services.h"
#include "ziz/settings.h"
#include "ziz/universe.h"
#include "ziz/viewpoint.h"

/* The model-file layer's entry points that object groups, sequences and 3D
 * fonts use. */
static const _ZIZmodelio MODELIO = {ZIZmodel_find, ZIZobject_new, ZIZobject_newmulti,
                                    ZIZobject_savemulti, ZIZnff_readobjects};

void _ZIZdisplay_install() {
    _ZIZrenderer_install(_ZIZrender_getapi());
    _ZIZmodelio_install(&MODELIO);
    _ZIZsensor_setportclose(ZIZserial_close);
}

/* Makes the one universe: the core's records, then the display with its
 * base window. When the display cannot be opened there is no universe: a
 * warning says so and everything made so far is released. */
void ZIZuniverse_new(s32 displaymode, s32 windowflags) {
    _ZIZdisplay_install();
    ZIZuniverse* universe = _ZIZuniverse_create(ZIZuniverse_delete);
    if (universe == nullptr) return;
    _ZIZdisplay_open(displaymode, windowflags);
    if (!_ZIZuniverse_graphicsready(universe)) {
        ZIZreport_warning("Could not open the display: no universe was created.\n");
        _ZIZuniverse_closewindows(universe);
        _ZIZuniverse_discard(universe);
        return;
    }
    ZIZviewpoint_setviewangle(universe->viewpoint, universe->settings->viewangle);
}

/* Tears everything down: the core's records, then every window and the
 * display. Afterwards there is no universe; a later ZIZuniverse_new makes a
 * fresh one. */
void ZIZuniverse_delete(void) {
    ZIZuniverse* universe = _ZIZuniverse_teardown();
    if (universe == nullptr) return;
    _ZIZuniverse_closewindows(universe);
    _ZIZuniverse_discard(universe);
}

void _ZIZdisplay_open(s32 displaymode, s32 windowflags) {
    // The renderer writes the size only when it made the base window, so a
    // size still negative afterwards means there is no window to measure.
    s16 width = -1, height = -1;
    _ZIZdisplay_install();
    u8 display = _ZIZrenderer_get()->openbasewindow(displaymode, windowflags, &width, &height);
    _ZIZrandom_step();
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe == nullptr) return;
    if (width >= 0 && height >= 0) _ZIZview_setdisplay(width, height);
    universe->display = display;
}

void _ZIZdisplay_close() {
    _ZIZrenderer_get()->closedisplay();
}
