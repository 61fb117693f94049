/* app/seam_enviro.cpp
 * SEAM: stand-in for the environment; see seam_enviro.h. */
#include "seam_enviro.h"

#include "entity.h"
#include "sensor.h"

#include <vector>

// Puts the scene into its start state and empties it again. environment_init sets the sensors up
// first, then allocates the environment entity unless one exists, so a second call adds none.
void environment_init() {
    sensors_set_angularrate();
    sensors_set_sensitivity();
    sensors_reset();
    if (entity_get_next(nullptr, KIND_ENVIRONMENT) != nullptr) return;
    (void)entity_alloc(sizeof(entity_rec), KIND_ENVIRONMENT, "environment", "enviro", __LINE__);
}

void universe_clear() {
    // The entities are gathered first because deleting one while walking would break the step to
    // the next.
    std::vector<entity_rec*> all;
    for (entity_rec* e = entity_get_next(nullptr, MASK_SAVEABLE); e != nullptr;
         e = entity_get_next(e, MASK_SAVEABLE))
        if (e->kind != KIND_SENSOR) all.push_back(e);
    for (entity_rec* e : all) {
        if (e->op_delete != nullptr) e->op_delete(e);
        else entity_free(e);
    }
}

// The path is ignored.
bool nff_check_distinct(const char*) {
    return true;
}
