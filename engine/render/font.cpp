/* render/font.cpp: the bitmap fonts and the overlay text (see font.h).
 *
 * A font is a font object (stock or made from the font list) and the base
 * of 255 display lists, list base + c drawing the glyph of character code c
 * for c = 0 to 254. Text is drawn by calling the lists of its bytes; a byte
 * 255 has no list of its own (base + 255 may be any other list, even
 * another font's first glyph or an object's display list), so it is
 * skipped.
 */
#include "render/font.h"

#include <GL/gl.h>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "render/draw.h"
#include "win32/system.h"
#include "win32/wgl.h"
#include "win32/wingdi.h"
#include "ziz/render.h"
#include "ziz/services.h"

/* ---- Constants ---------------------------------------------------------- */

/* The byte that has no glyph list. */
#define FONT_NO_GLYPH 255

/* The stock fonts made when there is no font list, in index order; the
 * last one (the system font) becomes the current font. */
static const int STOCK_FONTS[] = {ANSI_FIXED_FONT, ANSI_VAR_FONT,     DEVICE_DEFAULT_FONT,
                                  OEM_FIXED_FONT,  SYSTEM_FIXED_FONT, SYSTEM_FONT};

/* ---- Module state ------------------------------------------------------- */

/* The fonts belong to the one rendering context and live as long as it
 * does; _ZIZfonts_forget empties the table when the context goes (and for
 * tests). Invariant: entries 0 .. count - 1 are in use. */
static struct {
    struct {
        HGDIOBJ object; /* the font selected for this index */
        u8 owned;       /* 1: made from the font list, freed with DeleteObject */
        u32 base;       /* first of its 255 glyph lists */
    } fonts[ZIZ_MAX_FONTS];
    int count;   /* fonts made */
    u32 current; /* list base of the current font; 0 when there is none */
} FONTS;

/* A font-list reader over a text: the face name being gathered, and the
 * size of the last complete entry (a digit word right after an entry takes
 * it). */
struct FontScan {
    const char* p;  /* the next character to read */
    bool haveentry; /* an entry has been completed */
    s32 lastsize;   /* its size */
};

/* ---- Helpers (prototypes) ----------------------------------------------- */

static bool next_word(FontScan* scan, std::string* word);
static bool next_entry(FontScan* scan, _ZIZfontentry* entry);
static void set_entry(_ZIZfontentry* entry, const std::string& face, s32 size);
static s32 read_size(const std::string& word);
static void make_stock_fonts(ZIZwindow* window);
static void make_font(ZIZwindow* window, const _ZIZfontentry* entry);
static bool read_file(std::FILE* file, std::string* text);

/* ---- Making the fonts --------------------------------------------------- */

void _ZIZfonts_create(ZIZwindow* window) {
    if (window == nullptr) return;
    // Only a regular file is a font list: a FIFO or a directory of that
    // name must not stall the universe's creation.
    std::FILE* file = w32_fopen_regular(ZIZ_FONT_FILE, "r");
    std::string text;
    const bool read = file != nullptr && read_file(file, &text);
    if (file != nullptr) std::fclose(file);
    _ZIZfonts_make(window, read ? text.c_str() : nullptr);
}

void _ZIZfonts_make(ZIZwindow* window, const char* list) {
    if (window == nullptr) return;
    _ZIZfonts_forget();
    if (list != nullptr) {
        FontScan scan{list, false, 0};
        _ZIZfontentry entry;
        while (FONTS.count < ZIZ_MAX_FONTS && next_entry(&scan, &entry))
            make_font(window, &entry);
    }
    // A list that gave no font (empty, unreadable, every entry refused)
    // would leave the overlay text without any font at all.
    if (FONTS.count == 0) make_stock_fonts(window);
}

int _ZIZfonts_count() {
    return FONTS.count;
}

u32 _ZIZfonts_currentbase() {
    return FONTS.current;
}

void _ZIZfonts_forget() {
    const bool current = FONTS.count > 0 && _ZIZgl_ensurecurrent();
    for (int i = 0; i < FONTS.count; i++) {
        if (current && FONTS.fonts[i].base != 0)
            glDeleteLists(FONTS.fonts[i].base, ZIZ_FONT_GLYPHS);
        if (FONTS.fonts[i].owned) (void)DeleteObject(FONTS.fonts[i].object);
    }
    std::memset(&FONTS, 0, sizeof FONTS);
}

int _ZIZfonts_parse(const char* text, _ZIZfontentry* out, int max) {
    if (text == nullptr || out == nullptr) return 0;
    FontScan scan{text, false, 0};
    int n = 0;
    while (n < max && next_entry(&scan, &out[n]))
        n++;
    return n;
}

/* ---- Text --------------------------------------------------------------- */

void ZIZdraw2d_setfont(ZIZwindow* window, int index) {
    if (window == nullptr || index < 0 || index >= FONTS.count) return;
    FONTS.current = FONTS.fonts[index].base;
    (void)SelectObject(window->dc, FONTS.fonts[index].object);
}

void ZIZdraw2d_text(ZIZwindow* window, float x, float y, const char* text) {
    if (window == nullptr || text == nullptr || FONTS.count == 0 || FONTS.current == 0) return;
    glRasterPos2f(x, y);
    glListBase(FONTS.current);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        const unsigned char* run = p;
        while (*p != 0 && *p != FONT_NO_GLYPH)
            p++;
        if (p > run) glCallLists((GLsizei)(p - run), GL_UNSIGNED_BYTE, run);
        while (*p == FONT_NO_GLYPH)
            p++;
    }
    glListBase(0);
}

void ZIZdraw2d_textextent(ZIZwindow* window, const char* text, float* width, float* height) {
    if (window == nullptr || text == nullptr) return;
    SIZE size{0, 0};
    const size_t length = std::strlen(text);
    if (!GetTextExtentPoint32A(window->dc, text, length > INT_MAX ? INT_MAX : (int)length, &size))
        return;
    if (width != nullptr) *width = window->width > 0 ? (float)size.cx / (float)window->width : 0.0f;
    if (height != nullptr)
        *height = window->height > 0 ? (float)size.cy / (float)window->height : 0.0f;
}

/* ---- Helpers ------------------------------------------------------------ */

/* The next whitespace-separated word; false at the end of the text. */
static bool next_word(FontScan* scan, std::string* word) {
    const char* p = scan->p;
    while (*p != 0 && std::isspace((unsigned char)*p))
        p++;
    if (*p == 0) {
        scan->p = p;
        return false;
    }
    const char* start = p;
    while (*p != 0 && !std::isspace((unsigned char)*p))
        p++;
    word->assign(start, (size_t)(p - start));
    scan->p = p;
    return true;
}

/* The next complete entry of the font list; false when only words without
 * a size (or nothing) remain. */
static bool next_entry(FontScan* scan, _ZIZfontentry* entry) {
    std::string face, word;
    while (next_word(scan, &word)) {
        const bool digit = std::isdigit((unsigned char)word[0]) != 0;
        if (face.empty()) {
            if (digit && scan->haveentry) {
                set_entry(entry, word, scan->lastsize);
                return true;
            }
            face = word;
        } else if (digit) {
            scan->lastsize = read_size(word);
            scan->haveentry = true;
            set_entry(entry, face, scan->lastsize);
            return true;
        } else if (face.size() <= ZIZ_FONT_FACEMAX) {
            face += ' ';
            face += word;
        }
    }
    return false;
}

static void set_entry(_ZIZfontentry* entry, const std::string& face, s32 size) {
    const size_t n = face.size() < ZIZ_FONT_FACEMAX ? face.size() : ZIZ_FONT_FACEMAX;
    std::memcpy(entry->face, face.data(), n);
    entry->face[n] = 0;
    entry->size = size;
}

/* The decimal integer at the start of the word, held to the int range. */
static s32 read_size(const std::string& word) {
    long value = std::strtol(word.c_str(), nullptr, 10);
    if (value > INT_MAX) value = INT_MAX;
    return (s32)value;
}

static void make_stock_fonts(ZIZwindow* window) {
    for (int stock : STOCK_FONTS) {
        const GLuint base = glGenLists(ZIZ_FONT_GLYPHS);
        HGDIOBJ object = GetStockObject(stock);
        (void)SelectObject(window->dc, object);
        if (base != 0) (void)wglUseFontBitmapsA(window->dc, 0, ZIZ_FONT_GLYPHS, base);
        FONTS.fonts[FONTS.count].object = object;
        FONTS.fonts[FONTS.count].owned = 0;
        FONTS.fonts[FONTS.count].base = base;
        FONTS.count++;
        FONTS.current = base;
    }
}

static void make_font(ZIZwindow* window, const _ZIZfontentry* entry) {
    // Glyph bitmaps grow with the square of the size: a height past the
    // limit would take gigabytes and seconds for text no window can show.
    if (entry->size < 0 || entry->size > ZIZ_FONT_MAXSIZE) {
        ZIZreport_warning("Couldn't create font(font:%s, size%d)\n", entry->face, (int)entry->size);
        return;
    }
    LOGFONTA request;
    std::memset(&request, 0, sizeof request);
    request.lfHeight = entry->size;
    std::memcpy(request.lfFaceName, entry->face, sizeof entry->face);
    HFONT font = CreateFontIndirectA(&request);
    const GLuint base = font != nullptr ? glGenLists(ZIZ_FONT_GLYPHS) : 0;
    if (base == 0) {
        if (font != nullptr) (void)DeleteObject(font);
        ZIZreport_warning("Couldn't create font(font:%s, size%d)\n", entry->face, (int)entry->size);
        return;
    }
    (void)SelectObject(window->dc, font);
    (void)wglUseFontBitmapsA(window->dc, 0, ZIZ_FONT_GLYPHS, base);
    FONTS.fonts[FONTS.count].object = font;
    FONTS.fonts[FONTS.count].owned = 1;
    FONTS.fonts[FONTS.count].base = base;
    FONTS.count++;
    FONTS.current = base;
}

/* The whole file as text; it is read in pieces, so memory follows the
 * file's real length. */
static bool read_file(std::FILE* file, std::string* text) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text->append(buffer, n);
    return !std::ferror(file);
}
