/* app/documents/project_light.cpp: the light statements of the project file;
 * see project_light.h. */
#include "documents/project_light.h"

#include "documents/project.h"
#include "model/icon.h"
#include "model/light.h"

#include "xvt/xvt.h"

#include <cmath>
#include <cstring>

namespace {

/* The first version whose files have a creating statement per light type
 * and keep the ambient intensity in the environment section. */
constexpr float TYPED_LIGHTS_VERSION = 2.9f;

/* A creating statement: the type it makes, the words of its numbers
 * (intensity, exponent, angle, then the three extents; -1 for a number the
 * form has not) and whether it is the older form, which has no extents and
 * sizes the icon to the world instead. */
struct create_form {
    const char* word;
    bool older;
    s32 type;
    int intensity, exponent, angle, extents;
};
const create_form CREATE_FORMS[] = {
    {"directed", false, LIGHT_DIRECTED, 4, -1, -1, 6},
    {"point", false, LIGHT_POINT, 4, -1, -1, 6},
    {"spot", false, LIGHT_SPOT, 4, 6, 8, 10},
    {"new", true, LIGHT_DIRECTED, 3, -1, -1, -1},
};

/* The statements that change a light named in them: the versions that know
 * them, and the message of a light that does not exist. */
enum change_kind { ATTENUATION, POSITION, DIRECTION, COLOUR };
struct change_form {
    const char* word;
    bool typed_only;  /* only in files of the typed-lights versions */
    change_kind kind;
    const char* missing;
};
const change_form CHANGE_FORMS[] = {
    {"attenuation", false, ATTENUATION,
     "uninitalised 1 light '%s' referenced in enviroment file\n"},
    {"position", false, POSITION, "uninitalised 1 light '%s' referenced in enviroment file\n"},
    {"direction", false, DIRECTION, "uninitalised  2 light '%s' referenced in enviroment file\n"},
    {"colour", true, COLOUR, "uninitalised 3 light '%s' referenced in enviroment file\n"},
};

void read_create(const create_form& form, const char* text, const stmt_words& w) {
    const char* name = stmt_word(&w, 2);
    if (!stmt_name_ok(name)) return;
    light_params p;
    std::memset(&p, 0, sizeof p);
    p.type = form.type;
    p.direction[2] = 1.0f;
    p.attenuation[0] = 1.0f;
    p.red = p.green = p.blue = 255;
    float extents[3] = {0.0f, 0.0f, 0.0f};
    if (!stmt_floats(&w, form.intensity, 1, &p.intensity, text)) return;
    if (form.exponent >= 0 && !stmt_floats(&w, form.exponent, 1, &p.exponent, text)) return;
    if (form.angle >= 0 && !stmt_floats(&w, form.angle, 1, &p.angle, text)) return;
    bool sized = false;
    if (form.extents >= 0 && !stmt_extents(&w, form.extents, extents, &sized, text)) return;

    ZIZlight* light = light_params_make(p);
    if (light == nullptr) {
        app_error_pair("light", __LINE__, "unable to create light '%s' while loading .kel file\n",
                       name);
        return;
    }
    ZIZobject* icon = light_icon_copy(form.type);
    if (icon == nullptr) {
        app_error_pair("light", __LINE__,
                       "unable to create light icon '%s' while loading .kel file\n",
                       light_icon_file(form.type));
        // A light no entity holds could never be selected or deleted.
        light_abandon(light, nullptr);
        return;
    }
    ZIZobject_add(icon);
    const float icon_scale = form.older ? icon_rescale(icon, 1.0f, 1.0f) : 1.0f;
    light_icon_follow(icon, light);
    light_entity* l = light_new(light, icon, p.intensity, icon_scale, name, form.type, 0);
    if (l == nullptr) {
        light_abandon(light, icon);
        return;
    }
    if (!form.older && sized) entity_set_extents(&l->head, extents);
}

void read_change(const change_form& form, const char* text, const stmt_words& w) {
    const char* name = stmt_word(&w, 2);
    entity_rec* e = entity_find_by_name(name, KIND_LIGHT);
    if (e == nullptr) return app_message(form.missing, name);
    ZIZlight* light = light_of(e);
    if (form.kind == COLOUR) {
        int rgb[3];
        if (!stmt_ints(&w, 3, 3, rgb, text)) return;
        for (int& c : rgb) c = c < 0 ? 0 : c > 255 ? 255 : c;
        // Reading a light is no change the designer made.
        const u8 modified = e->modified;
        if (e->ops->op_set_colour != nullptr) e->ops->op_set_colour(e, rgb[0], rgb[1], rgb[2]);
        e->modified = modified;
        return;
    }
    float v[3];
    if (!stmt_floats(&w, 3, 3, v, text)) return;
    switch (form.kind) {
    case ATTENUATION: ZIZlight_setattenuation(light, v[0], v[1], v[2]); break;
    case POSITION:
        ZIZlight_setposition(light, v);
        ZIZobject_setposition(e->node, v);
        break;
    case DIRECTION:
        ZIZlight_setdirection(light, v);
        light_icon_follow(e->node, light);
        break;
    default: break;
    }
}

}  // namespace

void light_save_env(std::FILE* f) {
    std::fputs("// LIGHTS;\n", f);
    // Oldest first, so the lights also keep their order in the engine.
    for (entity_rec* e : entities_oldest_first(KIND_LIGHT)) {
        ZIZlight* light = light_of(e);
        const s32 type = ((light_entity*)e)->type;
        const double intensity = ZIZlight_getintensity(light);
        float extents[3] = {0.0f, 0.0f, 0.0f};
        ZIZobject_getextents(e->node, extents);
        // An icon stretched to the extents it was read with comes out a few
        // millionths off in single precision: written to five decimals, the
        // extents stay what they were through any number of saves.
        double x[3];
        extents_written(extents, x);
        for (double& v : x) v = std::round(v * 1e5) / 1e5;
        float c = 1.0f, l = 0.0f, q = 0.0f;
        ZIZlight_getattenuation(light, &c, &l, &q);
        switch (type) {
        case LIGHT_DIRECTED:
            std::fprintf(f, "light directed %s intensity %f extents %f %f %f; \n", e->name,
                         intensity, x[0], x[1], x[2]);
            break;
        case LIGHT_POINT:
            std::fprintf(f, "light point %s intensity %f extents %f %f %f; \n", e->name,
                         intensity, x[0], x[1], x[2]);
            std::fprintf(f, "light attenuation %s %f %f %f;\n", e->name, (double)c, (double)l,
                         (double)q);
            break;
        case LIGHT_SPOT:
            std::fprintf(f,
                         "light spot %s intensity %f exponant %f angle %f extents %f %f %f; \n",
                         e->name, intensity, (double)ZIZlight_getexponent(light),
                         (double)ZIZlight_getangle(light), x[0], x[1], x[2]);
            std::fprintf(f, "light attenuation %s %f %f %f;\n", e->name, (double)c, (double)l,
                         (double)q);
            break;
        default: break;
        }
        float p[3] = {0.0f, 0.0f, 0.0f}, d[3] = {0.0f, 0.0f, 1.0f};
        ZIZlight_getposition(light, p);
        ZIZlight_getdirection(light, d);
        u8 r = 255, g = 255, b = 255;
        ZIZlight_getrgb(light, &r, &g, &b);
        std::fprintf(f, "light position %s %f %f %f; \n", e->name, (double)p[0], (double)p[1],
                     (double)p[2]);
        std::fprintf(f, "light direction %s %f %f %f; \n", e->name, (double)d[0], (double)d[1],
                     (double)d[2]);
        std::fprintf(f, "light colour %s %d %d %d; \n", e->name, (int)r, (int)g, (int)b);
        std::fputs("\n", f);
        e->modified = 0;
    }
}

void light_load_env(float version, const char* text) {
    stmt_words w;
    stmt_split(text, &w);
    const char* key = stmt_word(&w, 1);
    const bool typed = version >= TYPED_LIGHTS_VERSION;
    for (const create_form& form : CREATE_FORMS)
        if (form.older != typed && std::strcmp(key, form.word) == 0)
            return read_create(form, text, w);
    for (const change_form& form : CHANGE_FORMS)
        if ((typed || !form.typed_only) && std::strcmp(key, form.word) == 0)
            return read_change(form, text, w);
    if (!typed && std::strcmp(key, "ambient") == 0) {
        float v;
        if (!stmt_float(&w, 2, &v)) return stmt_refuse(text);
        app_info("setting ambient light to %f\n", (double)v);
        ZIZlight_setambient(v);
        return;
    }
    xvt_dlg_warning("skipping unrecognised key word '%s'\n", key);
}
