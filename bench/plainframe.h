// bench/plainframe.h: the frame of a benchmark's plain OpenGL path, in the
// engine's base window: the same window, projection and lighting state as
// the engine's last frame, nothing of the engine in between.
#pragma once

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include "render/draw.h"
#include "win32/wingdi.h"
#include "ziz.h"

namespace {

// The plain paths' frame: the same window, projection and lighting state,
// back faces culled, nothing of the engine in between.
struct PlainFrame {
    ZIZwindow* window = nullptr;
    float projection[16] = {};
    float r = 0, g = 0, b = 0;

    // Back faces culled, or (cull false) every triangle from both sides.
    bool begin(benchmark::State& state, bool cull = true) {
        ZIZuniverse_go1();
        window = ZIZuniverse_getwindows();
        if (!ZIZgl_makecurrent(window)) {
            state.SkipWithError("no context");
            return false;
        }
        glMatrixMode(GL_PROJECTION);
        glGetFloatv(GL_PROJECTION_MATRIX, projection);
        r = (float)((window->background >> 16) & 0xff) / 255.0f;
        g = (float)((window->background >> 8) & 0xff) / 255.0f;
        b = (float)(window->background & 0xff) / 255.0f;
        if (cull) glEnable(GL_CULL_FACE);
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
        return true;
    }
    void clear() const {
        glViewport(0, 0, window->width, window->height);
        glClearColor(r, g, b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(projection);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    void swap() const {
        glFlush();
        SwapBuffers(window->dc);
    }
    // Triangles from client arrays: three floats of position and normal and
    // three bytes of colour per corner.
    static void arrays(const float* positions, const float* normals, const unsigned char* colours) {
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, positions);
        glNormalPointer(GL_FLOAT, 0, normals);
        glColorPointer(3, GL_UNSIGNED_BYTE, 0, colours);
    }
    // Culling and any client arrays off again.
    static void end() {
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        glDisable(GL_CULL_FACE);
    }
};

} // namespace
