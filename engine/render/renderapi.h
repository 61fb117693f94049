/* render/renderapi.h: the renderer's table of entry points, as the layer
 * above the core installs it (core/renderer.h).
 */
#ifndef RENDER_RENDERAPI_H
#define RENDER_RENDERAPI_H

#include "core/renderer.h"

/* The renderer's table, filled in full. Never null. */
const _ZIZrenderer* _ZIZrender_getapi();

#endif
