// row_index.cpp - open-addressing table of row numbers and the key hash.
//
// The table is kept at most half full, so a probe sequence ends at an empty
// slot after a few steps. The hash reads eight bytes at a time; folding turns
// 'A'-'Z' into 'a'-'z' in all eight at once, so a folded key and its lower-case
// spelling hash alike.
#include "rename/row_index.h"

#include <string.h>

// 2 GiB of slots: the size of one block must fit the allocator's 32-bit sizes.
static const i32 MAX_CAPACITY = 1 << 28;

static bool allocate(RowIndex* index, i32 capacity) {
    if (index->slots) os_free(index->slots);
    index->slots = (RowIndexSlot*)os_alloc((u32)capacity * (u32)sizeof(RowIndexSlot));
    index->capacity = index->slots ? capacity : 0;
    index->count = 0;
    return index->slots != nullptr;
}

static void clear_slots(RowIndex* index) {
    // Every row field becomes -1 (all bits set); the hashes do not matter.
    memset(index->slots, 0xFF, (size_t)index->capacity * sizeof(RowIndexSlot));
    index->count = 0;
}

bool row_index_reset(RowIndex* index, i32 rows) {
    if (rows < 0) rows = 0;
    i64 wanted = 16;
    while (wanted < 2 * (i64)rows) wanted *= 2;
    if (wanted > MAX_CAPACITY) return false;
    // Keep a block that fits; give back one far too large for the list now,
    // since clearing it is paid on every pass.
    if (index->capacity < wanted || index->capacity > 16 * wanted) {
        if (!allocate(index, (i32)wanted)) return false;
    }
    clear_slots(index);
    return true;
}

static void place(RowIndex* index, u32 hash, i32 row) {
    u32 mask = (u32)index->capacity - 1;
    u32 at = hash & mask;
    while (index->slots[at].row >= 0) at = (at + 1) & mask;
    index->slots[at] = RowIndexSlot{hash, row};
    index->count++;
}

bool row_index_add(RowIndex* index, u32 hash, i32 row) {
    if (index->capacity == 0 || 2 * ((i64)index->count + 1) > index->capacity) {
        i64 capacity = index->capacity ? 2 * (i64)index->capacity : 16;
        if (capacity > MAX_CAPACITY) return false;
        RowIndex grown = {0, 0, nullptr};
        if (!allocate(&grown, (i32)capacity)) return false;
        clear_slots(&grown);
        for (i32 i = 0; i < index->capacity; i++)
            if (index->slots[i].row >= 0) place(&grown, index->slots[i].hash, index->slots[i].row);
        row_index_free(index);
        *index = grown;
    }
    place(index, hash, row);
    return true;
}

void row_index_free(RowIndex* index) {
    if (index->slots) os_free(index->slots);
    *index = RowIndex{0, 0, nullptr};
}

// ---------------------------------------------------------------------------
// Hashing

static const u64 MULTIPLIER = 0x9E3779B97F4A7C15ull;

static u64 fold_word(u64 w) {
    // A byte is an upper-case letter when its high bit is clear and its low
    // seven bits lie in 'A'..'Z'; such bytes get 0x20 added.
    const u64 ones = 0x0101010101010101ull;
    u64 low = w & (0x7F * ones);
    u64 at_least_a = low + (0x80 - 'A') * ones;   // high bit set when low >= 'A'
    u64 above_z = low + (0x80 - 'Z' - 1) * ones;  // high bit set when low > 'Z'
    u64 upper = (at_least_a & ~above_z & ~w) & (0x80 * ones);
    return w | (upper >> 2);
}

static u64 mix(u64 h, u64 w) {
    h ^= w;
    h *= MULTIPLIER;
    return h ^ (h >> 29);
}

u64 row_hash_begin() { return 0x243F6A8885A308D3ull; }

u64 row_hash_bytes(u64 h, const char* bytes, i64 n, bool fold) {
    h = mix(h, (u64)n);
    i64 i = 0;
    for (; i + 8 <= n; i += 8) {
        u64 w;
        memcpy(&w, bytes + i, 8);
        h = mix(h, fold ? fold_word(w) : w);
    }
    if (i < n) {
        u64 w = 0;
        memcpy(&w, bytes + i, (size_t)(n - i));
        h = mix(h, fold ? fold_word(w) : w);
    }
    return h;
}

u32 row_hash_end(u64 h) {
    h ^= h >> 32;
    h *= MULTIPLIER;
    return (u32)(h >> 32);
}
