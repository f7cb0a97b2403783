// sort.cpp - the four row orders of the name editor.
//
// A selection sort that swaps whole records: among equal keys the one nearest
// the front of the unsorted part wins, so the order is not stable (B, B', A
// gives A, B', B). Names compare byte by byte with 'A'-'Z' folded and bytes
// taken as signed, so every non-ASCII byte sorts before ASCII.
#include <string.h>

#include "rename/sort.h"

#include "app/app_state.h"
#include "rename/entries.h"
#include "rename/settings.h"
#include "ui/elements.h"

u8 sort_mode = SORT_ADDED;

enum { EXTENSION_LIMIT = 32 };

static i8 fold_byte(char c) { return (i8)((c >= 'A' && c <= 'Z') ? c + 0x20 : c); }

// < 0, 0, > 0 in name order.
static int compare_names(const char* a, i64 na, const char* b, i64 nb) {
    i64 n = na < nb ? na : nb;
    for (i64 i = 0; i < n; i++) {
        i8 ca = fold_byte(a[i]), cb = fold_byte(b[i]);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (na == nb) return 0;
    return na < nb ? -1 : 1;
}

// The bytes after the last '.' of the name, or empty when there is none or
// when there are more than 32 of them.
static Str extension_of(const StrBuf& name) {
    for (i64 i = name.len - 1; i >= 0; i--) {
        if (name.data[i] == '/') break;
        if (name.data[i] == '.') {
            i64 n = name.len - i - 1;
            if (n > EXTENSION_LIMIT) break;
            return Str{n, name.data + i + 1};
        }
    }
    return Str{0, ""};
}

static int compare_entries(const FileEntry& a, const FileEntry& b) {
    switch (sort_mode) {
    case SORT_ADDED:
        return a.id < b.id ? -1 : (a.id > b.id ? 1 : 0);
    case SORT_OLD_NAME:
        return compare_names(a.current_name.data, a.current_name.len, b.current_name.data,
                             b.current_name.len);
    case SORT_NEW_NAME:
        return compare_names(a.new_name.data, a.new_name.len, b.new_name.data, b.new_name.len);
    case SORT_EXTENSION: {
        // Folded copies in fixed buffers, compared in name order.
        char fa[EXTENSION_LIMIT], fb[EXTENSION_LIMIT];
        Str ea = extension_of(a.original_name), eb = extension_of(b.original_name);
        for (i64 i = 0; i < ea.len; i++) fa[i] = (char)fold_byte(ea.data[i]);
        for (i64 i = 0; i < eb.len; i++) fb[i] = (char)fold_byte(eb.data[i]);
        return compare_names(fa, ea.len, fb, eb.len);
    }
    }
    return 0;
}

void sort_entries() {
    if (entry_list.count < 2 || sort_mode > SORT_EXTENSION) return;
    FileEntry* items = entry_list.items;
    for (i32 i = 0; i + 1 < entry_list.count; i++) {
        i32 min = i;
        for (i32 j = i + 1; j < entry_list.count; j++)
            if (compare_entries(items[j], items[min]) < 0) min = j;
        if (min != i) {
            FileEntry t = items[i];
            items[i] = items[min];
            items[min] = t;
        }
    }
}

void set_sort_mode(u8 mode) {
    if (mode == sort_mode) return;
    sort_mode = mode;
    if (!portable_mode) settings_save();
    sort_entries();
    dirty_add_element(SLOT_EDITOR);
}
