// validate.cpp - the two checks that paint rows red and stop Apply.
//
// Names are compared case-folded (ASCII letters only) over at most their first
// 512 bytes, so names that agree in those bytes count as equal.
#include <string.h>

#include "rename/entries.h"
#include "rename/format.h"
#include "rename/validate.h"

u8 any_duplicate_name;
u8 any_file_exists;

enum { FOLD_LIMIT = 512 };

// Copies at most the first 512 bytes of s with 'A'-'Z' folded to lower case.
static i32 fold_name(char* out, const StrBuf& s) {
    i32 n = s.len < FOLD_LIMIT ? (i32)s.len : FOLD_LIMIT;
    for (i32 i = 0; i < n; i++) {
        char c = s.data[i];
        out[i] = (c >= 'A' && c <= 'Z') ? (char)(c + 0x20) : c;
    }
    return n;
}

static bool folded_equal(const StrBuf& a, const StrBuf& b) {
    char fa[FOLD_LIMIT], fb[FOLD_LIMIT];
    i32 na = fold_name(fa, a);
    i32 nb = fold_name(fb, b);
    return na == nb && memcmp(fa, fb, (size_t)na) == 0;
}

static bool exact_equal(const StrBuf& a, const StrBuf& b) {
    return a.len == b.len && (a.len == 0 || memcmp(a.data, b.data, (size_t)a.len) == 0);
}

void check_duplicate_names() {
    any_duplicate_name = 0;
    if (entry_list.count == 0) return;
    for (i32 i = 0; i < entry_list.count; i++) entry_list.items[i].flags &= ~ENTRY_DUPLICATE_NAME;
    for (i32 i = 0; i < entry_list.count; i++) {
        FileEntry* a = &entry_list.items[i];
        for (i32 j = i + 1; j < entry_list.count; j++) {
            FileEntry* b = &entry_list.items[j];
            if (!exact_equal(a->directory, b->directory)) continue;
            if (!folded_equal(a->new_name, b->new_name)) continue;
            a->flags |= ENTRY_DUPLICATE_NAME;
            b->flags |= ENTRY_DUPLICATE_NAME;
            any_duplicate_name = 1;
        }
    }
}

void check_existing_files() {
    any_file_exists = 0;
    if (entry_list.count == 0) return;
    for (i32 i = 0; i < entry_list.count; i++) entry_list.items[i].flags &= ~ENTRY_FILE_EXISTS;
    char path[OS_PATH_CAPACITY];
    for (i32 i = 0; i < entry_list.count; i++) {
        FileEntry* e = &entry_list.items[i];
        // Unchanged, or changed only in letter case: cannot hit another file.
        if (folded_equal(e->current_name, e->new_name)) continue;
        // A path that does not fit is never tested (and never moved by Apply).
        i32 len = path_join(path, str_of(e->directory), str_of(e->new_name));
        if (len < 0) continue;
        if (!os_file_exists(Str{len, path})) continue;
        // The file on disk may be one of ours that Apply moves out of the way.
        bool listed = false;
        for (i32 j = 0; j < entry_list.count && !listed; j++) {
            FileEntry* other = &entry_list.items[j];
            listed = exact_equal(other->directory, e->directory) &&
                     exact_equal(other->current_name, e->new_name);
        }
        if (!listed) {
            e->flags |= ENTRY_FILE_EXISTS;
            any_file_exists = 1;
        }
    }
}
