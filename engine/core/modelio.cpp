/* core/modelio.cpp: the core's hold on the model-file table. See modelio.h. */
#include "core/modelio.h"

/* ---- Helpers ------------------------------------------------------------ */

/* The empty model-file layer: nothing is found, loaded or saved. */
static const char* empty_find(const char*) { return nullptr; }
static ZIZobject* empty_load(const char*, ZIZpose*, float, u8, u8) { return nullptr; }
static ZIZlistnode* empty_loadmulti(const char*, float, u8, u8) { return nullptr; }
static u8 empty_savemulti(ZIZlistnode*, const char*, s16) { return 0; }
static ZIZlistnode* empty_readnff(std::FILE*, const char*, ZIZpose*, float, u8, u8, u8) {
    return nullptr;
}

static const _ZIZmodelio EMPTY = {empty_find, empty_load, empty_loadmulti, empty_savemulti,
                                  empty_readnff};

/* ---- Module state ------------------------------------------------------- */

/* The table installed from above; the empty one until then. */
static const _ZIZmodelio* MODELIO = &EMPTY;

/* ---- Module functions --------------------------------------------------- */

void _ZIZmodelio_install(const _ZIZmodelio* table) {
    MODELIO = table != nullptr ? table : &EMPTY;
}

const _ZIZmodelio* _ZIZmodelio_get() {
    return MODELIO;
}
