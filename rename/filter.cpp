// filter.cpp - the view of the rows that matter: which rows are hidden, and
// the index of the shown ones.
#include "rename/filter.h"

#include "rename/changes.h"

RowFilter row_filter;

static bool row_wanted(const FileEntry* e, u8 mode) {
    switch (mode) {
    case FILTER_CHANGING:
        return entry_changed(e);
    case FILTER_RED:
        return (e->flags & (ENTRY_DUPLICATE_NAME | ENTRY_FILE_EXISTS)) != 0;
    case FILTER_FAILED:
        return (e->flags & ENTRY_MOVE_FAILED) != 0;
    default:
        return true;
    }
}

// Hiding swaps the row's two lists: its selections go to parked and the
// (empty) parked list takes their place; showing swaps them back. No copy
// and no memory either way, so a switch at a million rows is one pass.
static void set_hidden(FileEntry* e, bool hidden) {
    const bool was = (e->flags & ENTRY_HIDDEN) != 0;
    if (hidden == was) {
        // An undo may have given a hidden row selections again: park them.
        if (hidden && e->selections.count > 0) {
            SelectionList t = e->parked;
            e->parked = e->selections;
            e->selections = t;
            e->selections.count = 0;
        }
        return;
    }
    SelectionList t = e->parked;
    e->parked = e->selections;
    e->selections = t;
    if (hidden) {
        e->selections.count = 0;
        e->flags |= ENTRY_HIDDEN;
    } else {
        e->parked.count = 0;
        e->flags &= ~ENTRY_HIDDEN;
    }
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
    i32 shown = 0;
    for (i32 i = r.begin; i < r.end; i++) {
        FileEntry* e = &entry_list.items[i];
        const bool wanted = row_wanted(e, job->mode);
        set_hidden(e, !wanted);
        shown += wanted ? 1 : 0;
    }
    job->counts[piece] = shown;
}

static void index_piece(void* context, i32 piece) {
    FilterJob* job = (FilterJob*)context;
    const PieceRange r = os_piece_range(piece, job->rows, FILTER_PIECE);
    i32 at = job->counts[piece];
    for (i32 i = r.begin; i < r.end; i++)
        if (!(entry_list.items[i].flags & ENTRY_HIDDEN)) row_filter.shown[at++] = i;
}

static void show_every_row() {
    i32 unused[1];
    const i32 pieces = os_piece_count(entry_list.count, FILTER_PIECE);
    FilterJob job = {FILTER_ALL, entry_list.count, nullptr};
    // Every piece writes its count; one slot will not do for several.
    job.counts = pieces > 1 ? (i32*)os_alloc((u32)((i64)pieces * (i64)sizeof(i32))) : unused;
    if (job.counts) {
        os_parallel_run(pieces, decide_piece, &job);
        if (job.counts != unused) os_free(job.counts);
    } else {
        for (i32 i = 0; i < entry_list.count; i++) set_hidden(&entry_list.items[i], false);
    }
    row_filter.mode = FILTER_ALL;
    row_filter.shown_count = 0;
}

void filter_set(u8 mode) {
    if (mode >= FILTER_COUNT) mode = FILTER_ALL;
    if (mode == FILTER_ALL) {
        show_every_row();
        return;
    }
    const i32 n = entry_list.count;
    if (row_filter.capacity < n || !row_filter.shown) {
        i32 cap = n < 1024 ? 1024 : n;
        i32* grown = (i32*)os_alloc((u32)((i64)cap * (i64)sizeof(i32)));
        if (!grown) {
            show_every_row();
            return;
        }
        if (row_filter.shown) os_free(row_filter.shown);
        row_filter.shown = grown;
        row_filter.capacity = cap;
    }
    const i32 pieces = os_piece_count(n, FILTER_PIECE);
    i32 one_count = 0;
    FilterJob job = {mode, n, pieces > 1 ? (i32*)os_alloc((u32)((i64)pieces * (i64)sizeof(i32))) : &one_count};
    if (!job.counts) {
        show_every_row();
        return;
    }
    os_parallel_run(pieces, decide_piece, &job);
    i32 shown = 0;
    for (i32 p = 0; p < pieces; p++) {
        const i32 c = job.counts[p];
        job.counts[p] = shown;
        shown += c;
    }
    os_parallel_run(pieces, index_piece, &job);
    if (job.counts != &one_count) os_free(job.counts);
    row_filter.mode = mode;
    row_filter.shown_count = shown;
}

void filter_refresh() {
    if (filtering()) filter_set(row_filter.mode);
}

void filter_reset() {
    show_every_row();
    if (row_filter.shown) os_free(row_filter.shown);
    row_filter = RowFilter{};
}

i32 shown_position(i32 i) {
    if (!filtering()) return i >= 0 && i < entry_list.count ? i : -1;
    i32 lo = 0, hi = row_filter.shown_count;
    while (lo < hi) {
        const i32 mid = lo + (hi - lo) / 2;
        if (row_filter.shown[mid] < i) lo = mid + 1;
        else hi = mid;
    }
    return lo < row_filter.shown_count && row_filter.shown[lo] == i ? lo : -1;
}
