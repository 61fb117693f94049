/* render/font.h: the bitmap fonts of the overlay text.
 *
 * The fonts are made once for the life of the rendering context, on the
 * base window's device context: from the font list "font.ziz" in the
 * current directory when it exists (face names and sizes), else the six
 * stock fonts. Each font is a font handle and the base of 255 display lists,
 * one glyph for each character code 0 to 254. The text operations of
 * ziz/render.h (ZIZdraw2d_setfont, ZIZdraw2d_text, ZIZdraw2d_textextent)
 * are here.
 */
#ifndef RENDER_FONT_H
#define RENDER_FONT_H

#include "ziz/records.h"
#include "ziz/window.h"

/* The most fonts kept; later entries of the font list are ignored. */
#define ZIZ_MAX_FONTS 256

/* Glyph lists per font: character codes 0 to 254. */
#define ZIZ_FONT_GLYPHS 255

/* Longest face name taken from the font list; longer names are cut. */
#define ZIZ_FONT_FACEMAX 31

/* The font list file, read from the current directory. */
#define ZIZ_FONT_FILE "font.ziz"

/* Largest font height the list may ask for, in pixels. */
#define ZIZ_FONT_MAXSIZE 128

/* Makes the fonts of the font list file on the window's device context
 * (the engine's context must be current on it), as _ZIZfonts_make. A list
 * that is missing, no regular file or unreadable makes the stock fonts.
 * Null: nothing. */
void _ZIZfonts_create(ZIZwindow* window);

/* Makes the fonts of a font list text (see _ZIZfonts_parse), replacing any
 * made before. A font that cannot be made, or whose size is past
 * ZIZ_FONT_MAXSIZE, is reported ("Couldn't create font(font:%s, size%d)\n")
 * and gets no index. When no font was made (null or empty list, every entry
 * refused) the six stock fonts are made instead, the last of them current.
 * Null window: nothing. */
void _ZIZfonts_make(ZIZwindow* window, const char* list);

/* The number of fonts made. */
int _ZIZfonts_count();

/* The display-list base of the current font; 0 when there is none. */
u32 _ZIZfonts_currentbase();

/* Forgets every font (their lists die with the context; the fonts made from
 * the list are freed). Called when the context is deleted, and by tests. */
void _ZIZfonts_forget();

/* One entry of a font list: a face name and a size. */
struct _ZIZfontentry {
    char face[ZIZ_FONT_FACEMAX + 1]; /* at most 31 characters, terminated */
    s32 size;                        /* the height asked for */
};
static_assert(std::is_trivial_v<_ZIZfontentry>);

/* Splits the text of a font list into entries: whitespace-separated words;
 * one or more words form the face name (joined with single blanks) up to a
 * word that begins with a digit, the size (a decimal integer). A word that
 * begins with a digit directly after a complete entry is a face name of its
 * own and makes an entry at once with the previous size. Words left at the
 * end without a size are ignored. Writes at most max entries into out and
 * returns how many. */
int _ZIZfonts_parse(const char* text, _ZIZfontentry* out, int max);

#endif
