// The picture of the 3D window a running program's test reads back: the
// frame grabbed before its swap (install read_frame as the pre-swap hook),
// with the measures the end-to-end tests take of it.
#ifndef TESTS_APP_FRAMEGRAB_H
#define TESTS_APP_FRAMEGRAB_H

#include <GL/gl.h>

#include <cstddef>
#include <vector>

#include "win32/wingdi.h"
#include "ziz.h"

struct frame_pixels {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;  // rows bottom first, as OpenGL reads them
    unsigned at(int x, int y) const {
        const unsigned char* p = &rgb[(std::size_t)(y * width + x) * 3];
        return (unsigned)(p[0] << 16 | p[1] << 8 | p[2]);
    }
    int brightness(int x, int y) const {
        const unsigned char* p = &rgb[(std::size_t)(y * width + x) * 3];
        return p[0] + p[1] + p[2];
    }
    /* Pixels that differ from the background (the corner's colour). */
    int covered() const {
        const unsigned bg = at(0, 0);
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (at(x, y) != bg) ++n;
        return n;
    }
    /* Pixels whose colour differs from the same pixel of other (of the
     * same size). */
    int differing(const frame_pixels& other) const {
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (at(x, y) != other.at(x, y)) ++n;
        return n;
    }
    /* The mean column of the pixels that differ from the background, and
     * how many there are; -1 when none. */
    double centre_column(int* count) const {
        const unsigned background = at(0, 0);
        double sum = 0.0;
        *count = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (at(x, y) != background) {
                    sum += x;
                    ++*count;
                }
        return *count > 0 ? sum / *count : -1.0;
    }
};

/* The last frame read_frame grabbed. */
inline frame_pixels& last_frame() {
    static frame_pixels frame;
    return frame;
}

/* The pre-swap hook: the whole viewport of the frame about to be shown. */
inline void read_frame(HDC) {
    GLint vp[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, vp);
    if (vp[2] <= 0 || vp[3] <= 0) return;
    frame_pixels& f = last_frame();
    f.width = vp[2];
    f.height = vp[3];
    f.rgb.assign((std::size_t)vp[2] * (std::size_t)vp[3] * 3, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(vp[0], vp[1], vp[2], vp[3], GL_RGB, GL_UNSIGNED_BYTE, f.rgb.data());
}

/* The pre-swap hook of tests that look at the first 3D window only: its
 * whole area, when it is the window being swapped. */
inline void read_first_window(HDC dc) {
    ZIZwindow* w = ZIZuniverse_getwindows();
    if (w == nullptr || w->dc != dc) return;
    frame_pixels& f = last_frame();
    f.width = w->width;
    f.height = w->height;
    f.rgb.assign((std::size_t)f.width * (std::size_t)f.height * 3, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, f.width, f.height, GL_RGB, GL_UNSIGNED_BYTE, f.rgb.data());
}

#endif
