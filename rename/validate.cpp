// validate.cpp - the two checks that paint rows red and stop Apply, and the
// mark of look-alike names.
//
// Names are compared as their folder compares them (FileEntry::case_sensitive,
// fold_rule; base/unicode.h has the rules) over at most their first 512
// bytes, so names that agree in those bytes count as equal. Two rows whose
// names differ in bytes (and as the folder compares them) but are equal after
// NFC, case-folded too where the folder folds, are look-alikes: two names on
// disk that read as one.
//
// Both checks look rows up in a hash table (rename/row_index.h) instead of
// comparing every pair, so a keystroke in 100,000 rows costs one pass over
// the list. The flags come out exactly as the pairwise comparison gives them:
// a row clashes when any other row has the same folder and the same folded
// name, and the first row of such a group is found by every later member. When
// the table cannot be had the checks fall back to the pairwise scans. The
// hash is that of the loose key (utf8_loose_key), which every rule's equal
// names and every pair of look-alikes share.
#include <string.h>

#include "base/ascii.h"
#include "base/tuning.h"
#include "base/unicode.h"
#include "rename/entries.h"
#include "rename/name_rules.h"
#include "rename/format.h"
#include "rename/companions.h"
#include "rename/free_names.h"
#include "rename/row_index.h"
#include "rename/validate.h"

u8 any_duplicate_name;
u8 any_file_exists;
u8 any_lookalike_name;

static const i64 FOLD_LIMIT = 512;
// Room for the key of FOLD_LIMIT bytes by any rule (a longer key, of a name
// of unusual characters, is compared by its start).
static const i64 KEY_ROOM = 4096;

static i64 folded_length(const StrBuf& s) { return s.len < FOLD_LIMIT ? s.len : FOLD_LIMIT; }
static i64 folded_length(Str s) { return s.len < FOLD_LIMIT ? s.len : FOLD_LIMIT; }

static bool is_ascii(const char* p, i64 n) {
    i64 i = 0;
    for (; i + 8 <= n; i += 8) {
        u64 w;
        memcpy(&w, p + i, 8);
        if (w & 0x8080808080808080ull) return false;
    }
    for (; i < n; i++)
        if ((u8)p[i] >= 0x80) return false;
    return true;
}

static bool ascii_folded_equal(const char* a, const char* b, i64 n) {
    for (i64 i = 0; i < n; i++)
        if (fold_byte(a[i]) != fold_byte(b[i])) return false;
    return true;
}

static bool exact_equal(const StrBuf& a, const StrBuf& b) {
    return a.len == b.len && (a.len == 0 || memcmp(a.data, b.data, (size_t)a.len) == 0);
}

static bool keys_equal(Str a, Str b, u8 rule) {
    char ka[KEY_ROOM], kb[KEY_ROOM];
    i64 la = utf8_match_key(a.data, a.len, rule, ka, KEY_ROOM);
    i64 lb = utf8_match_key(b.data, b.len, rule, kb, KEY_ROOM);
    if (la != lb) return false;
    return memcmp(ka, kb, (size_t)(la < KEY_ROOM ? la : KEY_ROOM)) == 0;
}

// Two names of one folder are one name there when they are equal as the
// folder compares names: byte for byte where it tells case apart, by its
// rule otherwise (by either rule when it is not known).
static bool names_match(bool case_sensitive, u8 rule, Str a, Str b) {
    if (case_sensitive) return a.len == b.len && (a.len == 0 || memcmp(a.data, b.data, (size_t)a.len) == 0);
    if (is_ascii(a.data, a.len) && is_ascii(b.data, b.len))
        return a.len == b.len && ascii_folded_equal(a.data, b.data, a.len);
    if (rule == UNICODE_MATCH_UPPER || rule == UNICODE_MATCH_FOLD) return keys_equal(a, b, rule);
    return keys_equal(a, b, UNICODE_MATCH_UPPER) || keys_equal(a, b, UNICODE_MATCH_FOLD);
}

bool names_equal_in_folder(const FileEntry& e, Str a, Str b) {
    return names_match(e.case_sensitive, e.fold_rule, a, b);
}

static bool names_clash(const FileEntry& a, const FileEntry& b) {
    const bool exact = a.case_sensitive && b.case_sensitive;
    const u8 rule = a.fold_rule == b.fold_rule ? a.fold_rule : 0;
    return names_match(exact, rule, Str{folded_length(a.new_name), a.new_name.data},
                       Str{folded_length(b.new_name), b.new_name.data});
}

// NFC, case-folded where the folder folds.
static i64 lookalike_key(Str s, bool fold, char* out) {
    char nfc[KEY_ROOM];
    i64 n = utf8_nfc(s.data, s.len, nfc, KEY_ROOM);
    if (n > KEY_ROOM) n = KEY_ROOM;
    if (!fold) {
        memcpy(out, nfc, (size_t)n);
        return n;
    }
    i64 m = utf8_case(nfc, n, UNICODE_FOLD, out, KEY_ROOM, nullptr);
    return m < KEY_ROOM ? m : KEY_ROOM;
}

// Rows of one folder whose names are not one name there but read as one.
static bool names_look_alike(const FileEntry& a, const FileEntry& b) {
    Str x = {folded_length(a.new_name), a.new_name.data}, y = {folded_length(b.new_name), b.new_name.data};
    if (is_ascii(x.data, x.len) && is_ascii(y.data, y.len)) return false;  // NFC leaves ASCII alone
    if (names_clash(a, b)) return false;
    const bool fold = !(a.case_sensitive && b.case_sensitive);
    char ka[KEY_ROOM], kb[KEY_ROOM];
    i64 la = lookalike_key(x, fold, ka), lb = lookalike_key(y, fold, kb);
    return la == lb && memcmp(ka, kb, (size_t)la) == 0;
}

u64 row_hash_name(u64 h, Str name) {
    const i64 n = folded_length(name);
    if (is_ascii(name.data, n)) return row_hash_bytes(h, name.data, n, true);
    char key[KEY_ROOM];
    i64 k = utf8_loose_key(name.data, n, key, KEY_ROOM);
    return row_hash_bytes(h, key, k < KEY_ROOM ? k : KEY_ROOM, false);
}

const char* entry_mark_reason(const FileEntry& e) {
    if (e.flags & ENTRY_DUPLICATE_NAME) return "another row of this folder has the same new name";
    if (e.flags & ENTRY_FILE_EXISTS) return "a file of this name is already in the folder";
    if (e.flags & ENTRY_LOOKALIKE_NAME) return "reads as another row's new name";
    return nullptr;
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
            if (!exact_equal(a->directory, b->directory)) continue;
            if (names_clash(*a, *b)) {
                mark_duplicates(a, b);
            } else if (names_look_alike(*a, *b)) {
                a->flags |= ENTRY_LOOKALIKE_NAME;
                b->flags |= ENTRY_LOOKALIKE_NAME;
                any_lookalike_name = 1;
            }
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
    return row_hash_end(row_hash_name(h, str_of(e.new_name)));
}

// A long list is checked on the worker threads in two steps. The rows' hashes
// are computed in pieces of HASH_PIECE rows. Then the rows are split by the top
// bits of their hash into up to MAX_GROUPS sets with a table each: rows with
// equal names have equal hashes, so every group of clashing names lies within
// one set, and each set walks its rows in list order as the single table does.
static const i32 HASH_PIECE = 1024;
static const i32 SHARED_MIN_ROWS = 32768;
enum { MAX_GROUPS = 8 };

// A set's clashing rows go to its own list, not into the rows' flags: rows of
// different sets lie side by side in memory, and threads writing next to each
// other would spend their time handing cache lines back and forth.
struct HashSet {
    RowIndex index;
    i32 rows;
    bool ready;  // its table and list could be had
    i32* clashes;
    i32 clash_count;
    i32 clash_capacity;
    i32* lookalikes;  // the same for look-alike rows
    i32 lookalike_count;
    i32 lookalike_capacity;
};
static HashSet hash_sets[MAX_GROUPS];

struct DuplicateJob {
    FileEntry* items;
    i32 n;
    i32 shift;  // a row's set is its hash >> shift; 32 when there is one set
};

static void hash_piece(void* context, i32 piece) {
    const DuplicateJob* job = (const DuplicateJob*)context;
    const PieceRange rows = os_piece_range(piece, job->n, HASH_PIECE);
    const i32 first = rows.begin, end = rows.end;
    // The names lie scattered over the heap: fetch a few rows ahead rather
    // than wait for each in turn.
    const i32 AHEAD = 16;
    for (i32 i = first; i < end; i++) {
        if (i + 2 * AHEAD < end) {
            const FileEntry& ahead = job->items[i + 2 * AHEAD];
            __builtin_prefetch(ahead.new_name.data);
            __builtin_prefetch(ahead.new_name.data + 31);
            __builtin_prefetch(ahead.directory.data);
            __builtin_prefetch(ahead.directory.data + 31);
        }
        row_hashes[i] = duplicate_key_hash(job->items[i]);
    }
    for (i32 i = first; i < end; i++) job->items[i].flags &= ~(ENTRY_DUPLICATE_NAME | ENTRY_LOOKALIKE_NAME);
}

static bool note_row(i32** list, i32* count, i32* capacity, i32 row) {
    if (*count == *capacity) {
        i32 grown_capacity = *capacity ? 2 * *capacity : 64;
        if (grown_capacity > 0x10000000) return false;
        void* grown = *list ? os_realloc(*list, (u32)grown_capacity * 4) : os_alloc((u32)grown_capacity * 4);
        if (!grown) return false;
        *list = (i32*)grown;
        *capacity = grown_capacity;
    }
    (*list)[(*count)++] = row;
    return true;
}

static bool note_clash(HashSet* hs, i32 row) {
    return note_row(&hs->clashes, &hs->clash_count, &hs->clash_capacity, row);
}
static bool note_lookalike(HashSet* hs, i32 row) {
    return note_row(&hs->lookalikes, &hs->lookalike_count, &hs->lookalike_capacity, row);
}

static void check_set(void* context, i32 set) {
    const DuplicateJob* job = (const DuplicateJob*)context;
    FileEntry* items = job->items;
    HashSet* hs = &hash_sets[set];
    hs->clash_count = 0;
    hs->lookalike_count = 0;
    // Each set clears its own table: at 100,000 rows that is megabytes.
    hs->ready = row_index_reset(&hs->index, hs->rows);
    if (!hs->ready) return;
    const u32 mask = (u32)hs->index.capacity - 1;
    const i32 AHEAD = 16;
    for (i32 i = 0; i < job->n; i++) {
        const u32 hash = row_hashes[i];
        if (job->shift < 32 && (i32)(hash >> job->shift) != set) continue;
        if (i + AHEAD < job->n) __builtin_prefetch(&hs->index.slots[row_hashes[i + AHEAD] & mask]);
        const FileEntry* e = &items[i];
        i32 first = row_index_find(&hs->index, hash, [&](i32 row) {
            return exact_equal(items[row].directory, e->directory) && names_clash(items[row], *e);
        });
        if (first >= 0) {
            // The first row of a group is noted again by every later member.
            if (!note_clash(hs, first) || !note_clash(hs, i)) {
                hs->ready = false;
                return;
            }
        } else {
            row_index_add(&hs->index, hash, i);  // cannot fail: sized for every row of the set
        }
        // A look-alike is another group's first row: the table holds one row of each group.
        i32 alike = row_index_find(&hs->index, hash, [&](i32 row) {
            return row != i && exact_equal(items[row].directory, e->directory) && names_look_alike(items[row], *e);
        });
        if (alike >= 0 && (!note_lookalike(hs, alike) || !note_lookalike(hs, i))) {
            hs->ready = false;
            return;
        }
    }
}

static void check_duplicates_only() {
    any_duplicate_name = 0;
    any_lookalike_name = 0;
    if (entry_list.count == 0) return;
    const i32 n = entry_list.count;
    DuplicateJob job = {entry_list.items, n, 32};
    i32 sets = 1;
    const i32 chosen = tuning.duplicate_check_sets;
    const i32 wanted = chosen > 0 ? chosen : n >= SHARED_MIN_ROWS ? os_worker_count() : 1;
    while (sets < MAX_GROUPS && sets * 2 <= wanted) {
        sets *= 2;
        job.shift--;
    }
    bool ready = reserve_row_hashes(n);
    if (ready) os_parallel_run(os_piece_count(n, HASH_PIECE), hash_piece, &job);
    for (i32 k = 0; k < sets; k++) hash_sets[k].rows = 0;
    if (ready && sets > 1)
        for (i32 i = 0; i < n; i++) hash_sets[row_hashes[i] >> job.shift].rows++;
    if (sets == 1) hash_sets[0].rows = n;
    if (ready) os_parallel_run(sets, check_set, &job);
    for (i32 k = 0; k < sets && ready; k++) ready = hash_sets[k].ready;
    if (!ready) {
        for (i32 i = 0; i < n; i++) entry_list.items[i].flags &= ~(ENTRY_DUPLICATE_NAME | ENTRY_LOOKALIKE_NAME);
        check_duplicate_names_pairwise();
        return;
    }
    for (i32 k = 0; k < sets; k++) {
        const HashSet& hs = hash_sets[k];
        for (i32 c = 0; c < hs.clash_count; c++) entry_list.items[hs.clashes[c]].flags |= ENTRY_DUPLICATE_NAME;
        if (hs.clash_count) any_duplicate_name = 1;
        for (i32 c = 0; c < hs.lookalike_count; c++) entry_list.items[hs.lookalikes[c]].flags |= ENTRY_LOOKALIKE_NAME;
        if (hs.lookalike_count) any_lookalike_name = 1;
    }
}

// Every change of the new names runs this; the folders' name rules go with it.
void check_duplicate_names() {
    check_duplicates_only();
    check_name_rules();
}

// The table of the rows' files, built when the first changed name turns out
// to be taken on disk: by identity, or by (directory, current name) for a row
// whose identity is not known.
static RowIndex current_index;

static u32 current_hash(const StrBuf& directory, const StrBuf& name) {
    u64 h = row_hash_bytes(row_hash_begin(), directory.data, directory.len, false);
    return row_hash_end(row_hash_bytes(h, name.data, name.len, false));
}

static bool build_current_index() {
    if (!row_index_reset(&current_index, entry_list.count)) return false;
    for (i32 i = 0; i < entry_list.count; i++) {
        const FileEntry& e = entry_list.items[i];
        u32 hash = os_file_id_known(e.file) ? row_hash_identity(e.file) : current_hash(e.directory, e.current_name);
        row_index_add(&current_index, hash, i);
    }
    return true;
}

// True when what is at directory + name (whose identity is `id`) is some
// row's file: Apply moves it away, or the duplicate check has it.
static bool is_listed(const StrBuf& directory, const StrBuf& name, OsFileId id, bool indexed) {
    const FileEntry* items = entry_list.items;
    auto same_file = [&](i32 row) { return os_file_id_known(id) && os_file_id_equal(items[row].file, id); };
    auto same_path = [&](i32 row) {
        return !os_file_id_known(items[row].file) && exact_equal(items[row].directory, directory) &&
               exact_equal(items[row].current_name, name);
    };
    if (indexed)
        return (os_file_id_known(id) && row_index_find(&current_index, row_hash_identity(id), same_file) >= 0) ||
               row_index_find(&current_index, current_hash(directory, name), same_path) >= 0;
    for (i32 j = 0; j < entry_list.count; j++)
        if (same_file(j) || same_path(j)) return true;
    return false;
}

// The disk half of the check, for the rows of one piece of EXISTS_PIECE: 1 in
// on_disk[i - first] when row i's new name differs from its current one and
// anything at all (file, folder, link, FIFO) is at that path that is not the
// row's own file (the same file under a name that differs in letter case, on
// a folder that ignores case). The pieces run on the worker threads; each
// reads only its rows.
static const i32 EXISTS_PIECE = 256;

struct DiskTests {
    u8* on_disk;
    OsFileId* ids;         // what is there, for each row with a 1
    i32 first;             // the row on_disk[0] answers for
    const u8* no_look_up;  // rows whose new name needs no look-up: free (free_names.h) or vacated; or null
};

static void test_new_names(void* context, i32 piece) {
    const DiskTests* t = (const DiskTests*)context;
    u8* on_disk = t->on_disk;
    char path[OS_PATH_CAPACITY];
    const PieceRange rows = os_piece_range(piece, entry_list.count, EXISTS_PIECE);
    for (i32 i = rows.begin; i < rows.end; i++) {
        const FileEntry* e = &entry_list.items[i];
        on_disk[i - t->first] = 0;
        if (exact_equal(e->current_name, e->new_name) || (t->no_look_up && t->no_look_up[i])) continue;
        // Without the row's identity, or in a folder that ignores case, a name
        // that differs only in letter case is the row's own entry: a folder
        // that folds case holds no second one. (FUSE mounts of FAT give each
        // spelling an inode number of its own, so identities cannot tell.)
        if ((!os_file_id_known(e->file) || !e->case_sensitive) &&
            names_match(false, e->fold_rule, str_of(e->current_name), str_of(e->new_name)))
            continue;
        // A path that does not fit is never tested (and never moved by Apply).
        i32 len = path_join(path, str_of(e->directory), str_of(e->new_name));
        if (len < 0) continue;
        OsFileId id;
        u8 kind = os_path_identity(Str{len, path}, &id);
        if (kind == OS_PATH_MISSING) continue;
        // A folder, FIFO or device is never a row's file, even with the inode
        // number a deleted row file had.
        if (kind != OS_PATH_FILE && kind != OS_PATH_LINK) id = OsFileId{0, 0, 0, 0};
        else if (os_file_id_known(e->file) && os_file_id_equal(id, e->file)) continue;
        on_disk[i - t->first] = 1;
        t->ids[i - t->first] = id;
    }
}

void check_existing_files() { check_existing_files_knowing(nullptr); }

void check_existing_files_knowing(const u8* vacated) {
    any_file_exists = 0;
    if (entry_list.count == 0) return;
    for (i32 i = 0; i < entry_list.count; i++) entry_list.items[i].flags &= ~ENTRY_FILE_EXISTS;
    // Every row's test first, spread over the workers; without room for the
    // answers, one piece at a time on this thread.
    u8 one_piece[EXISTS_PIECE];
    OsFileId one_piece_ids[EXISTS_PIECE];
    u8* on_disk = (u8*)os_alloc((u32)entry_list.count);
    OsFileId* ids = on_disk ? (OsFileId*)os_alloc((u32)entry_list.count * (u32)sizeof(OsFileId)) : nullptr;
    if (!ids && on_disk) {
        os_free(on_disk);
        on_disk = nullptr;
    }
    const i32 pieces = os_piece_count(entry_list.count, EXISTS_PIECE);
    if (on_disk) {
        u8* no_look_up = (u8*)os_alloc((u32)entry_list.count);
        if (no_look_up) {
            if (vacated) memcpy(no_look_up, vacated, (size_t)entry_list.count);
            else memset(no_look_up, 0, (size_t)entry_list.count);
            find_free_names(no_look_up);
        }
        DiskTests all = {on_disk, ids, 0, no_look_up};
        os_parallel_run(pieces, test_new_names, &all);
        if (no_look_up) os_free(no_look_up);
    }
    bool built = false, indexed = false;
    for (i32 i = 0; i < entry_list.count; i++) {
        FileEntry* e = &entry_list.items[i];
        bool exists;
        OsFileId id;
        if (on_disk) {
            exists = on_disk[i] != 0;
            id = ids[i];
        } else {
            if (i % EXISTS_PIECE == 0) {
                DiskTests piece = {one_piece, one_piece_ids, i, nullptr};
                test_new_names(&piece, i / EXISTS_PIECE);
            }
            exists = one_piece[i % EXISTS_PIECE] != 0;
            id = one_piece_ids[i % EXISTS_PIECE];
        }
        if (!exists) continue;
        // The file on disk may be one of ours that Apply moves out of the way.
        if (!built) {
            indexed = build_current_index();
            companion_movers_index();
            built = true;
        }
        if (!is_listed(e->directory, e->new_name, id, indexed) && !companion_moves_away(e->directory, id)) {
            e->flags |= ENTRY_FILE_EXISTS;
            any_file_exists = 1;
        }
    }
    if (on_disk) os_free(on_disk);
    if (ids) os_free(ids);
}
