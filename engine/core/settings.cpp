/* core/settings.cpp: the settings record and its defaults, the settings file
 * (section "ziz") and the command-line resources that override it, the
 * engine's option parser and names from file paths. The program entry is in
 * core/startup.cpp.
 *
 * Values come, in this order of precedence, from command-line resources,
 * the settings file and the defaults. The file is the program's path with
 * ".ini" after it, else "zazaza.ini"; it is looked up through the platform's
 * profile lookup (GetPrivateProfileStringA), which ignores case in section
 * and key names.
 */
#include "core/settings.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/services.h"
#include "core/startup.h" // _ZIZstartup_reset
#include "win32/system.h" // GetPrivateProfileStringA, GetModuleFileNameA

/* The section of the settings file the engine reads. */
#define SETTINGS_SECTION "ziz"

/* The settings file's base name when the program has none beside it. */
#define FALLBACK_NAME "zazaza"

/* fov is given in degrees of the full field; the record holds radians of
 * half of it: value * (pi / 2) / 180. */
#define HALF_DEGREES_TO_RADIANS (1.5707964f / 180.0f)

/* Widest fov taken, in degrees: the windows' largest view angle (a quarter
 * turn less the tolerance), where the view still opens forward. */
#define MAX_FOV (1.5667964f / HALF_DEGREES_TO_RADIANS)

/* Largest window side and farthest corner offset "geometry" takes: the
 * base window reports its size as 16-bit numbers, and an offset counted
 * from the screen's far edge must stay an int after the sums. */
#define MAX_GEOMETRY 32767
/* The highest cap of the main loop's frame rate a setting may give. */
#define MAX_FRAME_RATE 1000

/* One row of the option table. */
struct OptionRow {
    const char* option;   /* compared exactly, case included */
    const char* resource; /* name the value is stored under */
    int flag;             /* 1: takes no value, stores value below */
    const char* value;    /* stored value of a flag option */
};

/* The option table: the sixteen dash rows, then the sixteen slash rows. */
static const OptionRow s_options[] = {
    {"-display", "display", 0, nullptr},
    {"-screen", "screen", 0, nullptr},
    {"-bgcolor", "bgcolor", 0, nullptr},
    {"-ambient", "ambient", 0, nullptr},
    {"-ambientrgb", "ambientrgb", 0, nullptr},
    {"-geometry", "geometry", 0, nullptr},
    {"-fov", "fov", 0, nullptr},
    {"-hither", "hither", 0, nullptr},
    {"-yon", "yon", 0, nullptr},
    {"-border", "border", 1, "False"},
    {"-rendering", "rendering", 0, nullptr},
    {"-coplanar", "coplanar", 1, "False"},
    {"-write12", "write12", 1, "False"},
    {"-writeuv", "writeuv", 1, "True"},
    {"-old3ds", "old3ds", 1, "True"},
    {"-oldwfront", "oldwfront", 1, "True"},
    {"/display", "display", 0, nullptr},
    {"/screen", "screen", 0, nullptr},
    {"/bgcolor", "bgcolor", 0, nullptr},
    {"/ambient", "ambient", 0, nullptr},
    {"/ambientrgb", "ambientrgb", 0, nullptr},
    {"/geometry", "geometry", 0, nullptr},
    {"/fov", "fov", 0, nullptr},
    {"/hither", "hither", 0, nullptr},
    {"/yon", "yon", 0, nullptr},
    {"/border", "border", 1, "False"},
    {"/rendering", "rendering", 0, nullptr},
    {"/coplanar", "coplanar", 1, "False"},
    {"/write12", "write12", 1, "False"},
    {"/writeuv", "writeuv", 1, "True"},
    {"/old3ds", "old3ds", 1, "True"},
    {"/oldwfront", "oldwfront", 1, "True"},
};
static_assert(sizeof s_options / sizeof s_options[0] == 32);

/* One command-line resource: both strings are engine-allocated copies. */
struct Resource {
    char* name;
    char* value;
};

/* The start-up state. Process-wide: one command line and one settings file
 * per process. Resources last for the whole run; _ZIZsettings_reset clears
 * everything (tests only). */
static struct {
    char* program;                         /* program name, null until set */
    char inipath[ZIZ_INIPATH_SIZE];        /* settings-file path built last */
    Resource resources[ZIZ_MAX_RESOURCES]; /* in order of arrival */
    int resource_count;                    /* entries used, 0..ZIZ_MAX_RESOURCES */
} s_settings;

static void read_keys(ZIZsettings* settings, const char* path);

/* ---- The settings record ------------------------------------------------ */

ZIZsettings* ZIZwinparams_new() {
    ZIZsettings* s = (ZIZsettings*)_ZIZmem_calloc(1, sizeof(ZIZsettings));
    s->background = 0x0000FF;
    s->geometry = 0;
    s->x = 0;
    s->y = 0;
    s->width = 640;
    s->height = 480;
    s->ambient = 0.4f;
    s->ambientrgb = 0xFFFFFF;
    s->viewangle = 0.6981317f;
    s->hither = 1.0f;
    s->yon = 8192.0f;
    s->write24 = 1;
    s->msgpump = 1;
    s->maxframerate = -1;
    return s;
}

void ZIZwinparams_delete(ZIZsettings* settings) {
    ZIZfree(settings);
}

/* ---- Finding and reading the settings file ------------------------------ */

static bool has_directory(const char* name) {
    return std::strchr(name, '/') != nullptr || std::strchr(name, '\\') != nullptr;
}

int _ZIZres_findini(const char* name) {
    if (name == nullptr) return 0;
    std::size_t length = std::strlen(name);
    if (length + 4 >= ZIZ_INIPATH_SIZE) {
        ZIZreport_warning("Path to initialization file is too long\n");
        return 0;
    }
    // The whole name: a program here has no extension, and a dot in a
    // directory (a hidden one, say) must not cut the path short.
    std::snprintf(s_settings.inipath, sizeof s_settings.inipath, "%s.ini", name);
    // Only a regular file counts: a FIFO or a directory of that name must
    // neither stall the start nor pass for the settings.
    std::FILE* file = w32_fopen_regular(s_settings.inipath, "r");
    if (file == nullptr) {
        char sections[4];
        DWORD n = GetPrivateProfileStringA(nullptr, nullptr, "", sections, sizeof sections,
                                           s_settings.inipath);
        return n > 0 ? 1 : 0;
    }
    std::fclose(file);
    if (has_directory(name)) return 1;
    // Found in the current directory: name it so explicitly, so the lookup
    // reads this file and no other of the same name.
    if (length + 7 >= ZIZ_INIPATH_SIZE) {
        ZIZreport_warning("Path to initialization file is too long\n");
        return 0;
    }
    std::snprintf(s_settings.inipath, sizeof s_settings.inipath, "./%s.ini", name);
    return 1;
}

const char* _ZIZres_inipath() {
    return s_settings.inipath;
}

int _ZIZres_get(const char* section, const char* key, const char* fallback, char* buffer, int size,
                const char* path) {
    if (buffer == nullptr || size <= 0) return 0;
    int length = _ZIZargs_getresource(key, buffer, size);
    if (length > 0) return length;
    return (int)GetPrivateProfileStringA(section, key, fallback, buffer, (DWORD)size, path);
}

void ZIZres_read(ZIZsettings* settings) {
    if (settings == nullptr) return;
    char module[MAX_PATH];
    const char* name = s_settings.program;
    if (name == nullptr) {
        DWORD n = GetModuleFileNameA(nullptr, module, sizeof module);
        // A path cut short would name another file: let the length check
        // of the search refuse it instead.
        name = n > 0 ? module : "";
    }
    // Either way the keys come from the path built last, so with neither
    // file present every lookup finds nothing and the defaults stay.
    if (_ZIZres_findini(name) == 0) (void)_ZIZres_findini(FALLBACK_NAME);
    // One read of the file for all the keys, whatever its size.
    w32_profile_hold(s_settings.inipath);
    read_keys(settings, s_settings.inipath);
    w32_profile_release();
}

/* Parses a colour word: "0x" and 6 hex digits (0xRRGGBB) or "0x" and 3
 * (0xRGB, widened). Returns false for any other form. */
static bool parse_color(const char* text, int* color) {
    std::size_t length = std::strlen(text);
    if (length != 8 && length != 5) return false;
    char* end = nullptr;
    unsigned long value = std::strtoul(text, &end, 16);
    // Every character must be part of the number: "0xZZZ" is no colour.
    if (end == text || *end != '\0' || text[0] == '-' || text[0] == '+' ||
        std::isspace((unsigned char)text[0]))
        return false;
    *color = length == 8 ? (int)(value & 0xFFFFFFFFul) : (int)ZIZcolor_from12((int)value);
    return true;
}

/* Parses a decimal number, accepting trailing text as atof does; false when
 * no number starts the text or it is not finite. */
static bool parse_float(const char* text, float* value) {
    char* end = nullptr;
    double v = std::strtod(text, &end);
    // Checked as the float it becomes: 1e39 is a finite double but an
    // infinite float.
    if (end == text || !std::isfinite(v) || std::fabs(v) > FLT_MAX) return false;
    *value = (float)v;
    return true;
}

/* Whether a decimal number (of any size, "nan" and "inf" included) starts
 * the text, as the C reader finds one. */
static bool starts_number(const char* text) {
    char* end = nullptr;
    (void)std::strtod(text, &end);
    return end != text;
}

/* Reads a number after optional blanks; false when none starts there. */
static bool take_int(const char*& p, int* value) {
    char* end = nullptr;
    long v = std::strtol(p, &end, 10);
    if (end == p) return false;
    *value = (int)(v > 2147483647L ? 2147483647L : v < -2147483647L ? -2147483647L : v);
    p = end;
    return true;
}

/* "geometry": WIDTHxHEIGHT followed by signed x and y, as 640x480+10+20 or
 * 640x480-0-0. All four flags are set whatever was read; the numbers that
 * could not be read keep their earlier values. A size below 1 or past
 * MAX_GEOMETRY, or an offset past it either way, is refused whole with a
 * warning: such a window would lie off the screen or overflow the sums
 * that place it. */
static void parse_geometry(ZIZsettings* s, const char* text) {
    const char* p = text;
    int width = s->width, height = s->height, x = s->x, y = s->y;
    if (take_int(p, &width) && *p == 'x') {
        p++;
        if (take_int(p, &height) && take_int(p, &x)) (void)take_int(p, &y);
    }
    if (width < 1 || width > MAX_GEOMETRY || height < 1 || height > MAX_GEOMETRY ||
        x < -MAX_GEOMETRY || x > MAX_GEOMETRY || y < -MAX_GEOMETRY || y > MAX_GEOMETRY) {
        ZIZreport_warning("Illegal geometry resource\n");
        return;
    }
    s->width = width;
    s->height = height;
    s->x = x;
    s->y = y;
    s->geometry |= ZIZ_GEOMETRY_WIDTH | ZIZ_GEOMETRY_HEIGHT | ZIZ_GEOMETRY_X | ZIZ_GEOMETRY_Y;
    // "-0" is zero, not negative: only a value below zero counts from the
    // far edge.
    if (s->x < 0) s->geometry |= ZIZ_GEOMETRY_XRIGHT;
    if (s->y < 0) s->geometry |= ZIZ_GEOMETRY_YBOTTOM;
}

/* One key's value into buffer; false when absent or empty. */
static bool get_key(const char* key, char* buffer, const char* path) {
    return _ZIZres_get(SETTINGS_SECTION, key, "", buffer, ZIZ_RESVALUE_SIZE, path) > 0;
}

/* The keys of section "ziz", in their reading order. */
static void read_keys(ZIZsettings* s, const char* path) {
    char value[ZIZ_RESVALUE_SIZE];
    float number;
    if (get_key("bgcolor", value, path) && !parse_color(value, &s->background))
        ZIZreport_warning("Invalid bgcolor %s.\n", value);
    if (get_key("ambient", value, path)) {
        if (!parse_float(value, &number) || !(number >= 0.0f && number <= 1.0f))
            ZIZreport_warning("Illegal ambient resource\n");
        else
            s->ambient = number;
    }
    if (get_key("ambientrgb", value, path) && !parse_color(value, &s->ambientrgb))
        ZIZreport_warning("Invalid ambientrgb %s.\n", value);
    if (get_key("border", value, path) && _ZIZstr_caseequal(value, "False") == 0)
        s->geometry |= ZIZ_GEOMETRY_NOBORDER;
    // The view needs an angle that opens forward and distances in front of
    // the eye; values past those would reach the windows as an infinite
    // tangent or a view that shows nothing.
    // A number a float cannot hold (1e39, "nan") is as illegal as one out
    // of range and is told the same way; text that starts with no number
    // is passed over.
    if (get_key("fov", value, path) && starts_number(value)) {
        if (!parse_float(value, &number) || !(number > 0.0f && number <= MAX_FOV))
            ZIZreport_warning("Illegal fov resource\n");
        else
            s->viewangle = number * HALF_DEGREES_TO_RADIANS;
    }
    if (get_key("hither", value, path) && starts_number(value)) {
        if (!parse_float(value, &number) || !(number > 0.0f))
            ZIZreport_warning("Illegal hither resource\n");
        else
            s->hither = number;
    }
    if (get_key("yon", value, path) && starts_number(value)) {
        if (!parse_float(value, &number) || !(number > 0.0f))
            ZIZreport_warning("Illegal yon resource\n");
        else
            s->yon = number;
    }
    // NOTE: "coplanar" can only clear its byte and "write12" only set
    // its byte, which are their defaults already: both keys change nothing.
    if (get_key("coplanar", value, path) && _ZIZstr_caseequal(value, "False") == 0) s->coplanar = 0;
    if (get_key("writeuv", value, path) && _ZIZstr_caseequal(value, "True") == 0) s->writeuv = 1;
    if (get_key("write12", value, path) && _ZIZstr_caseequal(value, "True") == 0) s->write24 = 1;
    if (get_key("old3ds", value, path) && _ZIZstr_caseequal(value, "True") == 0) s->old3ds = 1;
    if (get_key("oldwfront", value, path) && _ZIZstr_caseequal(value, "True") == 0)
        s->oldwfront = 1;
    if (get_key("geometry", value, path)) parse_geometry(s, value);
    // Frames a second the main loop may draw: a whole number, 0 for no cap.
    if (get_key("maxframerate", value, path)) {
        const char* p = value;
        int rate = 0;
        if (!take_int(p, &rate) || *p != '\0' || rate < 0 || rate > MAX_FRAME_RATE)
            ZIZreport_warning("Illegal maxframerate resource\n");
        else
            s->maxframerate = rate;
    }
}

/* ---- Command-line resources and options --------------------------------- */

int _ZIZargs_getresource(const char* key, char* buffer, int size) {
    if (buffer == nullptr || size <= 0) return 0;
    buffer[0] = '\0';
    if (key == nullptr) return 0;
    for (int i = 0; i < s_settings.resource_count; i++) {
        const Resource& r = s_settings.resources[i];
        if (std::strcmp(r.name, key) != 0) continue;
        std::size_t length = std::strlen(r.value);
        if (length > (std::size_t)size - 1) length = (std::size_t)size - 1;
        std::memcpy(buffer, r.value, length);
        buffer[length] = '\0';
        return (int)length;
    }
    return 0;
}

void _ZIZargs_addresource(const char* name, const char* value) {
    if (name == nullptr) return;
    if (s_settings.resource_count >= ZIZ_MAX_RESOURCES) {
        ZIZreport_warning("Too many command line arguments\n");
        return;
    }
    Resource& r = s_settings.resources[s_settings.resource_count++];
    r.name = ZIZstring_dup(name);
    r.value = ZIZstring_dup(value != nullptr ? value : "");
}

/* Removes count entries at index, the rest closing up; keeps argv null-ended. */
static void remove_args(int index, int count, int* argc, char** argv) {
    for (int i = index; i + count <= *argc; i++)
        argv[i] = argv[i + count];
    *argc -= count;
    argv[*argc] = nullptr;
}

void _ZIZargs_takename(int index, int* argc, char** argv) {
    ZIZfree(s_settings.program);
    s_settings.program = ZIZstring_dup(argv[index + 1]);
    remove_args(index, 2, argc, argv);
}

int _ZIZargs_matchoption(char** entry) {
    const OptionRow* row = nullptr;
    for (const OptionRow& r : s_options) {
        if (std::strcmp(r.option, *entry) == 0) {
            row = &r;
            break;
        }
    }
    if (row == nullptr) return 0;
    if (row->flag) {
        _ZIZargs_addresource(row->resource, row->value);
        *entry = nullptr;
        return 1;
    }
    if (entry[1] == nullptr) {
        // The value is missing: the option alone is used up, nothing stored.
        *entry = nullptr;
        return 1;
    }
    _ZIZargs_addresource(row->resource, entry[1]);
    entry[0] = nullptr;
    entry[1] = nullptr;
    return 2;
}

int ZIZargs_parse(int* argc, char** argv) {
    if (argc == nullptr || argv == nullptr) return 1;
    for (int i = 1; i < *argc; i++) {
        bool is_name = std::strcmp(argv[i], "-name") == 0 || std::strcmp(argv[i], "/name") == 0;
        if (is_name && i + 1 < *argc) {
            _ZIZargs_takename(i, argc, argv);
            break;
        }
    }
    if (s_settings.program == nullptr && *argc > 0 && argv[0] != nullptr) {
        // The program's own name: its last path component, whole (a
        // program here has no extension to cut).
        const char* base = argv[0];
        for (const char* c = argv[0]; *c != '\0'; c++)
            if (*c == '/' || *c == '\\') base = c + 1;
        s_settings.program = ZIZstring_dup(base);
    }
    int count = *argc;
    for (int i = 1; i < count; i++) {
        int used = _ZIZargs_matchoption(&argv[i]);
        if (used == 2) i++;
    }
    // Close up over the entries the options used.
    int kept = 1;
    for (int i = 1; i < count; i++)
        if (argv[i] != nullptr) argv[kept++] = argv[i];
    *argc = kept;
    argv[kept] = nullptr;
    return 1;
}

const char* _ZIZargs_programname() {
    return s_settings.program;
}

int _ZIZstr_caseequal(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return 1;
    for (;; a++, b++) {
        int ua = std::toupper((unsigned char)*a);
        int ub = std::toupper((unsigned char)*b);
        if (ua != ub) return ua < ub ? -1 : 1;
        if (ua == 0) return 0;
    }
}

/* ---- Names and strings -------------------------------------------------- */

char* ZIZname_fromfile(const char* path) {
    if (path == nullptr) return nullptr;
    // The base name first, then its extension: a '.' in a directory name
    // must not cut the path into a directory's name.
    const char* base = path;
    for (const char* c = path; *c != '\0'; c++)
        if (*c == ':' || *c == '/' || *c == '\\') base = c + 1;
    const char* dot = std::strrchr(base, '.');
    std::size_t length = dot != nullptr ? (std::size_t)(dot - base) : std::strlen(base);
    if (length == 0 || std::memchr(base, ' ', length) != nullptr) return nullptr;
    char* name = (char*)_ZIZmem_alloc(length + 1);
    std::memcpy(name, base, length);
    name[length] = '\0';
    return name;
}

char* ZIZstring_dup(const char* text) {
    if (text == nullptr) return nullptr;
    std::size_t length = std::strlen(text);
    char* copy = (char*)_ZIZmem_alloc(length + 1);
    std::memcpy(copy, text, length + 1);
    return copy;
}

const char* _ZIZenv_models() {
    return std::getenv("ZIZMODELS");
}

const char* _ZIZenv_images() {
    return std::getenv("ZIZIMAGES");
}

void _ZIZsettings_reset() {
    ZIZfree(s_settings.program);
    s_settings.program = nullptr;
    s_settings.inipath[0] = '\0';
    for (int i = 0; i < s_settings.resource_count; i++) {
        ZIZfree(s_settings.resources[i].name);
        ZIZfree(s_settings.resources[i].value);
    }
    s_settings.resource_count = 0;
    _ZIZstartup_reset();
}
