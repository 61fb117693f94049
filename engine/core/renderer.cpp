/* core/renderer.cpp: the core's hold on the renderer's table. See renderer.h. */
#include "core/renderer.h"

/* ---- Module state ------------------------------------------------------- */

/* The table taken at display open; null until the first display opens. */
static const _ZIZrenderer* RENDERER = nullptr;

/* ---- Module functions --------------------------------------------------- */

void _ZIZrenderer_install() {
    RENDERER = _ZIZrender_getapi();
}

const _ZIZrenderer* _ZIZrenderer_get() {
    if (RENDERER == nullptr) _ZIZrenderer_install();
    return RENDERER;
}
