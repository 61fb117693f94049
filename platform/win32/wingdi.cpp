/* win32/wingdi.cpp: pixel formats, the buffer swap and fonts of the windows'
 * device contexts. See wingdi.h.
 *
 * The one pixel format is the layer's surface format (w32_gl_format): every
 * window already has it when it is made, so setting a format only records
 * that the caller chose it, which wglMakeCurrent and wglCreateContext check
 * as Win32 does.
 */
#include "win32/wingdi.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "win32/qtapp.h"
#include "win32/winqt.h"

/* The only pixel format number a window offers. */
#define W32_PIXELFORMAT 1

/* A font handle: the Qt font it stands for. */
struct W32font {
    QFont font;
};

/* A stock font: its number and how it is made. */
struct W32stock {
    int which;
    bool fixed; /* fixed pitch */
    int pixels; /* cell height */
    bool bold;
};

/* Sizes close to the stock fonts of a usual desktop: 13-pixel text faces,
 * a bold 16-pixel system font. */
static const W32stock s_stocks[] = {
    {OEM_FIXED_FONT, true, 13, false},      {ANSI_FIXED_FONT, true, 13, false},
    {ANSI_VAR_FONT, false, 13, false},      {SYSTEM_FONT, false, 16, true},
    {DEVICE_DEFAULT_FONT, false, 16, true}, {SYSTEM_FIXED_FONT, true, 15, false},
};
#define W32_STOCKS (int)(sizeof(s_stocks) / sizeof(s_stocks[0]))

W32PRESWAPHOOK w32_preswap_hook = nullptr;

/* Fonts of this process: the stock ones (made on first use, never freed)
 * and those made by CreateFontIndirectA until DeleteObject. One process,
 * one set. */
static struct {
    W32font* stock[W32_STOCKS]; /* by index of s_stocks; null until first used */
    std::vector<W32font*> made; /* live fonts of CreateFontIndirectA */
} s_gdi;

static W32font* stock_font(int which);
static W32font* live_font(HGDIOBJ object);
static bool is_stock(HGDIOBJ object);

/* ---- Pixel formats ------------------------------------------------------ */

/* Set by tests to stand for a display that has no format OpenGL can use. */
static bool s_refuse_pixelformat = false;

void w32_refuse_pixelformat(BOOL refuse) {
    s_refuse_pixelformat = refuse != FALSE;
}

int ChoosePixelFormat(HDC hdc, const PIXELFORMATDESCRIPTOR* pfd) {
    if (w32_dc_window(hdc) == nullptr || pfd == nullptr || s_refuse_pixelformat) return 0;
    return W32_PIXELFORMAT;
}

BOOL SetPixelFormat(HDC hdc, int format, const PIXELFORMATDESCRIPTOR* pfd) {
    W32window* w = w32_dc_window(hdc);
    if (w == nullptr || format != W32_PIXELFORMAT) return FALSE;
    if (w->dc.pixelformat != 0 && w->dc.pixelformat != format) return FALSE;
    w->dc.pixelformat = format;
    return TRUE;
}

int GetPixelFormat(HDC hdc) {
    W32window* w = w32_dc_window(hdc);
    return w != nullptr ? w->dc.pixelformat : 0;
}

int DescribePixelFormat(HDC hdc, int format, UINT bytes, PIXELFORMATDESCRIPTOR* pfd) {
    if (w32_dc_window(hdc) == nullptr) return 0;
    if (pfd == nullptr) return W32_PIXELFORMAT;
    if (format != W32_PIXELFORMAT) return 0;
    if (bytes < sizeof(PIXELFORMATDESCRIPTOR)) return W32_PIXELFORMAT;
    const QSurfaceFormat f = w32_gl_format();
    PIXELFORMATDESCRIPTOR d;
    std::memset(&d, 0, sizeof d);
    d.nSize = sizeof d;
    d.nVersion = 1;
    d.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    d.iPixelType = PFD_TYPE_RGBA;
    d.cRedBits = (BYTE)f.redBufferSize();
    d.cGreenBits = (BYTE)f.greenBufferSize();
    d.cBlueBits = (BYTE)f.blueBufferSize();
    d.cColorBits = (BYTE)(d.cRedBits + d.cGreenBits + d.cBlueBits);
    d.cBlueShift = 0;
    d.cGreenShift = d.cBlueBits;
    d.cRedShift = (BYTE)(d.cBlueBits + d.cGreenBits);
    d.cDepthBits = (BYTE)f.depthBufferSize();
    d.iLayerType = PFD_MAIN_PLANE;
    *pfd = d;
    return W32_PIXELFORMAT;
}

BOOL SwapBuffers(HDC hdc) {
    W32window* w = w32_dc_window(hdc);
    if (w == nullptr) return FALSE;
    if (w32_preswap_hook != nullptr) w32_preswap_hook(hdc);
    QOpenGLContext* context = QOpenGLContext::currentContext();
    // A window that is not on screen yet has no front buffer to show.
    if (context != nullptr && w->isExposed()) context->swapBuffers(w);
    return TRUE;
}

/* ---- Fonts -------------------------------------------------------------- */

HGDIOBJ GetStockObject(int which) {
    return stock_font(which);
}

HFONT CreateFontIndirectA(const LOGFONTA* request) {
    if (request == nullptr || !w32_ensure_app()) return nullptr;
    const char* face = request->lfFaceName;
    const size_t length = strnlen(face, LF_FACESIZE);
    QFont font(QString::fromLatin1(face, (qsizetype)length));
    if (request->lfHeight != 0)
        font.setPixelSize(std::max(1, (int)std::abs((long)request->lfHeight)));
    else
        font.setPixelSize(13);
    font.setBold(request->lfWeight >= 600);
    font.setItalic(request->lfItalic != 0);
    auto* made = new W32font{font};
    s_gdi.made.push_back(made);
    return made;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
    W32window* w = w32_dc_window(hdc);
    W32font* font = live_font(object);
    if (w == nullptr || font == nullptr) return nullptr;
    W32font* before = live_font(w->dc.font);
    if (before == nullptr) before = stock_font(SYSTEM_FONT);
    w->dc.font = font;
    return before;
}

BOOL DeleteObject(HGDIOBJ object) {
    if (object != nullptr && is_stock(object)) return TRUE;
    for (auto it = s_gdi.made.begin(); it != s_gdi.made.end(); ++it) {
        if (*it == object) {
            delete *it;
            s_gdi.made.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

BOOL GetTextExtentPoint32A(HDC hdc, const char* text, int length, SIZE* size) {
    if (w32_dc_window(hdc) == nullptr || text == nullptr || size == nullptr || length < 0)
        return FALSE;
    const QFontMetrics metrics(w32_dc_font(hdc));
    size->cx = metrics.horizontalAdvance(QString::fromLatin1(text, length));
    size->cy = metrics.height();
    return TRUE;
}

QFont w32_dc_font(HDC hdc) {
    W32window* w = w32_dc_window(hdc);
    W32font* font = w != nullptr ? live_font(w->dc.font) : nullptr;
    if (font == nullptr) font = stock_font(SYSTEM_FONT);
    QFont f = font != nullptr ? font->font : QFont();
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

/* ---- Helpers ------------------------------------------------------------ */

/* The stock font of that number, made on first use; null for other numbers
 * or without a display. */
static W32font* stock_font(int which) {
    for (int i = 0; i < W32_STOCKS; i++) {
        if (s_stocks[i].which != which) continue;
        if (s_gdi.stock[i] == nullptr) {
            if (!w32_ensure_app()) return nullptr;
            QFont f = QFontDatabase::systemFont(s_stocks[i].fixed ? QFontDatabase::FixedFont
                                                                  : QFontDatabase::GeneralFont);
            f.setPixelSize(s_stocks[i].pixels);
            f.setBold(s_stocks[i].bold);
            s_gdi.stock[i] = new W32font{f};
        }
        return s_gdi.stock[i];
    }
    return nullptr;
}

/* The font of a handle when it is a stock font or a made one not yet
 * deleted; null otherwise (a deleted font is never dereferenced). */
static W32font* live_font(HGDIOBJ object) {
    if (object == nullptr) return nullptr;
    for (W32font* f : s_gdi.stock)
        if (f != nullptr && f == object) return f;
    for (W32font* f : s_gdi.made)
        if (f == object) return f;
    return nullptr;
}

static bool is_stock(HGDIOBJ object) {
    for (W32font* f : s_gdi.stock)
        if (f != nullptr && f == object) return true;
    return false;
}

/* ---- Device capabilities ------------------------------------------------ */

int GetDeviceCaps(HDC hdc, int index) {
    if (index != VREFRESH || !w32_ensure_app()) return 0;
    QScreen* screen = nullptr;
    if (W32window* window = w32_dc_window(hdc)) screen = window->screen();
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return 0;
    const double hz = screen->refreshRate();
    return std::isfinite(hz) && hz >= 1.0 && hz < 1000.0 ? (int)std::lround(hz) : 0;
}
