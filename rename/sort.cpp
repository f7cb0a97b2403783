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
// i .. n-1 and swaps that record with the one at i. When no two keys are
// equal, that is simply the sorted order. Otherwise, once every key has a
// rank (equal keys, equal ranks), the steps can be followed rank by rank:
//   - the rows of the smallest rank left are picked first, each time the one
//     at the leftmost position;
//   - a swap moves the record that stood at i to the picked position; that
//     record has a larger rank (a record of the picked rank at i would itself
//     be the leftmost), and i was the leftmost position of its rank.
// So one min-heap of positions per rank is enough: pick = take the smallest
// position of the current rank; swap = in the displaced record's heap, replace
// its smallest position (i) by the picked one. Equal keys cost a logarithm of
// their number. The records move once, at the end.
//
// The order of the keys comes from a sort that never keeps a whole key: each
// row stands in it as 16 bytes of its natural key (a window) beside its
// number, 24 bytes in all, and the windows start after the bytes every key
// starts with (names of one folder often share IMG_2024...). The rows are cut
// into buckets between splitters taken from a sample, and the buckets are
// sorted side by side on the worker threads. Rows whose windows are equal
// while their keys go on take the next 16 bytes of their keys and are sorted
// again among themselves, as deep as their keys agree; equal keys end up side
// by side, marked.

enum : u32 {
    WINDOW = 16,          // key bytes a row holds at a time
    DEEP_LIMIT = 512,     // keys that agree this far are compared whole instead
    COMMON_LIMIT = 240,   // the longest common start looked for
    OVERSAMPLE = 8,       // sample rows per splitter
    MAX_SPLITTERS = 127,  // 2 buckets per splitter and one more: bucket numbers fit a u8
};

struct SortItem {
    u64 head;  // key bytes [depth, depth + 8), big-endian, missing bytes 0
    u64 next;  // key bytes [depth + 8, depth + 16)
    u32 row;
    u8 left;    // key bytes from depth on, at most WINDOW + 1 (that many: the key goes on past the window)
    u8 same;    // in the sorted order: its key equals the one before it
    u8 bucket;  // while cut into buckets
    u8 unused;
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

// The window of got key bytes (at most WINDOW + 1 are looked at).
static void window_from(SortItem* item, const u8* b, i64 got) {
    u64 head = 0, next = 0;
    for (i64 k = 0; k < 8; k++) head = (head << 8) | (k < got ? b[k] : 0);
    for (i64 k = 8; k < 16; k++) next = (next << 8) | (k < got ? b[k] : 0);
    item->head = head;
    item->next = next;
    item->left = (u8)(got < WINDOW + 1 ? got : WINDOW + 1);
}

// The item's window at `depth` bytes into its row's key. Ids have a window of
// their own and no key bytes.
static void take_window(const FileEntry* rows, SortItem* item, u32 depth) {
    const FileEntry& e = rows[item->row];
    if (sort_mode == SORT_ADDED) {
        item->head = (u64)((u32)e.id ^ 0x80000000u);  // signed order as unsigned
        item->next = 0;
        item->left = 0;
        return;
    }
    const Str text = key_text(e);
    u8 b[WINDOW + 1];
    window_from(item, b, utf8_natural_key_part(text.data, text.len, depth, (char*)b, WINDOW + 1));
}

static bool windows_equal(const SortItem& a, const SortItem& b) {
    return a.head == b.head && a.next == b.next && a.left == b.left;
}

// Missing bytes count as the smallest value and the shorter key comes first,
// so the windows order the keys, but for equal windows whose keys both go on.
enum { TIED = 2 };
static int window_compare(const SortItem& a, const SortItem& b) {
    if (a.head != b.head) return a.head < b.head ? -1 : 1;
    if (a.next != b.next) return a.next < b.next ? -1 : 1;
    if (a.left != b.left) return a.left < b.left ? -1 : 1;
    return a.left > WINDOW ? TIED : 0;
}

// The order of the items' keys, tied windows by the whole keys.
static int item_compare(const FileEntry* rows, const SortItem& a, const SortItem& b) {
    const int c = window_compare(a, b);
    return c == TIED ? compare_entries(rows[a.row], rows[b.row]) : c;
}

// By the windows alone (tied windows are equal), without branches: the
// merges and the bucket search take whichever side it says, so the
// processor cannot guess it.
static bool window_less(const SortItem& a, const SortItem& b) {
    const bool head_less = a.head < b.head, head_equal = a.head == b.head;
    const bool next_less = a.next < b.next, next_equal = a.next == b.next;
    return head_less | (head_equal & (next_less | (next_equal & (a.left < b.left))));
}

// By the windows alone, or whole.
static bool item_less(const FileEntry* rows, const SortItem& a, const SortItem& b, bool whole) {
    if (!whole) return window_less(a, b);
    const int c = window_compare(a, b);
    if (c == TIED) return compare_entries(rows[a.row], rows[b.row]) < 0;
    return c < 0;
}

// Sorts a[0, n), spare giving room for n more; the result is left in a.
static void sort_items(const FileEntry* rows, SortItem* a, SortItem* spare, i64 n, bool whole) {
    const i64 RUN = 8;  // runs this long by insertion first
    for (i64 lo = 0; lo < n; lo += RUN) {
        const i64 hi = lo + RUN < n ? lo + RUN : n;
        for (i64 i = lo + 1; i < hi; i++) {
            const SortItem x = a[i];
            i64 j = i;
            for (; j > lo && item_less(rows, x, a[j - 1], whole); j--) a[j] = a[j - 1];
            a[j] = x;
        }
    }
    SortItem* in = a;
    SortItem* out = spare;
    for (i64 width = RUN; width < n; width *= 2) {
        for (i64 lo = 0; lo < n; lo += 2 * width) {
            const i64 mid = lo + width < n ? lo + width : n;
            const i64 hi = lo + 2 * width < n ? lo + 2 * width : n;
            i64 i = lo, j = mid, k = lo;
            if (whole) {
                while (i < mid && j < hi) out[k++] = item_less(rows, in[j], in[i], true) ? in[j++] : in[i++];
            } else {
                while (i < mid && j < hi) {
                    const bool right = window_less(in[j], in[i]);
                    out[k++] = *(right ? &in[j] : &in[i]);
                    j += right;
                    i += !right;
                }
            }
            while (i < mid) out[k++] = in[i++];
            while (j < hi) out[k++] = in[j++];
        }
        SortItem* t = in;
        in = out;
        out = t;
    }
    if (in != a) memcpy(a, in, (size_t)n * sizeof(SortItem));
}

struct RankContext {
    const FileEntry* rows;
    i32 piece;    // rows per piece of work (tuning.sort_piece_rows)
    u8 any_same;  // two keys were equal (set from the workers)
};

static void mark_same(RankContext* cx, SortItem* a, i64 lo, i64 hi) {
    for (i64 k = lo + 1; k < hi; k++) a[k].same = 1;
    __atomic_store_n(&cx->any_same, (u8)1, __ATOMIC_RELAXED);
}

static void go_deeper(RankContext* cx, SortItem* a, SortItem* spare, i64 lo, i64 hi, u32 depth);

// a[lo, hi) is sorted by windows taken at `depth`: marks the equal keys, and
// sorts each run of tied windows by the bytes after them.
static void settle(RankContext* cx, SortItem* a, SortItem* spare, i64 lo, i64 hi, u32 depth) {
    for (i64 i = lo; i < hi;) {
        i64 j = i + 1;
        while (j < hi && windows_equal(a[i], a[j])) j++;
        if (j - i > 1) {
            if (a[i].left <= WINDOW) mark_same(cx, a, i, j);
            else go_deeper(cx, a, spare, i, j, depth + WINDOW);
        }
        i = j;
    }
}

// Rows whose keys agree in their first `depth` bytes, in any order: sorted
// and marked (spare[lo, hi) is free to use).
static void go_deeper(RankContext* cx, SortItem* a, SortItem* spare, i64 lo, i64 hi, u32 depth) {
    if (depth > DEEP_LIMIT) {
        sort_items(cx->rows, a + lo, spare + lo, hi - lo, true);
        for (i64 k = lo + 1; k < hi; k++)
            if (item_compare(cx->rows, a[k - 1], a[k]) == 0) mark_same(cx, a, k - 1, k + 1);
        return;
    }
    for (i64 k = lo; k < hi; k++) take_window(cx->rows, &a[k], depth);
    sort_items(cx->rows, a + lo, spare + lo, hi - lo, false);
    settle(cx, a, spare, lo, hi, depth);
}

// Step 1: how many bytes every key of a piece shares with the first key.
struct CommonJob {
    const FileEntry* rows;
    i32 n;
    i32 piece;
    const u8* first;
    u32 first_len;
    u32* piece_common;
};

static void common_piece(void* context, i32 piece) {
    CommonJob* job = (CommonJob*)context;
    const PieceRange r = os_piece_range(piece, job->n, job->piece);
    u32 common = job->first_len;
    u8 key[COMMON_LIMIT];
    for (i32 i = r.begin; i < r.end && common > 0; i++) {
        if (i + 8 < r.end) __builtin_prefetch(key_source(job->rows[i + 8]));
        const Str text = key_text(job->rows[i]);
        const i64 got = utf8_natural_key_part(text.data, text.len, 0, (char*)key, common);
        u32 k = 0;
        while (k < (u32)got && key[k] == job->first[k]) k++;
        common = k;
    }
    job->piece_common[piece] = common;
}

// The bytes every key starts with (at most COMMON_LIMIT; 0 without memory).
static u32 common_start(const FileEntry* rows, i32 n, i32 piece) {
    if (sort_mode == SORT_ADDED) return 0;
    u8 first[COMMON_LIMIT];
    const Str text = key_text(rows[0]);
    const u32 first_len = (u32)utf8_natural_key_part(text.data, text.len, 0, (char*)first, COMMON_LIMIT);
    const i32 pieces = os_piece_count(n, piece);
    u32* piece_common = (u32*)os_alloc((u32)pieces * 4u);
    if (!piece_common) return 0;
    CommonJob job = {rows, n, piece, first, first_len, piece_common};
    os_parallel_run(pieces, common_piece, &job);
    u32 common = first_len;
    for (i32 p = 0; p < pieces; p++)
        if (piece_common[p] < common) common = piece_common[p];
    os_free(piece_common);
    return common;
}

// Step 2: the windows after the common start (fresh: the items are made, row i for position i).
struct WindowJob {
    const FileEntry* rows;
    SortItem* items;
    i32 n;
    i32 piece;
    u32 depth;
    u8 fresh;
};

static void window_piece(void* context, i32 piece) {
    WindowJob* job = (WindowJob*)context;
    const PieceRange r = os_piece_range(piece, job->n, job->piece);
    for (i32 i = r.begin; i < r.end; i++) {
        SortItem* item = &job->items[i];
        if (job->fresh) {
            memset(item, 0, sizeof *item);
            item->row = (u32)i;
        }
        // Ask for a name a few rows ahead.
        if (i + 8 < r.end) {
            const u32 ahead = job->fresh ? (u32)(i + 8) : job->items[i + 8].row;
            __builtin_prefetch(key_source(job->rows[ahead]));
        }
        take_window(job->rows, item, job->depth);
    }
}

static void take_windows(RankContext* cx, SortItem* items, i32 n, u32 depth, u8 fresh) {
    WindowJob job = {cx->rows, items, n, cx->piece, depth, fresh};
    os_parallel_run(os_piece_count(n, cx->piece), window_piece, &job);
}

// Step 3: the items cut into buckets by splitters, and the buckets sorted
// side by side. Bucket 2s holds the items between splitter s - 1 and
// splitter s, bucket 2s + 1 those whose window is splitter s's.
struct Cut {
    RankContext* cx;
    SortItem* src;  // the items, then room to sort the buckets in
    SortItem* dst;  // the buckets, sorted
    i32 n;
    u32 depth;
    i32 pieces;
    i32 samples;
    SortItem* sample;  // the samples, room to sort them, and the splitters
    SortItem* split;
    i32 count;         // splitters
    i32 buckets;       // 2 * count + 1
    u32* place;        // [piece][bucket]: the piece's items in the bucket, then where they go
    u32* starts;       // [bucket + 1]: where each bucket starts in dst
    u8* later;         // by bucket: of one window whose keys go on, and long: sorted in a round of its own
    const u8* prefix;  // the first cut: the bytes the sample's keys start with (depth of them)
    u8 strayed;        // a key does not start with them
};

static void cut_end(Cut* c) {
    if (c->sample) os_free(c->sample);
    if (c->place) os_free(c->place);
    if (c->starts) os_free(c->starts);
    if (c->later) os_free(c->later);
    c->sample = nullptr;
    c->place = c->starts = nullptr;
    c->later = nullptr;
}

// Room for the cut of n items: false for a short list, for one thread, and
// without memory.
static bool cut_begin(Cut* c, RankContext* cx, SortItem* src, SortItem* dst, i32 n, u32 depth) {
    memset(c, 0, sizeof *c);
    i32 splitters = n / cx->piece;
    if (splitters > (i32)MAX_SPLITTERS) splitters = MAX_SPLITTERS;
    if (splitters < 2 || os_worker_count() < 2 || depth > DEEP_LIMIT) return false;
    c->cx = cx;
    c->src = src;
    c->dst = dst;
    c->n = n;
    c->depth = depth;
    c->pieces = os_piece_count(n, cx->piece);
    c->samples = splitters * (i32)OVERSAMPLE < n ? splitters * (i32)OVERSAMPLE : n;
    c->count = splitters;
    c->buckets = 2 * splitters + 1;
    c->sample = (SortItem*)os_alloc((u32)(2 * c->samples + splitters) * (u32)sizeof(SortItem));
    c->place = (u32*)os_alloc_zeroed((u32)c->pieces * (u32)c->buckets * 4u);
    c->starts = (u32*)os_alloc((u32)(c->buckets + 1) * 4u);
    c->later = (u8*)os_alloc_zeroed((u32)c->buckets);
    if (c->sample && c->place && c->starts && c->later) return true;
    cut_end(c);
    return false;
}

// The sample's rows, spread over the list.
static u32 sample_row(const Cut* c, i32 k) { return (u32)((i64)k * c->n / c->samples); }

// The splitters from the sample (its windows taken), each window once.
static void cut_split(Cut* c) {
    sort_items(c->cx->rows, c->sample, c->sample + c->samples, c->samples, false);
    c->split = c->sample + 2 * c->samples;
    const i32 room = c->count;
    c->count = 0;
    for (i32 k = 0; k < room; k++) {
        const SortItem& s = c->sample[(i64)(k + 1) * c->samples / (room + 1)];
        if (c->count == 0 || !windows_equal(c->split[c->count - 1], s)) c->split[c->count++] = s;
    }
    c->buckets = 2 * c->count + 1;
}

static u8 bucket_of(const SortItem& x, const SortItem* s, i32 count) {
    // The first splitter that is not less than x.
    const SortItem* base = s;
    for (i32 n = count; n > 1;) {
        const i32 half = n / 2;
        base = window_less(base[half], x) ? base + half : base;
        n -= half;
    }
    const i32 at = (i32)(base - s) + (window_less(*base, x) ? 1 : 0);
    return (u8)(at < count && windows_equal(s[at], x) ? 2 * at + 1 : 2 * at);
}

static void count_item(Cut* c, u32* place, SortItem* item) {
    const u8 b = bucket_of(*item, c->split, c->count);
    item->bucket = b;
    place[b]++;
}

static void count_piece(void* context, i32 piece) {
    Cut* c = (Cut*)context;
    const PieceRange r = os_piece_range(piece, c->n, c->cx->piece);
    u32* place = c->place + (i64)piece * c->buckets;
    for (i32 i = r.begin; i < r.end; i++) count_item(c, place, &c->src[i]);
}

// The first cut of a list takes every row's window as it counts it: one look
// at each name. The depth is where the sample's keys stop agreeing; a row
// whose key does not start as theirs do spoils the cut.
static void first_piece(void* context, i32 piece) {
    Cut* c = (Cut*)context;
    const FileEntry* rows = c->cx->rows;
    const PieceRange r = os_piece_range(piece, c->n, c->cx->piece);
    u32* place = c->place + (i64)piece * c->buckets;
    u8 b[COMMON_LIMIT + WINDOW + 1];
    for (i32 i = r.begin; i < r.end && !__atomic_load_n(&c->strayed, __ATOMIC_RELAXED); i++) {
        if (i + 8 < r.end) __builtin_prefetch(key_source(rows[i + 8]));
        SortItem* item = &c->src[i];
        memset(item, 0, sizeof *item);
        item->row = (u32)i;
        if (sort_mode == SORT_ADDED) {
            take_window(rows, item, 0);
        } else {
            const Str text = key_text(rows[i]);
            const i64 got = utf8_natural_key_part(text.data, text.len, 0, (char*)b, c->depth + WINDOW + 1);
            if (got < c->depth || memcmp(b, c->prefix, c->depth) != 0) {
                __atomic_store_n(&c->strayed, (u8)1, __ATOMIC_RELAXED);
                break;
            }
            window_from(item, b + c->depth, got - c->depth);
        }
        count_item(c, place, item);
    }
}

static void scatter_piece(void* context, i32 piece) {
    Cut* c = (Cut*)context;
    const PieceRange r = os_piece_range(piece, c->n, c->cx->piece);
    u32* place = c->place + (i64)piece * c->buckets;
    for (i32 i = r.begin; i < r.end; i++) c->dst[place[c->src[i].bucket]++] = c->src[i];
}

static void bucket_task(void* context, i32 b) {
    Cut* c = (Cut*)context;
    const i64 lo = c->starts[b], hi = c->starts[b + 1];
    if (hi - lo < 2) return;
    RankContext* cx = c->cx;
    if (b % 2 == 1) {  // one window: equal keys, or keys that go on
        if (c->dst[lo].left <= WINDOW) {
            mark_same(cx, c->dst, lo, hi);
        } else if (hi - lo > 2 * (i64)cx->piece) {
            c->later[b] = 1;
        } else {
            go_deeper(cx, c->dst, c->src, lo, hi, c->depth + WINDOW);
        }
        return;
    }
    sort_items(cx->rows, c->dst + lo, c->src + lo, hi - lo, false);
    settle(cx, c->dst, c->src, lo, hi, c->depth);
}

static void rank_range(RankContext* cx, SortItem* src, SortItem* dst, i32 n, u32 depth);

// The rest of a cut whose items are counted: the items into their buckets
// and the buckets sorted, side by side.
static void cut_finish(Cut* c) {
    u32 at = 0;
    for (i32 b = 0; b < c->buckets; b++) {
        c->starts[b] = at;
        for (i32 p = 0; p < c->pieces; p++) {
            u32* place = &c->place[(i64)p * c->buckets + b];
            const u32 here = *place;
            *place = at;
            at += here;
        }
    }
    c->starts[c->buckets] = at;
    os_parallel_run(c->pieces, scatter_piece, c);
    os_parallel_run(c->buckets, bucket_task, c);
    // Long runs of one window whose keys go on: the next bytes, side by side again.
    for (i32 b = 0; b < c->buckets; b++) {
        if (!c->later[b]) continue;
        const i32 lo = (i32)c->starts[b], len = (i32)(c->starts[b + 1] - c->starts[b]);
        memcpy(c->src + lo, c->dst + lo, (size_t)len * sizeof(SortItem));
        take_windows(c->cx, c->src + lo, len, c->depth + WINDOW, 0);
        rank_range(c->cx, c->src + lo, c->dst + lo, len, c->depth + WINDOW);
    }
}

// The n items of src (windows at `depth`) sorted and marked into dst; src is
// used up.
static void rank_range(RankContext* cx, SortItem* src, SortItem* dst, i32 n, u32 depth) {
    Cut c;
    if (cut_begin(&c, cx, src, dst, n, depth)) {
        for (i32 k = 0; k < c.samples; k++) c.sample[k] = src[sample_row(&c, k)];
        cut_split(&c);
        os_parallel_run(c.pieces, count_piece, &c);
        cut_finish(&c);
        cut_end(&c);
        return;
    }
    // A short list, one thread, or no memory: here, at once.
    memcpy(dst, src, (size_t)n * sizeof(SortItem));
    if (depth > DEEP_LIMIT) {
        go_deeper(cx, dst, src, 0, n, depth);
        return;
    }
    sort_items(cx->rows, dst, src, n, false);
    settle(cx, dst, src, 0, n, depth);
}

// The first cut of a long list, its items' windows taken as they are
// counted (first_piece). False when it cannot be had or a row spoilt it.
static bool first_cut(Cut* c, RankContext* cx, SortItem* items, i32 n, u8* prefix) {
    if (!cut_begin(c, cx, items, nullptr, n, 0)) return false;
    // The depth: how far the sample's keys agree.
    u32 depth = 0;
    if (sort_mode != SORT_ADDED) {
        u8 key[COMMON_LIMIT];
        for (i32 k = 0; k < c->samples; k++) {
            const Str text = key_text(cx->rows[sample_row(c, k)]);
            const u32 got = (u32)utf8_natural_key_part(text.data, text.len, 0, (char*)key, k ? depth : COMMON_LIMIT);
            if (k == 0) memcpy(prefix, key, got);
            u32 same = 0;
            while (same < got && key[same] == prefix[same]) same++;
            depth = same;
        }
    }
    c->depth = depth;
    c->prefix = prefix;
    for (i32 k = 0; k < c->samples; k++) {
        memset(&c->sample[k], 0, sizeof(SortItem));
        c->sample[k].row = sample_row(c, k);
        take_window(cx->rows, &c->sample[k], depth);
    }
    cut_split(c);
    os_parallel_run(c->pieces, first_piece, c);
    if (!c->strayed) return true;
    cut_end(c);
    return false;
}

// ---------------------------------------------------------------------------
// Moving the records

// Puts the record that was at from[p] at position p, for every p, moving each
// record once, in place: a second block of records would add their whole size
// to the peak. from is used up (every entry becomes its own position).
//
// Along a cycle of the permutation each position takes the record of the
// next one. Following a cycle means waiting for memory at every step, so the
// walks are shared out: seeds are positions spread over the list, and from
// each seed a worker walks its cycle up to the next seed, moving records as it
// goes; the record at each seed is kept aside first, for the walk that ends
// there. A cycle no seed lies on is walked by the worker that finds its
// smallest position, when it is short; whatever is left, by the caller.
struct PermuteJob {
    FileEntry* items;
    u32* from;
    i32 n;
    u32 shift;  // a seed in every 1 << shift positions
    i32 seed_count;
    FileEntry* kept;  // the record that was at each seed
};

static u32 seed_at(const PermuteJob* job, u32 k) {
    u32 h = k * 2654435761u;  // anywhere in its stretch, so that no stride of the list misses every seed
    h ^= h >> 15;
    return (k << job->shift) + (h & ((1u << job->shift) - 1));
}

static bool is_seed(const PermuteJob* job, u32 p) {
    const u32 k = p >> job->shift;
    return k < (u32)job->seed_count && seed_at(job, k) == p;
}

static void keep_seed(void* context, i32 k) {
    PermuteJob* job = (PermuteJob*)context;
    job->kept[k] = job->items[seed_at(job, (u32)k)];
}

// Each task walks from a few seeds at once, a step of each in turn, so that
// their waits for memory overlap.
enum { LANES = 4 };

static void walk_from_seeds(void* context, i32 task) {
    PermuteJob* job = (PermuteJob*)context;
    FileEntry* items = job->items;
    u32* from = job->from;
    u32 at[LANES], ahead[LANES];
    i32 lanes = 0;
    for (i32 k = task * LANES; k < (task + 1) * LANES && k < job->seed_count; k++) {
        const u32 seed = seed_at(job, (u32)k);
        if (from[seed] == seed) continue;
        // Records come from all over the list: fetch the one eight moves on
        // early. `ahead` runs that far along the walk and waits at a seed.
        u32 a = seed;
        for (i32 s = 0; s < 8 && !is_seed(job, from[a]); s++) a = from[a];
        at[lanes] = seed;
        ahead[lanes++] = a;
    }
    while (lanes > 0) {
        for (i32 l = 0; l < lanes;) {
            const u32 source = from[at[l]];
            from[at[l]] = at[l];
            if (is_seed(job, source)) {
                items[at[l]] = job->kept[source >> job->shift];
                lanes--;
                at[l] = at[lanes];
                ahead[l] = ahead[lanes];
                continue;
            }
            if (!is_seed(job, from[ahead[l]])) {
                ahead[l] = from[ahead[l]];
                __builtin_prefetch(&items[ahead[l]]);
                __builtin_prefetch((const char*)&items[ahead[l]] + 64);
            }
            items[at[l]] = items[source];
            at[l] = source;
            l++;
        }
    }
}

static u32 load(const u32* p) { return __atomic_load_n(p, __ATOMIC_RELAXED); }
static void store(u32* p, u32 v) { __atomic_store_n(p, v, __ATOMIC_RELAXED); }

// The cycles of a piece's positions that the piece holds the smallest
// position of and that are not too long. The others' walkers read the same
// entries of from meanwhile (and stop at one that is its own position).
static void walk_short_cycles(void* context, i32 piece) {
    PermuteJob* job = (PermuteJob*)context;
    const i32 limit = 4 << job->shift;
    const PieceRange r = os_piece_range(piece, job->n, limit);
    for (u32 start = (u32)r.begin; start < (u32)r.end; start++) {
        u32 at = load(&job->from[start]);
        if (at == start) continue;
        i32 steps = 0;
        while (at != start && at > start && ++steps < limit) {
            const u32 next = load(&job->from[at]);
            if (next == at) break;
            at = next;
        }
        if (at != start) continue;
        FileEntry held = job->items[start];
        for (at = start;;) {
            const u32 source = load(&job->from[at]);
            store(&job->from[at], at);
            if (source == start) {
                job->items[at] = held;
                break;
            }
            job->items[at] = job->items[source];
            at = source;
        }
    }
}

// One cycle at a time, on this thread.
static void permute_here(FileEntry* items, i32 n, u32* from) {
    for (i32 start = 0; start < n; start++) {
        if (from[start] == (u32)start) continue;
        FileEntry held = items[start];
        i32 at = start;
        // `ahead` runs eight moves on along the cycle (from is small enough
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

static void permute(FileEntry* items, i32 n, u32* from, i32 piece) {
    u32 shift = 0;
    while ((2 << shift) <= piece / 2) shift++;  // half a piece or less
    PermuteJob job = {items, from, n, shift, (i32)((u32)n >> shift), nullptr};
    if (os_worker_count() > 1 && job.seed_count >= 4)
        job.kept = (FileEntry*)os_alloc((u32)job.seed_count * (u32)sizeof(FileEntry));
    if (job.kept) {
        os_parallel_run(job.seed_count, keep_seed, &job);
        os_parallel_run((job.seed_count + LANES - 1) / LANES, walk_from_seeds, &job);
        os_free(job.kept);
        os_parallel_run(os_piece_count(n, 4 << shift), walk_short_cycles, &job);
    }
    permute_here(items, n, from);
}

// ---------------------------------------------------------------------------

// The straightforward selection sort, for a list whose working memory cannot be had.
static void selection_sort(FileEntry* items, i32 count) {
    for (i32 i = 0; i + 1 < count; i++) {
        i32 min = i;
        for (i32 j = i + 1; j < count; j++)
            if (compare_entries(items[j], items[min]) < 0) min = j;
        if (min != i) {
            FileEntry t = items[i];
            items[i] = items[min];
            items[min] = t;
        }
    }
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

// from[p]: the first position of the record that the selection sort leaves at
// p, from rank[p], the rank of the record at p (used up). heaps: room for 3n.
static void follow_selection_sort(u32* rank, u32* from, i32 n, u32* heap_room) {
    RankHeaps heaps = {heap_room, heap_room + n, heap_room + 2 * (i64)n};
    memset(heaps.first, 0, (size_t)n * 2 * sizeof(u32));  // first and size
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
}

struct FromJob {
    const SortItem* sorted;
    u32* from;
    i32 n;
    i32 piece;
};

static void from_piece(void* context, i32 piece) {
    FromJob* job = (FromJob*)context;
    const PieceRange r = os_piece_range(piece, job->n, job->piece);
    for (i32 k = r.begin; k < r.end; k++) job->from[k] = job->sorted[k].row;
}

// A long list's two tables take pages of their own, which go back to the
// system as soon as the sort is done with them.
static const u64 PAGE_TABLE = 1u << 20;

static void* table_alloc(u64 size) { return size >= PAGE_TABLE ? os_alloc_pages(size) : os_alloc((u32)size); }

static void table_free(void* block, u64 size) {
    if (size >= PAGE_TABLE) os_free_pages(block, size);
    else os_free(block);
}

// Sorts the rows, and the duplicate check's tables follow them; false
// (nothing moved) when the working memory cannot be had.
static bool sort_rows(FileEntry* rows, i32 n) {
    if (sort_mode == SORT_ADDED) {
        // Already in order (every drop in "Added" order, for one): the
        // selection sort would find each minimum where it stands and swap nothing.
        i32 i = 0;
        while (i + 1 < n && rows[i].id <= rows[i + 1].id) i++;
        if (i + 1 == n) return true;
    }
    RankContext cx = {rows, tuning.sort_piece_rows > 0 ? tuning.sort_piece_rows : 1, 0};
    const u64 bytes = (u64)n * sizeof(SortItem);
    SortItem* a = (SortItem*)table_alloc(bytes);
    if (!a) return false;
    Cut cut;
    u8 prefix[COMMON_LIMIT];
    const bool cut_made = first_cut(&cut, &cx, a, n, prefix);
    u32 depth = cut.depth;
    if (!cut_made) {
        depth = common_start(rows, n, cx.piece);
        take_windows(&cx, a, n, depth, 1);
    }
    i32 i = 0;
    while (i + 1 < n && item_compare(rows, a[i], a[i + 1]) <= 0) i++;
    SortItem* sorted = i + 1 < n ? (SortItem*)table_alloc(bytes) : nullptr;
    if (!sorted) {  // in order already, or no memory
        if (cut_made) cut_end(&cut);
        table_free(a, bytes);
        return i + 1 == n;
    }
    if (cut_made) {
        cut.dst = sorted;
        cut_finish(&cut);
        cut_end(&cut);
    } else {
        rank_range(&cx, a, sorted, n, depth);
    }
    // The first table is done with: the positions are worked out in its
    // room (20 bytes a row at most), whose memory is at hand already.
    u32* from = (u32*)a;
    if (!cx.any_same) {
        FromJob job = {sorted, from, n, cx.piece};
        os_parallel_run(os_piece_count(n, cx.piece), from_piece, &job);
        table_free(sorted, bytes);
    } else {
        u32* rank = from + n;
        u32 r = 0;
        for (i32 k = 0; k < n; k++) {
            if (k > 0 && !sorted[k].same) r++;
            rank[sorted[k].row] = r;
        }
        table_free(sorted, bytes);
        follow_selection_sort(rank, from, n, rank + n);
    }
    // What the duplicate check kept by place goes where its rows go.
    check_rows_reordered(from);
    permute(rows, n, from, cx.piece);
    table_free(a, bytes);
    return true;
}

void sort_entries() {
    if (entry_list.count < 2 || sort_mode > SORT_EXTENSION) return;
    if (!sort_rows(entry_list.items, entry_list.count)) {
        selection_sort(entry_list.items, entry_list.count);
        check_rows_moved();  // what the duplicate check kept by place follows the rows
    }
    history_break();
}

bool set_sort_mode(u8 mode) {
    if (mode == sort_mode) return false;
    sort_mode = mode;
    sort_entries();
    return true;
}
