// bench/heapcount.h: counts the heap bytes a benchmark holds, by standing in
// for the C library's malloc, calloc, realloc and free. Each benchmark program
// is one source file, so this header is included once per program; it
// defines the allocation entry points and must not be included twice.
#pragma once

#include <malloc.h>

#include <cstddef>
#include <cstdint>

#include "core/pool.h"

// ---- Heap counting ----------------------------------------------------------

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);
}

namespace {

// While counting is on, the bytes held in blocks made since it was turned on
// and the most they reached. One thread allocates here.
struct HeapCount {
    bool on;
    std::int64_t current;
    std::int64_t peak;
};
HeapCount g_heap = {false, 0, 0};

// Starts counting from zero. Blocks that the engine's record pool kept
// empty from earlier runs would take records without the heap seeing it:
// they are given back first, so that the pool's blocks are counted as the
// heap hands them out.
void count_mapped(std::ptrdiff_t bytes);

void count_start() {
    _ZIZpool_trim();
    _ZIZpool_setwatch(count_mapped);
    g_heap = {true, 0, 0};
}

void count_in(void* block) {
    if (!g_heap.on || block == nullptr) return;
    g_heap.current += static_cast<std::int64_t>(malloc_usable_size(block));
    if (g_heap.current > g_heap.peak) g_heap.peak = g_heap.current;
}

// The record pool's arenas and the readers' large tables are mappings of
// their own, not heap blocks: the pool tells of each as it is made or
// given back, and it counts as a block would.
void count_mapped(std::ptrdiff_t bytes) {
    if (!g_heap.on) return;
    g_heap.current += static_cast<std::int64_t>(bytes);
    if (g_heap.current > g_heap.peak) g_heap.peak = g_heap.current;
}

void count_out(void* block) {
    if (!g_heap.on || block == nullptr) return;
    g_heap.current -= static_cast<std::int64_t>(malloc_usable_size(block));
}

} // namespace

extern "C" {
void* malloc(std::size_t size) {
    void* block = __libc_malloc(size);
    count_in(block);
    return block;
}
void* calloc(std::size_t count, std::size_t size) {
    void* block = __libc_calloc(count, size);
    count_in(block);
    return block;
}
void* realloc(void* block, std::size_t size) {
    count_out(block);
    void* moved = __libc_realloc(block, size);
    count_in(moved != nullptr ? moved : (size != 0 ? block : nullptr));
    return moved;
}
void free(void* block) {
    count_out(block);
    __libc_free(block);
}
}
