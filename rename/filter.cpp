// filter.cpp - the view of the rows that matter: which rows are hidden, and
// the index of the shown ones.
#include "rename/filter.h"

#include "rename/changes.h"
#include "rename/companions.h"

RowFilter row_filter;

static bool row_wanted(const FileEntry* e, u8 mode) {
    switch (mode) {
    case FILTER_CHANGING:
        return entry_changed(e);
    case FILTER_RED:
        return (e->flags & (ENTRY_DUPLICATE_NAME | ENTRY_FILE_EXISTS | ENTRY_BAD_NAME | ENTRY_COMPANION_CLASH)) != 0;
    case FILTER_FAILED:
        return (e->flags & ENTRY_MOVE_FAILED) != 0;
    default:
        return true;
    }
}

// Hiding parks the row's selections where they are: parked_count takes their
// count and the list's count goes to 0, so no edit sees them; showing gives
// the count back. No copy and no memory either way, so a switch at a million
// rows is one pass. Selections a hidden row got since (an undo) are newer:
// they are what is parked, and what a row shown again keeps.
static void set_hidden(FileEntry* e, bool hidden) {
    if (e->selections.count > 0 && (hidden || entry_hidden(*e))) {
        e->parked_count = e->selections.count;
        e->selections.count = 0;
    }
    if (hidden) {
        e->flags |= ENTRY_HIDDEN;
        return;
    }
    if (!entry_hidden(*e)) return;
    e->flags &= ~ENTRY_HIDDEN;
    e->selections.count = e->parked_count <= e->selections.capacity ? e->parked_count : e->selections.capacity;
    e->parked_count = 0;
}

// A switch is two passes over the rows, each cut into pieces for the worker
// threads: the first decides and parks each row and counts the shown rows of
// its piece, the second writes each piece's shown rows where the counts before
// it say. Every task touches only its own rows and its own count.
static const i32 FILTER_PIECE = 16384;

struct FilterJob {
    u8 mode;
    i32 rows;
    i32* counts;  // shown rows of each piece; after the first pass, where each piece's start
};

static void decide_piece(void* context, i32 piece) {
    FilterJob* job = (FilterJob*)context;
    const PieceRange r = os_piece_range(piece, job->rows, FILTER_PIECE);
    i32 lines = 0;
    for (i32 i = r.begin; i < r.end; i++) {
        FileEntry* e = &entry_list.items[i];
        const bool wanted = row_wanted(e, job->mode);
        set_hidden(e, !wanted);
        lines += wanted ? 1 + entry_companion_count(*e) : 0;
    }
    job->counts[piece] = lines;
}

static void index_piece(void* context, i32 piece) {
    FilterJob* job = (FilterJob*)context;
    const PieceRange r = os_piece_range(piece, job->rows, FILTER_PIECE);
    i32 at = job->counts[piece];
    for (i32 i = r.begin; i < r.end; i++) {
        const FileEntry& e = entry_list.items[i];
        if (e.flags & ENTRY_HIDDEN) continue;
        row_filter.shown[at] = i;
        row_filter.companion[at++] = -1;
        for (i32 k = 0; k < entry_companion_count(e); k++) {
            row_filter.shown[at] = i;
            row_filter.companion[at++] = k;
        }
    }
}

// Every row shown, no index: the view is the list.
static void show_every_row() {
    for (i32 i = 0; i < entry_list.count; i++) set_hidden(&entry_list.items[i], false);
    row_filter.mode = FILTER_ALL;
    row_filter.indexed = 0;
    row_filter.shown_count = 0;
}

static bool index_room(i32 lines) {
    if (row_filter.capacity >= lines && row_filter.shown) return true;
    const i32 cap = lines < 1024 ? 1024 : lines;
    i32* shown = (i32*)os_alloc((u32)((i64)cap * (i64)sizeof(i32)));
    i32* companion = shown ? (i32*)os_alloc((u32)((i64)cap * (i64)sizeof(i32))) : nullptr;
    if (!companion) {
        if (shown) os_free(shown);
        return false;
    }
    if (row_filter.shown) os_free(row_filter.shown);
    if (row_filter.companion) os_free(row_filter.companion);
    row_filter.shown = shown;
    row_filter.companion = companion;
    row_filter.capacity = cap;
    return true;
}

void filter_set(u8 mode) {
    if (mode >= FILTER_COUNT) mode = FILTER_ALL;
    const i32 n = entry_list.count;
    const i32 pieces = os_piece_count(n, FILTER_PIECE);
    i32 one_count = 0;
    FilterJob job = {mode, n, pieces > 1 ? (i32*)os_alloc((u32)((i64)pieces * (i64)sizeof(i32))) : &one_count};
    if (!job.counts) {
        show_every_row();
        return;
    }
    os_parallel_run(pieces, decide_piece, &job);
    i64 lines = 0;
    for (i32 p = 0; p < pieces; p++) {
        const i32 c = job.counts[p];
        job.counts[p] = (i32)lines;
        lines += c;
    }
    // Every row and no companion: the list is the view, no index to build.
    if (mode == FILTER_ALL && lines == n) {  // the pass has shown every row already
        if (job.counts != &one_count) os_free(job.counts);
        row_filter.mode = FILTER_ALL;
        row_filter.indexed = 0;
        row_filter.shown_count = 0;
        return;
    }
    if (lines > 0x7FFFFFF0 || !index_room((i32)lines)) {
        if (job.counts != &one_count) os_free(job.counts);
        show_every_row();
        return;
    }
    os_parallel_run(pieces, index_piece, &job);
    if (job.counts != &one_count) os_free(job.counts);
    row_filter.mode = mode;
    row_filter.indexed = 1;
    row_filter.shown_count = (i32)lines;
    i32 rows = 0;
    for (i32 d = 0; d < row_filter.shown_count; d++) rows += row_filter.companion[d] < 0 ? 1 : 0;
    row_filter.shown_rows = rows;
}

// Whether any row has companions, looked at on the worker threads (each row
// is a cache line of its own in a long list).
enum { COMPANION_PIECE = 16384 };

static void companions_piece(void* context, i32 piece) {
    u8* any = (u8*)context;
    const PieceRange rows = os_piece_range(piece, entry_list.count, COMPANION_PIECE);
    for (i32 i = rows.begin; i < rows.end; i++) {
        if (entry_companion_count(entry_list.items[i]) > 0) {
            __atomic_store_n(any, (u8)1, __ATOMIC_RELAXED);
            return;
        }
    }
}

static bool any_row_has_companions() {
    if (!companions_seen()) return false;  // nor ever had
    u8 any = 0;
    os_parallel_run(os_piece_count(entry_list.count, COMPANION_PIECE), companions_piece, &any);
    return any != 0;
}

void filter_refresh() {
    // Rows came or went, or companions with them: the lines are made again
    // (nothing to make while every row shows and none has companions).
    if (filtering() || row_filter.indexed || any_row_has_companions()) filter_set(row_filter.mode);
}

void filter_park_hidden() {
    if (!filtering()) return;
    for (i32 i = 0; i < entry_list.count; i++) {
        FileEntry* e = &entry_list.items[i];
        if ((e->flags & ENTRY_HIDDEN) && e->selections.count > 0) set_hidden(e, true);
    }
}

i32 next_row_line(i32 d, i32 step) {
    const i32 lines = shown_row_count();
    for (d += step; d >= 0 && d < lines; d += step)
        if (line_is_row(d)) return d;
    return -1;
}

void filter_reset() {
    show_every_row();
    if (row_filter.shown) os_free(row_filter.shown);
    if (row_filter.companion) os_free(row_filter.companion);
    row_filter = RowFilter{};
}

i32 shown_position(i32 i) {
    if (!row_filter.indexed) return i >= 0 && i < entry_list.count ? i : -1;
    i32 lo = 0, hi = row_filter.shown_count;
    while (lo < hi) {
        const i32 mid = lo + (hi - lo) / 2;
        if (row_filter.shown[mid] < i) lo = mid + 1;
        else hi = mid;
    }
    return lo < row_filter.shown_count && row_filter.shown[lo] == i ? lo : -1;
}
