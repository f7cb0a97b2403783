// validate.cpp - the two checks that paint rows red and stop Apply.
//
// Names are compared case-folded (ASCII letters only) over at most their first
// 512 bytes, so names that agree in those bytes count as equal.
//
// Both checks look rows up in a hash table (rename/row_index.h) instead of
// comparing every pair, so a keystroke in 100,000 rows costs one pass over
// the list. The flags come out exactly as the pairwise comparison gives them:
// a row clashes when any other row has the same folder and the same folded
// name, and the first row of such a group is found by every later member. When
// the table cannot be had the checks fall back to the pairwise scans.
#include <string.h>

#include "rename/entries.h"
#include "rename/format.h"
#include "rename/row_index.h"
#include "rename/validate.h"

u8 any_duplicate_name;
u8 any_file_exists;

static const i64 FOLD_LIMIT = 512;

// Reused by every run, so a keystroke allocates nothing once the list has settled.
static RowIndex name_index;

static char fold_byte(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c + 0x20) : c; }

static i64 folded_length(const StrBuf& s) { return s.len < FOLD_LIMIT ? s.len : FOLD_LIMIT; }

static bool folded_equal(const StrBuf& a, const StrBuf& b) {
    i64 n = folded_length(a);
    if (n != folded_length(b)) return false;
    for (i64 i = 0; i < n; i++)
        if (fold_byte(a.data[i]) != fold_byte(b.data[i])) return false;
    return true;
}

static bool exact_equal(const StrBuf& a, const StrBuf& b) {
    return a.len == b.len && (a.len == 0 || memcmp(a.data, b.data, (size_t)a.len) == 0);
}

static void mark_duplicates(FileEntry* a, FileEntry* b) {
    a->flags |= ENTRY_DUPLICATE_NAME;
    b->flags |= ENTRY_DUPLICATE_NAME;
    any_duplicate_name = 1;
}

static void check_duplicate_names_pairwise() {
    for (i32 i = 0; i < entry_list.count; i++) {
        FileEntry* a = &entry_list.items[i];
        for (i32 j = i + 1; j < entry_list.count; j++) {
            FileEntry* b = &entry_list.items[j];
            if (exact_equal(a->directory, b->directory) && folded_equal(a->new_name, b->new_name))
                mark_duplicates(a, b);
        }
    }
}

// One hash per row, kept between runs like the table.
static u32* row_hashes;
static i32 row_hashes_capacity;

static bool reserve_row_hashes(i32 n) {
    if (row_hashes_capacity >= n) return true;
    u32* grown = (u32*)os_alloc((u32)n * (u32)sizeof(u32));
    if (!grown) return false;
    if (row_hashes) os_free(row_hashes);
    row_hashes = grown;
    row_hashes_capacity = n;
    return true;
}

static u32 duplicate_key_hash(const FileEntry& e) {
    u64 h = row_hash_bytes(row_hash_begin(), e.directory.data, e.directory.len, false);
    h = row_hash_bytes(h, e.new_name.data, folded_length(e.new_name), true);
    return row_hash_end(h);
}

// The hand-over from an edit pass: row i's hash in row_hashes[i] is current
// when hint_stamps[i] equals hint_stamp. Each hand-over takes a new stamp, so
// nothing left from an earlier one is ever taken; it covers exactly the list
// it was opened for (same block, same count).
static u32* hint_stamps;
static i32 hint_stamps_capacity;
static u32 hint_stamp;
static bool hints_open;
static const FileEntry* hint_items;
static i32 hint_count;

static bool reserve_row_hashes(i32 n);

void duplicate_hints_begin(const EntryList* list) {
    hints_open = false;
    if (list != &entry_list || entry_list.count == 0 || !reserve_row_hashes(entry_list.count)) return;
    const i32 n = entry_list.count;
    if (hint_stamps_capacity < n) {
        u32* grown = (u32*)os_alloc((u32)n * (u32)sizeof(u32));
        if (!grown) return;
        if (hint_stamps) os_free(hint_stamps);
        hint_stamps = grown;
        hint_stamps_capacity = n;
        memset(hint_stamps, 0, (size_t)n * sizeof(u32));
    }
    if (++hint_stamp == 0) {  // wrapped: no old stamp may match again
        memset(hint_stamps, 0, (size_t)hint_stamps_capacity * sizeof(u32));
        hint_stamp = 1;
    }
    hint_items = entry_list.items;
    hint_count = n;
    hints_open = true;
}

void duplicate_hint_row(const EntryList* list, i32 row) {
    if (!hints_open || list != &entry_list || row < 0 || row >= hint_count) return;
    // The pass goes on with the next rows: fetch their folders (needed here,
    // cold since the last check), names and selections (needed by the edit).
    const i32 AHEAD = 32;
    if (row + AHEAD < hint_count) {
        const FileEntry& ahead = entry_list.items[row + AHEAD];
        __builtin_prefetch(ahead.directory.data);
        __builtin_prefetch(ahead.directory.data + 31);
        __builtin_prefetch(ahead.new_name.data);
        __builtin_prefetch(ahead.selections.items);
    }
    row_hashes[row] = duplicate_key_hash(entry_list.items[row]);
    hint_stamps[row] = hint_stamp;
}

void check_duplicate_names() {
    const bool hinted = hints_open && hint_items == entry_list.items && hint_count == entry_list.count;
    hints_open = false;
    any_duplicate_name = 0;
    if (entry_list.count == 0) return;
    FileEntry* items = entry_list.items;
    const i32 n = entry_list.count;
    if (!reserve_row_hashes(n) || !row_index_reset(&name_index, n)) {
        for (i32 i = 0; i < n; i++) items[i].flags &= ~ENTRY_DUPLICATE_NAME;
        check_duplicate_names_pairwise();
        return;
    }
    // Two passes, each fetching a few rows ahead: the names lie scattered over
    // the heap and the table is larger than the caches, so waiting for each
    // in turn would cost more than all the hashing. Rows whose hash an edit
    // handed over are not read in the first pass at all.
    const i32 AHEAD = 16;
    for (i32 i = 0; i < n; i++) {
        if (hinted && hint_stamps[i] == hint_stamp) continue;
        if (i + 2 * AHEAD < n) {
            const FileEntry& ahead = items[i + 2 * AHEAD];
            __builtin_prefetch(ahead.new_name.data);
            __builtin_prefetch(ahead.new_name.data + 31);
            __builtin_prefetch(ahead.directory.data);
            __builtin_prefetch(ahead.directory.data + 31);
        }
        row_hashes[i] = duplicate_key_hash(items[i]);
    }
    const u32 mask = (u32)name_index.capacity - 1;
    for (i32 i = 0; i < n; i++) {
        if (i + AHEAD < n) __builtin_prefetch(&name_index.slots[row_hashes[i + AHEAD] & mask]);
        FileEntry* e = &items[i];
        // A row's flag is cleared before any later row can find it as the
        // first of its group and mark it again.
        e->flags &= ~ENTRY_DUPLICATE_NAME;
        u32 hash = row_hashes[i];
        i32 first = row_index_find(&name_index, hash, [&](i32 row) {
            return exact_equal(items[row].directory, e->directory) &&
                   folded_equal(items[row].new_name, e->new_name);
        });
        if (first >= 0) mark_duplicates(&items[first], e);
        else row_index_add(&name_index, hash, i);  // cannot fail: sized for every row
    }
}

// The table of (directory, current name) pairs, built when the first changed
// name turns out to be taken on disk.
static RowIndex current_index;

static u32 current_hash(const StrBuf& directory, const StrBuf& name) {
    u64 h = row_hash_bytes(row_hash_begin(), directory.data, directory.len, false);
    return row_hash_end(row_hash_bytes(h, name.data, name.len, false));
}

static bool build_current_index() {
    if (!row_index_reset(&current_index, entry_list.count)) return false;
    for (i32 i = 0; i < entry_list.count; i++) {
        const FileEntry& e = entry_list.items[i];
        row_index_add(&current_index, current_hash(e.directory, e.current_name), i);
    }
    return true;
}

// True when some row's file is directory + name (exact bytes, letter case counts).
static bool is_listed(const StrBuf& directory, const StrBuf& name, bool indexed) {
    const FileEntry* items = entry_list.items;
    auto same = [&](i32 row) {
        return exact_equal(items[row].directory, directory) && exact_equal(items[row].current_name, name);
    };
    if (indexed) return row_index_find(&current_index, current_hash(directory, name), same) >= 0;
    for (i32 j = 0; j < entry_list.count; j++)
        if (same(j)) return true;
    return false;
}

// The disk half of the check, for rows [piece * EXISTS_PIECE, ...): 1 in
// on_disk[i - first] when row i's new name differs from its current one (more
// than in letter case, which cannot hit another file) and a file of that name
// exists. The pieces run on the worker threads; each reads only its rows.
static const i32 EXISTS_PIECE = 256;

struct DiskTests {
    u8* on_disk;
    i32 first;  // the row on_disk[0] answers for
};

static void test_new_names(void* context, i32 piece) {
    const DiskTests* t = (const DiskTests*)context;
    u8* on_disk = t->on_disk;
    char path[OS_PATH_CAPACITY];
    i32 end = entry_list.count - piece * EXISTS_PIECE > EXISTS_PIECE ? (piece + 1) * EXISTS_PIECE : entry_list.count;
    for (i32 i = piece * EXISTS_PIECE; i < end; i++) {
        const FileEntry* e = &entry_list.items[i];
        on_disk[i - t->first] = 0;
        if (folded_equal(e->current_name, e->new_name)) continue;
        // A path that does not fit is never tested (and never moved by Apply).
        i32 len = path_join(path, str_of(e->directory), str_of(e->new_name));
        if (len < 0) continue;
        on_disk[i - t->first] = (u8)(os_file_exists(Str{len, path}) ? 1 : 0);
    }
}

void check_existing_files() {
    any_file_exists = 0;
    if (entry_list.count == 0) return;
    for (i32 i = 0; i < entry_list.count; i++) entry_list.items[i].flags &= ~ENTRY_FILE_EXISTS;
    // Every row's test first, spread over the workers; without room for the
    // answers, one piece at a time on this thread.
    u8 one_piece[EXISTS_PIECE];
    u8* on_disk = (u8*)os_alloc((u32)entry_list.count);
    const i32 pieces = (entry_list.count + EXISTS_PIECE - 1) / EXISTS_PIECE;
    if (on_disk) {
        DiskTests all = {on_disk, 0};
        os_parallel_run(pieces, test_new_names, &all);
    }
    bool built = false, indexed = false;
    for (i32 i = 0; i < entry_list.count; i++) {
        FileEntry* e = &entry_list.items[i];
        bool exists;
        if (on_disk) {
            exists = on_disk[i] != 0;
        } else {
            if (i % EXISTS_PIECE == 0) {
                DiskTests piece = {one_piece, i};
                test_new_names(&piece, i / EXISTS_PIECE);
            }
            exists = one_piece[i % EXISTS_PIECE] != 0;
        }
        if (!exists) continue;
        // The file on disk may be one of ours that Apply moves out of the way.
        if (!built) {
            indexed = build_current_index();
            built = true;
        }
        if (!is_listed(e->directory, e->new_name, indexed)) {
            e->flags |= ENTRY_FILE_EXISTS;
            any_file_exists = 1;
        }
    }
    if (on_disk) os_free(on_disk);
}
