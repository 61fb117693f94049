/* core/viewstate.cpp: the frame view state, one record for the process.
 *
 * It is global because the engine draws one window and one eye at a time on
 * the one thread, and every stage of that drawing (projection, scene walk,
 * view test, culling, display lists, picking) reads the same values. It is
 * cleared only by _ZIZview_reset (tests); otherwise every projection step
 * rewrites it.
 */
#include "core/viewstate.h"

#include <cstring>

/* ---- Module state ------------------------------------------------------- */

static struct {
    _ZIZframeview view;  /* the frame view state itself */
    s16 convergencecull; /* 16-bit copy of the universe's convergence-culling byte */
} VIEW = {};

static bool viewstate_started = false; /* the start values were put in place */

/* ---- Helpers ------------------------------------------------------------ */

/* Start values: everything zero except an identity view rotation and the
 * symmetric projection, so a reader before any drawing sees a sane view. */
static void viewstate_start() {
    std::memset(&VIEW, 0, sizeof VIEW);
    VIEW.view.rotation[0][0] = 1.0f;
    VIEW.view.rotation[1][1] = 1.0f;
    VIEW.view.rotation[2][2] = 1.0f;
    VIEW.view.projection = 1;
    viewstate_started = true;
}

/* ---- Public functions --------------------------------------------------- */

_ZIZframeview* _ZIZview_state() {
    if (!viewstate_started) viewstate_start();
    return &VIEW.view;
}

void _ZIZview_setdisplay(int width, int height) {
    _ZIZframeview* view = _ZIZview_state();
    view->displaywidth = (s16)width;
    view->displayheight = (s16)height;
    view->halfwidth = (float)width * 0.5f;
    view->halfheight = (float)height * 0.5f;
}

s16 _ZIZview_convergencecull() {
    return VIEW.convergencecull;
}

void _ZIZview_setconvergencecull(s16 on) {
    VIEW.convergencecull = on;
}

void _ZIZview_reset() {
    viewstate_start();
}
