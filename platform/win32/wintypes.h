/* win32/wintypes.h: the scalar types, handles and small records of the Win32
 * subset that the engine calls. Only what the engine's callers use is here,
 * each declared from what those callers need.
 *
 * NOTE: handles are opaque pointers (64-bit); no handle ever passes through a
 * 32-bit integer. Message parameters are 64-bit like Win64's.
 */
#ifndef WIN32_WINTYPES_H
#define WIN32_WINTYPES_H

#include <cstdint>

typedef int BOOL;
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
typedef std::uint8_t BYTE;
typedef std::uint16_t WORD;
typedef std::uint32_t DWORD;
typedef std::uint32_t UINT;
typedef std::int32_t LONG;
typedef std::uintptr_t WPARAM;
typedef std::intptr_t LPARAM;
typedef std::intptr_t LRESULT;
typedef void* HANDLE;

/* Opaque handle types: each points at a record private to the layer. */
typedef struct W32window* HWND;
typedef struct W32dc* HDC;
typedef struct W32glrc* HGLRC;
typedef struct W32cursor* HCURSOR;
typedef void* HINSTANCE;

struct RECT {
    LONG left, top, right, bottom;
};
struct POINT {
    LONG x, y;
};

#define LOWORD(l) ((WORD)(((std::uintptr_t)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((std::uintptr_t)(l)) >> 16) & 0xffff))
#define MAKELONG(lo, hi) ((LONG)(((WORD)(lo)) | (((DWORD)((WORD)(hi))) << 16)))
#define MAKELPARAM(lo, hi) ((LPARAM)MAKELONG(lo, hi))

#endif
