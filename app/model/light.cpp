/* app/model/light.cpp: Light entities; see light.h. */
#include "model/light.h"

#include "model/icon.h"
#include "model/object.h"
#include "model/objman.h"

#include "xvt/xvt.h"

#include <cstring>

/* The longest answer the paste prompt takes: one more than a name may hold,
 * so that an over-long answer is seen and refused rather than cut. */
static const int PASTE_PROMPT_MAX = 40;

static light_entity* as_light(entity_rec* e) {
    return (light_entity*)e;
}

/* The operations of Lights. VRML export does not exist yet: its slot stays
 * empty, which every dispatcher reads as "not offered". */
static const entity_ops LIGHT_OPS = {
    .op_delete = light_del,
    .op_copy = light_copy,
    .op_cut = light_cut,
    .op_paste = light_paste,
    .op_set_colour = light_set_colour,
    .op_translate = light_translate,
    .op_rotate = light_rotate,
    .op_set_orientation = light_set_orientation,
    .op_scale = entity_scale,
    .op_save = entity_save_with_project,
    .op_objman_add = light_objman_add,
    .op_get_colour = light_get_colour,
    .op_write_vrml = entity_write_vrml,
};

/* A clipboard copy offers what a Light does but colouring, scaling and
 * saving: it is not part of the world until it is pasted. */
static const entity_ops LIGHT_CLIPBOARD_OPS = {
    .op_delete = light_del,
    .op_copy = light_copy,
    .op_cut = light_cut,
    .op_paste = light_paste,
    .op_translate = light_translate,
    .op_rotate = light_rotate,
    .op_set_orientation = light_set_orientation,
    .op_objman_add = light_objman_add,
    .op_get_colour = light_get_colour,
};

/* ---- Engine lights and icons -------------------------------------------- */

int light_icon_row(s32 type) {
    switch (type) {
    case LIGHT_POINT: return ICON_LIGHT_POINT;
    case LIGHT_SPOT: return ICON_LIGHT_SPOT;
    default: return ICON_LIGHT_DIRECTED;
    }
}

const char* light_icon_file(s32 type) {
    return type == LIGHT_POINT ? "p_light.nff" : "light.nff";
}

ZIZobject* light_icon_copy(s32 type) {
    ZIZobject* model = icon_object(light_icon_row(type));
    return model != nullptr ? ZIZobject_copy(model) : nullptr;
}

void light_icon_follow(ZIZobject* icon, ZIZlight* light) {
    if (icon == nullptr || light == nullptr) return;
    float p[3], d[3];
    ZIZlight_getposition(light, p);
    ZIZlight_getdirection(light, d);
    ZIZobject_setposition(icon, p);
    ZIZobject_alignaxis(icon, 1, d);
}

void light_params_read(ZIZlight* light, light_params* out) {
    std::memset(out, 0, sizeof *out);
    out->type = ZIZlight_gettype(light);
    ZIZlight_getposition(light, out->position);
    ZIZlight_getdirection(light, out->direction);
    out->intensity = ZIZlight_getintensity(light);
    // Lights other than spots answer -1; they keep the values a spot made
    // from them would start with.
    out->exponent = out->type == LIGHT_SPOT ? ZIZlight_getexponent(light) : 0.0f;
    out->angle = out->type == LIGHT_SPOT ? ZIZlight_getangle(light) : LIGHT_SPOT_ANGLE;
    ZIZlight_getattenuation(light, &out->attenuation[0], &out->attenuation[1],
                            &out->attenuation[2]);
    ZIZlight_getrgb(light, &out->red, &out->green, &out->blue);
}

ZIZlight* light_params_make(const light_params& p) {
    // The engine normalises the direction it is handed in place.
    float d[3] = {p.direction[0], p.direction[1], p.direction[2]};
    ZIZlight* light = nullptr;
    switch (p.type) {
    case LIGHT_DIRECTED: light = ZIZlight_newdirectedold(p.position, d, p.intensity); break;
    case LIGHT_POINT: light = ZIZlight_newpoint(p.position, p.intensity); break;
    case LIGHT_SPOT: light = ZIZlight_newspot(p.position, d, p.intensity, p.exponent, p.angle); break;
    default: return nullptr;
    }
    if (light == nullptr) return nullptr;
    if (p.type != LIGHT_DIRECTED) {
        // A point light keeps the direction it was given for its icon.
        if (p.type == LIGHT_POINT) ZIZlight_setdirection(light, d);
        ZIZlight_setattenuation(light, p.attenuation[0], p.attenuation[1], p.attenuation[2]);
    }
    ZIZlight_setrgb(light, p.red, p.green, p.blue);
    return light;
}

const char* light_refusal_text(s32 type) {
    switch (type) {
    case LIGHT_POINT: return "unable to create point light\n";
    case LIGHT_SPOT: return "unable to create spot light\n";
    default: return "unable to create directional light\n";
    }
}

/* ---- Creation and the clipboard ----------------------------------------- */

light_entity* light_new(ZIZlight* light, ZIZobject* icon, float intensity, float icon_scale,
                        const char* name, s32 type, u8 modified) {
    if (light == nullptr) {
        app_error_pair("light", __LINE__, "light has not been entered into the list\n");
        return nullptr;
    }
    entity_rec* e = entity_alloc(sizeof(light_entity), KIND_LIGHT, name, "light", __LINE__);
    if (e == nullptr) return nullptr;
    light_entity* l = as_light(e);
    e->node = icon;
    e->engine = light;
    e->ops = &LIGHT_OPS;
    l->intensity = intensity;
    l->light = light;
    l->icon_scale = icon_scale;
    l->type = type;
    // The pose it was made at is the first one undo can return to.
    ZIZobject_getposition(icon, e->history_pos[0]);
    ZIZobject_getorientation(icon, e->history_quat[0]);
    e->history_index = 0;
    e->history_count = 1;
    e->modified = modified;
    return l;
}

light_entity* light_generate(const char* name, s32 type, float intensity,
                             ZIZviewpoint* viewpoint) {
    light_params p;
    std::memset(&p, 0, sizeof p);
    p.type = type;
    ZIZviewpoint_getposition(viewpoint, p.position);
    ZIZviewpoint_getdirection(viewpoint, p.direction);
    p.intensity = intensity;
    p.exponent = 0.0f;
    p.angle = LIGHT_SPOT_ANGLE;
    p.attenuation[0] = 1.0f;
    p.red = p.green = p.blue = 255;
    // A directed light shines the same from anywhere; it still keeps the
    // place its icon is shown at, so that the project file puts the icon
    // back where the designer left it.
    ZIZlight* light = light_params_make(p);
    if (light == nullptr) {
        app_error_pair("light", __LINE__, "%s", light_refusal_text(type));
        return nullptr;
    }
    ZIZobject* icon = light_icon_copy(type);
    if (icon == nullptr) {
        app_error_pair("light", __LINE__, "unable to create icon\n");
        light_abandon(light, nullptr);
        return nullptr;
    }
    ZIZobject_add(icon);
    const float icon_scale = icon_rescale(icon, 1.0f, 1.0f);
    ZIZobject_setposition(icon, p.position);
    ZIZobject_alignaxis(icon, 1, p.direction);
    light_entity* l = light_new(light, icon, intensity, icon_scale, name, type, 1);
    if (l == nullptr) {
        light_abandon(light, icon);
        return nullptr;
    }
    ZIZuniverse_ready();
    entity_notify(ENTITY_CHANGED_WORLD);
    return l;
}

void light_abandon(ZIZlight* light, ZIZobject* icon) {
    ZIZobject_delete(icon);
    ZIZlight_delete(light);
}

void light_free(entity_rec* e) {
    entity_free(e);
}

void light_del(entity_rec* e) {
    if (e == nullptr) {
        app_warning_pair("light", __LINE__, "Invalid light passed to light_del\n");
        return;
    }
    // A clipboard copy holds no engine light; emptying the clipboard (which
    // hands each copy to this slot as the kind it holds) changes no project.
    const bool in_world = e->engine != nullptr;
    entity_delete_dependants(e);
    ZIZobject_delete(e->node);
    ZIZlight_delete((ZIZlight*)e->engine);
    light_free(e);
    // The project lost something it holds: the quit question must ask.
    if (in_world) entity_set_modified(nullptr, 1, REFRESH_MAIN);
}

void light_delete_all() {
    for (entity_rec* e = entity_get_next(nullptr, KIND_LIGHT); e != nullptr;
         e = entity_get_next(nullptr, KIND_LIGHT))
        light_del(e);
}

/* What a light (or a clipboard copy of one) stands for. */
static light_params light_params_of(entity_rec* e) {
    light_entity* l = as_light(e);
    if (e->engine == nullptr) return l->held;
    light_params p;
    light_params_read((ZIZlight*)e->engine, &p);
    // The icon is where the designer sees the light: a directed light made
    // before its position was kept may stand elsewhere in the engine.
    ZIZobject_getposition(e->node, p.position);
    return p;
}

/* The clipboard copy of e, newest on the entity list; null when it could
 * not be made. */
static light_entity* light_clipboard_make(entity_rec* e) {
    const light_params held = light_params_of(e);
    entity_rec* c = entity_alloc(sizeof(light_entity), KIND_CLIPBOARD_COPY, e->name, "light",
                                 __LINE__);
    if (c == nullptr) return nullptr;
    light_entity* from = as_light(e);
    light_entity* to = as_light(c);
    c->base_kind = KIND_LIGHT;
    c->node = ZIZobject_copy(e->node);
    c->engine = nullptr;
    c->ops = &LIGHT_CLIPBOARD_OPS;
    for (int i = 0; i < 3; ++i) c->scale[i] = e->scale[i];
    c->modified = 1;
    to->intensity = held.intensity;
    to->light = nullptr;
    to->icon_scale = from->icon_scale;
    to->type = held.type;
    to->held = held;
    return to;
}

void light_copy(entity_rec* e) {
    if (e == nullptr) {
        xvt_dlg_warning("Unable to copy light\n");
        return;
    }
    (void)light_clipboard_make(e);
}

void light_cut(entity_rec* e) {
    if (e == nullptr) {
        xvt_dlg_warning("Unable to cut light\n");
        return;
    }
    if (e->ops->op_copy != nullptr) e->ops->op_copy(e);
    // The clipboard holds its own icon and every value of the light, so the
    // light and its icon go: kept aside, nothing would ever free them.
    light_del(e);
}

/* Whether a name typed at the paste prompt can be taken: the name rule and
 * uniqueness. The refusals say why. */
static bool paste_name_acceptable(const char* answer) {
    if (!entity_name_is_valid(answer)) {
        xvt_dlg_warning("The name '%s', is invalid. Please try again", answer);
        return false;
    }
    return entity_name_is_unique(answer, KIND_CLIPBOARD_COPY | KIND_LIGHT, nullptr);
}

/* Deletes a clipboard copy that is not wanted after all. */
static void light_clipboard_drop(light_entity* c) {
    if (c == nullptr) return;
    ZIZobject_delete(c->head.node);
    light_free(&c->head);
}

void light_paste(entity_rec* e) {
    if (e == nullptr || e->kind != KIND_CLIPBOARD_COPY) {
        xvt_dlg_warning("Unable to paste light\n");
        return;
    }
    // A fresh copy stays on the clipboard for the next paste.
    light_entity* fresh = light_clipboard_make(e);
    char proposal[PASTE_PROMPT_MAX + 1];
    str_copy(proposal, sizeof proposal, e->name);
    char answer[PASTE_PROMPT_MAX + 1];
    for (;;) {
        entity_name_make_unique(proposal, KIND_CLIPBOARD_COPY | KIND_LIGHT);
        if (xvt_dlg_string_prompt("Please enter a unique name for light\n\n", proposal, answer,
                                  sizeof answer) == nullptr) {
            // Nothing was pasted: the clipboard holds what it held, or the
            // next Paste would make the light twice.
            light_clipboard_drop(fresh);
            return;
        }
        if (paste_name_acceptable(answer)) break;
        str_copy(proposal, sizeof proposal, answer);
    }
    light_entity* l = as_light(e);
    ZIZlight* light = light_params_make(l->held);
    if (light == nullptr) {
        // Seven lights shine already (or the engine refused it otherwise):
        // nothing is pasted and the clipboard holds what it held.
        app_error_pair("light", __LINE__, "%s", light_refusal_text(l->held.type));
        light_clipboard_drop(fresh);
        return;
    }
    entity_set_name(e, answer);
    e->engine = light;
    l->light = light;
    e->ops = &LIGHT_OPS;
    ZIZobject_add(e->node);
    ZIZobject_getposition(e->node, e->history_pos[0]);
    ZIZobject_getorientation(e->node, e->history_quat[0]);
    e->history_index = 0;
    e->history_count = 1;
    e->redo_count = 0;
    e->kind = KIND_LIGHT;
    e->base_kind = 0;
    ZIZuniverse_ready();
}

/* ---- Slots -------------------------------------------------------------- */

void light_set_colour(entity_rec* e, int red, int green, int blue) {
    if (e == nullptr) return;
    ZIZlight_setrgb((ZIZlight*)e->engine, (u8)red, (u8)green, (u8)blue);
    entity_set_colour(e, red, green, blue);
}

void light_get_colour(entity_rec* e, int* red, int* green, int* blue) {
    u8 r = 0, g = 0, b = 0;
    if (e != nullptr && e->engine != nullptr) {
        ZIZlight_getrgb((ZIZlight*)e->engine, &r, &g, &b);
    } else if (e != nullptr) {
        r = as_light(e)->held.red;
        g = as_light(e)->held.green;
        b = as_light(e)->held.blue;
    }
    *red = r;
    *green = g;
    *blue = b;
}

/* The light (or the clipboard copy's values) takes the icon's pose. */
static void light_from_icon(entity_rec* e, bool moved) {
    float p[3], d[3];
    ZIZobject_getposition(e->node, p);
    ZIZobject_getaxis(e->node, 1, d);
    ZIZlight* light = (ZIZlight*)e->engine;
    if (light == nullptr) {
        light_params& held = as_light(e)->held;
        if (moved) std::memcpy(held.position, p, sizeof p);
        else std::memcpy(held.direction, d, sizeof d);
        return;
    }
    if (moved) ZIZlight_setposition(light, p);
    else ZIZlight_setdirection(light, d);
}

void light_translate(entity_rec* e, const float v[3], int frame) {
    if (e == nullptr || e->node == nullptr) return;
    ZIZobject_translate(e->node, v, (s16)frame);
    light_from_icon(e, true);
}

void light_rotate(entity_rec* e, int axis, float radians, int frame) {
    if (e == nullptr || e->node == nullptr) return;
    ZIZobject_rotate(e->node, (s16)axis, radians, (s16)frame);
    light_from_icon(e, false);
}

void light_set_orientation(entity_rec* e, const float q[4]) {
    if (e == nullptr || e->node == nullptr) return;
    ZIZobject_setorientation(e->node, q);
    light_from_icon(e, false);
}

void light_objman_add(void*, entity_rec* e) {
    // Light rows hang under the Environment's row whatever list is offered;
    // while it has none there is nowhere to put them.
    objman_add_under(objman_environment(), e);
}

/* ---- Lookups ------------------------------------------------------------ */

ZIZlight* light_of(entity_rec* e) {
    return e != nullptr && e->kind == KIND_LIGHT ? (ZIZlight*)e->engine : nullptr;
}

ZIZlight* light_find_by_name(const char* name) {
    return light_of(entity_find_by_name(name, KIND_LIGHT));
}

bool light_delete_by_name(const char* name) {
    return entity_delete_by_name(name, KIND_LIGHT);
}
