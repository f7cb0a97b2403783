// validate.cpp - the two checks that paint rows red and stop Apply, and the
// mark of look-alike names.
//
// Names are compared as their folder compares them (Folder::case_sensitive,
// fold_rule; base/unicode.h has the rules) over at most their first 512
// bytes, so names that agree in those bytes count as equal. Two rows whose
// names differ in bytes (and as the folder compares them) but are equal after
// NFC, case-folded too where the folder folds, are look-alikes: two names on
// disk that read as one.
//
// The duplicate check keeps every row in a bucket of its key hash instead of
// comparing every pair, and an edit checks only the buckets of the rows it
// changed. The flags come out exactly as the pairwise comparison gives them:
// a row clashes when any other row has the same folder and the same folded
// name, and looks alike when another row of its folder reads as it without
// clashing. When the buckets cannot be had the check falls back to the
// pairwise scan. The hash is that of the loose key (utf8_loose_key), which
// every rule's equal names and every pair of look-alikes share. The existing
// file check looks rows up in a table of row numbers (rename/row_index.h).
#include <stdlib.h>
#include <string.h>

#include "base/ascii.h"
#include "base/tuning.h"
#include "base/unicode.h"
#include "rename/entries.h"
#include "rename/name_rules.h"
#include "rename/format.h"
#include "rename/changes.h"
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

static bool exact_equal(Str a, Str b) {
    return a.len == b.len && (a.len == 0 || memcmp(a.data, b.data, (size_t)a.len) == 0);
}
static bool exact_equal(const StrBuf& a, const StrBuf& b) { return exact_equal(str_of(a), str_of(b)); }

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
    return names_match(entry_folder(e).case_sensitive, entry_folder(e).fold_rule, a, b);
}

static bool names_clash(const FileEntry& a, const FileEntry& b) {
    const bool exact = entry_folder(a).case_sensitive && entry_folder(b).case_sensitive;
    const u8 rule = entry_folder(a).fold_rule == entry_folder(b).fold_rule ? entry_folder(a).fold_rule : 0;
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
    const bool fold = !(entry_folder(a).case_sensitive && entry_folder(b).case_sensitive);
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
            if (!exact_equal(entry_directory(*a), entry_directory(*b))) continue;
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

// ---------------------------------------------------------------------------
// The buckets of the duplicate check
//
// Every row falls in the bucket of its key hash (its folder and its name's
// loose key): rows that clash or look alike always share one. A bucket's marks
// depend on its rows alone, never on their order. The check keeps each row's
// hash and a count of rows per hash between checks, so an edit looks again
// only at the buckets that held or gained more than one row and lost or
// gained one of the changed rows; rows alone in their bucket have no mark.
//
// A long list's counts are split by the top bits of the hash into up to
// MAX_SETS tables, one thread each. Every array the threads write while they
// share the work is their own or split by row ranges: threads writing next to
// each other would spend their time handing cache lines back and forth.

static const i32 HASH_PIECE = 4096;
static const i32 SHARED_MIN_ROWS = 32768;
enum { MAX_SETS = 8 };

struct HashCount {
    u32 hash;
    i32 rows;  // 0: an empty slot
};

// Each on cache lines of its own: its thread writes its count all the time.
struct alignas(64) CountTable {
    i32 capacity;  // slots, a power of two
    i32 count;
    HashCount* slots;
    u32* dirty;  // a check's buckets to mark again
    i32 dirty_count, dirty_capacity;
    bool failed;  // memory could not be had: the check starts again from scratch
};

struct Buckets {
    bool ready;
    i32 rows;   // the list's length they describe
    u32* hash;  // by row: its key hash
    i32* id;    // by row: its id, to find rows that moved
    u8* marks;  // by row: the marks this check gave it (the flags' two bits)
    // By row: 1 when its new name differs from its current one, and how many
    // do: the count of rows to rename, kept with the hashes by the same passes.
    u8* renamed;
    i32 renamed_count;
    i32 bad_count;  // rows whose new name breaks their folder's rules (name_rules.h)
    i32 sets;
    i32 shift;  // a hash's table is hash >> shift; 32 with one
    CountTable table[MAX_SETS];
};
static Buckets buckets;

static i32 set_of(u32 hash) { return buckets.shift >= 32 ? 0 : (i32)(hash >> buckets.shift); }

static u32 duplicate_key_hash(const FileEntry& e) {
    const Str d = entry_directory(e);
    u64 h = row_hash_bytes(row_hash_begin(), d.data, d.len, false);
    return row_hash_end(row_hash_name(h, str_of(e.new_name)));
}

static void free_block(void* block) {
    if (block) os_free(block);
}

static bool grow_array(void** list, i32* capacity, i32 wanted, i32 size) {
    if (*capacity >= wanted) return true;
    i64 grown = *capacity ? 2 * (i64)*capacity : 64;
    while (grown < wanted) grown *= 2;
    if (grown * size > 0x7FFFFFFF) return false;
    void* block = *list ? os_realloc(*list, (u32)(grown * size)) : os_alloc((u32)(grown * size));
    if (!block) return false;
    *list = block;
    *capacity = (i32)grown;
    return true;
}

static void free_buckets() {
    free_block(buckets.hash);
    free_block(buckets.id);
    free_block(buckets.marks);
    free_block(buckets.renamed);
    for (i32 k = 0; k < MAX_SETS; k++) {
        free_block(buckets.table[k].slots);
        free_block(buckets.table[k].dirty);
    }
    buckets = Buckets{};
}

// ---------------------------------------------------------------------------
// A table of counts: open addressing by hash, at most three quarters full.

static HashCount* count_find(const CountTable* t, u32 hash) {
    if (t->capacity == 0) return nullptr;
    const u32 mask = (u32)t->capacity - 1;
    for (u32 at = hash & mask;; at = (at + 1) & mask) {
        if (t->slots[at].rows == 0) return nullptr;
        if (t->slots[at].hash == hash) return &t->slots[at];
    }
}

static HashCount* count_place(HashCount* slots, i32 capacity, HashCount slot) {
    const u32 mask = (u32)capacity - 1;
    u32 at = slot.hash & mask;
    while (slots[at].rows != 0) at = (at + 1) & mask;
    slots[at] = slot;
    return &slots[at];
}

static bool count_resize(CountTable* t, i32 capacity) {
    HashCount* slots = (HashCount*)os_alloc_zeroed((u32)capacity * (u32)sizeof(HashCount));
    if (!slots) return false;
    for (i32 i = 0; i < t->capacity; i++)
        if (t->slots[i].rows != 0) count_place(slots, capacity, t->slots[i]);
    free_block(t->slots);
    t->slots = slots;
    t->capacity = capacity;
    return true;
}

// Empty, with room for `rows` hashes and a quarter more.
static bool count_reset(CountTable* t, i32 rows) {
    i64 wanted = 16;
    while (wanted < rows + rows / 4) wanted *= 2;
    if (wanted > (1 << 27)) return false;
    t->count = 0;
    if (t->capacity < wanted || t->capacity > 4 * wanted) {
        free_block(t->slots);
        t->slots = nullptr;
        t->capacity = 0;
        return count_resize(t, (i32)wanted);
    }
    memset(t->slots, 0, (size_t)t->capacity * sizeof(HashCount));
    return true;
}

// Takes the slot out, moving later slots of its probe run back into the gap.
static void count_erase(CountTable* t, HashCount* slot) {
    const u32 mask = (u32)t->capacity - 1;
    u32 at = (u32)(slot - t->slots);
    for (u32 next = (at + 1) & mask; t->slots[next].rows != 0; next = (next + 1) & mask) {
        const u32 home = t->slots[next].hash & mask;
        // The slot at `next` may move to `at` unless its home lies in (at, next].
        const bool stays = at <= next ? at < home && home <= next : at < home || home <= next;
        if (stays) continue;
        t->slots[at] = t->slots[next];
        at = next;
    }
    t->slots[at].rows = 0;
    t->count--;
}

static void note_dirty(CountTable* t, u32 hash) {
    if (!grow_array((void**)&t->dirty, &t->dirty_capacity, t->dirty_count + 1, sizeof(u32))) {
        t->failed = true;
        return;
    }
    t->dirty[t->dirty_count++] = hash;
}

// One row fewer with this hash; a bucket that had others is marked again.
static void count_leave(CountTable* t, u32 hash) {
    HashCount* slot = count_find(t, hash);
    if (!slot) {
        t->failed = true;
        return;
    }
    if (slot->rows == 1) {
        count_erase(t, slot);
        return;
    }
    slot->rows--;
    note_dirty(t, hash);
}

// One row more; a bucket that now holds more than one is marked again.
static void count_join(CountTable* t, u32 hash) {
    HashCount* slot = count_find(t, hash);
    if (!slot) {
        if (4 * ((i64)t->count + 1) > 3 * (i64)t->capacity && !count_resize(t, t->capacity ? 2 * t->capacity : 16)) {
            t->failed = true;
            return;
        }
        count_place(t->slots, t->capacity, HashCount{hash, 1});
        t->count++;
        return;
    }
    slot->rows++;
    note_dirty(t, hash);
}

// ---------------------------------------------------------------------------
// Marking the rows of buckets

static void set_marks(FileEntry* e, u8* kept, u32 marks) {
    if (*kept == (u8)marks && (e->flags & (ENTRY_DUPLICATE_NAME | ENTRY_LOOKALIKE_NAME)) == marks) return;
    *kept = (u8)marks;
    e->flags = (e->flags & ~(ENTRY_DUPLICATE_NAME | ENTRY_LOOKALIKE_NAME)) | marks;
}

static bool same_spelling(const FileEntry& a, const FileEntry& b) {
    const i64 n = folded_length(a.new_name);
    // One folder entry per path and rules: the same entry is the same folder by the same rules.
    return a.folder == b.folder && n == folded_length(b.new_name) &&
           (n == 0 || memcmp(a.new_name.data, b.new_name.data, (size_t)n) == 0);
}

struct Variant {
    i32 row;  // its first row
    i32 rows;
    u32 marks;
};

// A row clashes when another row of its folder has its name there; it looks
// alike when another row of its folder reads as it without clashing. Both are
// decided per spelling (rows equal byte for byte, in folders of one rule,
// behave alike): two rows of one spelling clash, and the spellings of a
// bucket, which are few, are compared pair by pair. rows[] holds the bucket's
// rows; false without memory.
static bool mark_bucket(const i32* rows, i32 count) {
    FileEntry* items = entry_list.items;
    if (count == 1) {
        set_marks(&items[rows[0]], &buckets.marks[rows[0]], 0);
        return true;
    }
    Variant* vs = nullptr;
    i32 variants = 0, capacity = 0;
    i32* variant_of = (i32*)os_alloc((u32)count * 4u);
    if (!variant_of) return false;
    for (i32 m = 0; m < count; m++) {
        i32 v = 0;
        while (v < variants && !same_spelling(items[vs[v].row], items[rows[m]])) v++;
        if (v == variants) {
            if (!grow_array((void**)&vs, &capacity, variants + 1, sizeof(Variant))) {
                free_block(vs);
                os_free(variant_of);
                return false;
            }
            vs[variants++] = Variant{rows[m], 0, 0};
        }
        vs[v].rows++;
        variant_of[m] = v;
    }
    for (i32 v = 0; v < variants; v++)
        if (vs[v].rows > 1) vs[v].marks |= ENTRY_DUPLICATE_NAME;
    for (i32 v = 0; v < variants; v++) {
        const FileEntry& a = items[vs[v].row];
        for (i32 w = v + 1; w < variants; w++) {
            const FileEntry& b = items[vs[w].row];
            if (!exact_equal(entry_directory(a), entry_directory(b))) continue;
            const u32 mark = names_clash(a, b)        ? (u32)ENTRY_DUPLICATE_NAME
                             : names_look_alike(a, b) ? (u32)ENTRY_LOOKALIKE_NAME
                                                      : 0u;
            vs[v].marks |= mark;
            vs[w].marks |= mark;
        }
    }
    for (i32 m = 0; m < count; m++) set_marks(&items[rows[m]], &buckets.marks[rows[m]], vs[variant_of[m]].marks);
    free_block(vs);
    os_free(variant_of);
    return true;
}

// The rows of the dirty buckets, found by one look at every row's hash: a
// small table of the dirty hashes answers for each.
struct DirtyScan {
    u32* hashes;  // the dirty hashes, sorted, without repeats
    i32 hash_count;
    u64 filter[1024];  // bit (hash & 65535): some dirty hash has these low bits
    i32* found[64];    // per piece: its rows of dirty buckets
    i32 found_count[64];
    i32 pieces, piece_rows;
    u8 failed;
};

static bool dirty_has(const DirtyScan* d, u32 hash) {
    if (!(d->filter[(hash & 65535) >> 6] >> (hash & 63) & 1)) return false;
    i32 lo = 0, hi = d->hash_count;
    while (lo < hi) {
        const i32 mid = (lo + hi) / 2;
        if (d->hashes[mid] < hash) lo = mid + 1;
        else hi = mid;
    }
    return lo < d->hash_count && d->hashes[lo] == hash;
}

static void scan_piece(void* context, i32 piece) {
    DirtyScan* d = (DirtyScan*)context;
    const i32 begin = piece * d->piece_rows;
    const i32 end = begin + d->piece_rows < buckets.rows ? begin + d->piece_rows : buckets.rows;
    i32 count = 0, capacity = 0;
    i32* rows = nullptr;
    for (i32 i = begin; i < end; i++) {
        if (!dirty_has(d, buckets.hash[i])) continue;
        if (!grow_array((void**)&rows, &capacity, count + 1, 4)) {
            __atomic_store_n(&d->failed, (u8)1, __ATOMIC_RELAXED);
            break;
        }
        rows[count++] = i;
    }
    d->found[piece] = rows;
    d->found_count[piece] = count;
}

static int compare_u32(const void* a, const void* b) {
    const u32 x = *(const u32*)a, y = *(const u32*)b;
    return x < y ? -1 : x > y;
}

// Rows by hash, then by row.
static int compare_by_hash(const void* a, const void* b) {
    const u32 x = buckets.hash[*(const i32*)a], y = buckets.hash[*(const i32*)b];
    if (x != y) return x < y ? -1 : 1;
    return *(const i32*)a - *(const i32*)b;
}

// Marks the rows of every bucket some table noted as dirty.
static bool mark_dirty_buckets() {
    i32 total = 0;
    for (i32 k = 0; k < buckets.sets; k++) total += buckets.table[k].dirty_count;
    if (total == 0) return true;
    DirtyScan* d = (DirtyScan*)os_alloc_zeroed((u32)sizeof(DirtyScan));
    if (!d) return false;
    d->hashes = (u32*)os_alloc((u32)total * 4u);
    bool ok = d->hashes != nullptr;
    for (i32 k = 0; ok && k < buckets.sets; k++) {
        const CountTable& t = buckets.table[k];
        if (t.dirty_count) memcpy(d->hashes + d->hash_count, t.dirty, (size_t)t.dirty_count * 4);
        d->hash_count += t.dirty_count;
    }
    i32* rows = nullptr;
    i32 row_count = 0;
    if (ok) {
        qsort(d->hashes, (size_t)d->hash_count, 4, compare_u32);
        i32 unique = 0;
        for (i32 i = 0; i < d->hash_count; i++)
            if (unique == 0 || d->hashes[unique - 1] != d->hashes[i]) d->hashes[unique++] = d->hashes[i];
        d->hash_count = unique;
        for (i32 i = 0; i < unique; i++) d->filter[(d->hashes[i] & 65535) >> 6] |= 1ull << (d->hashes[i] & 63);
        d->pieces = buckets.rows >= SHARED_MIN_ROWS ? 64 : 1;
        d->piece_rows = (buckets.rows + d->pieces - 1) / d->pieces;
        if (d->piece_rows < 1) d->piece_rows = 1;
        os_parallel_run(d->pieces, scan_piece, d);
        ok = !d->failed;
        for (i32 p = 0; p < d->pieces; p++) row_count += d->found_count[p];
        rows = ok ? (i32*)os_alloc((u32)(row_count > 0 ? row_count : 1) * 4u) : nullptr;
        ok = rows != nullptr;
        i32 at = 0;
        for (i32 p = 0; p < d->pieces; p++) {
            if (ok && d->found_count[p]) memcpy(rows + at, d->found[p], (size_t)d->found_count[p] * 4);
            at += d->found_count[p];
            free_block(d->found[p]);
        }
    }
    if (ok) {
        qsort(rows, (size_t)row_count, 4, compare_by_hash);
        for (i32 i = 0; ok && i < row_count;) {
            i32 j = i + 1;
            while (j < row_count && buckets.hash[rows[j]] == buckets.hash[rows[i]]) j++;
            ok = mark_bucket(rows + i, j - i);
            i = j;
        }
    }
    free_block(rows);
    free_block(d->hashes);
    os_free(d);
    return ok;
}

// ---------------------------------------------------------------------------
// A check: the changed rows leave their old hashes and join their new ones.

// What each table does with the changed rows of its hashes: a row leaves its
// old hash and joins its new one, or keeps its hash under a new spelling.
enum { LEAVE = 0, JOIN = 1, KEEP = 2, MOVES = 3 };

struct Change {
    const i32* rows;  // the changed rows, ascending; null: every row
    i32 count;
    u32* old;  // their hashes before; null: no row had one (a check from scratch)
    u32* fresh;
    u8 stray;  // a row is not where the buckets have it
    // The hashes of each kind of move, grouped by table and within a table
    // by piece of rows, so that each table's thread reads only its own.
    i32 piece_rows;
    i32 pieces;
    i32* counts;   // [piece][kind][table]: moves of the piece, then where the piece's start
    i32* renamed;  // [piece]: rows that came to differ from their current name less those that no longer do
    i32* bad;      // [piece]: the same for names that break their folder's rules
    u32* moves[MOVES];
    i32 first[MOVES][MAX_SETS + 1];  // where each table's moves start
};

static i32 change_row(const Change* c, i32 k) { return c->rows ? c->rows[k] : k; }

// What an edit that changed rows on the worker threads saw of each row right
// after its change, while its name was in the cache (check_note_row): the
// next check takes it instead of reading the names again.
enum : u8 { NOTE_TAKEN = 1, NOTE_DIFFERS = 2, NOTE_BAD = 4, NOTE_WAS_BAD = 8 };
struct Notes {
    bool on;   // an edit is noting, or noted, for the next check
    i32 rows;  // the length of the arrays
    u32* hash;
    u8* bits;  // NOTE_ bits by row; 0: not noted
};
static Notes notes;

void check_note_begin() {
    notes.on = false;
    const i32 n = entry_list.count;
    if (!buckets.ready || buckets.rows != n || n == 0) return;
    if (notes.rows != n) {
        free_block(notes.hash);
        free_block(notes.bits);
        notes.hash = (u32*)os_alloc((u32)n * 4u);
        notes.bits = (u8*)os_alloc((u32)n);
        notes.rows = notes.hash && notes.bits ? n : 0;
        if (notes.rows == 0) return;
    }
    memset(notes.bits, 0, (size_t)n);
    notes.on = true;
}

void check_note_row(i32 r) {
    if (!notes.on || r < 0 || r >= notes.rows) return;
    FileEntry* e = &entry_list.items[r];
    u8 bits = NOTE_TAKEN;
    if (e->flags & ENTRY_BAD_NAME) bits |= NOTE_WAS_BAD;
    if (entry_check_name_rule(e)) bits |= NOTE_BAD;
    if (entry_changed(e)) bits |= NOTE_DIFFERS;
    notes.hash[r] = duplicate_key_hash(*e);
    notes.bits[r] = bits;
}

// The notes serve the one check after the edit that made them.
static void notes_done() { notes.on = false; }
void check_note_end() { notes_done(); }
static i32* piece_counts(const Change* c, i32 piece, i32 kind) { return c->counts + (piece * MOVES + kind) * MAX_SETS; }

static void hash_piece(void* context, i32 piece) {
    Change* c = (Change*)context;
    FileEntry* items = entry_list.items;
    const PieceRange range = os_piece_range(piece, c->count, c->piece_rows);
    i32 counts[MOVES][MAX_SETS] = {};
    i32 renamed = 0, bad = 0;
    // The names lie scattered over the heap: fetch a few rows ahead rather
    // than wait for each in turn.
    const i32 AHEAD = 16;
    const u8* noted = notes.on && notes.rows == entry_list.count ? notes.bits : nullptr;
    for (i32 k = range.begin; k < range.end; k++) {
        if (k + 2 * AHEAD < range.end && !(noted && noted[change_row(c, k + 2 * AHEAD)])) {
            const FileEntry& ahead = items[change_row(c, k + 2 * AHEAD)];
            __builtin_prefetch(ahead.new_name.data);
            __builtin_prefetch(ahead.new_name.data + 31);
            __builtin_prefetch(entry_directory(ahead).data);
            __builtin_prefetch(entry_directory(ahead).data + 31);
            __builtin_prefetch(ahead.current_name.data);
        }
        const i32 r = change_row(c, k);
        FileEntry* e = &items[r];
        const u8 note = noted ? noted[r] : 0;
        u32 hash;
        u8 differs;
        i32 was_bad, now_bad;
        if (note) {
            hash = notes.hash[r];
            differs = (note & NOTE_DIFFERS) ? 1 : 0;
            was_bad = (note & NOTE_WAS_BAD) ? 1 : 0;
            now_bad = (note & NOTE_BAD) ? 1 : 0;
        } else {
            hash = duplicate_key_hash(*e);
            differs = entry_changed(e) ? 1 : 0;
            was_bad = (e->flags & ENTRY_BAD_NAME) ? 1 : 0;
            now_bad = entry_check_name_rule(e) ? 1 : 0;
        }
        renamed += differs - (c->old ? buckets.renamed[r] : 0);
        buckets.renamed[r] = differs;
        bad += now_bad - (c->old ? was_bad : 0);
        if (c->old) {
            if (buckets.id[r] != e->id) __atomic_store_n(&c->stray, (u8)1, __ATOMIC_RELAXED);
            const u32 old = buckets.hash[r];
            c->old[k] = old;
            if (old == hash) {
                counts[KEEP][set_of(hash)]++;
            } else {
                counts[LEAVE][set_of(old)]++;
                counts[JOIN][set_of(hash)]++;
            }
        } else {
            buckets.id[r] = e->id;
            buckets.marks[r] = 0;
            if (e->flags & (ENTRY_DUPLICATE_NAME | ENTRY_LOOKALIKE_NAME))
                e->flags &= ~(ENTRY_DUPLICATE_NAME | ENTRY_LOOKALIKE_NAME);
            counts[JOIN][set_of(hash)]++;
        }
        // From scratch, `fresh` is the kept hashes themselves.
        if (c->old) c->fresh[k] = hash;
        buckets.hash[r] = hash;
    }
    for (i32 kind = 0; kind < MOVES; kind++) memcpy(piece_counts(c, piece, kind), counts[kind], sizeof counts[kind]);
    c->renamed[piece] = renamed;
    c->bad[piece] = bad;
}

static void scatter_piece(void* context, i32 piece) {
    Change* c = (Change*)context;
    const PieceRange range = os_piece_range(piece, c->count, c->piece_rows);
    i32 at[MOVES][MAX_SETS];
    for (i32 kind = 0; kind < MOVES; kind++) memcpy(at[kind], piece_counts(c, piece, kind), sizeof at[kind]);
    for (i32 k = range.begin; k < range.end; k++) {
        const u32 hash = c->fresh[k];
        if (!c->old) {
            c->moves[JOIN][at[JOIN][set_of(hash)]++] = hash;
        } else if (c->old[k] == hash) {
            c->moves[KEEP][at[KEEP][set_of(hash)]++] = hash;
        } else {
            c->moves[LEAVE][at[LEAVE][set_of(c->old[k])]++] = c->old[k];
            c->moves[JOIN][at[JOIN][set_of(hash)]++] = hash;
        }
    }
}

// The counts of every piece become where its moves go.
static void place_moves(Change* c) {
    for (i32 kind = 0; kind < MOVES; kind++) {
        i32 at = 0;
        for (i32 k = 0; k < buckets.sets; k++) {
            c->first[kind][k] = at;
            for (i32 p = 0; p < c->pieces; p++) {
                i32* count = &piece_counts(c, p, kind)[k];
                const i32 n = *count;
                *count = at;
                at += n;
            }
        }
        c->first[kind][buckets.sets] = at;
    }
}

// Each table takes the changed rows of its hashes, old and new (a check
// from scratch empties it first).
// The same with one table, which reads the changes as they are.
static void one_table(const Change* c, CountTable* t) {
    for (i32 i = 0; c->old && i < c->count && !t->failed; i++)
        if (c->old[i] != c->fresh[i]) count_leave(t, c->old[i]);
    for (i32 i = 0; i < c->count && !t->failed; i++)
        if (!c->old || c->old[i] != c->fresh[i]) count_join(t, c->fresh[i]);
    for (i32 i = 0; c->old && i < c->count && !t->failed; i++) {
        if (c->old[i] != c->fresh[i]) continue;
        const HashCount* slot = count_find(t, c->fresh[i]);
        if (slot && slot->rows > 1) note_dirty(t, c->fresh[i]);
    }
}

static void table_piece(void* context, i32 k) {
    const Change* c = (const Change*)context;
    CountTable* t = &buckets.table[k];
    if (!c->old) t->failed = !count_reset(t, c->count / buckets.sets + 16);
    if (buckets.sets == 1) {
        one_table(c, t);
        return;
    }
    const u32* leaves = c->moves[LEAVE];
    for (i32 i = c->first[LEAVE][k]; i < c->first[LEAVE][k + 1] && !t->failed; i++) count_leave(t, leaves[i]);
    const u32* joins = c->moves[JOIN];
    for (i32 i = c->first[JOIN][k]; i < c->first[JOIN][k + 1] && !t->failed; i++) count_join(t, joins[i]);
    // The same bucket under a new spelling: marked again unless the row is alone there.
    const u32* keeps = c->moves[KEEP];
    for (i32 i = c->first[KEEP][k]; i < c->first[KEEP][k + 1] && !t->failed; i++) {
        const HashCount* slot = count_find(t, keeps[i]);
        if (slot && slot->rows > 1) note_dirty(t, keeps[i]);
    }
}

// A changed row alone in its new bucket loses any mark it had.
static void alone_piece(void* context, i32 piece) {
    const Change* c = (const Change*)context;
    const PieceRange range = os_piece_range(piece, c->count, c->piece_rows);
    for (i32 k = range.begin; k < range.end; k++) {
        const i32 r = change_row(c, k);
        if (buckets.marks[r] == 0) continue;
        const HashCount* slot = count_find(&buckets.table[set_of(c->fresh[k])], c->fresh[k]);
        if (slot && slot->rows == 1) set_marks(&entry_list.items[r], &buckets.marks[r], 0);
    }
}

static bool run_change(Change* c) {
    for (i32 k = 0; k < buckets.sets; k++) {
        buckets.table[k].failed = false;
        buckets.table[k].dirty_count = 0;
    }
    // A short list in short pieces, so that it still is shared out.
    c->piece_rows = c->count < SHARED_MIN_ROWS ? 1024 : HASH_PIECE;
    c->pieces = os_piece_count(c->count, c->piece_rows);
    c->counts = (i32*)os_alloc((u32)(c->pieces > 0 ? c->pieces : 1) * MOVES * MAX_SETS * 4u);
    c->renamed = (i32*)os_alloc((u32)(c->pieces > 0 ? c->pieces : 1) * 4u);
    c->bad = (i32*)os_alloc((u32)(c->pieces > 0 ? c->pieces : 1) * 4u);
    bool ok = c->counts && c->renamed && c->bad;
    if (ok) {
        os_parallel_run(c->pieces, hash_piece, c);
        ok = !c->stray;
    }
    if (ok) {
        if (!c->old) buckets.renamed_count = buckets.bad_count = 0;
        for (i32 p = 0; p < c->pieces; p++) {
            buckets.renamed_count += c->renamed[p];
            buckets.bad_count += c->bad[p];
        }
    }
    free_block(c->renamed);
    free_block(c->bad);
    if (ok && buckets.sets > 1) {
        place_moves(c);
        for (i32 kind = 0; kind < MOVES && ok; kind++) {
            c->moves[kind] = (u32*)os_alloc((u32)(c->first[kind][buckets.sets] + 1) * 4u);
            ok = c->moves[kind] != nullptr;
        }
    }
    if (ok) {
        if (buckets.sets > 1) os_parallel_run(c->pieces, scatter_piece, c);
        os_parallel_run(buckets.sets, table_piece, c);
        for (i32 k = 0; k < buckets.sets; k++) ok = ok && !buckets.table[k].failed;
    }
    free_block(c->counts);
    for (i32 kind = 0; kind < MOVES; kind++) free_block(c->moves[kind]);
    if (ok && c->old) os_parallel_run(c->pieces, alone_piece, c);
    ok = ok && mark_dirty_buckets();
    for (i32 k = 0; k < buckets.sets; k++) {
        CountTable* t = &buckets.table[k];
        free_block(t->dirty);
        t->dirty = nullptr;
        t->dirty_count = t->dirty_capacity = 0;
    }
    return ok;
}

static bool build_buckets() {
    const i32 n = entry_list.count;
    if (n != buckets.rows || !buckets.hash) {
        free_buckets();
        const u32 rows = (u32)(n > 0 ? n : 1);
        buckets.hash = (u32*)os_alloc(rows * 4u);
        buckets.id = (i32*)os_alloc(rows * 4u);
        buckets.marks = (u8*)os_alloc(rows);
        buckets.renamed = (u8*)os_alloc(rows);
        if (!buckets.hash || !buckets.id || !buckets.marks || !buckets.renamed) return false;
        buckets.rows = n;
    }
    buckets.sets = 1;
    buckets.shift = 32;
    const i32 chosen = tuning.duplicate_check_sets;
    const i32 wanted = chosen > 0 ? chosen : n >= SHARED_MIN_ROWS ? os_worker_count() : 1;
    while (buckets.sets < MAX_SETS && buckets.sets * 2 <= wanted) {
        buckets.sets *= 2;
        buckets.shift--;
    }
    Change c = {nullptr, n, nullptr, buckets.hash, 0, 0, 0, nullptr, nullptr, nullptr, {}, {}};
    return run_change(&c);
}

static void sum_marks() {
    u8 marks = 0;
    for (i32 i = 0; i < buckets.rows; i++) marks |= buckets.marks[i];
    any_duplicate_name = (marks & ENTRY_DUPLICATE_NAME) != 0;
    any_lookalike_name = (marks & ENTRY_LOOKALIKE_NAME) != 0;
}

static void check_duplicates_only() {
    any_duplicate_name = 0;
    any_lookalike_name = 0;
    buckets.ready = build_buckets();
    if (buckets.ready) {
        sum_marks();
        return;
    }
    // Without the memory for the buckets, every pair.
    free_buckets();
    for (i32 i = 0; i < entry_list.count; i++)
        entry_list.items[i].flags &= ~(ENTRY_DUPLICATE_NAME | ENTRY_LOOKALIKE_NAME);
    check_duplicate_names_pairwise();
}

// Every change of the new names runs this; the folders' name rules go with it.
// The check of names marks the rows it looks at by the rules as well.
static void rules_after_check() {
    if (buckets.ready) name_rules_counted(buckets.bad_count);
    else check_name_rules();
}

void check_duplicate_names() {
    check_duplicates_only();
    notes_done();
    rules_after_check();
}

static bool check_changed(const u8* changed) {
    const i32 n = entry_list.count;
    if (!buckets.ready || n != buckets.rows) return false;
    i32 count = 0;
    for (i32 i = 0; i < n; i++) count += changed[i] != 0;
    if (count == 0) return true;
    // Past a quarter of the list, taking every changed row out of its bucket
    // and into another costs more than counting every row afresh.
    if (count > n / 4) return false;
    const u32 bytes = (u32)count * 4u;
    i32* rows = (i32*)os_alloc(bytes);
    Change c = {rows, count, (u32*)os_alloc(bytes), (u32*)os_alloc(bytes), 0, 0, 0, nullptr, nullptr, nullptr, {}, {}};
    bool ok = rows && c.old && c.fresh;
    if (ok) {
        i32 k = 0;
        for (i32 i = 0; i < n; i++)
            if (changed[i]) rows[k++] = i;
        ok = run_change(&c);
    }
    free_block(rows);
    free_block(c.old);
    free_block(c.fresh);
    return ok;
}

i32 rows_to_rename_known() { return buckets.ready && buckets.rows == entry_list.count ? buckets.renamed_count : -1; }

void check_duplicate_names_of(const u8* changed) {
    if (!changed || !check_changed(changed)) {
        check_duplicate_names();
        return;
    }
    notes_done();
    sum_marks();
    rules_after_check();
}

// The kept state in the rows' new order takes the place of the old (with id
// null the ids stay); without it (ok false) the next check starts afresh.
static void take_moved_state(bool ok, u32* hash, u8* marks, u8* renamed, i32* id) {
    if (!ok) {
        free_block(hash);
        free_block(marks);
        free_block(renamed);
        free_block(id);
        buckets.ready = false;
        return;
    }
    os_free(buckets.hash);
    os_free(buckets.marks);
    os_free(buckets.renamed);
    buckets.hash = hash;
    buckets.marks = marks;
    buckets.renamed = renamed;
    if (id) {
        os_free(buckets.id);
        buckets.id = id;
    }
}

// The kept hashes and marks follow their rows to their new places.
struct Moved {
    i32* place;  // by id: the row's place before, -1 none
    i32 ids;
    u32* hash;
    u8* marks;
    u8* renamed;
    u8 stray;
};

static void moved_piece(void* context, i32 piece) {
    Moved* m = (Moved*)context;
    const PieceRange rows = os_piece_range(piece, entry_list.count, HASH_PIECE);
    for (i32 i = rows.begin; i < rows.end; i++) {
        const i32 id = entry_list.items[i].id;
        const i32 was = id >= 0 && id < m->ids ? m->place[id] : -1;
        if (was < 0) {
            __atomic_store_n(&m->stray, (u8)1, __ATOMIC_RELAXED);
            continue;
        }
        m->hash[i] = buckets.hash[was];
        m->marks[i] = buckets.marks[was];
        m->renamed[i] = buckets.renamed[was];
        buckets.id[i] = id;
    }
}

// One more than the largest id of a piece of the rows as they were.
static void top_id_piece(void* context, i32 piece) {
    i32* top = (i32*)context;
    const PieceRange rows = os_piece_range(piece, buckets.rows, HASH_PIECE);
    i32 t = 0;
    for (i32 i = rows.begin; i < rows.end; i++)
        if (buckets.id[i] >= t) t = buckets.id[i] + 1;
    top[piece] = t;
}

static void place_piece(void* context, i32 piece) {
    Moved* m = (Moved*)context;
    const PieceRange rows = os_piece_range(piece, buckets.rows, HASH_PIECE);
    for (i32 i = rows.begin; i < rows.end; i++) {
        const i32 id = buckets.id[i];
        i32 none = -1;  // ids a drop gives: one row each
        if (id < 0 || !__atomic_compare_exchange_n(&m->place[id], &none, i, false, __ATOMIC_RELAXED, __ATOMIC_RELAXED))
            __atomic_store_n(&m->stray, (u8)1, __ATOMIC_RELAXED);
    }
}

void check_rows_moved() {
    notes_done();
    if (!buckets.ready) return;
    const i32 n = entry_list.count;
    if (n != buckets.rows) {  // rows came or went: the next check starts afresh
        buckets.ready = false;
        return;
    }
    // The rows' places before, by id, and where each row went (a long
    // list's rows on the worker threads).
    const i32 pieces = os_piece_count(n, HASH_PIECE);
    i32* top = (i32*)os_alloc((u32)(pieces > 0 ? pieces : 1) * 4u);
    i32 ids = 0;
    if (top) {
        os_parallel_run(pieces, top_id_piece, top);
        for (i32 p = 0; p < pieces; p++)
            if (top[p] > ids) ids = top[p];
        os_free(top);
    }
    const u32 rows = (u32)(n > 0 ? n : 1);
    Moved m = {top ? (i32*)os_alloc((u32)(ids > 0 ? ids : 1) * 4u) : nullptr,
               ids,
               (u32*)os_alloc(rows * 4u),
               (u8*)os_alloc(rows),
               (u8*)os_alloc(rows),
               0};
    bool ok = m.place && m.hash && m.marks && m.renamed;
    if (ok) {
        memset(m.place, 0xFF, (size_t)ids * 4);
        os_parallel_run(pieces, place_piece, &m);
        ok = !m.stray;
    }
    if (ok) {
        os_parallel_run(pieces, moved_piece, &m);
        ok = !m.stray;
    }
    free_block(m.place);
    take_moved_state(ok, m.hash, m.marks, m.renamed, nullptr);
}

struct Reordered {
    const u32* from;
    u32* hash;
    u8* marks;
    i32* id;
    u8* renamed;
};

static void reordered_piece(void* context, i32 piece) {
    Reordered* r = (Reordered*)context;
    const PieceRange rows = os_piece_range(piece, buckets.rows, HASH_PIECE);
    for (i32 i = rows.begin; i < rows.end; i++) {
        const u32 was = r->from[i];
        r->hash[i] = buckets.hash[was];
        r->marks[i] = buckets.marks[was];
        r->id[i] = buckets.id[was];
        r->renamed[i] = buckets.renamed[was];
    }
}

void check_rows_reordered(const u32* from) {
    notes_done();
    if (!buckets.ready) return;
    const i32 n = entry_list.count;
    if (n != buckets.rows) {
        buckets.ready = false;
        return;
    }
    const u32 rows = (u32)(n > 0 ? n : 1);
    Reordered r = {from, (u32*)os_alloc(rows * 4u), (u8*)os_alloc(rows), (i32*)os_alloc(rows * 4u),
                   (u8*)os_alloc(rows)};
    const bool ok = r.hash && r.marks && r.id && r.renamed;
    if (ok) os_parallel_run(os_piece_count(n, HASH_PIECE), reordered_piece, &r);
    take_moved_state(ok, r.hash, r.marks, r.renamed, r.id);
}

// The table of the rows' files, built when the first changed name turns out
// to be taken on disk: by identity, or by (directory, current name) for a row
// whose identity is not known.
static RowIndex current_index;

static u32 current_hash(Str directory, const StrBuf& name) {
    u64 h = row_hash_bytes(row_hash_begin(), directory.data, directory.len, false);
    return row_hash_end(row_hash_bytes(h, name.data, name.len, false));
}

static bool build_current_index() {
    if (!row_index_reset(&current_index, entry_list.count)) return false;
    for (i32 i = 0; i < entry_list.count; i++) {
        const FileEntry& e = entry_list.items[i];
        u32 hash =
            os_file_id_known(e.file) ? row_hash_identity(e.file) : current_hash(entry_directory(e), e.current_name);
        row_index_add(&current_index, hash, i);
    }
    return true;
}

// True when what is at directory + name (whose identity is `id`) is some
// row's file: Apply moves it away, or the duplicate check has it.
static bool is_listed(Str directory, const StrBuf& name, OsFileId id, bool indexed) {
    const FileEntry* items = entry_list.items;
    auto same_file = [&](i32 row) { return os_file_id_known(id) && os_file_id_equal(items[row].file, id); };
    auto same_path = [&](i32 row) {
        return !os_file_id_known(items[row].file) && exact_equal(entry_directory(items[row]), directory) &&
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
        if ((!os_file_id_known(e->file) || !entry_folder(*e).case_sensitive) &&
            names_match(false, entry_folder(*e).fold_rule, str_of(e->current_name), str_of(e->new_name)))
            continue;
        // A path that does not fit is never tested (and never moved by Apply).
        i32 len = path_join(path, entry_directory(*e), str_of(e->new_name));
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

static void check_existing(const u8* known, bool listed);

void check_existing_files_knowing(const u8* vacated) { check_existing(vacated, false); }

void check_existing_files_listed(const u8* no_look_up) { check_existing(no_look_up, true); }

// `known`: rows whose new names need no look-up (or null); with `listed`,
// the listings of find_free_names are in it already.
static void check_existing(const u8* known, bool listed) {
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
            if (known) memcpy(no_look_up, known, (size_t)entry_list.count);
            else memset(no_look_up, 0, (size_t)entry_list.count);
            if (!listed) find_free_names(no_look_up);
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
        if (!is_listed(entry_directory(*e), e->new_name, id, indexed) &&
            !companion_moves_away(entry_directory(*e), id)) {
            e->flags |= ENTRY_FILE_EXISTS;
            any_file_exists = 1;
        }
    }
    if (on_disk) os_free(on_disk);
    if (ids) os_free(ids);
}
