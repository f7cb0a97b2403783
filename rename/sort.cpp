// sort.cpp - the four row orders of the name editor.
//
// A selection sort that swaps whole records: among equal keys the one nearest
// the front of the unsorted part wins, so the order is not stable (B, B', A
// gives A, B', B). Names are in natural order (base/unicode.h): runs of
// digits by their value, letters by their case fold, and names equal so far
// by their bytes, so only equal names have equal keys ("file2" before
// "file10", "apple" before "Zebra").
#include <string.h>

#include "rename/sort.h"

#include "base/names.h"
#include "base/tuning.h"
#include "base/unicode.h"
#include "rename/entries.h"
#include "rename/history.h"
#include "rename/validate.h"

u8 sort_mode = SORT_ADDED;

enum { EXTENSION_LIMIT = 32 };

// < 0, 0, > 0 in name order.
static int compare_names(const char* a, i64 na, const char* b, i64 nb) { return utf8_natural_compare(a, na, b, nb); }

// The bytes after the dot that starts the name's extension, or empty when it
// has none or when there are more than 32 of them.
static Str extension_of(const StrBuf& name) {
    const i64 dot = name_extension_start(str_of(name));
    const i64 n = name.len - dot - 1;
    if (dot == name.len || n > EXTENSION_LIMIT) return Str{0, ""};
    return Str{n, name.data + dot + 1};
}

static int compare_entries(const FileEntry& a, const FileEntry& b) {
    switch (sort_mode) {
    case SORT_ADDED:
        return a.id < b.id ? -1 : (a.id > b.id ? 1 : 0);
    case SORT_OLD_NAME:
        return compare_names(a.current_name.data, a.current_name.len, b.current_name.data, b.current_name.len);
    case SORT_NEW_NAME:
        return compare_names(a.new_name.data, a.new_name.len, b.new_name.data, b.new_name.len);
    case SORT_EXTENSION: {
        Str ea = extension_of(a.original_name), eb = extension_of(b.original_name);
        return compare_names(ea.data, ea.len, eb.data, eb.len);
    }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// The selection sort in O(n log n)
//
// Step i of the selection sort picks the leftmost smallest key among positions
// i .. n-1 and swaps that record with the one at i. Once every key has a rank
// (equal keys, equal ranks), the steps can be followed rank by rank:
//   - the rows of the smallest rank left are picked first, each time the one
//     at the leftmost position;
//   - a swap moves the record that stood at i to the picked position; that
//     record has a larger rank (a record of the picked rank at i would itself
//     be the leftmost), and i was the leftmost position of its rank.
// So one min-heap of positions per rank is enough: pick = take the smallest
// position of the current rank; swap = in the displaced record's heap, replace
// its smallest position (i) by the picked one. With all keys distinct every
// heap holds one position and the whole pass is linear; equal keys cost a
// logarithm of their number. The records move once, at the end.
//
// Keys are taken once and ranked by a merge sort. The natural keys of the
// names are written into one block, so that a comparison
// is a memcmp on nearby memory; eight of them also stand as one number beside
// each row.

struct SortKey {
    u64 head;    // first 8 key bytes, big-endian, missing bytes 0
    u64 next;    // the 8 after them: names of one folder often agree in 8 bytes (a date)
    u32 offset;  // where the key bytes start in the block (ids have none)
    u32 len;
};

struct SortKeys {
    SortKey* keys;
    u8** blocks;  // the key bytes, a block per piece of rows (offsets are the block's)
    i32 block_count;
    i32 piece_rows;  // rows per block
    u32 common;      // bytes every key starts with; the heads begin after them
};

static Str key_text(const FileEntry& e) {
    switch (sort_mode) {
    case SORT_OLD_NAME:
        return str_of(e.current_name);
    case SORT_NEW_NAME:
        return str_of(e.new_name);
    case SORT_EXTENSION:
        return extension_of(e.original_name);
    }
    return Str{0, ""};
}

// The first byte key_text will read, to fetch it early.
static const char* key_source(const FileEntry& e) {
    switch (sort_mode) {
    case SORT_OLD_NAME:
        return e.current_name.data;
    case SORT_NEW_NAME:
        return e.new_name.data;
    default:
        return e.original_name.data;
    }
}

// A long list's keys are taken and ranked on the worker threads, in pieces of
// rows (tuning.sort_piece_rows): the names lie scattered over the heap, and one
// thread would mostly wait for memory.
static i32 piece_count(i32 n) { return os_piece_count(n, tuning.sort_piece_rows); }
static PieceRange piece_rows(i32 n, i32 piece) { return os_piece_range(piece, n, tuning.sort_piece_rows); }

struct KeyJob {
    const FileEntry* items;
    i32 n;
    SortKeys* out;
    u32* piece_common;  // how far each piece's keys agree with the first key
    u8 failed;
};

static const u8* key_bytes(const SortKeys& k, i32 row) { return k.blocks[row / k.piece_rows] + k.keys[row].offset; }

// Step 1: each piece's keys into a block of its own (the natural key is
// worked out once; its length is not known before), whose unsigned byte
// order is the name order.
static void key_piece(void* context, i32 piece) {
    KeyJob* job = (KeyJob*)context;
    const PieceRange rows = piece_rows(job->n, piece);
    u64 capacity = 64, at = 0;
    for (i32 i = rows.begin; i < rows.end; i++) capacity += (u64)key_text(job->items[i]).len * 5 / 4;
    u8* bytes = capacity <= 0xFFFFFFFFull ? (u8*)os_alloc((u32)capacity) : nullptr;
    for (i32 i = rows.begin; i < rows.end && bytes; i++) {
        // Ask for a name a few rows ahead.
        if (i + 8 < rows.end) __builtin_prefetch(key_source(job->items[i + 8]));
        Str text = key_text(job->items[i]);
        const u64 room = 5 * (u64)text.len + 1;
        if (at + room > capacity) {
            capacity += capacity / 2 + room;
            u8* grown = capacity <= 0xFFFFFFFFull ? (u8*)os_realloc(bytes, (u32)capacity) : nullptr;
            if (!grown) os_free(bytes);
            bytes = grown;
            if (!bytes) break;
        }
        const u32 len = (u32)utf8_natural_key(text.data, text.len, (char*)bytes + at, (i64)room);
        job->out->keys[i] = SortKey{0, 0, (u32)at, len};
        at += len;
    }
    // The block keeps no room it did not need.
    if (bytes && at + 1 < capacity) {
        u8* fitted = (u8*)os_realloc(bytes, (u32)at + 1);
        if (fitted) bytes = fitted;
    }
    if (!bytes) __atomic_store_n(&job->failed, (u8)1, __ATOMIC_RELAXED);
    job->out->blocks[piece] = bytes;
}

// Step 3: how many bytes every key of the piece shares with the first key.
static void common_piece(void* context, i32 piece) {
    KeyJob* job = (KeyJob*)context;
    const SortKeys* out = job->out;
    const u8* first = key_bytes(*out, 0);
    u32 common = out->keys[0].len;
    const PieceRange rows = piece_rows(job->n, piece);
    for (i32 i = rows.begin; i < rows.end && common > 0; i++) {
        const u8* key = key_bytes(*out, i);
        u32 limit = out->keys[i].len < common ? out->keys[i].len : common;
        u32 k = 0;
        while (k < limit && key[k] == first[k]) k++;
        common = k;
    }
    job->piece_common[piece] = common;
}

// Step 4: the sixteen key bytes after the common start, as two numbers.
static void head_piece(void* context, i32 piece) {
    KeyJob* job = (KeyJob*)context;
    SortKeys* out = job->out;
    const u32 common = out->common;
    const PieceRange rows = piece_rows(job->n, piece);
    for (i32 i = rows.begin; i < rows.end; i++) {
        SortKey* key = &out->keys[i];
        const u8* b = key_bytes(*out, i);
        u64 head = 0, next = 0;
        for (u32 k = common; k < common + 8; k++) head = (head << 8) | (k < key->len ? b[k] : 0);
        for (u32 k = common + 8; k < common + 16; k++) next = (next << 8) | (k < key->len ? b[k] : 0);
        key->head = head;
        key->next = next;
    }
}

// Fills keys (n records) and their byte blocks; false when memory cannot be had.
static bool take_keys(const FileEntry* items, i32 n, SortKeys* out) {
    out->blocks = nullptr;
    out->block_count = 0;
    out->keys = (SortKey*)os_alloc((u32)n * (u32)sizeof(SortKey));
    if (!out->keys) return false;
    out->common = 0;
    if (sort_mode == SORT_ADDED) {
        for (i32 i = 0; i < n; i++)
            out->keys[i] = SortKey{(u64)((u32)items[i].id ^ 0x80000000u), 0, 0, 0};  // signed order as unsigned
        return true;
    }
    const i32 pieces = piece_count(n);
    out->block_count = pieces;
    out->piece_rows = tuning.sort_piece_rows > 0 ? tuning.sort_piece_rows : 1;  // as os_piece_range takes it
    out->blocks = (u8**)os_alloc_zeroed((u32)pieces * (u32)sizeof(u8*));
    u32* piece_common = (u32*)os_alloc((u32)pieces * 4u);
    KeyJob job = {items, n, out, piece_common, 0};
    if (out->blocks && piece_common) os_parallel_run(pieces, key_piece, &job);
    if (!out->blocks || !piece_common || job.failed) {
        if (piece_common) os_free(piece_common);
        return false;
    }
    // Names in one folder often share a long start (IMG_2024...); heads taken
    // after it tell the rows apart.
    os_parallel_run(pieces, common_piece, &job);
    u32 common = job.piece_common[0];
    for (i32 p = 1; p < pieces; p++)
        if (job.piece_common[p] < common) common = job.piece_common[p];
    out->common = common;
    os_parallel_run(pieces, head_piece, &job);
    os_free(piece_common);
    return true;
}

// Every key has the common bytes, so the heads decide from there on. Missing
// bytes count as the smallest value (the shorter name first), so when two
// heads differ their order is the name order; equal heads need the bytes.
static bool key_less(const SortKeys& k, i32 a, i32 b) {
    const SortKey& x = k.keys[a];
    const SortKey& y = k.keys[b];
    if (x.head != y.head) return x.head < y.head;
    if (x.next != y.next) return x.next < y.next;
    // Equal up to the end of the heads: the rest of the bytes decide.
    u32 from = k.common + 16;
    u32 n = x.len < y.len ? x.len : y.len;
    if (n > from) {
        int c = memcmp(key_bytes(k, a) + from, key_bytes(k, b) + from, n - from);
        if (c != 0) return c < 0;
    }
    return x.len < y.len;
}

// A row in the merge sort: its head beside its number, so merging reads two
// arrays front to back.
struct RankItem {
    u64 head;
    u64 next;
    i32 row;
};

static bool item_less(const RankItem& a, const RankItem& b, const SortKeys& keys) {
    if (a.head != b.head) return a.head < b.head;
    if (a.next != b.next) return a.next < b.next;
    return key_less(keys, a.row, b.row);
}

// Bottom-up merge sort of n items; returns whichever of the two buffers holds the result.
static RankItem* merge_sort(RankItem* items, RankItem* spare, i32 n, const SortKeys& keys) {
    for (i64 width = 1; width < n; width *= 2) {
        for (i64 lo = 0; lo < n; lo += 2 * width) {
            i64 mid = lo + width < n ? lo + width : n;
            i64 hi = lo + 2 * width < n ? lo + 2 * width : n;
            i64 i = lo, j = mid, k = lo;
            while (i < mid && j < hi) spare[k++] = item_less(items[j], items[i], keys) ? items[j++] : items[i++];
            while (i < mid) spare[k++] = items[i++];
            while (j < hi) spare[k++] = items[j++];
        }
        RankItem* t = items;
        items = spare;
        spare = t;
    }
    return items;
}

// Min-heaps of positions, one per rank, side by side in one array: the heap
// of rank r starts at first[r] and holds size[r] positions.
struct RankHeaps {
    u32* first;
    u32* size;
    u32* at;
};

static u32 heap_take_min(u32* h, u32* size) {
    u32 top = h[0];
    u32 n = --*size;
    u32 last = h[n];
    u32 i = 0;
    for (;;) {
        u32 c = 2 * i + 1;
        if (c >= n) break;
        if (c + 1 < n && h[c + 1] < h[c]) c++;
        if (h[c] >= last) break;
        h[i] = h[c];
        i = c;
    }
    if (n > 0) h[i] = last;
    return top;
}

static void heap_put(u32* h, u32* size, u32 value) {
    u32 i = (*size)++;
    while (i > 0 && h[(i - 1) / 2] > value) {
        h[i] = h[(i - 1) / 2];
        i = (i - 1) / 2;
    }
    h[i] = value;
}

static void swap_entries(FileEntry* a, FileEntry* b) {
    FileEntry t = *a;
    *a = *b;
    *b = t;
}

// Puts the record that was at from[p] at position p, for every p, moving each
// record once (one cycle of the permutation at a time), in place: a second
// block of records would add their whole size to the peak. from is used up.
static void permute(FileEntry* items, i32 n, u32* from) {
    for (i32 start = 0; start < n; start++) {
        if (from[start] == (u32)start) continue;
        FileEntry held = items[start];
        i32 at = start;
        // Records come from all over the list: fetch the one eight moves on
        // early. `ahead` runs that far along the cycle (from is small enough
        // to stay in the cache); at a position already moved it stays put.
        u32 ahead = (u32)start;
        for (i32 k = 0; k < 8; k++) ahead = from[ahead];
        for (;;) {
            i32 source = (i32)from[at];
            from[at] = (u32)at;
            if (source == start) {
                items[at] = held;
                break;
            }
            ahead = from[ahead];
            __builtin_prefetch(&items[ahead]);
            __builtin_prefetch((const char*)&items[ahead] + 64);
            items[at] = items[source];
            at = source;
        }
    }
}

// The straightforward selection sort, for a list whose working memory cannot be had.
static void selection_sort(FileEntry* items, i32 count) {
    for (i32 i = 0; i + 1 < count; i++) {
        i32 min = i;
        for (i32 j = i + 1; j < count; j++)
            if (compare_entries(items[j], items[min]) < 0) min = j;
        if (min != i) swap_entries(&items[i], &items[min]);
    }
}

// Two sorted runs, a[lo, mid) and a[mid, hi), into out[lo, hi). Among equal
// items the first run's go first (any order of equal keys gives the same ranks).
static void merge_runs(const RankItem* a, RankItem* out, i64 lo, i64 mid, i64 hi, const SortKeys& keys) {
    i64 i = lo, j = mid, k = lo;
    while (i < mid && j < hi) out[k++] = item_less(a[j], a[i], keys) ? a[j++] : a[i++];
    while (i < mid) out[k++] = a[i++];
    while (j < hi) out[k++] = a[j++];
}

// A long list is ranked in runs side by side, then the runs are merged in
// pairs, each level's merges side by side too.
struct RankJob {
    RankItem* items;
    RankItem* spare;
    i64 n;
    i64 run;  // items per run at the current level
    const SortKeys* keys;
};

static void sort_run(void* context, i32 k) {
    RankJob* job = (RankJob*)context;
    const i64 lo = (i64)k * job->run;
    const i64 hi = lo + job->run < job->n ? lo + job->run : job->n;
    if (lo >= hi) return;
    RankItem* sorted = merge_sort(job->items + lo, job->spare + lo, (i32)(hi - lo), *job->keys);
    if (sorted != job->items + lo) memcpy(job->items + lo, sorted, (size_t)(hi - lo) * sizeof(RankItem));
}

static void merge_pair(void* context, i32 k) {
    RankJob* job = (RankJob*)context;
    const i64 lo = (i64)k * 2 * job->run;
    if (lo >= job->n) return;
    const i64 mid = lo + job->run < job->n ? lo + job->run : job->n;
    const i64 hi = lo + 2 * job->run < job->n ? lo + 2 * job->run : job->n;
    merge_runs(job->items, job->spare, lo, mid, hi, *job->keys);
}

// Ranks from the keys: 0 for the smallest, one more for each larger key.
static bool rank_keys(const SortKeys& keys, i32 n, u32* rank) {
    RankItem* a = (RankItem*)os_alloc((u32)n * (u32)sizeof(RankItem));
    RankItem* b = (RankItem*)os_alloc((u32)n * (u32)sizeof(RankItem));
    if (a && b) {
        for (i32 i = 0; i < n; i++) a[i] = RankItem{keys.keys[i].head, keys.keys[i].next, i};
        i32 runs = 1;
        const i32 workers = os_worker_count();
        const i32 piece = tuning.sort_piece_rows > 0 ? tuning.sort_piece_rows : 1;
        while (runs < workers && (i64)runs * 2 * piece <= n) runs *= 2;
        RankJob job = {a, b, n, (n + runs - 1) / runs, &keys};
        os_parallel_run(runs, sort_run, &job);
        for (; runs > 1; runs = (runs + 1) / 2) {
            os_parallel_run((runs + 1) / 2, merge_pair, &job);
            RankItem* t = job.items;
            job.items = job.spare;
            job.spare = t;
            job.run *= 2;
        }
        const RankItem* sorted = job.items;
        u32 r = 0;
        rank[sorted[0].row] = 0;
        for (i32 k = 1; k < n; k++) {
            if (item_less(sorted[k - 1], sorted[k], keys)) r++;
            rank[sorted[k].row] = r;
        }
    }
    if (a) os_free(a);
    if (b) os_free(b);
    return a && b;
}

void sort_entries() {
    if (entry_list.count < 2 || sort_mode > SORT_EXTENSION) return;
    FileEntry* items = entry_list.items;
    const i32 n = entry_list.count;
    const u32 bytes = (u32)n * (u32)sizeof(u32);

    SortKeys keys = {nullptr, nullptr, 0, 0, 0};
    bool ok = take_keys(items, n, &keys);
    // rank[p] and from[p]: the rank and the first position of the record now at p.
    u32* rank = (u32*)os_alloc(bytes);
    u32* from = (u32*)os_alloc(bytes);
    RankHeaps heaps = {(u32*)os_alloc_zeroed(bytes), (u32*)os_alloc_zeroed(bytes), (u32*)os_alloc(bytes)};
    ok = ok && rank && from && heaps.first && heaps.size && heaps.at;

    if (ok) {
        // Already in order (every drop in "Added" order, for one): the
        // selection sort would find each minimum where it stands and swap nothing.
        bool ordered = true;
        for (i32 i = 0; i + 1 < n && ordered; i++) ordered = !key_less(keys, i + 1, i);
        if (!ordered) ok = rank_keys(keys, n, rank);
        if (!ordered && ok) {
            // Positions go in in rising order, so every heap starts out sorted.
            for (i32 p = 0; p < n; p++) heaps.size[rank[p]]++;
            for (i32 r = 1; r < n; r++) heaps.first[r] = heaps.first[r - 1] + heaps.size[r - 1];
            for (i32 r = 0; r < n; r++) heaps.size[r] = 0;
            for (i32 p = 0; p < n; p++) {
                u32 r = rank[p];
                heaps.at[heaps.first[r] + heaps.size[r]++] = (u32)p;
                from[p] = (u32)p;
            }
            u32 current = 0;  // the smallest rank with rows left
            for (i32 i = 0; i + 1 < n; i++) {
                while (heaps.size[current] == 0) current++;
                u32 min = heap_take_min(heaps.at + heaps.first[current], &heaps.size[current]);
                if (min != (u32)i) {
                    // The selection sort's swap: the record at i goes to min.
                    u32 moved = rank[i];
                    u32* h = heaps.at + heaps.first[moved];
                    heap_take_min(h, &heaps.size[moved]);  // that is i
                    heap_put(h, &heaps.size[moved], min);
                    rank[min] = moved;
                    rank[i] = current;
                    u32 f = from[i];
                    from[i] = from[min];
                    from[min] = f;
                }
            }
            permute(items, n, from);
        }
    }
    if (keys.keys) os_free(keys.keys);
    for (i32 p = 0; keys.blocks && p < keys.block_count; p++)
        if (keys.blocks[p]) os_free(keys.blocks[p]);
    if (keys.blocks) os_free(keys.blocks);
    if (rank) os_free(rank);
    if (from) os_free(from);
    if (heaps.first) os_free(heaps.first);
    if (heaps.size) os_free(heaps.size);
    if (heaps.at) os_free(heaps.at);
    if (!ok) selection_sort(items, n);
    // What the duplicate check and the history kept by place follows the rows.
    check_rows_moved();
    history_break();
}

bool set_sort_mode(u8 mode) {
    if (mode == sort_mode) return false;
    sort_mode = mode;
    sort_entries();
    return true;
}
