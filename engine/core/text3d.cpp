/* core/text3d.cpp: 3D fonts and solid 3D text.
 *
 * A 3D font is a model file whose objects are named "char" and the decimal
 * character code; a text object is made by copying the object of every
 * character of a string, placing the copies side by side along x (one place
 * per character, blanks and characters the font lacks included, control
 * characters skipped) and merging them into one object named "text".
 *
 * Characters are indexed by their byte as an unsigned value, so codes above
 * 127 find their glyphs like any other.
 *
 * Fonts are on the universe's font list, newest first, until ZIZfont_delete
 * (the universe's deletion deletes them all).
 */
#include "core/text3d.h"

#include <cerrno>
#include <cctype>
#include <cstdio>
#include <initializer_list>
#include <cstdlib>
#include <cstring>

#include "core/lists.h"
#include "core/merge.h"
#include "core/modelio.h"
#include "core/object.h"
#include "core/objgeom.h"
#include "core/poly.h"
#include "core/universe.h"
#include "ziz/lists.h"
#include "ziz/object.h"
#include "ziz/services.h"
#include "ziz/settings.h"
#include "win32/system.h" // w32_fopen_regular

/* ---- Constants ---------------------------------------------------------- */

/* Names of character objects: this prefix, then the code in decimal. */
#define TEXT3D_PREFIX "char"
#define TEXT3D_PREFIX_LENGTH 4

/* Spacing of a loaded font as a multiple of its widest character. */
#define TEXT3D_SPACING 1.1f

/* Starting corners of the bounds, beyond any coordinate. */
#define TEXT3D_FAR 1e38f

/* Bytes below this are control characters and take no place in a text. */
#define TEXT3D_FIRST_PRINTING 32

/* ---- Helpers (prototypes) ----------------------------------------------- */

static int character_code(const ZIZobject* object);
static void free_objects(ZIZlistnode* objects);
static void unlink_font(ZIZfont* font);
static ZIZobject* place_copy(ZIZobject* glyph, float offset);

/* ---- Fonts -------------------------------------------------------------- */

/* The font file is NFF text, found along the model search path; its
 * objects are read unmerged, without principal axes, and kept off the
 * universe's object list as templates. */
ZIZfont* ZIZfont_load(const char* file) {
    if (file == nullptr || _ZIZuniverse_get() == nullptr) return nullptr;
    const char* found = _ZIZmodelio_get()->find(file);
    if (found == nullptr) {
        ZIZreport_warning("Couldn't find 3D font file %s\n", file);
        return nullptr;
    }
    /* The search's buffer is overwritten by the next search. */
    char* path = ZIZstring_dup(found);
    std::FILE* stream = w32_fopen_regular(path, "r");
    ZIZfree(path);
    if (stream == nullptr) return nullptr;
    ZIZpose view;
    ZIZlistnode* objects = _ZIZmodelio_get()->readnff(stream, file, &view, 1.0f, 0, 0, 0);
    std::fclose(stream);
    if (objects == nullptr) {
        ZIZreport_warning("File %s doesn't contain usable 3D letters\n", file);
        return nullptr;
    }
    for (ZIZlistnode* node = objects; node != nullptr; node = node->next)
        if (node->data != nullptr) _ZIZobject_unlink(static_cast<ZIZobject*>(node->data));
    return _ZIZfont_make(file, objects);
}

ZIZfont* _ZIZfont_make(const char* file, ZIZlistnode* objects) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (file == nullptr || universe == nullptr) return nullptr;
    ZIZfont* font = static_cast<ZIZfont*>(_ZIZmem_calloc(1, sizeof(ZIZfont)));
    font->objects = objects;
    for (int k = 0; k < 3; k++) {
        font->min[k] = TEXT3D_FAR;
        font->max[k] = -TEXT3D_FAR;
    }
    int usable = 0, others = 0;
    for (ZIZlistnode* node = objects; node != nullptr; node = node->next) {
        ZIZobject* object = static_cast<ZIZobject*>(node->data);
        const int code = object != nullptr ? character_code(object) : 0;
        if (code == 0) {
            others++;
            continue;
        }
        if (font->chars[code] != nullptr) {
            ZIZreport_warning("Font file %s contains more than one object for character %d\n", file,
                              code);
            continue;
        }
        font->chars[code] = object;
        float lo[3], hi[3];
        _ZIZobject_boxbounds(object, lo, hi);
        for (int k = 0; k < 3; k++) {
            if (lo[k] < font->min[k]) font->min[k] = lo[k];
            if (hi[k] > font->max[k]) font->max[k] = hi[k];
        }
        usable++;
    }
    if (usable == 0) {
        ZIZreport_warning("File %s doesn't contain any usable 3D letters\n", file);
        free_objects(objects);
        ZIZfree(font);
        return nullptr;
    }
    if (others > 0)
        ZIZreport_warning("Font file %s contains %d non-character objects\n", file, others);
    font->width = font->max[0] - font->min[0];
    font->spacing = TEXT3D_SPACING * font->width;
    font->next = universe->fonts;
    universe->fonts = font;
    return font;
}

void ZIZfont_delete(ZIZfont* font) {
    if (font == nullptr) return;
    unlink_font(font);
    free_objects(font->objects);
    ZIZfree(font);
}

float ZIZfont_getspacing(ZIZfont* font) {
    return font != nullptr ? font->spacing : 0.0f;
}

void ZIZfont_setspacing(ZIZfont* font, float spacing) {
    if (font != nullptr) font->spacing = spacing;
}

void ZIZfont_getbounds(ZIZfont* font, float out[6]) {
    if (font == nullptr || out == nullptr) return;
    std::memcpy(out, font->min, 3 * sizeof(float));
    std::memcpy(out + 3, font->max, 3 * sizeof(float));
}

u8 ZIZfont_haschar(ZIZfont* font, u8 character) {
    return font != nullptr && font->chars[character] != nullptr ? 1 : 0;
}

/* ---- Text --------------------------------------------------------------- */

/* The copies go to the head of a working list, so the head is the copy of
 * the last character placed; the merge gathers the rest into it. */
ZIZobject* ZIZtext_new(ZIZfont* font, const char* text) {
    if (font == nullptr || text == nullptr) return nullptr;
    ZIZlistnode* copies = nullptr;
    int place = 0;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c != 0; c++) {
        if (*c < TEXT3D_FIRST_PRINTING) continue;
        ZIZobject* glyph = font->chars[*c];
        if (glyph != nullptr) {
            ZIZobject* copy = place_copy(glyph, font->spacing * (float)place);
            if (copy != nullptr) copies = _ZIZlist_newnode(copies, copy);
        }
        place++;
    }
    if (copies == nullptr) return nullptr;
    if (copies->next != nullptr) (void)_ZIZobject_mergelist(copies, 0);
    ZIZobject* object = static_cast<ZIZobject*>(copies->data);
    _ZIZlist_free(copies);
    object->notedpose = object->pose;
    object->geometrypose = object->pose;
    ZIZobject_add(object);
    ZIZobject_setname(object, "text");
    return object;
}

/* ---- Geometry helpers --------------------------------------------------- */

void _ZIZobject_translatevertices(ZIZobject* object, const float v[3]) {
    bool moves = false;
    for (int k = 0; k < 3; k++)
        moves = moves || v[k] >= ZIZ_TOLERANCE || v[k] <= -ZIZ_TOLERANCE;
    if (!moves) return;
    for (ZIZvertex* list : {object->vertices, object->refverts})
        for (ZIZvertex* vertex = list; vertex != nullptr; vertex = vertex->next)
            for (int k = 0; k < 3; k++)
                vertex->position[k] += v[k];
    for (ZIZpoly* poly = object->polys; poly != nullptr; poly = poly->next) {
        (void)_ZIZpoly_computeextent(poly, nullptr);
        std::memcpy(poly->refcentroid, poly->centroid, sizeof poly->refcentroid);
        poly->plane = poly->normal[0] * poly->centroid[0] + poly->normal[1] * poly->centroid[1] +
                      poly->normal[2] * poly->centroid[2];
    }
}

void _ZIZobject_boxbounds(const ZIZobject* object, float min[3], float max[3]) {
    for (int k = 0; k < 3; k++) {
        min[k] = object->corners[0][k];
        max[k] = object->corners[0][k];
    }
    for (const float* corner : object->corners) {
        for (int k = 0; k < 3; k++) {
            if (corner[k] < min[k]) min[k] = corner[k];
            if (corner[k] > max[k]) max[k] = corner[k];
        }
    }
}

/* ---- Helpers ------------------------------------------------------------ */

/* The code of a character object: its name is "char", a decimal digit and
 * whatever the standard conversion reads from there, in 1 to 255; 0 for any
 * other object. */
static int character_code(const ZIZobject* object) {
    const char* name = object->name;
    if (name == nullptr || std::strncmp(name, TEXT3D_PREFIX, TEXT3D_PREFIX_LENGTH) != 0) return 0;
    const char* digits = name + TEXT3D_PREFIX_LENGTH;
    if (!std::isdigit(static_cast<unsigned char>(*digits))) return 0;
    errno = 0;
    const long code = std::strtol(digits, nullptr, 10);
    if (errno != 0 || code < 1 || code > 255) return 0;
    return (int)code;
}

/* Frees every object of the list (templates on no list of the universe)
 * and the nodes. */
static void free_objects(ZIZlistnode* objects) {
    for (ZIZlistnode* node = objects; node != nullptr; node = node->next)
        _ZIZobject_free(static_cast<ZIZobject*>(node->data));
    _ZIZlist_free(objects);
}

static void unlink_font(ZIZfont* font) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe == nullptr) return;
    for (ZIZfont** link = &universe->fonts; *link != nullptr; link = &(*link)->next) {
        if (*link == font) {
            *link = font->next;
            return;
        }
    }
}

/* A copy of the glyph moved offset along x, its frame fitted to its
 * vertices and its noted pose set to its pose. */
static ZIZobject* place_copy(ZIZobject* glyph, float offset) {
    ZIZobject* copy = ZIZobject_copy(glyph);
    if (copy == nullptr) return nullptr;
    const float v[3] = {offset, 0.0f, 0.0f};
    _ZIZobject_translatevertices(copy, v);
    _ZIZobject_fitbounds(copy, 0);
    copy->notedpose = copy->pose;
    return copy;
}
