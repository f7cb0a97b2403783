// row_index.h - a hash table of row numbers, for the look-ups that would
// otherwise scan the whole file list once per row.
//
// The table stores (hash, row) pairs with open addressing (linear probing) in
// one os_alloc block. It knows nothing about keys: the caller hashes a row's
// key with the helpers below and gives find() a function that says whether a
// stored row has the wanted key. Rows are only ever added; reset() empties the
// table for the next pass and keeps the block when it is of a fitting size.
#pragma once

#include "os/os.h"

struct RowIndexSlot {
    u32 hash;
    i32 row;  // -1: empty
};

struct RowIndex {
    i32 capacity;  // slots, a power of two (0 before the first reset)
    i32 count;
    RowIndexSlot* slots;
};

// Empties the table and makes room for `rows` rows without growing.
// False when memory cannot be had; the table is then unusable until the next
// successful reset.
bool row_index_reset(RowIndex* index, i32 rows);
// Adds a row (no check for an equal key). False when the table is full and
// cannot grow.
bool row_index_add(RowIndex* index, u32 hash, i32 row);
void row_index_free(RowIndex* index);

// A row stored with this hash for which same_key(row) is true, or -1.
template <typename SameKey>
i32 row_index_find(const RowIndex* index, u32 hash, SameKey same_key) {
    if (index->capacity == 0) return -1;
    u32 mask = (u32)index->capacity - 1;
    for (u32 at = hash & mask;; at = (at + 1) & mask) {
        const RowIndexSlot& slot = index->slots[at];
        if (slot.row < 0) return -1;
        if (slot.hash == hash && same_key(slot.row)) return slot.row;
    }
}

// Key hashing. Start from row_hash_begin(), feed every part of the key with
// row_hash_bytes (fold: 'A'-'Z' hashed as 'a'-'z'), finish with row_hash_end.
u64 row_hash_begin();
u64 row_hash_bytes(u64 h, const char* bytes, i64 n, bool fold);
u32 row_hash_end(u64 h);

// The key of a file's identity, the same wherever rows are found by their file.
inline u32 row_hash_identity(OsFileId id) {
    return row_hash_end(row_hash_bytes(row_hash_begin(), (const char*)&id, sizeof id, false));
}
