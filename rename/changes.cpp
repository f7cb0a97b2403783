// changes.cpp - counting the rows whose new name differs from their current
// name. A long list is counted in pieces on the worker threads: the two names
// of each row lie scattered over the heap, and one thread would mostly wait.
#include "rename/changes.h"

#include <string.h>

bool entry_changed(const FileEntry* entry) {
    const StrBuf& a = entry->new_name;
    const StrBuf& b = entry->current_name;
    return a.len != b.len || (a.len > 0 && memcmp(a.data, b.data, (size_t)a.len) != 0);
}

enum { MAX_PIECES = 64, PIECE_MIN_ROWS = 4096 };

struct CountJob {
    const EntryList* list;
    i32 piece_rows;
    i32 counts[MAX_PIECES];
};

static void count_piece(void* context, i32 piece) {
    CountJob* job = (CountJob*)context;
    const i32 first = piece * job->piece_rows;
    const i32 left = job->list->count - first;
    const i32 end = left > job->piece_rows ? first + job->piece_rows : job->list->count;
    const FileEntry* items = job->list->items;
    const i32 AHEAD = 16;
    i32 n = 0;
    for (i32 i = first; i < end; i++) {
        if (i + AHEAD < end) {
            __builtin_prefetch(items[i + AHEAD].new_name.data);
            __builtin_prefetch(items[i + AHEAD].current_name.data);
        }
        n += entry_changed(&items[i]) ? 1 : 0;
    }
    job->counts[piece] = n;
}

i32 count_changed_rows(const EntryList* list) {
    if (list->count <= 0) return 0;
    CountJob job;
    job.list = list;
    job.piece_rows = (list->count + MAX_PIECES - 1) / MAX_PIECES;
    if (job.piece_rows < PIECE_MIN_ROWS) job.piece_rows = PIECE_MIN_ROWS;
    const i32 pieces = (list->count + job.piece_rows - 1) / job.piece_rows;
    if (pieces == 1) count_piece(&job, 0);
    else os_parallel_run(pieces, count_piece, &job);
    i32 total = 0;
    for (i32 p = 0; p < pieces; p++) total += job.counts[p];
    return total;
}
