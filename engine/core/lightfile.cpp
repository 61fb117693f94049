/* core/lightfile.cpp: light files, a text form of a set of lights and the
 * ambient light.
 *
 *   // DavuvOdirAzo light file
 *   directed dir 0.000000 0.000000 1.000000 int 1.000000 rgb 0xffffff
 *   point pos 0.000000 5.000000 0.000000 int 0.500000 rgb 0xff0000
 *           att 1.000000 0.000000 0.000000
 *   spot pos 0 0 0 dir 0 0 1
 *           int 1 angle 30 exp 0 rgb 0xffffff
 *           att 1 0 0
 *   ambient int 0.400000 rgb 0xffffff
 *
 * A light starts with its kind (its first letter decides: P point, S spot,
 * D directed, A ambient; a number starts an old-style directed light:
 * position, direction, intensity) followed by keywords with their values,
 * in any order, over as many lines as it likes; a line whose first token
 * starts with one of the four kind letters ends it. Comments run from "//"
 * to the end of the line. Reading goes through the engine's one line
 * tokenizer, whose error report shows the line and a caret.
 *
 * What the reader promises for bad input: it never fails once the file is
 * open; every problem gets a warning and reading goes on with the next
 * token; a value that cannot be read (missing, malformed or not a finite
 * number) ends the light it belongs to without making it. Nothing is
 * allocated beyond the tokenizer's one reader, and every loop consumes a
 * token, so any file ends.
 */
#include "core/lightfile.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/universe.h"
#include "ziz/light.h"
#include "ziz/services.h"
#include "ziz/universe.h"
#include "win32/system.h" // w32_fopen_regular, w32_save_open

/* ---- Constants ---------------------------------------------------------- */

/* First line of every light file written. */
#define LIGHTFILE_HEADER "// DavuvOdirAzo light file\n"

/* Comment marker of light files. */
#define LIGHTFILE_COMMENT "//"

/* Degrees to radians and back, with the single-precision pi. */
#define LIGHTFILE_TORADIANS 0.017453292f
#define LIGHTFILE_PI 3.1415927f

/* Spot cone limits in the file: degrees, or radians after "anglerad". */
#define LIGHTFILE_MAX_DEGREES 90.0f
#define LIGHTFILE_MAX_RADIANS 1.5707964f

/* ---- Types -------------------------------------------------------------- */

/* What a light of the new style has been given so far. */
struct LightValues {
    float pos[3], dir[3], intensity, angle, exponent, att[3];
    u8 r, g, b;
    bool haspos, hasdir, hasint, hasangle, hasexp, hasrgb, hasatt;
    bool radians; /* "anglerad" was given: every angle value is radians */
    bool made;    /* the light was made (or refused): required values are final */
};

enum LightKind { KIND_POINT, KIND_SPOT, KIND_DIRECTED, KIND_AMBIENT };

/* ---- Helpers (prototypes) ----------------------------------------------- */

static void read_kind(_ZIZtoken_reader* reader, LightKind kind);
static bool read_keyword(_ZIZtoken_reader* reader, LightKind kind, const char* token, LightValues* v,
                         bool* known);
static bool read_floats(_ZIZtoken_reader* reader, float* values, int n, const char* label);
static bool ends_light(const _ZIZtoken_reader* reader, const char* token);
static bool complete(LightKind kind, const LightValues* v);
static ZIZlight* make_light(LightKind kind, LightValues* v);
static void finish_light(LightKind kind, const LightValues* v, ZIZlight* light);
static void warn_missing(LightKind kind, const LightValues* v);
static bool write_light(std::FILE* file, ZIZlight* light);

/* ---- Saving ------------------------------------------------------------- */

/* The lights that are on, newest first, then the ambient light, through
 * the one save routine. A name that cannot be saved to is refused with its
 * reason; a failed write is reported and gives 0, the old file left as it
 * was. */
u8 ZIZlight_save(const char* file) {
    if (file == nullptr) return 0;
    W32SaveFile save;
    std::string why;
    if (!w32_save_open(&save, file, &why)) {
        ZIZreport_warning("%s\n", why.c_str());
        return 0;
    }
    std::FILE* out = save.stream;
    bool ok = std::fputs(LIGHTFILE_HEADER, out) >= 0;
    for (ZIZlight* light = ZIZuniverse_getlights(); light != nullptr; light = ZIZlight_next(light))
        ok = write_light(out, light) && ok;
    u8 r = 0, g = 0, b = 0;
    ZIZlight_getambientrgb(&r, &g, &b);
    const unsigned colour = (unsigned)r << 16 | (unsigned)g << 8 | b;
    ok = std::fprintf(out, "ambient int %f rgb 0x%06x\n", ZIZlight_getambient(), colour) >= 0 && ok;
    if (!w32_save_close(&save, ok, nullptr)) {
        ZIZreport_warning("Could not write the light file '%s'.\n", file);
        return 0;
    }
    return 1;
}

/* ---- Loading ------------------------------------------------------------ */

u8 ZIZlight_load(const char* file) {
    if (file == nullptr) return 0;
    std::FILE* in = w32_fopen_regular(file, "r");
    if (in == nullptr) return 0;
    _ZIZtoken_reader* reader = _ZIZtoken_open(file, in, LIGHTFILE_COMMENT);
    if (reader == nullptr) {
        std::fclose(in);
        return 0;
    }
    for (char* token; (token = _ZIZtoken_next_any(reader)) != nullptr;) {
        const int first = std::toupper((unsigned char)token[0]);
        if (first == 'P') {
            ZIZreport_debug("point light\n");
            _ZIZlight_readpoint(reader);
        } else if (first == 'S') {
            ZIZreport_debug("spot light\n");
            _ZIZlight_readspot(reader);
        } else if (first == 'D') {
            ZIZreport_debug("directed light, new type\n");
            _ZIZlight_readdirected(reader);
        } else if (first == 'A') {
            ZIZreport_debug("ambient light, new type\n");
            _ZIZlight_readambient(reader);
        } else if (std::isdigit(first) || first == '-') {
            (void)_ZIZtoken_unget(reader);
            ZIZreport_debug("directed light, old type\n");
            _ZIZlight_readold(reader);
        } else {
            (void)_ZIZtoken_error(reader, 0, "Unknown light type.\n");
        }
    }
    _ZIZtoken_close(reader);
    std::fclose(in);
    return 1;
}

void _ZIZlight_readpoint(_ZIZtoken_reader* reader) {
    read_kind(reader, KIND_POINT);
}

void _ZIZlight_readspot(_ZIZtoken_reader* reader) {
    read_kind(reader, KIND_SPOT);
}

void _ZIZlight_readdirected(_ZIZtoken_reader* reader) {
    read_kind(reader, KIND_DIRECTED);
}

void _ZIZlight_readambient(_ZIZtoken_reader* reader) {
    read_kind(reader, KIND_AMBIENT);
}

/* Position, direction and intensity with no keywords; a value that cannot
 * be read ends it without a light. */
void _ZIZlight_readold(_ZIZtoken_reader* reader) {
    if (reader == nullptr) return;
    float pos[3], dir[3], intensity;
    if (!read_floats(reader, pos, 3, "light position") || !read_floats(reader, dir, 3, "light direction") ||
        !read_floats(reader, &intensity, 1, "light intensity"))
        return;
    (void)ZIZlight_newdirectedold(pos, dir, intensity);
}

/* ---- Helpers ------------------------------------------------------------ */

/* One light of a new-style kind: keywords until the file ends or a line
 * starts another light; the light is made as soon as its required values
 * are in, its colour and attenuation applied at its end. */
static void read_kind(_ZIZtoken_reader* reader, LightKind kind) {
    if (reader == nullptr) return;
    LightValues v;
    std::memset(&v, 0, sizeof v);
    ZIZlight* light = nullptr;
    for (char* token; (token = _ZIZtoken_next_any(reader)) != nullptr;) {
        bool known = false;
        if (!read_keyword(reader, kind, token, &v, &known)) return;
        if (!known) {
            if (ends_light(reader, token)) {
                (void)_ZIZtoken_unget(reader);
                break;
            }
            (void)_ZIZtoken_error(reader, 0, "unknown light attribute.\n");
        }
        /* One try: a creation the engine refuses (seven lights on) is not
         * repeated after every later token. */
        if (!v.made && kind != KIND_AMBIENT && complete(kind, &v)) {
            v.made = true;
            light = make_light(kind, &v);
        }
    }
    warn_missing(kind, &v);
    finish_light(kind, &v, light);
}

/* Reads the values of a keyword of the kind. known tells whether the token
 * was one; false is returned when its values could not be read (the light
 * ends). Values of required keywords that come after the light was made are
 * read and change nothing; a spot value out of range counts as not given. */
static bool read_keyword(_ZIZtoken_reader* reader, LightKind kind, const char* token, LightValues* v,
                         bool* known) {
    const bool positioned = kind == KIND_POINT || kind == KIND_SPOT;
    const bool aimed = kind == KIND_SPOT || kind == KIND_DIRECTED;
    *known = true;
    if (positioned && std::strcmp(token, "pos") == 0) {
        float p[3];
        if (!read_floats(reader, p, 3, "light position")) return false;
        if (!v->made) std::memcpy(v->pos, p, sizeof p);
        v->haspos = true;
    } else if (aimed && std::strcmp(token, "dir") == 0) {
        float d[3];
        if (!read_floats(reader, d, 3, "light direction")) return false;
        if (!v->made) std::memcpy(v->dir, d, sizeof d);
        v->hasdir = true;
    } else if (std::strcmp(token, "int") == 0) {
        float i;
        if (!read_floats(reader, &i, 1, "light intensity")) return false;
        if (!v->made) v->intensity = i;
        v->hasint = true;
    } else if (std::strcmp(token, "rgb") == 0) {
        if (!_ZIZtoken_read_color(reader, &v->r, &v->g, &v->b, "light color")) return false;
        v->hasrgb = true;
    } else if (positioned && std::strcmp(token, "att") == 0) {
        if (!read_floats(reader, v->att, 3, "light attenuation")) return false;
        v->hasatt = true;
    } else if (kind == KIND_SPOT && (std::strcmp(token, "angle") == 0 || std::strcmp(token, "anglerad") == 0)) {
        const bool rad = token[5] != '\0';
        float a;
        if (!read_floats(reader, &a, 1, "light angle")) return false;
        if (rad) v->radians = true;
        const bool inrange = rad ? a >= 0.0f && a <= LIGHTFILE_MAX_RADIANS
                                 : a >= 0.0f && a <= LIGHTFILE_MAX_DEGREES;
        if (!inrange) {
            (void)_ZIZtoken_error(reader, 0,
                                  rad ? "Spot light angle (anglerad) must be between 0 and 1.57.\n"
                                      : "Spot light angle must be between 0 and 90.\n");
        } else {
            if (!v->made) v->angle = a;
            v->hasangle = true;
        }
    } else if (kind == KIND_SPOT && std::strcmp(token, "exp") == 0) {
        float e;
        if (!read_floats(reader, &e, 1, "light exponent")) return false;
        if (e != 0.0f && !(e >= 1.0f && e <= 128.0f)) {
            (void)_ZIZtoken_error(reader, 0,
                                  "Spot light exponent must be equal to 0.0 or between 1.0 and 128.0.\n");
        } else {
            if (!v->made) v->exponent = e;
            v->hasexp = true;
        }
    } else {
        *known = false;
    }
    return true;
}

/* n numbers under the label. The tokenizer takes decimal numbers a float
 * holds only, so a value that is not finite is refused as a malformed one. */
static bool read_floats(_ZIZtoken_reader* reader, float* values, int n, const char* label) {
    for (int i = 0; i < n; i++)
        if (!_ZIZtoken_read_float(reader, &values[i], label)) return false;
    return true;
}

/* The first token of a line starting with a kind letter begins the next
 * light. */
static bool ends_light(const _ZIZtoken_reader* reader, const char* token) {
    if (_ZIZtoken_index(reader) != 1) return false;
    const int first = std::toupper((unsigned char)token[0]);
    return first == 'P' || first == 'D' || first == 'S' || first == 'A';
}

static bool complete(LightKind kind, const LightValues* v) {
    switch (kind) {
    case KIND_POINT:
        return v->haspos && v->hasint;
    case KIND_SPOT:
        return v->haspos && v->hasdir && v->hasint && v->hasexp && v->hasangle;
    case KIND_DIRECTED:
        return v->hasdir && v->hasint;
    default:
        return false;
    }
}

static ZIZlight* make_light(LightKind kind, LightValues* v) {
    switch (kind) {
    case KIND_POINT:
        return ZIZlight_newpoint(v->pos, v->intensity);
    case KIND_SPOT:
        return ZIZlight_newspot(v->pos, v->dir, v->intensity, v->exponent,
                                v->radians ? v->angle : v->angle * LIGHTFILE_TORADIANS);
    case KIND_DIRECTED:
        return ZIZlight_newdirected(v->dir, v->intensity);
    default:
        return nullptr;
    }
}

/* The last colour and attenuation read go to the light made; the ambient
 * kind sets the ambient light (nothing without an intensity). */
static void finish_light(LightKind kind, const LightValues* v, ZIZlight* light) {
    if (kind == KIND_AMBIENT) {
        if (!v->hasint) return;
        ZIZlight_setambient(v->intensity);
        if (v->hasrgb) ZIZlight_setambientrgb(v->r, v->g, v->b);
        return;
    }
    if (light == nullptr) return;
    if (v->hasrgb) ZIZlight_setrgb(light, v->r, v->g, v->b);
    if (v->hasatt) ZIZlight_setattenuation(light, v->att[0], v->att[1], v->att[2]);
}

static void warn_missing(LightKind kind, const LightValues* v) {
    switch (kind) {
    case KIND_POINT:
        if (!v->haspos) ZIZreport_warning("Point light is missing a required parameter: pos.\n");
        if (!v->hasint) ZIZreport_warning("Point light is missing a required parameter: int.\n");
        break;
    case KIND_SPOT:
        if (!v->haspos) ZIZreport_warning("Spotlight is missing a required parameter: pos.\n");
        if (!v->hasdir) ZIZreport_warning("Spotlight is missing a required parameter: dir.\n");
        if (!v->hasint) ZIZreport_warning("Spotlight is missing a required parameter: int.\n");
        if (!v->hasangle) ZIZreport_warning("Spotlight is missing a required parameter: angle.\n");
        if (!v->hasexp) ZIZreport_warning("Spotlight is missing a required parameter: exp.\n");
        break;
    case KIND_DIRECTED:
        if (!v->hasdir) ZIZreport_warning("Directed light is missing a required parameter: dir.\n");
        if (!v->hasint) ZIZreport_warning("Directed light is missing a required parameter: int.\n");
        break;
    case KIND_AMBIENT:
        if (!v->hasint) ZIZreport_warning("Ambient light is missing a required parameter: int.\n");
        break;
    }
}

/* One light's lines; false when a write failed. */
static bool write_light(std::FILE* file, ZIZlight* light) {
    u8 r = 0, g = 0, b = 0;
    ZIZlight_getrgb(light, &r, &g, &b);
    const unsigned colour = (unsigned)r << 16 | (unsigned)g << 8 | b;
    const float* p = light->position;
    const float* d = light->direction;
    float att[3];
    ZIZlight_getattenuation(light, &att[0], &att[1], &att[2]);
    int n = 0;
    switch (light->type) {
    case ZIZ_LIGHT_DIRECTED:
        n = std::fprintf(file, "directed dir %f %f %f int %f rgb 0x%06x\n", d[0], d[1], d[2],
                         light->intensity, colour);
        break;
    case ZIZ_LIGHT_POINT:
        n = std::fprintf(file, "point pos %f %f %f int %f rgb 0x%06x\n\tatt %f %f %f\n", p[0], p[1], p[2],
                         light->intensity, colour, att[0], att[1], att[2]);
        break;
    case ZIZ_LIGHT_SPOT:
        n = std::fprintf(file,
                         "spot pos %f %f %f dir %f %f %f\n\tint %f angle %f exp %f rgb 0x%06x\n\tatt %f %f %f\n",
                         p[0], p[1], p[2], d[0], d[1], d[2], light->intensity,
                         light->spotangle * 180.0f / LIGHTFILE_PI, light->spotexponent, colour, att[0],
                         att[1], att[2]);
        break;
    default:
        break;
    }
    return n >= 0;
}
