/* xvt/xvtmem.cpp: the toolkit's allocator over the C heap. See xvtmem.h.
 *
 * Provides: xvt_mem_alloc, xvt_mem_free.
 */
#include "xvt/xvtmem.h"

#include <cstdlib>

void* xvt_mem_alloc(std::size_t size) {
    return size == 0 ? nullptr : std::malloc(size);
}

void xvt_mem_free(void* p) {
    std::free(p);
}
