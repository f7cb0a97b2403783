// name_block.cpp - gathering, ordering and joining the names of a folder.
#include "os/name_block.h"

#include <string.h>

#include "base/name_match.h"

// os_realloc answers null for a null block, so the first allocation goes through os_alloc. The
// upper bound keeps the cast to u32 from cutting the size.
static void* grow(void* block, i64 size) {
    if (size <= 0 || size > 0x7FFFFFF0) return nullptr;
    return block ? os_realloc(block, (u32)size) : os_alloc((u32)size);
}

bool name_block_add(NameBlock* b, const char* name, i64 len) {
    if (b->count == b->room) {
        i32 room = b->room ? b->room * 2 : 256;
        i64* ends = (i64*)grow(b->ends, (i64)room * (i64)sizeof(i64));
        if (!ends) return false;
        b->ends = ends;
        b->room = room;
    }
    // Doubles until the name fits: with 16000 bytes used, a name of 500 takes the capacity from
    // 16384 to 32768.
    if (b->size + len > b->capacity) {
        i64 capacity = b->capacity ? b->capacity : 16384;
        while (capacity < b->size + len) capacity *= 2;
        char* bytes = (char*)grow(b->bytes, capacity);
        if (!bytes) return false;
        b->bytes = bytes;
        b->capacity = capacity;
    }
    memcpy(b->bytes + b->size, name, (size_t)len);
    b->size += len;
    // Offsets, not pointers, since growing may move bytes. "ab" then "cde" give ends 2 and 5, so
    // the second name starts at 2.
    b->ends[b->count++] = b->size;
    return true;
}

void name_block_finish(NameBlock* b, bool whole, Str folder, char** paths, i32* count) {
    *paths = nullptr;
    *count = 0;
    // Twice the count: the second half is the other array the sort takes.
    Str* names = whole && b->count ? (Str*)grow(nullptr, (i64)b->count * 2 * (i64)sizeof(Str)) : nullptr;
    // Starts at 1 for the closing empty string: "d/" with "a" and "bc" needs 1 + 4 + 5 = 10 bytes.
    i64 total = 1;
    for (i32 i = 0; names && i < b->count; i++) {
        i64 start = i ? b->ends[i - 1] : 0;
        names[i] = Str{b->ends[i] - start, b->bytes + start};
        total += folder.len + names[i].len + 1;
    }
    char* list = names ? (char*)grow(nullptr, total) : nullptr;
    if (list) {
        sort_names_natural(names, names + b->count, b->count);
        i64 at = 0;
        for (i32 i = 0; i < b->count; i++) {
            if (folder.len > 0) memcpy(list + at, folder.data, (size_t)folder.len);
            memcpy(list + at + folder.len, names[i].data, (size_t)names[i].len);
            at += folder.len + names[i].len;
            list[at++] = 0;
        }
        list[at] = 0;
        *paths = list;
        *count = b->count;
    }
    if (names) os_free(names);
    // Only now, as names point into bytes until the join has copied them.
    if (b->bytes) os_free(b->bytes);
    if (b->ends) os_free(b->ends);
    *b = NameBlock{};
}
