/* win32/wingdi.h: the GDI subset that the engine's OpenGL windows call:
 * pixel formats of a window's device context, the buffer swap, and fonts
 * (stock and logical) selected into a device context for bitmap text.
 *
 * Provided (meanings the engine relies on):
 *   ChoosePixelFormat, SetPixelFormat, GetPixelFormat, DescribePixelFormat
 *       every window offers exactly one format, number 1: double-buffered
 *       true-colour RGBA (8 bits per component), 24 depth bits, drawn by
 *       OpenGL. It never needs a palette. A format is set once per window.
 *   SwapBuffers    shows the back buffer; the pre-swap test hook runs first.
 *   GetStockObject (the six stock fonts), CreateFontIndirectA, SelectObject,
 *   DeleteObject, GetTextExtentPoint32A.
 *
 * Characters of the narrow strings are Latin-1.
 */
#ifndef WIN32_WINGDI_H
#define WIN32_WINGDI_H

#include "win32/wintypes.h"

/* ---- Pixel formats ------------------------------------------------------ */

/* A pixel format as the engine asks for one and as DescribePixelFormat tells
 * it. 40 bytes. Shifts are bit positions of the component in a pixel. */
struct PIXELFORMATDESCRIPTOR {
    WORD nSize;
    WORD nVersion;
    DWORD dwFlags;
    BYTE iPixelType;
    BYTE cColorBits;
    BYTE cRedBits;
    BYTE cRedShift;
    BYTE cGreenBits;
    BYTE cGreenShift;
    BYTE cBlueBits;
    BYTE cBlueShift;
    BYTE cAlphaBits;
    BYTE cAlphaShift;
    BYTE cAccumBits;
    BYTE cAccumRedBits;
    BYTE cAccumGreenBits;
    BYTE cAccumBlueBits;
    BYTE cAccumAlphaBits;
    BYTE cDepthBits;
    BYTE cStencilBits;
    BYTE cAuxBuffers;
    BYTE iLayerType;
    BYTE bReserved;
    DWORD dwLayerMask;
    DWORD dwVisibleMask;
    DWORD dwDamageMask;
};
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40, "a pixel format descriptor is 40 bytes");

/* dwFlags bits. */
#define PFD_DOUBLEBUFFER 0x00000001
#define PFD_STEREO 0x00000002
#define PFD_DRAW_TO_WINDOW 0x00000004
#define PFD_SUPPORT_OPENGL 0x00000020
#define PFD_NEED_PALETTE 0x00000080

/* iPixelType and iLayerType values. */
#define PFD_TYPE_RGBA 0
#define PFD_TYPE_COLORINDEX 1
#define PFD_MAIN_PLANE 0

/* The number of the format that best matches the request (always 1 here);
 * 0 for a device context that is not a live window's or a null request. */
int ChoosePixelFormat(HDC hdc, const PIXELFORMATDESCRIPTOR* pfd);

/* While set, ChoosePixelFormat finds no format, as on a display without
 * OpenGL. For tests. */
void w32_refuse_pixelformat(BOOL refuse);

/* Sets the format of the window's device context. FALSE for an unknown
 * format, a dead window, or a window that already has another format. */
BOOL SetPixelFormat(HDC hdc, int format, const PIXELFORMATDESCRIPTOR* pfd);

/* The format set on the device context; 0 when none is set (or dead). */
int GetPixelFormat(HDC hdc);

/* Fills *pfd (when not null and bytes is large enough) with the description
 * of format number `format` and returns the highest format number (1); 0
 * for a dead device context or, with a record to fill, an unknown format. */
int DescribePixelFormat(HDC hdc, int format, UINT bytes, PIXELFORMATDESCRIPTOR* pfd);

/* Finishes the frame of the window: runs the pre-swap test hook, then shows
 * the back buffer (a window not yet on screen has nothing to show and skips
 * that step). FALSE for a dead device context. */
BOOL SwapBuffers(HDC hdc);

/* TEST HOOK: when set, SwapBuffers calls it with the device context just
 * before the buffers are exchanged, while the drawing context is still
 * current; a test reads the back buffer there with glReadPixels. Null in the
 * program; the only replaceable global of this file. */
typedef void (*W32PRESWAPHOOK)(HDC hdc);
extern W32PRESWAPHOOK w32_preswap_hook;

/* ---- Fonts -------------------------------------------------------------- */

typedef void* HGDIOBJ;
typedef struct W32font* HFONT;

/* Stock font numbers of GetStockObject. */
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define SYSTEM_FIXED_FONT 16

/* A logical font request. lfHeight > 0: cell height in pixels; < 0:
 * character height; 0: the default size. Of the other fields only the
 * weight (700 bold) and the italic flag are used. */
#define LF_FACESIZE 32
struct LOGFONTA {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char lfFaceName[LF_FACESIZE];
};

struct SIZE {
    LONG cx, cy;
};

/* GetDeviceCaps index: the display's vertical refresh rate in hertz. */
#define VREFRESH 116

/* A device capability: VREFRESH gives the refresh rate of the screen the
 * device context's window is on (the primary screen for a null context),
 * rounded to whole hertz; 0 or 1 when the display gives none, as Win32's
 * "hardware default". Other indices give 0. */
int GetDeviceCaps(HDC hdc, int index);

/* A stock object: the six stock fonts; null for any other number or without
 * a display. Stock objects are never freed. */
HGDIOBJ GetStockObject(int which);

/* A font made from the request (the nearest installed face, as Win32's font
 * mapper gives); null for a null request or without a display. Free it with
 * DeleteObject. The face name is read up to its terminator or 32 bytes. */
HFONT CreateFontIndirectA(const LOGFONTA* font);

/* Selects a font into the device context and returns the one selected
 * before (the system font at first); null when either handle is not a live
 * one. */
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);

/* Frees a font made by CreateFontIndirectA; a device context that still has
 * it selected falls back to the system font. TRUE for stock objects (kept)
 * and freed fonts; FALSE for anything else. */
BOOL DeleteObject(HGDIOBJ object);

/* The width of the first `length` characters in the device context's font
 * and the font's line height, in pixels. FALSE for a dead device context or
 * a null text or result. */
BOOL GetTextExtentPoint32A(HDC hdc, const char* text, int length, SIZE* size);

#endif
