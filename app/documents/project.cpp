/* app/documents/project.cpp: the project file; see project.h. */
#include "documents/project.h"

#include "documents/project_kept.h"
#include "documents/project_obj.h"
#include "documents/project_sensor.h"
#include "documents/project_view.h"
#include "model/enviro.h"
#include "model/object.h"
#include "documents/project_light.h"
#include "documents/project_path.h"
#include "model/select.h"
#include "model/workspace.h"

#include "xvt/xvt.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <locale.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

/* The C locale, made once: numbers in project files always use '.'. */
locale_t c_locale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", (locale_t)0);
    return loc;
}

/* Makes the calling thread use the C locale while it lives, so that the
 * printf and scanf families of every section writer and reader do. */
class CLocale {
  public:
    CLocale() : old_(c_locale() != (locale_t)0 ? uselocale(c_locale()) : (locale_t)0) {}
    ~CLocale() {
        if (old_ != (locale_t)0) uselocale(old_);
    }
    CLocale(const CLocale&) = delete;
    CLocale& operator=(const CLocale&) = delete;

  private:
    locale_t old_;
};

bool is_space(int c) {
    // A zero byte separates words too, so that it cannot hide the rest of a
    // statement from its reader.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '\0';
}

/* A path as this platform opens it: '\' (written on Windows) is '/'. */
std::string native_path(const char* path) {
    std::string p(path);
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

/* The next statement of f up to its ';' into buf (at most max characters
 * and the zero). Characters beyond max are dropped and *too_long set.
 * False when the file ends before the ';'. */
bool statement_next(std::FILE* f, char* buf, int max, bool* too_long) {
    int n = 0;
    *too_long = false;
    for (;;) {
        int c = std::fgetc(f);
        if (c == EOF) {
            buf[n] = '\0';
            return false;
        }
        if (c == ';') break;
        if (c == '\0') c = ' ';
        if (n < max) buf[n++] = (char)c;
        else *too_long = true;
    }
    buf[n] = '\0';
    return true;
}

/* Every section of the file: the first word of its statements, their
 * reader, and the writer of the whole section. Saving writes the sections
 * in this order; loading hands each statement to the reader of its word. */
struct section_row {
    const char* word;
    void (*read)(float version, const char* text);
    void (*write)(std::FILE* f);
};
const section_row SECTIONS[] = {
    {"enviro", env_load_env, env_save_env},       {"sensor", sensor_load_env, sensor_save_env},
    {"viewpoint", view_load_env, view_save_env},  {"winziz", window_load_env, window_save_env},
    {"object", object_load_env, object_save_env}, {"light", light_load_env, light_save_env},
    {"path", path_load_env, path_save_env},
};

/* The tool windows' places, reached through what the tool-window frame
 * installs; all null until then (no window-position statements). */
project_window_places places;

/* The directory of the project file being written, while it is: Save As
 * writes into another directory than the project's, and the file names
 * the statements give relative to it must be found from there. */
std::string writing_into;

/* Clears the modified flag of every entity a project file records. */
void written_entities_saved() {
    const u32 mask = KIND_ENVIRONMENT | KIND_SENSOR | KIND_VPOINT | KIND_WINDOW_ZIZ | KIND_OBJECT |
                     KIND_LIGHT | KIND_PATH;
    for (entity_rec* e = entity_get_next(nullptr, mask); e != nullptr; e = entity_get_next(e, mask))
        // An object without a model file, or a path without a path file,
        // was not written: it stays unsaved.
        if ((e->kind & (KIND_OBJECT | KIND_PATH)) == 0 || e->file_name[0] != '\0') e->modified = 0;
}

/* An Object or Path whose own file does not hold it: changed since, or
 * never written (a merged object, a new primitive or terrain). A project
 * written now would lose it or its changes. */
bool unwritten(const entity_rec* e) {
    return e->modified || e->file_name[0] == '\0';
}

/* How many unwritten entities the warning of project_save names; the rest
 * are counted. */
constexpr int UNWRITTEN_NAMED = 10;

void clear_env_and_view_flags() {
    const u32 mask = KIND_ENVIRONMENT | KIND_VPOINT;
    for (entity_rec* e = entity_get_next(nullptr, mask); e != nullptr; e = entity_get_next(e, mask))
        e->modified = 0;
}

}  // namespace

/* ---- Paths -------------------------------------------------------------- */

std::vector<entity_rec*> entities_oldest_first(u32 kind) {
    std::vector<entity_rec*> all;
    for (entity_rec* e = entity_get_next(nullptr, kind); e != nullptr; e = entity_get_next(e, kind))
        all.push_back(e);
    return std::vector<entity_rec*>(all.rbegin(), all.rend());
}

const char* path_base_name(const char* path) {
    const char* base = path;
    for (const char* p = path; *p != '\0'; ++p)
        if (*p == '/' || *p == '\\') base = p + 1;
    return base;
}

std::string project_written_directory() {
    if (!writing_into.empty()) return writing_into;
    return workspace_project() != nullptr ? workspace_project()->directory : "";
}

std::string project_dir_file(const char* path) {
    return std::string(workspace_project() != nullptr ? workspace_project()->directory : "") + "/" + path_base_name(path);
}

/* ---- Statement words ---------------------------------------------------- */

void stmt_split(const char* text, stmt_words* out) {
    out->count = 0;
    const char* p = text;
    while (out->count < STMT_WORDS) {
        while (*p != '\0' && is_space((unsigned char)*p)) ++p;
        if (*p == '\0') break;
        const char* start = p;
        while (*p != '\0' && !is_space((unsigned char)*p)) ++p;
        std::size_t n = (std::size_t)(p - start);
        out->cut[out->count] = n > STMT_WORD_MAX;
        if (n > STMT_WORD_MAX) {
            app_message("word cut to %d characters '%.*s'\n", STMT_WORD_MAX, STMT_WORD_MAX, start);
            n = STMT_WORD_MAX;
        }
        char* w = out->word[out->count++];
        std::memcpy(w, start, n);
        w[n] = '\0';
    }
}

const char* stmt_word(const stmt_words* w, int i) {
    return i >= 0 && i < w->count ? w->word[i] : "";
}

bool stmt_float(const stmt_words* w, int i, float* out) {
    const char* s = stmt_word(w, i);
    if (*s == '\0' || c_locale() == (locale_t)0) return false;
    char* end = nullptr;
    float v = strtof_l(s, &end, c_locale());
    // Like scanf, a number may be followed by other characters; unlike it,
    // infinities and not-a-numbers are no positions, sizes or angles.
    if (end == s || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

bool stmt_int(const stmt_words* w, int i, int* out) {
    const char* s = stmt_word(w, i);
    if (*s == '\0') return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s, &end, 10);
    if (end == s || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    *out = (int)v;
    return true;
}

bool stmt_name_ok(const char* name) {
    if (entity_name_is_valid(name)) return true;
    xvt_dlg_warning("invalid name '%s'\n", name);
    return false;
}

bool stmt_hex(const stmt_words* w, int i, unsigned* out) {
    const char* s = stmt_word(w, i);
    if (*s == '\0' || *s == '-') return false;
    char* end = nullptr;
    errno = 0;
    unsigned long v = std::strtoul(s, &end, 16);
    if (end == s || errno == ERANGE || v > UINT_MAX) return false;
    *out = (unsigned)v;
    return true;
}

/* Words first to first+count-1 through one word's reader; the refusal of
 * the statement at the first word it does not take. */
template <typename T>
static bool stmt_numbers(bool (*read)(const stmt_words*, int, T*), const stmt_words* w, int first,
                         int count, T* out, const char* text) {
    for (int i = 0; i < count; ++i)
        if (!read(w, first + i, &out[i])) {
            stmt_refuse(text);
            return false;
        }
    return true;
}

bool stmt_floats(const stmt_words* w, int first, int count, float* out, const char* text) {
    return stmt_numbers(stmt_float, w, first, count, out, text);
}

bool stmt_ints(const stmt_words* w, int first, int count, int* out, const char* text) {
    return stmt_numbers(stmt_int, w, first, count, out, text);
}

const char* stmt_rest(const char* text, int n) {
    const char* p = text;
    for (int i = 0; i < n; ++i) {
        while (*p != '\0' && is_space((unsigned char)*p)) ++p;
        while (*p != '\0' && !is_space((unsigned char)*p)) ++p;
    }
    return p;
}

void stmt_refuse(const char* text) {
    app_message("statement skipped, a word or number is missing '%s'\n", text);
}

void stmt_refuse_range(const char* text) {
    app_message("statement skipped, a number is out of range '%s'\n", text);
}

bool stmt_extents(const stmt_words* w, int first, float out[3], bool* taken, const char* text) {
    *taken = false;
    if (!stmt_floats(w, first, 3, out, text)) return false;
    for (int i = 0; i < 3; ++i)
        if (!(out[i] > 0.0f && out[i] <= EXTENTS_MAX)) {
            app_message("extents out of range, the icon keeps its own size '%s'\n", text);
            return true;
        }
    *taken = true;
    return true;
}

void extents_written(const float in[3], double out[3]) {
    for (int i = 0; i < 3; ++i) {
        const double v = in[i];
        out[i] = !(v >= EXTENTS_LEAST) ? EXTENTS_LEAST : v > EXTENTS_MAX ? EXTENTS_MAX : v;
    }
}

/* ---- Commands ----------------------------------------------------------- */

void project_file_install() {
    entity_project_saver_install(project_file_save);
}

void project_places_install(const project_window_places& p) {
    places = p;
}

void project_save(u8 plain_save) {
    const u32 mask = KIND_OBJECT | KIND_PATH;
    // Only what changed, or has no file yet, is written: an untouched
    // object's file may hold what another object was loaded from too, and
    // asking for a file per object on Save As would ask about files nobody
    // changed.
    for (entity_rec* e = entity_get_next(nullptr, mask); e != nullptr; e = entity_get_next(e, mask))
        if (unwritten(e) && e->ops->op_save != nullptr) e->ops->op_save(e, plain_save);
    std::string names;
    int count = 0;
    for (entity_rec* e = entity_get_next(nullptr, mask); e != nullptr; e = entity_get_next(e, mask)) {
        if (!unwritten(e)) continue;
        if (++count <= UNWRITTEN_NAMED)
            names += std::string(entity_kind_name((s32)e->kind)) + " '" + e->name + "'\n";
    }
    if (count > 0) {
        if (count > UNWRITTEN_NAMED) names += "and " + std::to_string(count - UNWRITTEN_NAMED) + " more\n";
        xvt_dlg_warning("The project was not saved. These have no file written:\n%s", names.c_str());
        return;
    }
    project_file_save(nullptr, plain_save);
}

void resource_save(u8 plain_save) {
    const u32 mask = KIND_OBJECT | KIND_PATH;
    for (entity_rec* e = entity_get_next(nullptr, mask); e != nullptr; e = entity_get_next(e, mask))
        if (entity_is_selected(e) && e->ops->op_save != nullptr) e->ops->op_save(e, plain_save);
    if (selection_count(KIND_VPOINT | KIND_LIGHT | KIND_SENSOR | KIND_ENVIRONMENT) > 0)
        xvt_dlg_warning("Only Objects & paths can be saved using this facility");
}

void project_file_save(entity_rec*, u8 plain_save) {
    if (workspace_project() == nullptr) return;
    if (plain_save && !all_saved(KIND_OBJECT | KIND_PATH)) {
        xvt_dlg_warning("Unable to save project due to unsaved objects or paths");
        return;
    }
    char dir[PROJECT_PATH_MAX];
    char name[PROJECT_PATH_MAX];
    if (!plain_save || !workspace_project()->has_file) {
        xvt_file_spec spec;
        std::memset(&spec, 0, sizeof spec);
        if (!xvt_dir_from_str(workspace_project()->directory, &spec.dir)) {
            xvt_dlg_warning("Failed to find directory '%s'\n", workspace_project()->directory);
            return;
        }
        str_copy(spec.type, sizeof spec.type, "kel");
        str_copy(spec.name, sizeof spec.name, workspace_project()->file_name);
        if (xvt_dlg_file_save(&spec, "Save project file...") != XVT_FILE_OK) return;
        if (!xvt_dir_to_str(&spec.dir, dir, sizeof dir) || !str_copy(name, sizeof name, spec.name)) {
            xvt_dlg_warning("filename too long '%s/%s'\n", spec.dir.path, spec.name);
            return;
        }
    } else {
        str_copy(dir, sizeof dir, workspace_project()->directory);
        str_copy(name, sizeof name, workspace_project()->file_name);
    }
    std::string path = std::string(dir) + "/" + name;
    app_info("Saving the project as '%s'\n", path.c_str());
    if (!env_file_write(path.c_str())) {
        workspace_project()->has_file = 0;
        return;
    }
    str_copy(workspace_project()->directory, sizeof workspace_project()->directory, dir);
    str_copy(workspace_project()->file_name, sizeof workspace_project()->file_name, name);
    workspace_project()->has_file = 1;
    entity_notify(ENTITY_CHANGED_MAIN);
}

void project_open() {
    if (workspace_project() == nullptr) return;
    xvt_file_spec spec;
    std::memset(&spec, 0, sizeof spec);
    if (!xvt_dir_from_str(workspace_project()->directory, &spec.dir)) {
        xvt_dlg_warning("Failed to find directory '%s'\n", workspace_project()->directory);
        return;
    }
    str_copy(spec.type, sizeof spec.type, "kel");
    if (xvt_dlg_file_open(&spec, "Select project file...") != XVT_FILE_OK) return;
    char name[PROJECT_PATH_MAX];
    if (!str_copy(name, sizeof name, spec.name)) {
        xvt_dlg_warning("filename too long '%s/%s'\n", spec.dir.path, spec.name);
        return;
    }
    std::string path = std::string(spec.dir.path) + "/" + name;
    if (!env_file_read(path.c_str())) {
        workspace_project()->has_file = 0;
        return;
    }
    str_copy(workspace_project()->file_name, sizeof workspace_project()->file_name, name);
    workspace_project()->has_file = 1;
    entity_notify(ENTITY_CHANGED_WORLD | ENTITY_CHANGED_MAIN);
}

/* ---- Writing ------------------------------------------------------------ */

bool env_file_write(const char* path) {
    CLocale c_numbers;
    app_info("Writing the environment to file\n\n");
    std::string target = native_path(path);
    // The engine's save routine: the file is written beside its target and
    // put in its place only once every byte is out, so a full disk or a
    // failing device never leaves a truncated project where a good one
    // stood; a link stays a link and a name of no regular file is refused.
    char why[ZIZ_SAVE_WHY];
    ZIZsavefile* save = ZIZsave_open(target.c_str(), why, sizeof why);
    if (save == nullptr) {
        app_warning_pair("enviro", __LINE__, "unable to open the file '%s'\n", path);
        xvt_dlg_warning("%s\n", why);
        return false;
    }
    std::FILE* f = ZIZsave_stream(save);
    std::fprintf(f, "Kelmora Version %0.2f; \n\n", (double)PROJECT_VERSION);
    writing_into = target.substr(0, target.size() - std::strlen(path_base_name(target.c_str())));
    for (const section_row& s : SECTIONS) {
        s.write(f);
        std::fputs("\n", f);
    }
    writing_into.clear();
    std::fputs("end; \n", f);
    // A failed write sets the stream's error flag, which stays set: the
    // close tests it once after the last write.
    if (!ZIZsave_close(save, 1, why, sizeof why)) {
        const int err = errno;
        app_warning_pair("enviro", __LINE__, "unable to write the file '%s' (%s)\n", path,
                         std::strerror(err));
        return false;
    }
    written_entities_saved();
    return true;
}

std::string rendering_quality_words(u8 mode) {
    std::string words;
    if (mode & 0x07) words += "texture ";
    if (mode & 0x08) words += "gouraud ";
    if (mode & 0x20) words += "perspective ";
    if (mode & 0x10) words += "antialias ";
    if ((mode & 0x3f) == 0x3f) words += "best ";
    return words;
}

void env_rendering_words(u8 mode, char* out, int size) {
    std::string words = rendering_quality_words(mode);
    words += (mode & 0x80) ? "wireframe " : "shaded ";
    words.pop_back();
    str_copy(out, (std::size_t)size, words.c_str());
}

u8 env_rendering_mode(const char* text) {
    // Each keyword adds its bits: "best" after "texture" asks for what both
    // ask for, not for their sum.
    u8 mode = 0;
    if (str_contains(text, "wireframe")) mode = 0x80;
    if (str_contains(text, "gouraud")) mode |= 0x08;
    if (str_contains(text, "texture")) mode |= 0x07;
    if (str_contains(text, "perspective")) mode |= 0x20;
    if (str_contains(text, "antialias")) mode |= 0x10;
    if (str_contains(text, "best")) mode |= 0x3f;
    return mode;
}

void env_save_env(std::FILE* f) {
    std::fputs("// ENVIROMENT;\n", f);
    std::fprintf(f, "enviro bgcolour 0x%.3x; \n", (unsigned)ZIZuniverse_getbgcolor() & 0xfffu);
    std::fprintf(f, "enviro ambient_light %f; \n", (double)ZIZlight_getambient());
    char words[96];
    env_rendering_words(ZIZuniverse_getrendering(), words, sizeof words);
    std::fprintf(f, "enviro rendering %s; \n", words);
    std::fputs("\n", f);
    if (places.remember != nullptr) places.remember();
    for (entity_rec* e = entity_get_next(nullptr, KIND_GRAPHICS_WINDOW); e != nullptr;
         e = entity_get_next(e, KIND_GRAPHICS_WINDOW)) {
        int x = 0, y = 0;
        if (places.get != nullptr) places.get(e, &x, &y);
        // x is the client area's left, y its top.
        std::fprintf(f, "enviro window_position %s %d %d; \n", e->name, x, y);
    }
    std::fputs("\n", f);
}

/* ---- Reading ------------------------------------------------------------ */

void env_load_env(float, const char* text) {
    clear_env_and_view_flags();
    stmt_words w;
    stmt_split(text, &w);
    const char* key = stmt_word(&w, 1);
    if (std::strcmp(key, "bgcolour") == 0) {
        unsigned rgb;
        if (!stmt_hex(&w, 2, &rgb)) return stmt_refuse(text);
        app_info("setting background colour to 0x%x\n", rgb);
        ZIZuniverse_setbgcolor((s16)(rgb & 0xfffu));
    } else if (std::strcmp(key, "ambient_light") == 0) {
        float v;
        if (!stmt_float(&w, 2, &v)) return stmt_refuse(text);
        app_info("setting ambient light to %f\n", (double)v);
        ZIZlight_setambient(v);
    } else if (std::strcmp(key, "window_position") == 0) {
        const char* name = stmt_word(&w, 2);
        int x, y;
        if (w.count < 3 || !stmt_int(&w, 3, &x) || !stmt_int(&w, 4, &y)) return stmt_refuse(text);
        if (!stmt_name_ok(name)) return;
        entity_rec* tw = entity_find_by_name(name, KIND_GRAPHICS_WINDOW);
        if (tw == nullptr) {
            app_info("uninitalised window '%s' referenced in enviroment file\n", name);
            return;
        }
        app_info("setting up window position\n");
        auto s16_of = [](int v) { return (s16)(v < SHRT_MIN ? SHRT_MIN : v > SHRT_MAX ? SHRT_MAX : v); };
        if (places.set != nullptr) places.set(tw, s16_of(x), s16_of(y));
    } else if (std::strcmp(key, "rendering") == 0) {
        ZIZuniverse_setrendering(env_rendering_mode(text));
    } else {
        app_info("skipping unrecognised key word '%s'\n", key);
    }
}

bool env_file_read(const char* path) {
    CLocale c_numbers;
    std::string opened = native_path(path);
    bool is_dir = false;
    std::FILE* f = file_open_regular(opened.c_str(), &is_dir);
    if (is_dir) {
        xvt_dlg_warning("'%s' is a directory, not a project file\n", path);
        return false;
    }
    if (f == nullptr) {
        app_info("unable to open the file '%s'\n", path);
        std::string second = project_dir_file(path);
        app_info("\n\nProj path filename '%s'\n\n", second.c_str());
        opened = native_path(second.c_str());
        f = file_open_regular(opened.c_str(), &is_dir);
        if (f == nullptr) {
            app_info("unable to open the file '%s'\n", second.c_str());
            return false;
        }
    }

    char header[HEADER_MAX + 1];
    int n = 0;
    bool ended = false;
    for (;;) {
        if (n == HEADER_MAX) break;
        int c = std::fgetc(f);
        if (c == EOF) {
            ended = true;
            break;
        }
        if (c == ';') break;
        header[n++] = c == '\0' ? ' ' : (char)c;
    }
    header[n] = '\0';
    if (ended) {
        xvt_dlg_warning("Unexpected end of file while \nloading enviroment '%s'\n", path);
        xvt_dlg_warning("May not be a valid Kelmora file\n");
        std::fclose(f);
        return false;
    }
    app_info("line = %s", header);
    stmt_words hw;
    stmt_split(header, &hw);
    char magic[STMT_WORD_MAX + 1];
    str_copy(magic, sizeof magic, stmt_word(&hw, 0));
    str_to_lower(magic);
    // A header without its version word gives no version to read by: it is
    // refused like any other file that is no project.
    if (std::strcmp(magic, "kelmora") != 0 || hw.count < 3) {
        xvt_dlg_warning("This is not a Kelmora file.\n Unable to load file '%s'\n", path);
        std::fclose(f);
        return false;
    }
    char version_text[5];
    str_copy(version_text, sizeof version_text, stmt_word(&hw, 2));
    float version = std::strtof(version_text, nullptr);
    char ours[32];
    std::snprintf(ours, sizeof ours, "%f", (double)PROJECT_VERSION);
    ours[4] = '\0';
    if (std::strcmp(ours, version_text) != 0) {
        app_info("File version '%4.2f' is different to Kelmora version '%4.2f'\n", (double)version,
                 (double)PROJECT_VERSION);
        app_info("Attempting to load anyway\n");
    }

    // The project directory follows the file actually opened (the one found
    // in the project directory, when the path given was not there): later
    // statements name their model files relative to it.
    const char* where = opened.c_str();
    const char* base = path_base_name(where);
    if (base != where && workspace_project() != nullptr) {
        std::size_t len = (std::size_t)(base - where - 1);
        if (len == 0) len = 1;  // a file in the root directory
        if (len < sizeof workspace_project()->directory) {
            std::memcpy(workspace_project()->directory, where, len);
            workspace_project()->directory[len] = '\0';
        } else {
            app_message("project directory too long, kept as '%s'\n", workspace_project()->directory);
        }
    }

    universe_clear();
    environment_init();
    object_load_renames_forget();
    view_load_begin();
    kept_forget_all();

    char* text = (char*)wzmalloc(STMT_MAX + 1, "enviro", __LINE__);
    if (text == nullptr) {
        std::fclose(f);
        return false;
    }
    bool ok = false;
    // The universe is readied once, after the last statement, not once per
    // loaded Object.
    object_ready_hold();
    for (;;) {
        bool too_long = false;
        if (!statement_next(f, text, STMT_MAX, &too_long)) {
            app_error_pair("enviro", __LINE__,
                           "unexpected 'end of file' while loading enviroment '%s'\n", path);
            break;
        }
        if (too_long) {
            app_message("statement longer than %d characters skipped '%.60s...'\n", STMT_MAX, text);
            continue;
        }
        // Only the first word is looked at here: the reader splits the rest.
        const char* start = text;
        while (*start != '\0' && is_space((unsigned char)*start)) ++start;
        std::size_t len = (std::size_t)(stmt_rest(start, 1) - start);
        std::string word(start, len);
        if (word == "end") {
            ok = true;
            break;
        }
        for (const section_row& r : SECTIONS)
            if (word == r.word) {
                r.read(version, text);
                break;
            }
    }
    object_ready_release();
    wzfree(text);
    std::fclose(f);
    // One word on what the open could not make, however many statements
    // named it: its statements are written back by the next save.
    const std::string kept = kept_list();
    if (!kept.empty())
        xvt_dlg_warning("Could not be made here, kept unchanged for the next save:\n%s",
                        kept.c_str());
    return ok;
}
