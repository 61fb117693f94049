/* render/background.cpp: pictures drawn over whole 3D windows (see
 * background.h). The pictures are read by the Targa reader (targa.h) and
 * the textured background comes from the texture image cache.
 */
#include "render/background.h"

#include <GL/gl.h>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/universe.h"
#include "render/draw.h"
#include "render/texcache.h"
#include "ziz/render.h"
#include "ziz/services.h"
#include "ziz/window.h"

/* ---- Helpers (prototypes) ----------------------------------------------- */

static void draw_into(ZIZwindow* window, const _ZIZpicture* picture);

/* ---- Public functions --------------------------------------------------- */

int _ZIZtga_draw_background(const char* file) {
    _ZIZpicture picture;
    if (_ZIZtga_read_picture(file, &picture) != 0) return 1;
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe != nullptr) {
        for (ZIZwindow* window = universe->windows; window != nullptr; window = window->next)
            draw_into(window, &picture);
    }
    // One decoded picture serves every window, so its texels are freed only after the loop;
    // without a universe they are still freed here.
    ZIZfree(picture.texels);
    return 0;
}

// Returns false before any drawing when the window is unknown, the name is null, the image cannot
// be had or the context cannot be made current.
bool ZIZbitmap_drawbackground(ZIZwindow* window, const char* file, float depth, u8 swap,
                              u8 release) {
    if (!ZIZwindow_exists(window) || file == nullptr) return false;
    ZIZbitmap* image = ZIZbitmap_get(file);
    if (image == nullptr || !ZIZgl_makecurrent(window)) return false;
    ZIZgl_viewport(0, 0, window->width, window->height);
    // With both matrices at identity the vertices are already clip coordinates: corners at -1 and
    // 1 fill the viewport, and a depth outside -1 to 1 is clipped away.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glShadeModel(GL_FLAT);
    // Turning the depth test off also stops depth writes, so the quad cannot hide what is drawn
    // after it, whatever depth is passed.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    // GL_DECAL shows the texture's own colour; under GL_MODULATE the black set next would blacken
    // the picture.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    glColor4ub(0, 0, 0, 255);
    _ZIZbitmap_bind(image);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(-1.0f, -1.0f, depth);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(1.0f, -1.0f, depth);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(1.0f, 1.0f, depth);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(-1.0f, 1.0f, depth);
    glEnd();
    // Objects drawn later count on modulated textures, with lighting on and texturing off (see
    // dlist.cpp), so these are put back.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    ZIZgl_setquality();
    if (swap) {
        ZIZgl_swap(window);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // An image no polygon holds was loaded for this drawing alone.
    if (release && image->refcount == 0) {
        image->refcount = 1;
        ZIZbitmap_release(image);
    }
    return true;
}

/* ---- Helpers ------------------------------------------------------------ */

/* The picture as pixels over the whole window, stretched to it, shown at
 * once. */
static void draw_into(ZIZwindow* window, const _ZIZpicture* picture) {
    if (!ZIZgl_makecurrent(window) || window->width <= 0 || window->height <= 0) return;
    ZIZgl_viewport(0, 0, window->width, window->height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glRasterPos2f(-1.0f, -1.0f);
    // A 256x128 picture in a 1024x768 window gets zooms of 4 and 6, so its proportions are not
    // kept.
    if (window->width == picture->width && window->height == picture->height)
        glPixelZoom(1.0f, 1.0f);
    else
        glPixelZoom((float)window->width / (float)picture->width,
                    (float)window->height / (float)picture->height);
    glDrawPixels(picture->width, picture->height, GL_RGBA, GL_UNSIGNED_BYTE, picture->texels);
    // The zoom is context state and would scale later pixel drawing in this window.
    glPixelZoom(1.0f, 1.0f);
    glEnable(GL_DEPTH_TEST);
    ZIZgl_swap(window);
}
