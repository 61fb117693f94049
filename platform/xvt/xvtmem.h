/* xvt/xvtmem.h: the toolkit's allocator, with which the application keeps
 * its copies of the command-line arguments.
 *
 * Provides:
 *   xvt_mem_alloc, xvt_mem_free
 *
 * Meanings kept for the callers: a failed allocation answers null and
 * reports nothing; freeing null does nothing.
 */
#ifndef XVT_XVTMEM_H
#define XVT_XVTMEM_H

#include <cstddef>

/* size bytes, uninitialised; null for size 0 or when memory runs out. Freed
 * with xvt_mem_free. */
void* xvt_mem_alloc(std::size_t size);

/* Frees a block of xvt_mem_alloc; null is accepted. */
void xvt_mem_free(void* p);

#endif
