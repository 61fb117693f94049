/* Compiles the public headers the application sees, with nothing on the
 * include path but the engine's public folder and the platform root: no
 * Qt, no engine internals. A public header that reaches for Qt or for a
 * header that is not there breaks the build here. */
#include "ziz.h"
#include "xvt/xvt.h"

/* One symbol, so the object is never empty. */
int kel_public_headers_compiled() {
    return (int)sizeof(ZIZuniverse*);
}
