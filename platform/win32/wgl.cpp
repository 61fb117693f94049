/* win32/wgl.cpp: rendering contexts over QOpenGLContext, and bitmap-font
 * display lists made from glyphs that Qt rasterises. See wgl.h.
 *
 * Every window has the same surface format (w32_gl_format), so a context
 * made for one window can be made current on any other: the engine makes one
 * and uses it for all of its windows.
 */
#include "win32/wgl.h"

#include <GL/gl.h>
#include <QFontMetrics>
#include <QImage>
#include <QOpenGLContext>
#include <QPainter>
#include <algorithm>
#include <vector>

#include "win32/qtapp.h"
#include "win32/winqt.h"

/* A rendering context handle. */
struct W32glrc {
    QOpenGLContext* context;
};

/* The contexts made and the one made current through wglMakeCurrent. One
 * thread, so this stands for the thread's current-context state.
 * Invariant: current is null or on `contexts`; currentdc is null exactly
 * when current is. w32_gl_reset clears it for tests. */
static struct {
    std::vector<W32glrc*> contexts; /* every live context, creation order */
    W32glrc* current;               /* made current by wglMakeCurrent; null: none */
    HDC currentdc;                  /* the device context it is current on */
} s_gl;

static W32glrc* live_context(HGLRC context);
static void make_glyph(const QFont& font, QChar ch, GLuint list);

QSurfaceFormat w32_gl_format() {
    QSurfaceFormat f;
    f.setRenderableType(QSurfaceFormat::OpenGL);
    f.setProfile(QSurfaceFormat::CompatibilityProfile);
    f.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    f.setRedBufferSize(8);
    f.setGreenBufferSize(8);
    f.setBlueBufferSize(8);
    f.setAlphaBufferSize(0);
    f.setDepthBufferSize(24);
    f.setStencilBufferSize(0);
    f.setSamples(0);
    return f;
}

/* Set by tests to stand for an OpenGL that refuses every context. */
static bool s_refuse_context = false;

void w32_gl_refusecontext(BOOL refuse) {
    s_refuse_context = refuse != FALSE;
}

HGLRC wglCreateContext(HDC hdc) {
    W32window* w = w32_dc_window(hdc);
    if (w == nullptr || w->dc.pixelformat == 0 || s_refuse_context) return nullptr;
    auto* context = new QOpenGLContext();
    context->setFormat(w32_gl_format());
    if (!context->create()) {
        delete context;
        return nullptr;
    }
    auto* rc = new W32glrc{context};
    s_gl.contexts.push_back(rc);
    return rc;
}

BOOL wglDeleteContext(HGLRC context) {
    W32glrc* rc = live_context(context);
    if (rc == nullptr) return FALSE;
    if (s_gl.current == rc) {
        rc->context->doneCurrent();
        s_gl.current = nullptr;
        s_gl.currentdc = nullptr;
    }
    s_gl.contexts.erase(std::remove(s_gl.contexts.begin(), s_gl.contexts.end(), rc),
                        s_gl.contexts.end());
    delete rc->context;
    delete rc;
    return TRUE;
}

BOOL wglMakeCurrent(HDC hdc, HGLRC context) {
    if (context == nullptr) {
        if (s_gl.current != nullptr) s_gl.current->context->doneCurrent();
        s_gl.current = nullptr;
        s_gl.currentdc = nullptr;
        return TRUE;
    }
    W32glrc* rc = live_context(context);
    W32window* w = w32_dc_window(hdc);
    if (rc == nullptr || w == nullptr || w->dc.pixelformat == 0) return FALSE;
    if (!rc->context->makeCurrent(w)) return FALSE;
    s_gl.current = rc;
    s_gl.currentdc = hdc;
    return TRUE;
}

HGLRC wglGetCurrentContext() {
    if (s_gl.current == nullptr || QOpenGLContext::currentContext() != s_gl.current->context)
        return nullptr;
    return s_gl.current;
}

HDC wglGetCurrentDC() {
    return wglGetCurrentContext() != nullptr ? s_gl.currentdc : nullptr;
}

PROC wglGetProcAddress(const char* name) {
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (context == nullptr || name == nullptr) return nullptr;
    return reinterpret_cast<PROC>(context->getProcAddress(name));
}

BOOL wglUseFontBitmapsA(HDC hdc, DWORD first, DWORD count, DWORD list_base) {
    if (w32_dc_window(hdc) == nullptr || QOpenGLContext::currentContext() == nullptr) return FALSE;
    const QFont font = w32_dc_font(hdc);
    // The glyph rows are packed tightly, whatever the caller's pixel-store
    // state is; glBitmap unpacks them while the list is compiled.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    for (DWORD i = 0; i < count; i++)
        make_glyph(font, QChar((char16_t)((first + i) & 0xffff)), list_base + i);
    glPopClientAttrib();
    return TRUE;
}

void w32_gl_forget_window(W32window* window) {
    if (s_gl.current != nullptr && s_gl.currentdc == &window->dc) {
        s_gl.current->context->doneCurrent();
        s_gl.current = nullptr;
        s_gl.currentdc = nullptr;
    }
}

void w32_gl_reset() {
    wglMakeCurrent(nullptr, nullptr);
    while (!s_gl.contexts.empty())
        wglDeleteContext(s_gl.contexts.back());
}

static W32glrc* live_context(HGLRC context) {
    for (W32glrc* rc : s_gl.contexts)
        if (rc == context) return rc;
    return nullptr;
}

/* Compiles one glyph into a display list: a glBitmap whose origin sits on
 * the baseline at the glyph cell's left edge, advancing by the character's
 * width. Rows go bottom first, as glBitmap reads them. */
static void make_glyph(const QFont& font, QChar ch, GLuint list) {
    const QFontMetrics metrics(font);
    const int ascent = metrics.ascent();
    const int descent = metrics.descent();
    const int height = std::max(1, ascent + descent);
    const int advance = std::max(0, metrics.horizontalAdvance(ch));
    const int width = std::max(1, advance);

    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(0);
    if (ch.isPrint()) {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(0, ascent, QString(ch));
    }
    const int rowbytes = (width + 7) / 8;
    std::vector<GLubyte> bits((size_t)rowbytes * height, 0);
    for (int row = 0; row < height; row++) {
        const uchar* line = image.constScanLine(height - 1 - row);
        for (int x = 0; x < width; x++)
            if (line[x] >= 128) bits[(size_t)row * rowbytes + x / 8] |= (GLubyte)(0x80 >> (x % 8));
    }
    glNewList(list, GL_COMPILE);
    glBitmap(width, height, 0.0f, (GLfloat)descent, (GLfloat)advance, 0.0f, bits.data());
    glEndList();
}
