/* win32/wgl.h: the WGL subset that binds OpenGL to the engine's windows:
 * rendering contexts, making one current on a window's device context,
 * entry-point lookup, and bitmap-font display lists.
 *
 * Provided (meanings the engine relies on):
 *   wglCreateContext      a compatibility-profile context of the layer's one
 *                         format (see winuser.h's windows and wingdi.h's
 *                         pixel format); it can be made current on every
 *                         window, which is how one context serves them all;
 *   wglDeleteContext, wglMakeCurrent (a null context makes none current),
 *   wglGetCurrentContext, wglGetCurrentDC, wglGetProcAddress,
 *   wglUseFontBitmapsA    one glBitmap display list per character, made from
 *                         glyphs that Qt rasterises in the device context's
 *                         font (Latin-1 codes).
 *
 * OpenGL itself is called directly (OpenGL 1.1 through the system library).
 */
#ifndef WIN32_WGL_H
#define WIN32_WGL_H

#include "win32/wintypes.h"

/* An OpenGL entry point as wglGetProcAddress returns it. */
typedef void (*PROC)(void);

/* A rendering context for windows of the device context's format; null
 * when the device context is dead, has no pixel format, or OpenGL refuses. */
HGLRC wglCreateContext(HDC hdc);

/* Frees a context, first making it not current. FALSE for an unknown one. */
BOOL wglDeleteContext(HGLRC context);

/* Makes the context current on the window of the device context. A null
 * context makes no context current (the device context is then ignored).
 * FALSE for a dead device context, one without a pixel format, an unknown
 * context, or a refusal of OpenGL; the previous state then stays. */
BOOL wglMakeCurrent(HDC hdc, HGLRC context);

/* The context made current by wglMakeCurrent and its device context; null
 * when none is current (or another part of the program made its own
 * context current since). */
HGLRC wglGetCurrentContext();
HDC wglGetCurrentDC();

/* The address of an OpenGL function of the current context; null when no
 * context is current or the function is unknown. */
PROC wglGetProcAddress(const char* name);

/* Makes display lists list_base .. list_base + count - 1, list i drawing the
 * glyph of character first + i in the device context's font with glBitmap:
 * origin on the baseline at the glyph's left, the raster position advanced
 * by the character's width. The context must be current. FALSE for a dead
 * device context or when no context is current. */
BOOL wglUseFontBitmapsA(HDC hdc, DWORD first, DWORD count, DWORD list_base);

/* Frees every context and makes none current. For tests. */
void w32_gl_reset();

/* While set, wglCreateContext refuses, as OpenGL does when it has no room
 * or no driver. For tests. */
void w32_gl_refusecontext(BOOL refuse);

#endif
