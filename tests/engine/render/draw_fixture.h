// Shared by the drawing tests: a real universe with its base window (under
// Xvfb in the test run), the back buffer of every window read just before
// its swap, and small hand-built objects (a quad, a box, a grid of
// triangles) whose stored vertices are their world coordinates, built
// without the object builder so that the drawing stands on the record,
// polygon and vertex code alone.
#ifndef TESTS_ENGINE_RENDER_DRAW_FIXTURE_H
#define TESTS_ENGINE_RENDER_DRAW_FIXTURE_H

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "run/frame.h"
#include "core/lists.h"
#include "core/object.h"
#include "core/poly.h"
#include "core/settings.h"
#include "core/universe.h"
#include "core/viewstate.h"
#include "render/dlist.h"
#include "render/draw.h"
#include "render/overlay.h"
#include "render/winproc.h"
#include "win32/wingdi.h"
#include "win32/winuser.h"
#include "ziz.h"

namespace drawfix {

using RGB = std::array<int, 3>;

// The back buffer of one window as its last swap left it; y counts from the
// bottom row, as OpenGL reads it.
struct Frame {
    int width = 0, height = 0;
    int swaps = 0;
    std::vector<unsigned char> rgb;
    RGB at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) {
            ADD_FAILURE() << "no pixel (" << x << ", " << y << ") in a " << width << " x " << height
                          << " frame (was the window drawn?)";
            return {-1, -1, -1};
        }
        const size_t i = ((size_t)y * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

inline std::map<HDC, Frame>& frames() {
    static std::map<HDC, Frame> f;
    return f;
}

// The pre-swap hook: reads the whole client area of the window whose device
// context is being swapped.
inline void capture(HDC dc) {
    ZIZwindow* window = nullptr;
    for (ZIZwindow* w = ZIZuniverse_getwindows(); w != nullptr; w = ZIZwindow_next(w))
        if (w->dc == dc) window = w;
    if (window == nullptr) return;
    Frame& f = frames()[dc];
    f.width = window->width;
    f.height = window->height;
    f.swaps++;
    f.rgb.assign((size_t)f.width * f.height * 3, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, f.width, f.height, GL_RGB, GL_UNSIGNED_BYTE, f.rgb.data());
}

inline const Frame& frame_of(ZIZwindow* window) {
    return frames()[window->dc];
}

inline void drain_messages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

inline RGB rgb_of(unsigned colour) {
    return {(int)((colour >> 16) & 0xff), (int)((colour >> 8) & 0xff), (int)(colour & 0xff)};
}

inline int brightness(const RGB& c) {
    return c[0] + c[1] + c[2];
}

// A polygon of the object through the given vertices, counter-clockwise
// seen from the side its normal points to, planes computed.
inline ZIZpoly* add_poly(ZIZobject* object, const std::vector<ZIZvertex*>& ring, RGB colour) {
    ZIZpoly* poly = _ZIZpoly_alloc(object);
    for (auto it = ring.rbegin(); it != ring.rend(); ++it)
        poly->ring = _ZIZlist_newnode(poly->ring, *it);
    poly->vertexcount = (s16)ring.size();
    poly->red = (u8)colour[0];
    poly->green = (u8)colour[1];
    poly->blue = (u8)colour[2];
    (void)_ZIZpoly_computeplane(poly);
    // Appended, so the polygon list keeps the order of the calls.
    ZIZpoly** tail = &object->polys;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    *tail = poly;
    object->polycount++;
    return poly;
}

inline ZIZvertex* add_vertex(ZIZobject* object, float x, float y, float z) {
    const float p[3] = {x, y, z};
    ZIZvertex* v = ZIZvertex_new(p);
    ZIZvertex** tail = &object->vertices;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    *tail = v;
    return v;
}

// Pose, geometry pose and pivot at the centre, identity orientation (so the
// stored vertices are world coordinates); the box fitted to the vertices.
inline void finish(ZIZobject* object) {
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (ZIZvertex* v = object->vertices; v != nullptr; v = v->next)
        for (int k = 0; k < 3; k++) {
            lo[k] = std::fmin(lo[k], v->position[k]);
            hi[k] = std::fmax(hi[k], v->position[k]);
        }
    float r2 = 0.0f;
    for (int k = 0; k < 3; k++) {
        const float c = (lo[k] + hi[k]) * 0.5f;
        object->pose.position[k] = c;
        object->geometrypose.position[k] = c;
        object->notedpose.position[k] = c;
        object->pivot[k] = c;
        object->halfextents[k] = (hi[k] - lo[k]) * 0.5f;
        r2 += object->halfextents[k] * object->halfextents[k];
    }
    object->radius = std::sqrt(r2);
    for (int i = 0; i < 8; i++) {
        object->corners[i][0] = (i & 4) ? hi[0] : lo[0];
        object->corners[i][1] = (i & 2) ? hi[1] : lo[1];
        object->corners[i][2] = (i & 1) ? hi[2] : lo[2];
    }
}

// A square of half size `half` at depth z facing the eye at the origin
// (normal -z; eye coordinates have +y down, so the ring runs through
// +x,-y first).
inline ZIZobject* make_square(float half, float z, RGB colour, float cx = 0.0f, float cy = 0.0f) {
    ZIZobject* object = _ZIZobject_alloc();
    ZIZvertex* a = add_vertex(object, cx - half, cy - half, z);
    ZIZvertex* b = add_vertex(object, cx - half, cy + half, z);
    ZIZvertex* c = add_vertex(object, cx + half, cy + half, z);
    ZIZvertex* d = add_vertex(object, cx + half, cy - half, z);
    add_poly(object, {a, b, c, d}, colour);
    finish(object);
    return object;
}

// A box of half size `half` about `centre`, each face counter-clockwise
// seen from outside, all faces one colour.
inline ZIZobject* make_box(float half, const float centre[3], RGB colour) {
    static const int faces[6][4] = {{4, 6, 7, 5}, {0, 1, 3, 2}, {2, 3, 7, 6},
                                    {0, 4, 5, 1}, {1, 5, 7, 3}, {0, 2, 6, 4}};
    ZIZobject* object = _ZIZobject_alloc();
    ZIZvertex* v[8];
    for (int i = 0; i < 8; i++)
        v[i] =
            add_vertex(object, centre[0] + ((i & 4) ? half : -half),
                       centre[1] + ((i & 2) ? half : -half), centre[2] + ((i & 1) ? half : -half));
    for (const auto& f : faces)
        add_poly(object, {v[f[0]], v[f[1]], v[f[2]], v[f[3]]}, colour);
    finish(object);
    return object;
}

// n x n cells at depth z covering [-half, half] in x and y, each cell cut
// into two triangles facing the eye: 2 n^2 triangles of one colour.
inline ZIZobject* make_grid(int n, float half, float z, RGB colour) {
    ZIZobject* object = _ZIZobject_alloc();
    std::vector<ZIZvertex*> v;
    for (int j = 0; j <= n; j++)
        for (int i = 0; i <= n; i++)
            v.push_back(add_vertex(object, -half + 2 * half * i / n, -half + 2 * half * j / n, z));
    // Built the slow way (append walks the list): keep n modest in tests.
    ZIZpoly* last = nullptr;
    for (int j = 0; j < n; j++)
        for (int i = 0; i < n; i++) {
            ZIZvertex* p00 = v[(size_t)j * (n + 1) + i];
            ZIZvertex* p10 = v[(size_t)j * (n + 1) + i + 1];
            ZIZvertex* p01 = v[(size_t)(j + 1) * (n + 1) + i];
            ZIZvertex* p11 = v[(size_t)(j + 1) * (n + 1) + i + 1];
            for (auto tri : {std::array<ZIZvertex*, 3>{p00, p01, p11},
                             std::array<ZIZvertex*, 3>{p00, p11, p10}}) {
                ZIZpoly* poly = _ZIZpoly_alloc(object);
                for (int k = 2; k >= 0; k--)
                    poly->ring = _ZIZlist_newnode(poly->ring, tri[k]);
                poly->vertexcount = 3;
                poly->red = (u8)colour[0];
                poly->green = (u8)colour[1];
                poly->blue = (u8)colour[2];
                (void)_ZIZpoly_computeplane(poly);
                if (last == nullptr)
                    object->polys = poly;
                else
                    last->next = poly;
                last = poly;
                object->polycount++;
            }
        }
    finish(object);
    return object;
}

// A real universe and base window with the back buffer read at every swap.
class RenderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        drain_messages();
        _ZIZuniverse_resetframe();
        _ZIZview_reset();
        _ZIZdlist_reset();
        _ZIZoverlay_reset();
        _ZIZgl_reset();
        frames().clear();
        ZIZuniverse_new(0, 0);
        ASSERT_NE(_ZIZuniverse_get(), nullptr);
        base = ZIZuniverse_getwindows();
        ASSERT_NE(base, nullptr);
        w32_preswap_hook = capture;
    }
    void TearDown() override {
        w32_preswap_hook = nullptr;
        ZIZuniverse_delete();
        _ZIZsettings_reset();
        drain_messages();
    }

    // One frame pass; every window drawn and captured.
    void pass() { ZIZuniverse_go1(); }

    // Pixel of the base window, y from the top as the window counts.
    RGB pixel(int x, int ytop, ZIZwindow* window = nullptr) {
        ZIZwindow* w = window != nullptr ? window : base;
        const Frame& f = frame_of(w);
        return f.at(x, f.height - 1 - ytop);
    }
    RGB centre(ZIZwindow* window = nullptr) {
        ZIZwindow* w = window != nullptr ? window : base;
        return pixel(w->width / 2, w->height / 2, w);
    }
    RGB background(ZIZwindow* window = nullptr) {
        return rgb_of((window != nullptr ? window : base)->background);
    }

    ZIZwindow* base = nullptr;
};

} // namespace drawfix

#endif
