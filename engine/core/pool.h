/* core/pool.h: block storage for the engine's small fixed-size records
 * (vertices, their normals, list nodes - a polygon's vertex references -
 * and polygons).
 *
 * An object of a million polygons holds several million such records. Made
 * one by one, each is a heap block with the allocator's header and rounding
 * beside it, and each costs an allocator call to make and another to free.
 * The pool hands them out of large blocks instead, back to back in the order
 * they are made, so the records of one object, made together by its builder
 * or reader, lie together in memory and cost a few bytes of bookkeeping per
 * block rather than per record.
 *
 * Any record may still be freed alone, at any time and in any order (model
 * edits, merging, reduction and polygon cuts do so): ZIZfree recognises a
 * pooled record and gives its slot back to its block, where the next record
 * of that size reuses it. A block is emptied when its last record is freed -
 * so the blocks of an object empty when the object is freed - and goes back
 * to the system, unless it is kept for the next records made: emptied blocks
 * up to a limit of 512 MB are kept, for the memory of a model freed and
 * loaded again to be in place.
 *
 * Built with the address sanitizer, the pool hands out plain heap blocks, so
 * that every record keeps its own use-after-free and leak checks.
 */
#ifndef CORE_POOL_H
#define CORE_POOL_H

#include <cstddef>

/* A block of size bytes, contents undefined: a pooled slot when size is one
 * of the pooled record sizes, else a heap block. Never null (exhaustion is
 * fatal, as for _ZIZmem_alloc). Either kind is freed by ZIZfree. */
void* _ZIZpool_alloc(std::size_t size);

/* Gives the slot back when block is a pooled record and returns true;
 * returns false for null and for any other block, which the caller frees
 * itself. ZIZfree calls it. */
bool _ZIZpool_release(void* block);

/* The slot size of a pooled record; 0 for null and for any other block. */
std::size_t _ZIZpool_slotsize(const void* block);

/* Gives every kept empty block back to the system. */
void _ZIZpool_trim();

/* A table of bytes, contents undefined, and its freeing with the same
 * size: a large one (a reader's tables of a big model) is a mapping of its
 * own advised to be made of huge pages, as the pool's arenas are; a small
 * one a heap block. Never null. */
void* _ZIZmem_tablealloc(std::size_t bytes);
void _ZIZmem_tablefree(void* table, std::size_t bytes);

/* Installs the function told the size of every mapping the pool's arenas
 * and the large tables take (positive) or give back (negative), beside the
 * heap; null removes it. For benchmarks that count the memory a load holds. */
void _ZIZpool_setwatch(void (*watch)(std::ptrdiff_t bytes));

/* Pooled records currently held, and bytes of the pool's blocks (kept
 * empty ones included). For tests and benchmarks. */
std::size_t _ZIZpool_records();
std::size_t _ZIZpool_bytes();

#endif
