/* The OpenGL binding: pixel formats, one context drawing into several
 * windows, reading the back buffer through the pre-swap hook, and bitmap
 * fonts. */
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <QOpenGLContext>
#include <array>
#include <cstring>
#include <vector>

#include "w32_testutil.h"
#include "win32/qtapp.h"
#include "win32/wgl.h"
#include "win32/wingdi.h"
#include "win32/winqt.h"
#include "win32/winuser.h"

namespace {

/* What the pre-swap hook read: the device context and the pixel at the
 * probe point of the back buffer. */
struct Readback {
    // The device context handed to the hook, so a test can tell which window was being swapped.
    HDC dc;
    std::array<unsigned char, 3> rgb;
};
std::vector<Readback> g_readbacks;
// Window coordinates of OpenGL, counted from the lower left corner. The point must lie inside
// every window that is swapped; (5, 5) fits the 100 x 80 windows below.
int g_probe_x = 5, g_probe_y = 5;

// SetUp installs this as w32_preswap_hook, so SwapBuffers runs it while the frame is still in the
// back buffer. After a swap the content of that buffer is undefined, so reading it later would
// prove nothing.
void read_back(HDC hdc) {
    Readback r{hdc, {0, 0, 0}};
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(g_probe_x, g_probe_y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, r.rgb.data());
    g_readbacks.push_back(r);
}

// The 32 depth bits are a wish, not a demand: the format test accepts a depth of 24 or more.
PIXELFORMATDESCRIPTOR request() {
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 24;
    pfd.cDepthBits = 32;
    return pfd;
}

class Wgl : public ::testing::Test {
  protected:
    // The order matters: the application comes first, and the class is registered after
    // w32_user_reset, once per reset. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(w32_ensure_app());
        w32_gl_reset();
        w32_user_reset();
        recorded().clear();
        register_recording_class();
        g_readbacks.clear();
        w32_preswap_hook = read_back;
    }
    // The hook goes first, so nothing that happens during the resets can reach read_back.
    void TearDown() override {
        w32_preswap_hook = nullptr;
        w32_gl_reset();
        w32_user_reset();
    }

    /* A shown window whose device context has the pixel format set. */
    HWND gl_window(int x, int y, int w, int h) {
        // Checks with EXPECT only, because a fatal ASSERT needs a function returning void. The
        // format set here still holds when a test calls GetDC again, as a window gives the same
        // device context each time.
        HWND hwnd = CreateWindowA("REC", "gl", WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr, nullptr,
                                  nullptr, nullptr);
        EXPECT_NE(hwnd, nullptr);
        HDC dc = GetDC(hwnd);
        PIXELFORMATDESCRIPTOR pfd = request();
        EXPECT_TRUE(SetPixelFormat(dc, ChoosePixelFormat(dc, &pfd), &pfd));
        EXPECT_TRUE(wait_exposed(hwnd));
        return hwnd;
    }
};

TEST_F(Wgl, TheOnePixelFormatIsDoubleBufferedTrueColourWithDepth) {
    HWND h = CreateWindowA("REC", "gl", WS_POPUP, 0, 0, 32, 32, nullptr, nullptr, nullptr, nullptr);
    HDC dc = GetDC(h);
    PIXELFORMATDESCRIPTOR pfd = request();
    const int format = ChoosePixelFormat(dc, &pfd);
    // Format numbers start at 1; 0 is the answer for failure or for no format set.
    ASSERT_EQ(format, 1);
    PIXELFORMATDESCRIPTOR d{};
    EXPECT_EQ(DescribePixelFormat(dc, format, sizeof d, &d), 1);
    EXPECT_EQ(d.nSize, 40);
    // The three flags of request() and no others: 0x01 double buffer + 0x04 draw to window + 0x20
    // OpenGL support = 0x25.
    EXPECT_EQ(d.dwFlags, (DWORD)0x25);
    EXPECT_EQ(d.dwFlags & PFD_NEED_PALETTE, 0u);
    EXPECT_EQ(d.iPixelType, PFD_TYPE_RGBA);
    EXPECT_EQ(d.cColorBits, 24);
    // Red sits in the top byte of a 24-bit pixel and blue in the lowest, so pure red is 0xFF0000.
    EXPECT_EQ(d.cRedShift, 16);
    EXPECT_EQ(d.cGreenShift, 8);
    EXPECT_EQ(d.cBlueShift, 0);
    EXPECT_GE(d.cDepthBits, 24);
    EXPECT_EQ(DescribePixelFormat(dc, 2, sizeof d, &d), 0);

    // No context before a format is set; the format is set once.
    EXPECT_EQ(GetPixelFormat(dc), 0);
    EXPECT_EQ(wglCreateContext(dc), nullptr);
    EXPECT_FALSE(SetPixelFormat(dc, 2, &pfd));
    EXPECT_TRUE(SetPixelFormat(dc, format, &pfd));
    // Setting the same format a second time is accepted, not reported as an error.
    EXPECT_TRUE(SetPixelFormat(dc, format, &pfd));
    EXPECT_EQ(GetPixelFormat(dc), 1);
}

TEST_F(Wgl, ContextIsCompatibilityProfileDoubleBufferedWithDepth) {
    HWND h = gl_window(0, 0, 64, 64);
    HGLRC rc = wglCreateContext(GetDC(h));
    ASSERT_NE(rc, nullptr);
    ASSERT_TRUE(wglMakeCurrent(GetDC(h), rc));
    const QSurfaceFormat f = QOpenGLContext::currentContext()->format();
    // Not compared with CompatibilityProfile, since Qt reports NoProfile for OpenGL versions below
    // 3.2, and those have the old pipeline too.
    EXPECT_NE(f.profile(), QSurfaceFormat::CoreProfile);
    EXPECT_EQ(f.swapBehavior(), QSurfaceFormat::DoubleBuffer);
    GLint depth = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    EXPECT_GE(depth, 24);
    GLint doublebuffer = 0;
    glGetIntegerv(GL_DOUBLEBUFFER, &doublebuffer);
    EXPECT_EQ(doublebuffer, GL_TRUE);
    // The fixed-function pipeline of OpenGL 1.1 is there.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A core profile would answer glMatrixMode with GL_INVALID_OPERATION, so a clean error state
    // shows that the matrix stacks exist.
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    EXPECT_NE(wglGetProcAddress("glBindTexture"), nullptr);
}

TEST_F(Wgl, OneContextClearsEveryWindowToItsOwnColour) {
    struct Case {
        const char* id;
        float r, g, b;
        unsigned char er, eg, eb;
    } cases[] = {
        {"red", 1, 0, 0, 255, 0, 0},       {"green", 0, 1, 0, 0, 255, 0},
        {"blue", 0, 0, 1, 0, 0, 255},      {"grey", 0.5f, 0.5f, 0.5f, 128, 128, 128},
        {"white", 1, 1, 1, 255, 255, 255},
    };
    std::vector<HWND> windows;
    // The left edges are 20, 130, 240, 350 and 460. With a width of 100 that leaves gaps of 10, so
    // no window covers another, whose hidden pixels would be undefined.
    for (int i = 0; i < (int)(sizeof cases / sizeof cases[0]); i++)
        windows.push_back(gl_window(20 + 110 * i, 20, 100, 80));
    // Created from the first window only, then made current on each of the others, which share its
    // pixel format.
    HGLRC rc = wglCreateContext(GetDC(windows[0]));
    ASSERT_NE(rc, nullptr);
    for (size_t i = 0; i < windows.size(); i++) {
        SCOPED_TRACE(cases[i].id);
        HDC dc = GetDC(windows[i]);
        ASSERT_TRUE(wglMakeCurrent(dc, rc));
        EXPECT_EQ(wglGetCurrentDC(), dc);
        EXPECT_EQ(wglGetCurrentContext(), rc);
        glViewport(0, 0, 100, 80);
        glClearColor(cases[i].r, cases[i].g, cases[i].b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Emptied before the swap, so a count of 1 means that this swap ran the hook exactly once.
        g_readbacks.clear();
        ASSERT_TRUE(SwapBuffers(dc));
        ASSERT_EQ(g_readbacks.size(), 1u);
        EXPECT_EQ(g_readbacks[0].dc, dc);
        // Grey is 0.5 * 255 = 127.5, which may be stored as 127 or 128; hence the tolerance of 1.
        EXPECT_NEAR(g_readbacks[0].rgb[0], cases[i].er, 1);
        EXPECT_NEAR(g_readbacks[0].rgb[1], cases[i].eg, 1);
        EXPECT_NEAR(g_readbacks[0].rgb[2], cases[i].eb, 1);
    }
}

TEST_F(Wgl, NothingStaysCurrentOnADestroyedWindow) {
    HWND a = gl_window(0, 0, 64, 64);
    HWND b = gl_window(100, 0, 64, 64);
    HGLRC rc = wglCreateContext(GetDC(a));
    // The context is created on one window and current on the other, so destroying b must unbind
    // it without destroying it.
    ASSERT_TRUE(wglMakeCurrent(GetDC(b), rc));
    DestroyWindow(b);
    EXPECT_EQ(wglGetCurrentDC(), nullptr);
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
    // The context is still alive here; what makes the call fail is the device context of a dead
    // window.
    EXPECT_FALSE(wglMakeCurrent(GetDC(b), rc));
    EXPECT_TRUE(wglMakeCurrent(GetDC(a), rc));
    EXPECT_TRUE(wglMakeCurrent(GetDC(a), nullptr));
    EXPECT_EQ(wglGetCurrentDC(), nullptr);
    // Looking up a function needs a current context, and the line above has just released it.
    EXPECT_EQ(wglGetProcAddress("glBindTexture"), nullptr);
    EXPECT_TRUE(wglDeleteContext(rc));
    EXPECT_FALSE(wglDeleteContext(rc));
}

/* Draws one character list at (x, y) of a width x height window with
 * pixel-exact orthographic coordinates, and counts the lit pixels inside the
 * rectangle and outside it. */
struct Lit {
    int inside, outside;
};
// Needs a context current on the window. The picture stays in the back buffer and is read from
// there without a swap.
Lit draw_glyph(GLuint list, int width, int height, int x, int y, int w, int h) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit equals one pixel with the origin at the lower left, so the raster position below is
    // a pixel position.
    glOrtho(0, width, 0, height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1, 1, 1);
    // The raster position takes over the current colour and matrices when it is set, so glColor3f
    // and the projection must come before it.
    glRasterPos2i(x, y);
    glCallList(list);
    std::vector<unsigned char> pixels((size_t)width * height * 3);
    // Rows must be packed without padding to match the size of the vector. With the default
    // alignment of 4, a width of 5 would take 16 bytes a row instead of 15.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    Lit lit{0, 0};
    for (int py = 0; py < height; py++)
        for (int px = 0; px < width; px++) {
            // White on black makes the red byte enough. Pixel (20, 30) at width 128 starts at byte
            // (30 * 128 + 20) * 3 = 11580.
            if (pixels[((size_t)py * width + px) * 3] < 128) continue;
            // The box reaches h below the baseline as well as above it, to take in descenders: y =
            // 30 and h = 16 cover rows 14 to 45.
            const bool in = px >= x && px < x + w && py >= y - h && py < y + h;
            (in ? lit.inside : lit.outside)++;
        }
    return lit;
}

TEST_F(Wgl, FontBitmapsDrawGlyphsOfTheSelectedFont) {
    HWND h = gl_window(0, 0, 128, 64);
    HDC dc = GetDC(h);
    HGLRC rc = wglCreateContext(dc);
    ASSERT_TRUE(wglMakeCurrent(dc, rc));
    HGDIOBJ before = SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
    EXPECT_EQ(before, GetStockObject(SYSTEM_FONT));
    const GLuint base = glGenLists(255);
    ASSERT_NE(base, 0u);
    // Lists base to base + 254 stand for the codes 0 to 254, so 'W' (87) is drawn by list base +
    // 87.
    ASSERT_TRUE(wglUseFontBitmapsA(dc, 0, 255, base));
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    SIZE one{}, two{};
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "W", 1, &one));
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "WW", 2, &two));
    EXPECT_GT(one.cx, 0);
    EXPECT_EQ(two.cx, 2 * one.cx); // a fixed-pitch font
    EXPECT_GT(one.cy, 0);

    struct Case {
        const char* id;
        unsigned char ch;
        bool lights;
    } cases[] = {{"capital W", 'W', true},
                 {"hash", '#', true},
                 {"blank", ' ', false},
                 {"control code", 0x01, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const Lit lit = draw_glyph(base + c.ch, 128, 64, 20, 30, one.cx, one.cy);
        EXPECT_EQ(lit.inside > 0, c.lights);
        EXPECT_EQ(lit.outside, 0);
    }
    EXPECT_FALSE(wglUseFontBitmapsA(nullptr, 0, 1, base));
}

TEST_F(Wgl, LogicalFontsFollowTheirHeightAndSurviveDeletion) {
    HWND h = CreateWindowA("REC", "gl", WS_POPUP, 0, 0, 32, 32, nullptr, nullptr, nullptr, nullptr);
    HDC dc = GetDC(h);
    LOGFONTA small{}, large{};
    std::strcpy(small.lfFaceName, "DejaVu Sans");
    std::strcpy(large.lfFaceName, "DejaVu Sans");
    small.lfHeight = 12;
    large.lfHeight = 36;
    HFONT fs = CreateFontIndirectA(&small);
    HFONT fl = CreateFontIndirectA(&large);
    ASSERT_NE(fs, nullptr);
    ASSERT_NE(fl, nullptr);
    SIZE s{}, l{};
    SelectObject(dc, fs);
    GetTextExtentPoint32A(dc, "Kelmora", 7, &s);
    EXPECT_EQ(SelectObject(dc, fl), (HGDIOBJ)fs);
    GetTextExtentPoint32A(dc, "Kelmora", 7, &l);
    // The height is tripled, but only more than double is asked, which leaves room for rounding
    // and hinting.
    EXPECT_GT(l.cx, 2 * s.cx);
    EXPECT_GT(l.cy, 2 * s.cy);
    // A deleted font that is still selected gives way to the system font.
    EXPECT_TRUE(DeleteObject(fl));
    EXPECT_FALSE(DeleteObject(fl));
    SIZE after{};
    EXPECT_TRUE(GetTextExtentPoint32A(dc, "Kelmora", 7, &after));
    EXPECT_GT(after.cx, 0);
    // The font handed back is the system font, not the deleted handle fl.
    EXPECT_EQ(SelectObject(dc, fs), GetStockObject(SYSTEM_FONT));
    // Deleting a stock object reports success but has no effect; the next line still gets it.
    EXPECT_TRUE(DeleteObject(GetStockObject(SYSTEM_FONT)));
    EXPECT_NE(GetStockObject(SYSTEM_FONT), nullptr);
    EXPECT_EQ(GetStockObject(99), nullptr);
    EXPECT_EQ(CreateFontIndirectA(nullptr), nullptr);
    EXPECT_TRUE(DeleteObject(fs));
}

} // namespace
