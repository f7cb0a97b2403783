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

// ---------------------------------------------------------------------------
// The selection sort in O(n log n)
//
// Step i of the selection sort picks the leftmost smallest key among positions
// i .. n-1 and swaps that record with the one at i. A tournament tree over the
// positions answers "leftmost smallest" at its root: each inner node holds the
// winner of its two halves, the left one winning ties. After a step, position i
// leaves the tournament and the record that came from i now sits at the
// winner's old position, so two leaf-to-root paths are replayed. This gives
// exactly the selection sort's order, its instability included, with about
// 2 n log2 n comparisons instead of n^2 / 2.
//
// Keys are taken once: a pointer to the compared bytes (they move with their
// record but are never copied) and the first eight folded bytes as a number
// whose order is the name order, so most comparisons are one integer compare.

struct SortKey {
    u64 head;          // first 8 folded bytes, each offset to unsigned order, big-endian
    const char* data;  // null for ids: the head says everything
    i64 len;
};

static SortKey key_of(const FileEntry& e) {
    SortKey k = {0, nullptr, 0};
    Str text = {0, ""};
    switch (sort_mode) {
    case SORT_ADDED:
        k.head = (u64)(u32)e.id ^ 0x80000000u;  // signed order as unsigned
        return k;
    case SORT_OLD_NAME: text = str_of(e.current_name); break;
    case SORT_NEW_NAME: text = str_of(e.new_name); break;
    case SORT_EXTENSION: text = extension_of(e.original_name); break;
    }
    // Missing bytes count as the smallest value, so when two heads differ
    // their order is the name order; equal heads need the full comparison.
    for (i64 i = 0; i < 8; i++) {
        u8 b = i < text.len ? (u8)((u8)fold_byte(text.data[i]) ^ 0x80) : 0;
        k.head = (k.head << 8) | b;
    }
    k.data = text.data;
    k.len = text.len;
    return k;
}

static bool key_less(const SortKey& a, const SortKey& b) {
    if (a.head != b.head) return a.head < b.head;
    if (!a.data) return false;
    return compare_names(a.data, a.len, b.data, b.len) < 0;
}

// Winner of two positions (-1: none), the left one on equal keys.
static i32 winner(const SortKey* keys, i32 left, i32 right) {
    if (left < 0) return right;
    if (right < 0) return left;
    return key_less(keys[right], keys[left]) ? right : left;
}

struct Tournament {
    i32 leaves;  // a power of two >= the number of positions
    i32* node;   // 2 * leaves; node[1] is the root, node[leaves + p] is position p
};

static void replay(Tournament* t, const SortKey* keys, i32 position) {
    for (i32 at = (t->leaves + position) / 2; at >= 1; at /= 2)
        t->node[at] = winner(keys, t->node[2 * at], t->node[2 * at + 1]);
}

static void swap_entries(FileEntry* a, FileEntry* b) {
    FileEntry t = *a;
    *a = *b;
    *b = t;
}

// The straightforward selection sort, for a list whose tree cannot be had.
static void selection_sort(FileEntry* items, i32 count) {
    for (i32 i = 0; i + 1 < count; i++) {
        i32 min = i;
        for (i32 j = i + 1; j < count; j++)
            if (compare_entries(items[j], items[min]) < 0) min = j;
        if (min != i) swap_entries(&items[i], &items[min]);
    }
}

void sort_entries() {
    if (entry_list.count < 2 || sort_mode > SORT_EXTENSION) return;
    FileEntry* items = entry_list.items;
    const i32 n = entry_list.count;

    i32 leaves = 1;
    while (leaves < n) leaves *= 2;
    SortKey* keys = (SortKey*)os_alloc((u32)n * (u32)sizeof(SortKey));
    i32* node = (i32*)os_alloc(2u * (u32)leaves * (u32)sizeof(i32));
    if (!keys || !node) {
        if (keys) os_free(keys);
        if (node) os_free(node);
        selection_sort(items, n);
        return;
    }

    // Already in order (every drop in "Added" order, for one): the selection
    // sort would find each minimum where it stands and swap nothing.
    for (i32 i = 0; i < n; i++) keys[i] = key_of(items[i]);
    bool ordered = true;
    for (i32 i = 0; i + 1 < n && ordered; i++) ordered = !key_less(keys[i + 1], keys[i]);

    if (!ordered) {
        Tournament t = {leaves, node};
        for (i32 p = 0; p < leaves; p++) node[leaves + p] = p < n ? p : -1;
        for (i32 at = leaves - 1; at >= 1; at--) node[at] = winner(keys, node[2 * at], node[2 * at + 1]);
        for (i32 i = 0; i + 1 < n; i++) {
            i32 min = node[1];
            if (min != i) {
                swap_entries(&items[i], &items[min]);
                SortKey k = keys[i];
                keys[i] = keys[min];
                keys[min] = k;
            }
            node[leaves + i] = -1;
            replay(&t, keys, i);
            if (min != i) replay(&t, keys, min);
        }
    }
    os_free(keys);
    os_free(node);
}

void set_sort_mode(u8 mode) {
    if (mode == sort_mode) return;
    sort_mode = mode;
    if (!portable_mode) settings_save();
    sort_entries();
    dirty_add_element(SLOT_EDITOR);
}
