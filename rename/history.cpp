// history.cpp - undo and redo of everything that changes the rows.
//
// Two stacks of steps. A step of rows keeps, for each row it edited, the
// row's id, name and selections, packed one after another in a few blocks
// (one per piece of 1024 rows, so the worker threads fill them side by side
// without a lock or an allocation per row). Undo writes a kept row back and
// keeps what the row held instead, in fresh blocks, so the same step then
// redoes. Keeping a row costs its name and selections once, however many
// keystrokes merge into the step. Rows are looked up by id: the row index a
// step saw is tried first and is right unless a drop or a sort came between.
#include "rename/history.h"

#include <string.h>

#include "rename/sort.h"
#include "rename/transforms.h"
#include "rename/validate.h"

enum : u8 {
    STEP_ROWS = 1,     // names and selections of some rows
    STEP_REMOVAL = 2,  // rows taken out of the list
    STEP_ORDER = 3,    // the order of the rows and the sort mode
};

// The head of one kept row in a block; its name bytes and then its
// selections follow it.
struct KeptRow {
    i32 id;
    i32 row;       // where the row was when it was kept
    i32 name_len;  // or KEPT_ORIGINAL
    i32 selection_count;
};

// The name of a kept row that was its original name, byte for byte: no bytes
// are kept, and the name written back shares the original's text again. The
// first edit of a long list keeps every row so, at a third of the bytes.
enum : i32 { KEPT_ORIGINAL = -1 };

static i64 kept_name_bytes(const KeptRow& head) { return head.name_len > 0 ? head.name_len : 0; }

struct HistoryStep {
    u8 kind;
    u8 group;
    u8 sort_mode;        // STEP_ORDER
    u8 holds_rows;       // STEP_REMOVAL: the rows are out of the list, in `removed`
    i32 count;           // STEP_ROWS: blocks; STEP_REMOVAL: rows; STEP_ORDER: ids
    StrBuf* blocks;      // STEP_ROWS: the kept rows, packed
    FileEntry* removed;  // STEP_REMOVAL: the rows, ascending by...
    i32* positions;      // ...the index each had (and gets back)
    i32* ids;            // STEP_REMOVAL: their ids; STEP_ORDER: every row's id in order
    i64 bytes;           // what the step holds, counted when it last changed
};

struct StepStack {
    i32 count;
    i32 capacity;
    HistoryStep* items;
};

static StepStack undo_stack;
static StepStack redo_stack;
static bool merge_open = false;        // the top undo step may take the next edit of its group
static bool clear_after_step = false;  // an undo or redo could not keep the way back

i64 history_limit_bytes = 256ll << 20;

static i64 step_bytes(const HistoryStep* s);

// The rows the last edit or undo could change, one byte per row (1: it
// could), while the list is as it was then: the checks after it look at these
// rows only. touched_count -1: not known.
static u8* touched;
static i32 touched_count = -1;

static void forget_touched() { touched_count = -1; }

// Room for a byte per row of the list (without memory: not known).
static void touched_resize() {
    const i32 n = entry_list.count > 0 ? entry_list.count : 1;
    if (touched_count < 0 || touched_count != entry_list.count) {
        if (touched) os_free(touched);
        touched = (u8*)os_alloc((u32)n);
    }
    touched_count = touched ? entry_list.count : -1;
}

const u8* history_touched_rows() { return touched_count == entry_list.count ? touched : nullptr; }

// Rows are kept and swapped in pieces of this many on the worker threads, as
// typing edits them: the names of a long list lie scattered over the heap.
static const i32 HISTORY_PIECE = HISTORY_PIECE_ROWS;

static i32 pieces_of(i32 n) { return (n + HISTORY_PIECE - 1) / HISTORY_PIECE; }

// ---------------------------------------------------------------------------
// Steps

static void free_step(HistoryStep* s) {
    if (s->blocks) {
        for (i32 i = 0; i < s->count; i++) strbuf_free(&s->blocks[i]);
        os_free(s->blocks);
    }
    if (s->removed) {
        if (s->holds_rows)
            for (i32 i = 0; i < s->count; i++) entry_free(&s->removed[i]);
        os_free(s->removed);
    }
    if (s->positions) os_free(s->positions);
    if (s->ids) os_free(s->ids);
    memset(s, 0, sizeof *s);
}

static void clear_stack(StepStack* stack) {
    for (i32 i = 0; i < stack->count; i++) free_step(&stack->items[i]);
    stack->count = 0;
}

void history_clear() {
    forget_touched();
    clear_stack(&undo_stack);
    clear_stack(&redo_stack);
    merge_open = false;
}

void history_break() { merge_open = false; }

i32 history_undo_count() { return undo_stack.count; }
i32 history_redo_count() { return redo_stack.count; }

// A new step: what could be redone is gone, and the oldest steps go while
// the history holds more than history_limit_bytes (the newest always stays).
static void push_step(const HistoryStep& step) {
    clear_stack(&redo_stack);
    const i32 before = undo_stack.count;
    array_push(&undo_stack, (i32)sizeof(HistoryStep), &step);
    if (undo_stack.count == before) {
        HistoryStep lost = step;  // no room: the edit goes ahead without a step
        free_step(&lost);
        return;
    }
    HistoryStep* top = &undo_stack.items[undo_stack.count - 1];
    top->bytes = step_bytes(top);
    i64 total = 0;
    for (i32 i = 0; i < undo_stack.count; i++) total += undo_stack.items[i].bytes;
    i32 dropped = 0;
    while (total > history_limit_bytes && undo_stack.count - dropped > 1) {
        total -= undo_stack.items[dropped].bytes;
        free_step(&undo_stack.items[dropped++]);
    }
    if (dropped > 0) array_remove_range(&undo_stack, (i32)sizeof(HistoryStep), 0, dropped);
}

// Row index of the row with this id; `hint` is tried first. -1 when no row has it.
static i32 find_row(i32 id, i32 hint, const i32* index_of_id) {
    if (hint >= 0 && hint < entry_list.count && entry_list.items[hint].id == id) return hint;
    if (index_of_id && id >= 0 && id <= entry_counter) return index_of_id[id];
    for (i32 i = 0; i < entry_list.count; i++)
        if (entry_list.items[i].id == id) return i;
    return -1;
}

// id -> row index for every row (-1 for ids no row has); null without memory.
static i32* make_index_of_id() {
    i64 n = (i64)entry_counter + 1;
    i32* index = (i32*)os_alloc((u32)(n * (i64)sizeof(i32)));
    if (!index) return nullptr;
    for (i64 i = 0; i < n; i++) index[i] = -1;
    for (i32 r = 0; r < entry_list.count; r++) {
        i32 id = entry_list.items[r].id;
        if (id >= 0 && id < n) index[id] = r;
    }
    return index;
}

// ---------------------------------------------------------------------------
// Steps of rows

static bool same_text(const StrBuf& a, const StrBuf& b) {
    return a.len == b.len && (a.len == 0 || memcmp(a.data, b.data, (size_t)a.len) == 0);
}

static bool row_taken(u8 which, i32 r) {
    const FileEntry& e = entry_list.items[r];
    switch (which) {
    case HISTORY_ROWS_ALL:
        return true;
    case HISTORY_ROWS_NOT_CURRENT:
        return e.selections.count > 0 || !same_text(e.new_name, e.current_name);
    case HISTORY_ROWS_NOT_ORIGINAL:
        return e.selections.count > 0 || !same_text(e.new_name, e.original_name);
    default:
        return e.selections.count > 0;
    }
}

// Appends the row's id, index, name and selections to a block; false
// without memory (the block may then hold part of the row).
static bool keep_row(StrBuf* block, const FileEntry* e, i32 r) {
    const bool original = same_text(e->new_name, e->original_name);
    KeptRow head = {e->id, r, original ? KEPT_ORIGINAL : (i32)e->new_name.len, e->selections.count};
    const i64 name_bytes = kept_name_bytes(head);
    const i64 selection_bytes = (i64)head.selection_count * (i64)sizeof(Selection);
    const i64 n = (i64)sizeof head + name_bytes + selection_bytes;
    const i64 at = block->len;
    if (!block->data || block->cap - at < n) {
        strbuf_append(block, n, nullptr);  // grows by the usual rule
        if (block->len != at + n) return false;
    }
    char* out = block->data + at;
    memcpy(out, &head, sizeof head);
    if (name_bytes > 0) memcpy(out + sizeof head, e->new_name.data, (size_t)name_bytes);
    if (selection_bytes > 0) memcpy(out + sizeof head + name_bytes, e->selections.items, (size_t)selection_bytes);
    block->len = at + n;
    block->data[block->len] = 0;
    return true;
}

// Reads the kept row at *at of a block and moves *at past it.
static KeptRow read_kept(const StrBuf* block, i64* at, const char** name, const Selection** selections) {
    KeptRow head;
    memcpy(&head, block->data + *at, sizeof head);
    *at += (i64)sizeof head;
    *name = block->data + *at;
    *at += kept_name_bytes(head);
    *selections = (const Selection*)(block->data + *at);  // copied out with memcpy: may be unaligned
    *at += (i64)head.selection_count * (i64)sizeof(Selection);
    return head;
}

struct Capture {
    u8 which;
    StrBuf* blocks;  // one per piece of rows
    u8 failed;
};

static void capture_piece(void* context, i32 piece) {
    Capture* c = (Capture*)context;
    i32 end = (piece + 1) * HISTORY_PIECE;
    if (end > entry_list.count) end = entry_list.count;
    // The block is filled in a copy of its own: the blocks of neighbouring
    // pieces share cache lines, and other threads fill them.
    StrBuf block = c->blocks[piece];
    for (i32 r = piece * HISTORY_PIECE; r < end; r++) {
        const bool taken = row_taken(c->which, r);
        if (touched) touched[r] = taken;
        if (!taken) continue;
        if (!keep_row(&block, &entry_list.items[r], r)) __atomic_store_n(&c->failed, (u8)1, __ATOMIC_RELAXED);
    }
    c->blocks[piece] = block;
}

// A block is kept at its exact size: it no longer grows.
static void fit_block(StrBuf* block) {
    if (!block->data || block->cap == block->len) return;
    char* data = (char*)os_realloc(block->data, (u32)(block->len + 1));
    if (!data) return;
    block->data = data;
    block->cap = block->len;
}

// Keeps the non-empty blocks of `blocks` (n of them) in the step; frees the array.
static bool take_blocks(HistoryStep* step, StrBuf* blocks, i32 n) {
    i32 used = 0;
    for (i32 i = 0; i < n; i++) used += blocks[i].len > 0 ? 1 : 0;
    step->count = 0;
    step->blocks = nullptr;
    if (used > 0) {
        step->blocks = (StrBuf*)os_alloc((u32)((i64)used * (i64)sizeof(StrBuf)));
        if (!step->blocks) {
            for (i32 i = 0; i < n; i++) strbuf_free(&blocks[i]);
            os_free(blocks);
            return false;
        }
    }
    for (i32 i = 0; i < n; i++) {
        if (blocks[i].len > 0) {
            fit_block(&blocks[i]);
            step->blocks[step->count++] = blocks[i];
        } else {
            strbuf_free(&blocks[i]);
        }
    }
    os_free(blocks);
    return true;
}

// The step history_begin_rows prepared, which its edit's pieces fill.
static Capture pending;
static bool capturing = false;
static u8 pending_group;

bool history_begin_rows(u8 group, u8 which) {
    capturing = false;
    // Merged typing edits the rows the step's first keystroke noted in `touched`.
    if (group != HISTORY_EDIT && merge_open && undo_stack.count > 0) {
        const HistoryStep& top = undo_stack.items[undo_stack.count - 1];
        if (top.kind == STEP_ROWS && top.group == group) return false;
    }
    merge_open = false;
    const i32 pieces = pieces_of(entry_list.count);
    touched_resize();
    if (pieces == 0) return false;
    pending = Capture{which, nullptr, 0};
    pending.blocks = (StrBuf*)os_alloc_zeroed((u32)((i64)pieces * (i64)sizeof(StrBuf)));
    if (!pending.blocks) {
        forget_touched();
        return false;
    }
    pending_group = group;
    capturing = true;
    return true;
}

void history_keep_piece(i32 piece) {
    if (capturing) capture_piece(&pending, piece);
}

bool history_end_rows() {
    if (!capturing) return false;
    capturing = false;
    HistoryStep step;
    memset(&step, 0, sizeof step);
    step.kind = STEP_ROWS;
    step.group = pending_group;
    if (!take_blocks(&step, pending.blocks, pieces_of(entry_list.count))) return false;
    // No row to keep: no step. Without a full record the step could not be
    // undone as a whole, so there is none either.
    if (step.count == 0 || pending.failed) {
        free_step(&step);
        return false;
    }
    push_step(step);
    merge_open = pending_group != HISTORY_EDIT;
    return true;
}

static void keep_piece_task(void*, i32 piece) { history_keep_piece(piece); }

bool history_record_rows(u8 group, u8 which) {
    if (!history_begin_rows(group, which)) return false;
    os_parallel_run(pieces_of(entry_list.count), keep_piece_task, nullptr);
    return history_end_rows();
}

static bool same_state(const KeptRow& head, const char* name, const Selection* selections, const FileEntry* e) {
    if (head.selection_count != e->selections.count) return false;
    if (head.name_len == KEPT_ORIGINAL) {
        if (!same_text(e->new_name, e->original_name)) return false;
    } else if (head.name_len != e->new_name.len ||
               (head.name_len > 0 && memcmp(name, e->new_name.data, (size_t)head.name_len) != 0)) {
        return false;
    }
    return head.selection_count == 0 ||
           memcmp(selections, e->selections.items, (size_t)head.selection_count * sizeof(Selection)) == 0;
}

void history_drop_if_unchanged() {
    if (undo_stack.count == 0) return;
    HistoryStep* top = &undo_stack.items[undo_stack.count - 1];
    if (top->kind != STEP_ROWS) return;
    for (i32 b = 0; b < top->count; b++) {
        const StrBuf* block = &top->blocks[b];
        for (i64 at = 0; at < block->len;) {
            const char* name;
            const Selection* selections;
            KeptRow head = read_kept(block, &at, &name, &selections);
            i32 r = find_row(head.id, head.row, nullptr);
            if (r < 0 || !same_state(head, name, selections, &entry_list.items[r])) return;
        }
    }
    free_step(top);
    undo_stack.count--;
    merge_open = false;
}

struct Swap {
    HistoryStep* step;
    StrBuf* fresh;           // per block: what the rows held, kept for the way back
    const i32* index_of_id;  // the second round's look-up by id (null: row by row)
    u8 second_round;         // 0: only rows still where they were kept are swapped
    u8* in_step;             // per row: the step holds it
    u8* strays;              // per block: it holds a row that is no longer where it was kept
    u8 failed;
};

// Selections kept from before the lock was turned on stay in front of the
// extension when they come back, as the lock does with those it finds.
static void keep_in_front_of_extension(FileEntry* e) {
    if (!lock_extensions) return;
    i32 limit = extension_limit(&e->new_name);
    for (i32 k = 0; k < e->selections.count; k++) {
        Selection* s = &e->selections.items[k];
        if (s->anchor > limit) s->anchor = limit;
        if (s->caret > limit) s->caret = limit;
    }
    if (e->selections.count > 1) selections_normalize(e);
}

// Writes a kept row back into its row.
static bool restore_row(FileEntry* e, const KeptRow& head, const char* name, const Selection* selections) {
    const bool original = head.name_len == KEPT_ORIGINAL;
    const char* bytes = original ? e->original_name.data : name;
    const i64 len = original ? e->original_name.len : head.name_len;
    // A name of its own is written over in place: undo and redo go back and
    // forth without a block freed or made. A borrowed name (its cap is
    // negative) gets the original's text shared, or a block of its own.
    if (e->new_name.data && e->new_name.cap >= len) {
        if (len > 0) memcpy(e->new_name.data, bytes, (size_t)len);
        e->new_name.len = len;
        e->new_name.data[len] = 0;
    } else if (original) {
        strbuf_share(&e->new_name, e->original_name);
    } else {
        strbuf_clear(&e->new_name);
        strbuf_append(&e->new_name, len, bytes);
    }
    e->selections.count = 0;
    if (head.selection_count <= e->selections.capacity && e->selections.items) {
        memcpy(e->selections.items, selections, (size_t)head.selection_count * sizeof(Selection));
        e->selections.count = head.selection_count;
    } else {
        for (i32 k = 0; k < head.selection_count; k++) {
            Selection s;
            memcpy(&s, selections + k, sizeof s);
            entry_add_selection(e, s);
        }
    }
    keep_in_front_of_extension(e);
    return e->new_name.len == len && e->selections.count <= head.selection_count;
}

// Moves *at past the kept row there.
static void skip_kept(const StrBuf* block, i64* at, i32* row) {
    KeptRow head;
    memcpy(&head, block->data + *at, sizeof head);
    *row = head.row;
    *at += (i64)sizeof head + kept_name_bytes(head) + (i64)head.selection_count * (i64)sizeof(Selection);
}

static void swap_block(void* context, i32 b) {
    Swap* w = (Swap*)context;
    const StrBuf* block = &w->step->blocks[b];
    StrBuf kept = w->fresh[b];  // filled in a copy, as capture_piece does
    StrBuf* fresh = &kept;
    // A second reader runs some rows ahead and fetches their names and
    // selections, which lie scattered over the heap (as typing does).
    const i32 AHEAD = 16;
    i64 ahead_at = 0;
    for (i32 k = 0; k < AHEAD && ahead_at < block->len; k++) {
        i32 row;
        skip_kept(block, &ahead_at, &row);
    }
    for (i64 at = 0; at < block->len;) {
        if (ahead_at < block->len) {
            i32 row;
            skip_kept(block, &ahead_at, &row);
            if (row >= 0 && row < entry_list.count) {
                __builtin_prefetch(entry_list.items[row].new_name.data);
                __builtin_prefetch(entry_list.items[row].selections.items);
            }
        }
        const char* name;
        const Selection* selections;
        KeptRow head = read_kept(block, &at, &name, &selections);
        i32 r;
        if (!w->second_round) {
            // A row that moved since is left to the second round, which looks it up by id.
            const bool here = head.row >= 0 && head.row < entry_list.count && entry_list.items[head.row].id == head.id;
            if (!here) w->strays[b] = 1;
            r = here ? head.row : -1;
        } else {
            r = find_row(head.id, head.row, w->index_of_id);
            if (r >= 0 && w->in_step[r]) r = -1;  // swapped in the first round
        }
        if (r < 0) continue;
        w->in_step[r] = 1;
        FileEntry* e = &entry_list.items[r];
        if (!keep_row(fresh, e, r) || !restore_row(e, head, name, selections))
            __atomic_store_n(&w->failed, (u8)1, __ATOMIC_RELAXED);
        check_note_row(r);
    }
    w->fresh[b] = kept;
}

// The second round: only the blocks that held rows no longer where they were kept.
static void swap_strays(void* context, i32 b) {
    Swap* w = (Swap*)context;
    if (w->strays[b]) swap_block(context, b);
}

static void clear_outside_piece(void* context, i32 piece) {
    const u8* in_step = (const u8*)context;
    i32 end = (piece + 1) * HISTORY_PIECE;
    if (end > entry_list.count) end = entry_list.count;
    for (i32 r = piece * HISTORY_PIECE; r < end; r++)
        if (!in_step[r]) entry_list.items[r].selections.count = 0;
}

// The selections become exactly those the step kept: rows outside it had
// none on the other side of the step either.
static bool swap_rows(HistoryStep* s) {
    u8* in_step = (u8*)os_alloc_zeroed((u32)(entry_list.count > 0 ? entry_list.count : 1));
    StrBuf* fresh = (StrBuf*)os_alloc_zeroed((u32)((i64)s->count * (i64)sizeof(StrBuf)));
    u8* strays = (u8*)os_alloc_zeroed((u32)(s->count > 0 ? s->count : 1));
    if (!in_step || !fresh || !strays) {
        if (in_step) os_free(in_step);
        if (fresh) os_free(fresh);
        if (strays) os_free(strays);
        return false;
    }
    // Room for every block at once: one allocation each instead of growing.
    for (i32 b = 0; b < s->count; b++) fresh[b] = strbuf_from_bytes(s->blocks[b].len, nullptr);
    // The rows are where the step kept them unless a sort or a removal came
    // between: those few are looked up by id in a second round.
    check_note_begin();
    Swap w = {s, fresh, nullptr, 0, in_step, strays, 0};
    os_parallel_run(s->count, swap_block, &w);
    bool any_stray = false;
    for (i32 b = 0; b < s->count && !any_stray; b++) any_stray = strays[b] != 0;
    i32* index = any_stray ? make_index_of_id() : nullptr;
    if (any_stray) {
        w.index_of_id = index;  // without memory for it, each is looked for in the list
        w.second_round = 1;
        os_parallel_run(s->count, swap_strays, &w);
    }
    os_free(strays);
    os_parallel_run(pieces_of(entry_list.count), clear_outside_piece, in_step);
    // What the rows held becomes the step; a row that could not be kept whole
    // (no memory) leaves the way back unsure, so the history starts again.
    for (i32 b = 0; b < s->count; b++) {
        strbuf_free(&s->blocks[b]);
        fit_block(&fresh[b]);
        s->blocks[b] = fresh[b];
    }
    os_free(fresh);
    if (index) os_free(index);
    // The rows of the step are the rows this undo or redo changed.
    if (touched) os_free(touched);
    touched = in_step;
    touched_count = entry_list.count;
    if (w.failed) clear_after_step = true;
    return true;
}

// ---------------------------------------------------------------------------
// Removing rows

void history_remove_rows(i32 start, i32 n) {
    if (start < 0) {
        n += start;
        start = 0;
    }
    if (start >= entry_list.count || n < 1) return;
    if (n > entry_list.count - start) n = entry_list.count - start;
    i32* rows = (i32*)os_alloc((u32)((i64)n * (i64)sizeof(i32)));
    if (rows) {
        for (i32 i = 0; i < n; i++) rows[i] = start + i;
        history_remove_row_set(rows, n);
        os_free(rows);
        return;
    }
    history_clear();  // no room to keep them: nothing older can be undone past it
    entry_list_remove_rows(start, n);
}

void history_remove_row_set(const i32* rows, i32 n) {
    if (n < 1 || !rows) return;
    forget_touched();
    for (i32 i = 0; i < n; i++)
        if (rows[i] < 0 || rows[i] >= entry_list.count || (i > 0 && rows[i] <= rows[i - 1])) return;
    merge_open = false;
    HistoryStep step;
    memset(&step, 0, sizeof step);
    step.kind = STEP_REMOVAL;
    step.holds_rows = 1;
    step.count = n;
    step.removed = (FileEntry*)os_alloc((u32)((i64)n * (i64)sizeof(FileEntry)));
    step.positions = (i32*)os_alloc((u32)((i64)n * (i64)sizeof(i32)));
    step.ids = (i32*)os_alloc((u32)((i64)n * (i64)sizeof(i32)));
    if (!step.removed || !step.positions || !step.ids) {
        // No room to keep them: the rows go as before, and nothing older can
        // be undone past a removal the history does not know.
        step.holds_rows = 0;
        free_step(&step);
        history_clear();
        for (i32 i = n - 1; i >= 0; i--) entry_list_remove_rows(rows[i], 1);
        return;
    }
    for (i32 i = 0; i < n; i++) {
        step.removed[i] = entry_list.items[rows[i]];
        step.positions[i] = rows[i];
        step.ids[i] = entry_list.items[rows[i]].id;
    }
    // One pass closes the gaps, keeping the others' order.
    i32 out = rows[0], next = 0;
    for (i32 i = rows[0]; i < entry_list.count; i++) {
        if (next < n && rows[next] == i) {
            next++;
            continue;
        }
        entry_list.items[out++] = entry_list.items[i];
    }
    entry_list.count = out;
    push_step(step);
}

// Puts the step's rows back at the places they had, in one pass from the end.
static bool reinsert_rows(HistoryStep* s) {
    const i32 old_count = entry_list.count;
    const i32 n = s->count;
    // Grow the list by n slots (array_push grows it by the usual rule).
    FileEntry blank;
    memset(&blank, 0, sizeof blank);
    for (i32 i = 0; i < n; i++) {
        array_push(&entry_list, (i32)sizeof(FileEntry), &blank);
        if (entry_list.count != old_count + i + 1) {
            entry_list.count = old_count;
            return false;
        }
    }
    i32 cur = old_count - 1, j = n - 1;
    for (i32 k = old_count + n - 1; k >= 0; k--) {
        if (j >= 0 && (s->positions[j] >= k || cur < 0)) {
            s->positions[j] = k;
            entry_list.items[k] = s->removed[j--];
            keep_in_front_of_extension(&entry_list.items[k]);
        } else {
            entry_list.items[k] = entry_list.items[cur--];
        }
    }
    s->holds_rows = 0;
    return true;
}

// Takes the step's rows out of the list again, wherever they are now.
static bool take_rows_again(HistoryStep* s) {
    i32* index = make_index_of_id();
    if (!index) return false;
    u8* leaving = (u8*)os_alloc_zeroed((u32)(entry_list.count > 0 ? entry_list.count : 1));
    if (!leaving) {
        os_free(index);
        return false;
    }
    for (i32 i = 0; i < s->count; i++) {
        i32 r = find_row(s->ids[i], s->positions[i], index);
        if (r >= 0) leaving[r] = 1;
    }
    i32 out = 0, k = 0;
    for (i32 r = 0; r < entry_list.count; r++) {
        if (leaving[r]) {
            s->positions[k] = r;
            s->removed[k++] = entry_list.items[r];
        } else {
            entry_list.items[out++] = entry_list.items[r];
        }
    }
    entry_list.count = out;
    s->count = k;
    s->holds_rows = 1;
    os_free(leaving);
    os_free(index);
    return true;
}

// ---------------------------------------------------------------------------
// Row order

// The ids are read on the worker threads: a row's id is a cache line of its
// own in a long list.
static void order_piece(void* context, i32 piece) {
    i32* ids = (i32*)context;
    const PieceRange rows = os_piece_range(piece, entry_list.count, HISTORY_PIECE * 16);
    for (i32 r = rows.begin; r < rows.end; r++) ids[r] = entry_list.items[r].id;
}

static i32* current_order() {
    i32* ids = (i32*)os_alloc((u32)((i64)(entry_list.count > 0 ? entry_list.count : 1) * (i64)sizeof(i32)));
    if (!ids) return nullptr;
    os_parallel_run(os_piece_count(entry_list.count, HISTORY_PIECE * 16), order_piece, ids);
    return ids;
}

void history_record_order() {
    merge_open = false;
    forget_touched();
    HistoryStep step;
    memset(&step, 0, sizeof step);
    step.kind = STEP_ORDER;
    step.sort_mode = sort_mode;
    step.count = entry_list.count;
    step.ids = current_order();
    if (!step.ids) return;
    push_step(step);
}

// Puts the rows in the step's order (rows added since keep their order after
// them) and swaps the step's sort mode with the current one.
static bool swap_order(HistoryStep* s) {
    i32* now = current_order();
    i32* index = make_index_of_id();
    FileEntry* items =
        (FileEntry*)os_alloc((u32)((i64)(entry_list.capacity > 0 ? entry_list.capacity : 1) * (i64)sizeof(FileEntry)));
    u8* placed = (u8*)os_alloc_zeroed((u32)(entry_list.count > 0 ? entry_list.count : 1));
    if (!now || !index || !items || !placed) {
        if (now) os_free(now);
        if (index) os_free(index);
        if (items) os_free(items);
        if (placed) os_free(placed);
        return false;
    }
    i32 out = 0;
    for (i32 i = 0; i < s->count; i++) {
        i32 id = s->ids[i];
        i32 r = id >= 0 && id <= entry_counter ? index[id] : -1;
        if (r < 0 || placed[r]) continue;
        placed[r] = 1;
        items[out++] = entry_list.items[r];
    }
    for (i32 r = 0; r < entry_list.count; r++)
        if (!placed[r]) items[out++] = entry_list.items[r];
    os_free(entry_list.items);
    entry_list.items = items;
    os_free(s->ids);
    s->ids = now;
    s->count = entry_list.count;
    u8 mode = sort_mode;
    sort_mode = s->sort_mode;
    s->sort_mode = mode;
    check_rows_moved();
    os_free(index);
    os_free(placed);
    return true;
}

// ---------------------------------------------------------------------------
// Undo and redo

// Applies the top step of `from` and moves it to `to`: the same operation
// both ways, since each swaps what it keeps with what the rows hold.
static u8 step_across(StepStack* from, StepStack* to) {
    merge_open = false;
    if (from->count == 0) return HISTORY_NOTHING;
    HistoryStep step = from->items[from->count - 1];
    // Room on the other stack first, so a step is never lost half way.
    const i32 before = to->count;
    array_push(to, (i32)sizeof(HistoryStep), &step);
    if (to->count == before) return HISTORY_NOTHING;
    u8 changed = HISTORY_NOTHING;
    bool done = false;
    forget_touched();
    HistoryStep* moved = &to->items[to->count - 1];
    switch (step.kind) {
    case STEP_ROWS:
        done = swap_rows(moved);
        changed = HISTORY_CHANGED_ROWS;
        break;
    case STEP_REMOVAL:
        done = moved->holds_rows ? reinsert_rows(moved) : take_rows_again(moved);
        changed = HISTORY_CHANGED_LIST;
        break;
    case STEP_ORDER:
        done = swap_order(moved);
        changed = HISTORY_CHANGED_ORDER;
        break;
    }
    if (!done) {
        to->count--;
        return HISTORY_NOTHING;
    }
    from->count--;
    moved = &to->items[to->count - 1];
    moved->bytes = step_bytes(moved);
    if (clear_after_step) {
        clear_after_step = false;
        history_clear();
    }
    return changed;
}

u8 history_undo() { return step_across(&undo_stack, &redo_stack); }
u8 history_redo() { return step_across(&redo_stack, &undo_stack); }

// ---------------------------------------------------------------------------
// Memory

static i64 step_bytes(const HistoryStep* s) {
    i64 bytes = (i64)sizeof(HistoryStep);
    switch (s->kind) {
    case STEP_ROWS:
        for (i32 i = 0; i < s->count; i++) bytes += (i64)sizeof(StrBuf) + s->blocks[i].cap + 1;
        break;
    case STEP_REMOVAL:
        bytes += (i64)s->count * (i64)(sizeof(FileEntry) + 2 * sizeof(i32));
        if (s->holds_rows) {
            for (i32 i = 0; i < s->count; i++) {
                const FileEntry& e = s->removed[i];
                // Borrowed text (cap < 0) is the shared blocks', not the step's.
                const StrBuf* texts[] = {&e.original_name, &e.current_name, &e.new_name};
                for (const StrBuf* t : texts) bytes += t->cap >= 0 ? t->cap + 1 : 0;
                bytes += (i64)e.selections.capacity * (i64)sizeof(Selection);
            }
        }
        break;
    case STEP_ORDER:
        bytes += (i64)s->count * (i64)sizeof(i32);
        break;
    }
    return bytes;
}

i64 history_bytes() {
    i64 bytes = 0;
    for (i32 i = 0; i < undo_stack.count; i++) bytes += undo_stack.items[i].bytes;
    for (i32 i = 0; i < redo_stack.count; i++) bytes += redo_stack.items[i].bytes;
    return bytes;
}
