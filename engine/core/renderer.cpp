/* core/renderer.cpp: the core's hold on the renderer's table. See renderer.h. */
#include "core/renderer.h"

/* ---- Helpers ------------------------------------------------------------ */

/* The empty renderer: what the core calls before the layer above installed
 * the real one. Nothing is drawn and no texture or window is made. */
static u8 empty_openbasewindow(int, int, s16*, s16*) { return 0; }
static void empty_void() {}
static void empty_flag(u8) {}
static void empty_colour(s32) {}
static void empty_cullbox(ZIZcullbox*) {}
static void empty_window(ZIZwindow*) {}
static int empty_stereogap() { return 0; }
static void empty_texture(ZIZpolytex*) {}
static ZIZpolytex* empty_copytexture(ZIZpolytex*) { return nullptr; }
static bool empty_settexture(ZIZpoly*, const char*, u8, u8) { return false; }
static bool empty_applytexture(ZIZpoly*, const char*, const float*, const float*, u8, u8) {
    return false;
}
static bool empty_applyimage(ZIZpoly*, ZIZbitmap*, const float*, const float*, u8, u8) {
    return false;
}
static bool empty_setuv(ZIZpoly*, const float*, const float*) { return false; }
static void empty_poly(ZIZpoly*) {}
static void empty_object(ZIZobject*) {}
static void empty_light(ZIZlight*) {}
static void empty_ambient(float) {}
static void empty_ambientrgb(u8, u8, u8) {}
static void empty_attenuation(ZIZlight*, float, float, float) {}

static const _ZIZrenderer EMPTY = {
    ZIZ_RENDERER_VERSION, empty_openbasewindow, empty_void,         empty_void,
    empty_void,           empty_colour,         empty_flag,         empty_cullbox,
    empty_window,         empty_stereogap,      empty_texture,      empty_copytexture,
    empty_settexture,     empty_applytexture,   empty_applyimage,   empty_setuv,
    empty_poly,           empty_object,         empty_void,         empty_light,
    empty_light,          empty_ambient,        empty_ambientrgb,   empty_attenuation,
};

/* ---- Module state ------------------------------------------------------- */

/* The table installed from above; the empty one until then. */
static const _ZIZrenderer* RENDERER = &EMPTY;

/* ---- Module functions --------------------------------------------------- */

void _ZIZrenderer_install(const _ZIZrenderer* table) {
    RENDERER = table != nullptr ? table : &EMPTY;
}

const _ZIZrenderer* _ZIZrenderer_get() {
    return RENDERER;
}
