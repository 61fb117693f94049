/* Compiles the public headers the application sees, with nothing on the
 * include path but what the engine and the toolkit library export: no Qt,
 * no engine internals, nothing of the Win32 subset but its handle types. A
 * public header that reaches for Qt or for a header that is not there
 * breaks the build here. */
#include "ziz.h"
#include "xvt/xvt.h"

/* One symbol, so the object is never empty. */
int kel_public_headers_compiled() {
    return (int)sizeof(ZIZuniverse*);
}
