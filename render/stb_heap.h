// stb_heap.h - the heap functions handed to the stb image decoder and encoder, so
// their blocks come from the program's own allocator. Included only by the two
// sources that compile an stb implementation.
#pragma once

#include <stddef.h>

#include "os/os.h"

static inline void* stb_heap_alloc(size_t size) {
    if (size > 0xffffffffu) return nullptr;
    return os_alloc((u32)size);
}

static inline void* stb_heap_realloc(void* block, size_t size) {
    if (size > 0xffffffffu) return nullptr;
    if (!block) return os_alloc((u32)size);
    return os_realloc(block, (u32)size);
}

static inline void stb_heap_free(void* block) {
    if (block) os_free(block);
}
