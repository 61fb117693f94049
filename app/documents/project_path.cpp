/* app/documents/project_path.cpp: the path statements of the project file;
 * see project_path.h.
 *
 * Every word a statement carries is one word on reading: a path without
 * path file, or whose file's name or directory as written holds white
 * space, is not written (its path file is saved first by the project's
 * Save), so no field of a statement can shift into the next.
 */
#include "documents/project_path.h"

#include "documents/project.h"
#include "documents/project_kept.h"
#include "model/icon.h"
#include "model/path.h"
#include "model/workspace.h"

#include "xvt/xvt.h"

#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

/* The constraint bits and their words, in the order they are written. */
struct bit_word {
    const char* word;
    s32 bit;
};
const bit_word CONSTRAINTS[6] = {
    {"xtrans", 0x01}, {"ytrans", 0x02}, {"ztrans", 0x04},
    {"xrot", 0x08},   {"yrot", 0x10},   {"zrot", 0x20},
};

/* Whether a file name can stand as one word of a statement. */
bool one_word(const char* s) {
    if (s == nullptr || s[0] == '\0') return false;
    for (const char* c = s; *c != '\0'; ++c)
        if (std::strchr(" \t\n\v\f\r;", *c) != nullptr) return false;
    return true;
}

/* A file name as this platform opens it: '\' (written on Windows) is '/'. */
std::string native(const char* name) {
    std::string n(name);
    for (char& c : n)
        if (c == '\\') c = '/';
    return n;
}

/* A directory as a path without a trailing '/'. */
fs::path directory_path(const std::string& dir) {
    fs::path d = fs::path(native(dir.c_str())).lexically_normal();
    if (!d.has_filename() && d.has_parent_path() && d != d.root_path()) d = d.parent_path();
    return d;
}

/* The project directory, where a relative directory of a statement read
 * starts. */
fs::path project_dir() {
    return directory_path(workspace_project() != nullptr ? workspace_project()->directory : "");
}

/* The words a load statement names a path file by: its base name and its
 * directory, the directory relative to the project file's ("." for that
 * directory itself) when the file lies inside it, so a project folder
 * moved or copied elsewhere still finds its path files; absolute
 * otherwise. A name stored without directory is the project directory's. */
void file_words(const char* file, std::string* dir, std::string* base) {
    const fs::path f = fs::path(native(file)).lexically_normal();
    *base = path_base_name(file);
    const fs::path d = f.parent_path().empty() ? project_dir() : f.parent_path();
    if (d.empty()) {
        *dir = ".";
        return;
    }
    const fs::path from = directory_path(project_written_directory());
    if (d.is_absolute() == from.is_absolute() && !from.empty()) {
        const fs::path rel = d.lexically_relative(from);
        if (!rel.empty() && *rel.begin() != "..") {
            *dir = rel.string();
            return;
        }
    }
    *dir = d.string();
}

/* The file a load statement's directory and base name name: a relative
 * directory is the project directory's. */
std::string file_named(const char* dir, const char* base) {
    const std::string d = native(dir);
    if (d == ".") return project_dir_file(base);
    if (!d.empty() && d[0] == '/') return d + "/" + base;
    return (project_dir() / d / base).string();
}

/* Whether word is one of the words after the path's name (whole words, so
 * "moon" is not "on"). */
bool has_word(const stmt_words& w, const char* word) {
    for (int i = 3; i < w.count; ++i)
        if (std::strcmp(w.word[i], word) == 0) return true;
    return false;
}

int clamp_colour(int c) {
    return c < 0 ? 0 : c > 255 ? 255 : c;
}

/* The node-marker template: our copy of the node icon, or the icon model
 * itself when no copy can be made (the engine keeps a copy of its own), so
 * a missing copy does not stop the path from loading. */
ZIZobject* marker_template(ZIZobject** source) {
    *source = ZIZobject_copy(icon_object(ICON_PATH_NODE));
    if (*source == nullptr) {
        xvt_dlg_warning("unable to create path node icon\n");
        return icon_object(ICON_PATH_NODE);
    }
    return *source;
}

path_entity* named_path(const stmt_words& w, const char* missing_fmt, bool v29) {
    const char* name = stmt_word(&w, 2);
    entity_rec* e = entity_find_by_name(name, KIND_PATH);
    if (e != nullptr) return (path_entity*)e;
    const char* key = stmt_word(&w, 1);
    if (!v29 || std::strcmp(key, "constraints") == 0)
        app_message("uninitalised path '%s' referenced in enviroment file\n", name);
    else
        app_message(missing_fmt, name, key);
    return nullptr;
}

/* Shows the markers, hangs each at its node on the icon, optionally puts the
 * icon at the first node, and hides them again. */
void markers_hang_hidden(path_entity* p, bool place_icon) {
    path_markers_hang(p);
    if (place_icon) path_show(p);
    ZIZpath_setvisible(p->path, 0);
}

void read_load_v29(const char* text, const stmt_words& w) {
    const char* name = stmt_word(&w, 2);
    const char* file = stmt_word(&w, 3);
    const char* dir = stmt_word(&w, 4);
    int rgb[3];
    if (w.count < 9 || !stmt_ints(&w, 6, 3, rgb, text)) {
        if (w.count < 9) stmt_refuse(text);
        return;
    }
    if (!stmt_name_ok(name)) return;
    // A file name cut to the longest word would name another file.
    if (w.cut[3] || w.cut[4]) return stmt_refuse(text);
    // Extents are bounded as every icon's are; a statement without them
    // leaves the icon its own size.
    float ext[3] = {0.0f, 0.0f, 0.0f};
    bool has_extents = false;
    if (w.count > 10 && !stmt_extents(&w, 10, ext, &has_extents, text)) return;
    for (int& c : rgb) c = clamp_colour(c);
    const s16 colour12 = (s16)(((rgb[0] / 16) << 8) + ((rgb[1] / 16) << 4) + (rgb[2] / 16));

    ZIZobject* source = nullptr;
    ZIZobject* templ = marker_template(&source);
    if (source != nullptr) ZIZobject_setcolor12(source, colour12);
    // A base name is the file of the directory beside it, which a relative
    // directory puts in the project directory. A full name (older files
    // wrote one, with the node icon's file where the directory stands)
    // is taken as written. Either is then looked for in the project
    // directory by its base name, as the file of a project moved with its
    // files.
    const bool bare = path_base_name(file) == file;
    const std::string first = bare ? file_named(dir, file) : std::string(file);
    const std::string in_project = project_dir_file(file);
    // The path keeps the name it was found under, so a project saved into
    // another directory still names the file.
    char found[ENTITY_FILE_MAX];
    app_info("\n\nloading path '%s'\n\n", file);
    ZIZpath* path = path_load_file(first.c_str(), templ, found, sizeof found);
    if (path == nullptr && in_project != first) {
        app_info("\n\nProj path filename '%s'\n\n", in_project.c_str());
        path = path_load_file(in_project.c_str(), templ, found, sizeof found);
    }
    if (path == nullptr) {
        xvt_dlg_warning("unable to load path '%s' while loading .kel file\n", file);
        if (source != nullptr) ZIZobject_delete(source);
        return;
    }
    app_info("loading path '%s'\n", name);
    // The icon takes its extents while it stands at the origin, so a path
    // saved and read again keeps the same extents.
    const bool sized = has_extents;
    float factors[3] = {1.0f, 1.0f, 1.0f};
    ZIZobject* icon = path_icon_create_sized(path, 1.0f, false, sized ? ext : nullptr, factors);
    if (icon != nullptr) ZIZobject_setcolor12(icon, colour12);
    path_settings s;
    s.red = rgb[0];
    s.green = rgb[1];
    s.blue = rgb[2];
    path_entity* p = path_new(name, found, PATH_NODE_ICON_FILE, path, icon, source, s);
    if (p == nullptr) {
        ZIZobject_delete(icon);
        ZIZpath_delete(path);
        if (source != nullptr) ZIZobject_delete(source);
        return;
    }
    if (sized && icon != nullptr) path_markers_stretch(p, factors);
    p->head.modified = 0;
}

void read_load_pre29(const char* text, const stmt_words& w) {
    const char* name = stmt_word(&w, 2);
    const char* file = stmt_word(&w, 3);
    unsigned colour = 0;
    float scale = 0.0f;
    if (w.count < 7 || !stmt_hex(&w, 5, &colour) || !stmt_float(&w, 6, &scale) || scale <= 0.0f) {
        stmt_refuse(text);
        return;
    }
    // An older file's name obeys the same rule as every other name: one
    // that does not fit the name field is refused rather than cut.
    if (!stmt_name_ok(name)) return;
    if (w.cut[3]) return stmt_refuse(text);
    ZIZobject* source = nullptr;
    ZIZobject* templ = marker_template(&source);
    if (source != nullptr) {
        float at[3];
        ZIZobject_getposition(source, at);
        ZIZobject_scale(source, scale, at);
        object_set_palette_colour(source, (int)(colour % 6u));
    }
    std::printf("full_filename - %s \n\n", file);
    char found[ENTITY_FILE_MAX];
    ZIZpath* path = path_load_file(file, templ, found, sizeof found);
    if (path == nullptr) {
        xvt_dlg_warning("unable to load path '%s' while loading .kel file\n", file);
        if (source != nullptr) ZIZobject_delete(source);
        return;
    }
    app_info("loading path '%s'\n", name);
    ZIZobject* icon = path_icon_create(path, scale, false);
    path_settings s;
    s.icon_scale = scale;
    s.modified = 1;
    path_entity* p = path_new(name, found, PATH_NODE_ICON_FILE, path, icon, source, s);
    if (p == nullptr) {
        ZIZobject_delete(icon);
        ZIZpath_delete(path);
        if (source != nullptr) ZIZobject_delete(source);
    }
}

void set_direction(path_entity* p, int direction) {
    ZIZpath_setdirection(p->path, (s16)direction);
    app_info(direction == 1 ? "'%s' direction FORWARD\n" : "'%s' direction BACKWARD\n", p->head.name);
    p->direction = (u8)direction;
}

void set_mode(path_entity* p, s32 mode) {
    ZIZpath_setmode(p->path, mode);
    app_info("'%s' mode set\n", p->head.name);
    p->mode = mode;
}

void set_constraints(path_entity* p, s32 bits) {
    ZIZpath_setconstraints(p->path, (u8)bits);
    app_info("'%s' constraints set\n", p->head.name);
    p->constraints = bits;
}

void set_speed(path_entity* p, const char* text, const stmt_words& w) {
    int speed = 0;
    if (!stmt_int(&w, 3, &speed)) {
        stmt_refuse(text);
        return;
    }
    ZIZpath_setspeed(p->path, speed);
    app_info("'%s' speed = %d\n", p->head.name, speed);
    p->speed = ZIZpath_getspeed(p->path);
}

void set_playing(path_entity* p) {
    ZIZpath_play(p->path);
    app_info("'%s' play status ON\n", p->head.name);
    p->playing = 1;
}

}  // namespace

void path_save_env(std::FILE* f) {
    std::fputs("// PATHS;\n", f);
    for (entity_rec* e : entities_oldest_first(KIND_PATH)) {
        path_entity* p = (path_entity*)e;
        std::string dir, base;
        if (e->file_name[0] != '\0') file_words(e->file_name, &dir, &base);
        if (!one_word(base.c_str()) || !one_word(dir.c_str())) {
            app_message("path '%s' has no path file to name and is not written\n", e->name);
            continue;
        }
        float ext[3] = {0.0f, 0.0f, 0.0f};
        if (e->node != nullptr) ZIZobject_getextents(e->node, ext);
        double x[3];
        extents_written(ext, x);
        std::fprintf(f, "path load %s %s %s colour %d %d %d extents %f %f %f; \n", e->name,
                     base.c_str(), dir.c_str(), p->red, p->green, p->blue, x[0], x[1], x[2]);
        std::fprintf(f, "path visibility %s %s;\n", e->name, p->visible ? "on" : "off");
        std::fprintf(f, "path direction %s %s;\n", e->name, (p->direction & 0x02) ? "backwards" : "forwards");
        std::string mode;
        if (p->mode & 0x01) mode += "continuous ";
        if (p->mode & 0x02) mode += "oscillate ";
        if (mode.empty()) mode = "toend ";
        mode.pop_back();
        std::fprintf(f, "path mode %s %s;\n", e->name, mode.c_str());
        std::string bits;
        for (const bit_word& c : CONSTRAINTS)
            if (p->constraints & c.bit) bits += std::string(c.word) + " ";
        if (bits.empty())
            bits = "off";
        else
            bits.pop_back();
        std::fprintf(f, "path constraints %s %s;\n", e->name, bits.c_str());
        std::fprintf(f, "path speed %s %d;\n", e->name, p->speed);
        std::fprintf(f, "path play %s %s;\n", e->name, p->playing ? "on" : "off");
        // An association with an object the open could not make is kept
        // for the next open, which may find the object.
        const char* kept = p->associated == nullptr ? kept_association(e->name) : nullptr;
        std::fprintf(f, "path associate %s %s;\n", e->name,
                     p->associated != nullptr ? p->associated->name : kept != nullptr ? kept : "off");
        std::fputs("\n", f);
        e->modified = 0;
    }
}

void path_load_env(float version, const char* text) {
    if (version >= 2.9f - 1e-4f)
        path_load_env_v29(text);
    else
        path_load_env_pre29(text);
}

void path_load_env_v29(const char* text) {
    stmt_words w;
    stmt_split(text, &w);
    const char* key = stmt_word(&w, 1);
    if (std::strcmp(key, "load") == 0) return read_load_v29(text, w);
    static const char* const known[] = {"visibility", "direction", "mode", "constraints",
                                        "speed",      "play",      "associate"};
    bool is_known = false;
    for (const char* k : known) is_known = is_known || std::strcmp(key, k) == 0;
    if (!is_known) return;
    path_entity* p = named_path(w, "uninitalised path '%s' referenced in enviroment file for %s\n", true);
    if (p == nullptr) return;
    const char* word = stmt_word(&w, 3);

    if (std::strcmp(key, "visibility") == 0) {
        markers_hang_hidden(p, true);
        if (std::strcmp(word, "on") == 0) {
            ZIZpath_setvisible(p->path, 1);
            app_info("'%s' visiblity ON\n", p->head.name);
            p->visible = 1;
        } else if (std::strcmp(word, "off") == 0) {
            app_info("'%s' visiblity OFF\n", p->head.name);
            p->visible = 0;
        }
    } else if (std::strcmp(key, "direction") == 0) {
        if (std::strcmp(word, "forwards") == 0)
            set_direction(p, 1);
        else if (std::strcmp(word, "backwards") == 0)
            set_direction(p, 2);
        else
            xvt_dlg_warning("no direction for path %s referenced in environment file\n", p->head.name);
    } else if (std::strcmp(key, "mode") == 0) {
        s32 mode = 0;
        for (int i = 3; i < w.count; ++i) {
            if (std::strcmp(w.word[i], "continuous") == 0) mode |= 0x01;
            if (std::strcmp(w.word[i], "oscillate") == 0) mode |= 0x02;
            if (std::strcmp(w.word[i], "toend") == 0) mode = 0;
        }
        set_mode(p, mode);
    } else if (std::strcmp(key, "constraints") == 0) {
        s32 bits = 0;
        for (int i = 3; i < w.count; ++i)
            for (const bit_word& c : CONSTRAINTS)
                if (std::strcmp(w.word[i], c.word) == 0) bits |= c.bit;
        set_constraints(p, bits);
    } else if (std::strcmp(key, "speed") == 0) {
        set_speed(p, text, w);
    } else if (std::strcmp(key, "play") == 0) {
        if (std::strcmp(word, "on") == 0) set_playing(p);
    } else if (std::strcmp(key, "associate") == 0) {
        if (std::strcmp(word, "off") == 0) return;
        entity_rec* o = entity_find_by_name(word, KIND_OBJECT);
        if (o == nullptr) {
            app_message("uninitalised object'%s' referenced in enviroment file for associate\n", word);
            // An object the open could not make keeps its paths too.
            if (kept_take(KIND_OBJECT, word, nullptr)) kept_associate(p->head.name, word);
            return;
        }
        ZIZpath_setobject(p->path, o->node);
        p->associated = o;
    }
}

void path_load_env_pre29(const char* text) {
    stmt_words w;
    stmt_split(text, &w);
    const char* key = stmt_word(&w, 1);
    if (std::strcmp(key, "load") == 0) return read_load_pre29(text, w);
    static const char* const known[] = {"visibility", "direction", "mode", "constraints", "speed", "play"};
    bool is_known = false;
    for (const char* k : known) is_known = is_known || std::strcmp(key, k) == 0;
    if (!is_known) return;
    path_entity* p = named_path(w, nullptr, false);
    if (p == nullptr) return;

    if (std::strcmp(key, "visibility") == 0) {
        if (has_word(w, "on")) {
            path_markers_hang(p);
            app_info("'%s' visiblity ON\n", p->head.name);
            p->visible = 1;
        } else if (has_word(w, "off")) {
            ZIZpath_setvisible(p->path, 0);
            app_info("'%s' visiblity OFF\n", p->head.name);
            p->visible = 0;
        } else {
            xvt_dlg_warning("no visibility flag for path %s referenced in environment file\n", p->head.name);
        }
    } else if (std::strcmp(key, "direction") == 0) {
        if (has_word(w, "forwards"))
            set_direction(p, 1);
        else if (has_word(w, "off"))
            set_direction(p, 2);
        else
            xvt_dlg_warning("no direction for path %s referenced in environment file\n", p->head.name);
    } else if (std::strcmp(key, "mode") == 0) {
        s32 mode = 0;
        if (has_word(w, "continuous")) mode |= 0x01;
        if (has_word(w, "oscillate")) mode |= 0x02;
        if (has_word(w, "toend")) mode = 0;
        set_mode(p, mode);
    } else if (std::strcmp(key, "constraints") == 0) {
        s32 bits = 0;
        for (const bit_word& c : CONSTRAINTS)
            if (has_word(w, c.word)) bits |= c.bit;
        set_constraints(p, bits);
    } else if (std::strcmp(key, "speed") == 0) {
        set_speed(p, text, w);
    } else if (std::strcmp(key, "play") == 0) {
        if (has_word(w, "on")) set_playing(p);
    }
}
