/* render/renderapi.cpp: the renderer's exported table, the only way the
 * simulation core reaches it (core/renderer.h). Every slot is filled here,
 * in one place.
 */
#include "core/renderer.h"

#include "render/cull.h"    // _ZIZcullbox_delete
#include "render/draw.h"    // ZIZgl_openbasewindow, _ZIZgl_deletecontext, _ZIZwindow_drawall
#include "render/winproc.h" // _ZIZwindow_pumpmessages
#include "ziz/window.h"     // ZIZwindow_delete

const _ZIZrenderer* _ZIZrender_getapi() {
    static const _ZIZrenderer table = {
        ZIZ_RENDERER_VERSION,
        ZIZgl_openbasewindow,
        _ZIZgl_deletecontext,
        _ZIZwindow_pumpmessages,
        _ZIZwindow_drawall,
        ZIZgl_setbackground,
        ZIZgl_setstatic,
        _ZIZcullbox_delete,
        ZIZwindow_delete,
    };
    return &table;
}
