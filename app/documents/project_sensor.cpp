/* app/documents/project_sensor.cpp: the sensor statements of the project
 * file; see project_sensor.h. */
#include "documents/project_sensor.h"

#include "documents/project.h"
#include "documents/project_kept.h"
#include "model/sensor.h"

#include "xvt/xvt.h"

#include <cstring>
#include <string>

namespace {

/* The constraint bits and their words, in the order they are written. */
struct constraint_row {
    const char* word;
    u8 bit;
};
// The save loop writes the words in this row order, so a mask of 0x09 comes out as "xtrans xrot".
const constraint_row CONSTRAINTS[6] = {
    {"xtrans", 0x01}, {"ytrans", 0x02}, {"ztrans", 0x04},
    {"xrot", 0x08},   {"yrot", 0x10},   {"zrot", 0x20},
};

void sensor_named_missing(const char* name) {
    app_message("uninitalised sensor '%s' referenced in enviroment file\n", name);
}

// Applies the device argument first, then parses the same argument again to learn the kind, port
// and unit by which the opened sensor is looked up. Only a sensor found that way takes the
// statement's name.
void read_sensor_new(const char* text, const stmt_words& w) {
    const char* name = stmt_word(&w, 2);
    const char* arg = stmt_word(&w, 3);
    // Four words are the least that will do: "sensor", "new", the name and the device argument.
    if (w.count < 4) return stmt_refuse(text);
    if (!stmt_name_ok(name)) return;
    std::string word = std::string("-") + arg;
    sensor_arg_apply(word.c_str(), true);
    // The unit starts at 1 and the rest at 0; a kind still 0 after the parse ends the read with no
    // lookup and nothing kept.
    s32 kind = 0, port = 0, unit = 1, flags = 0;
    sensor_arg_parse(word.c_str(), &kind, &port, &unit, &flags);
    if (kind == 0) return;
    entity_rec* e = sensor_find(kind, port, unit);
    if (e == nullptr) {
        xvt_dlg_warning("sensor not initalised\n");
        // The device may be attached where the project is opened next: the
        // sensor's statements are kept for the next save.
        kept_begin(KIND_SENSOR, name, text);
        return;
    }
    // The sensor's later statements look it up by name, so the rename has to come before they are
    // read.
    entity_set_name(e, name);
}

}  // namespace

void sensor_save_env(std::FILE* f) {
    std::fputs("// SENSORS;\n", f);
    // The kept statements are written once ahead of the loop with no sensor, then again after each
    // sensor's own block.
    kept_section_begin(KIND_SENSOR);
    kept_write(f, KIND_SENSOR, nullptr);
    for (entity_rec* e : entities_oldest_first(KIND_SENSOR)) {
        ZIZsensor* s = ((sensor_entity*)e)->sensor;
        char arg[SENSOR_ARG_MAX];
        sensor_arg_string(e, arg, sizeof arg);
        std::fprintf(f, "sensor new %s %s; \n", e->name, arg);
        std::fprintf(f, "sensor sensitivity %s %f; \n", e->name,
                     (double)ZIZsensor_getsensitivity(s));
        std::fprintf(f, "sensor angularrate %s %f; \n", e->name,
                     (double)ZIZsensor_getangularrate(s));
        u16 bits = ZIZsensor_getconstraints(s);
        std::string words;
        for (const constraint_row& c : CONSTRAINTS)
            if (bits & c.bit) words += std::string(c.word) + " ";
        if (words.empty()) {
            // "off" matches none of the constraint words on reading, so it gives an empty mask.
            std::fprintf(f, "sensor constrain %s off; \n", e->name);
        } else {
            // Drops the space after the last word; the list is known not to be empty here.
            words.pop_back();
            std::fprintf(f, "sensor constrain %s %s; \n", e->name, words.c_str());
        }
        std::fputs("\n", f);
        kept_write(f, KIND_SENSOR, e);
    }
}

void sensor_load_env(float, const char* text) {
    stmt_words w;
    stmt_split(text, &w);
    const char* key = stmt_word(&w, 1);
    const char* name = stmt_word(&w, 2);
    if (std::strcmp(key, "new") == 0) return read_sensor_new(text, w);
    // Asked before the key is examined, so every statement other than "new" for a sensor whose
    // device was not found goes to the kept ones instead of being looked up.
    if (kept_take(KIND_SENSOR, name, text)) return sensor_named_missing(name);
    if (std::strcmp(key, "sensitivity") == 0 || std::strcmp(key, "angularrate") == 0) {
        float v;
        if (!stmt_floats(&w, 3, 1, &v, text)) return;
        entity_rec* e = entity_find_by_name(name, KIND_SENSOR);
        if (e == nullptr) return sensor_named_missing(name);
        ZIZsensor* s = ((sensor_entity*)e)->sensor;
        // Only "sensitivity" and "angularrate" reach this line, so the first letter tells them
        // apart.
        if (key[0] == 's') ZIZsensor_setsensitivity(s, v);
        else ZIZsensor_setangularrate(s, v);
    } else if (std::strcmp(key, "constrain") == 0) {
        entity_rec* e = entity_find_by_name(name, KIND_SENSOR);
        if (e == nullptr) return sensor_named_missing(name);
        // Only the words after the name count: a sensor called xrot_ball
        // constrains nothing by its name.
        const char* words = stmt_rest(text, 3);
        static const constraint_row ORDER[6] = {
            {"xtrans", 0x01}, {"xrot", 0x08}, {"ytrans", 0x02},
            {"yrot", 0x10},   {"ztrans", 0x04}, {"zrot", 0x20},
        };
        // The mask is built from zero and replaces the sensor's old one: "xtrans zrot" gives 0x01
        // | 0x20 = 0x21, whatever the order of the words.
        u8 bits = 0;
        for (const constraint_row& c : ORDER)
            if (str_contains(words, c.word)) bits |= c.bit;
        ZIZsensor_setconstraints(((sensor_entity*)e)->sensor, bits);
    } else {
        xvt_dlg_warning("skipping unrecognised key word '%s'\n", key);
    }
}

