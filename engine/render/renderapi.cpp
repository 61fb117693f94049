/* render/renderapi.cpp: the renderer's table, the only way the simulation
 * core reaches it (core/renderer.h); the layer above installs it. Every
 * slot is filled here, in one place.
 */
#include "render/renderapi.h"

#include "render/cull.h"    // _ZIZcullbox_delete
#include "render/draw.h"    // ZIZgl_openbasewindow, _ZIZgl_deletecontext, _ZIZwindow_drawall
#include "render/polytex.h" // the polygon texture operations, _ZIZpolytex_applyimage
#include "render/texcache.h" // ZIZbitmap_deleteall
#include "render/gllight.h" // ZIZgl_lighton, ZIZgl_lightoff, ZIZgl_setambient, ...
#include "render/winproc.h" // _ZIZwindow_pumpmessages, ZIZwindow_getstereogap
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
        ZIZwindow_getstereogap,
        ZIZpolytex_delete,
        ZIZpolytex_copy,
        ZIZpoly_settexture,
        ZIZpolytex_apply,
        _ZIZpolytex_applyimage,
        ZIZpoly_setuv,
        ZIZpoly_removetexture,
        ZIZpolytex_loadobject,
        ZIZbitmap_deleteall,
        ZIZgl_lighton,
        ZIZgl_lightoff,
        ZIZgl_setambient,
        ZIZgl_setambientrgb,
        ZIZgl_setattenuation,
    };
    return &table;
}
