// entries.cpp - owned strings, growable arrays, selections and the file list.
//
// Strings grow from 32 bytes (or the next power of two) by doubling below
// 8 MiB and by 8 MiB above; arrays double, or grow by 8 MiB worth of elements
// once larger than that. When memory cannot be had, a string or array is left
// exactly as it was.
#include <stdlib.h>
#include <string.h>

#include "rename/entries.h"

#include "base/name_match.h"
#include "base/names.h"
#include "base/tuning.h"
#include "rename/companions.h"
#include "rename/messages.h"
#include "rename/row_index.h"

EntryList entry_list;
i32 entry_counter;

static const i64 GROW_STEP = 0x800000;  // 8 MiB
static const i64 SHORT_TEXT = 256;

// ---------------------------------------------------------------------------
// Shared text
//
// A row's three names start out borrowed from blocks of text written once:
// a million rows hold each name once, not three times (their folders are in
// the table of folders below, once each). A
// borrowed string (cap STRBUF_BORROWED) is never written through: the strbuf_
// functions give it a block of its own first. Each block counts the strings
// that borrow from it. Rows are edited on the worker threads (typing into
// every row), so the counts change atomically there; blocks are freed only on
// the window's thread, once their count is 0 (sweep_text_blocks). A block
// counts in pieces of its bytes, each on a cache line of its own: the first
// keystroke into a million rows gives each its own copy, and sixteen threads
// taking turns at one count would wait for each other for most of it.

enum { TEXT_COUNT_BYTES = 32768 };  // the text one count is for: about a piece of typing's rows
struct TextCount {
    i64 borrowers;
    i64 apart[7];  // the next count 64 bytes on
};

struct TextBlock {
    char* bytes;
    i64 used, size;
    TextCount* counts;  // one per TEXT_COUNT_BYTES of bytes, by where a string starts
};

static i64 text_counts_of(i64 size) { return (size + TEXT_COUNT_BYTES - 1) / TEXT_COUNT_BYTES; }
static i64* text_count(TextBlock* b, const char* p) { return &b->counts[(p - b->bytes) / TEXT_COUNT_BYTES].borrowers; }
static bool text_borrowed(const TextBlock& b) {
    for (i64 k = 0; k < text_counts_of(b.size); k++)
        if (b.counts[k].borrowers > 0) return true;
    return false;
}

struct TextBlocks {
    i32 count;
    i32 capacity;
    TextBlock* items;  // in the order of their addresses
    char* filling;     // the block new text goes into, or null
    u8 idle;           // some count reached 0 since the last sweep
};

static TextBlocks text_blocks;
static const i64 TEXT_BLOCK_SIZE = 0x100000;  // 1 MiB: the system's pages, handed back whole
static char empty_text[1];                    // what a cleared borrowed string points at

static TextBlock* text_block_of(const char* p) {
    i32 lo = 0, hi = text_blocks.count;  // the first block past p
    while (lo < hi) {
        const i32 mid = (lo + hi) / 2;
        if (text_blocks.items[mid].bytes <= p) lo = mid + 1;
        else hi = mid;
    }
    if (lo == 0) return nullptr;
    TextBlock* b = &text_blocks.items[lo - 1];
    return p < b->bytes + b->size ? b : nullptr;
}

// Copies n bytes and a 0 into the block being filled (a new one when they do
// not fit) and counts `borrowers` strings borrowing them. Null without memory.
static char* store_text(const char* bytes, i64 n, i64 borrowers) {
    TextBlock* b = text_blocks.filling ? text_block_of(text_blocks.filling) : nullptr;
    if (!b || b->size - b->used < n + 1) {
        const i64 size = n + 1 > TEXT_BLOCK_SIZE ? n + 1 : TEXT_BLOCK_SIZE;
        if (size > 0xFFFFFFFFll) return nullptr;
        TextBlock fresh = {(char*)os_alloc((u32)size), 0, size,
                           (TextCount*)os_alloc_zeroed((u32)(text_counts_of(size) * (i64)sizeof(TextCount)))};
        const i32 before = text_blocks.count;
        if (fresh.bytes && fresh.counts) array_push(&text_blocks, (i32)sizeof fresh, &fresh);
        if (text_blocks.count == before) {
            if (fresh.bytes) os_free(fresh.bytes);
            if (fresh.counts) os_free(fresh.counts);
            return nullptr;
        }
        i32 at = before;
        for (; at > 0 && text_blocks.items[at - 1].bytes > fresh.bytes; at--)
            text_blocks.items[at] = text_blocks.items[at - 1];
        text_blocks.items[at] = fresh;
        text_blocks.filling = fresh.bytes;
        b = &text_blocks.items[at];
    }
    char* at = b->bytes + b->used;
    if (n > 0) memcpy(at, bytes, (size_t)n);
    at[n] = 0;
    b->used += n + 1;
    *text_count(b, at) += borrowers;
    return at;
}

static void borrow_text(const char* p) {
    TextBlock* b = text_block_of(p);
    if (b) __atomic_add_fetch(text_count(b, p), 1, __ATOMIC_RELAXED);
}

static void release_text(const char* p) {
    if (p == empty_text) return;
    TextBlock* b = text_block_of(p);
    if (b && __atomic_sub_fetch(text_count(b, p), 1, __ATOMIC_RELAXED) == 0)
        __atomic_store_n(&text_blocks.idle, (u8)1, __ATOMIC_RELAXED);
}

// Frees the blocks nothing borrows from any more. Window thread only, with
// no worker task running.
static void sweep_text_blocks() {
    if (!text_blocks.idle) return;
    text_blocks.idle = 0;
    i32 out = 0;
    for (i32 i = 0; i < text_blocks.count; i++) {
        TextBlock b = text_blocks.items[i];
        if (text_borrowed(b)) {
            text_blocks.items[out++] = b;
            continue;
        }
        if (b.bytes == text_blocks.filling) text_blocks.filling = nullptr;
        os_free(b.bytes);
        os_free(b.counts);
    }
    text_blocks.count = out;
}

static StrBuf borrowed(char* data, i64 len) { return StrBuf{len, data, STRBUF_BORROWED}; }

// ---------------------------------------------------------------------------
// Strings

StrBuf strbuf_from_bytes(i64 n, const void* bytes) {
    StrBuf s = {0, nullptr, 0};
    if (n < 0) n = 0;
    i64 cap = 32;
    while (cap < n) cap *= 2;
    if (cap + 1 > 0xFFFFFFFFll) return s;
    s.data = (char*)os_alloc((u32)(cap + 1));
    if (!s.data) return s;
    s.cap = cap;
    if (n > 0 && bytes) {
        memcpy(s.data, bytes, (size_t)n);
        s.len = n;
    }
    s.data[s.len] = 0;
    return s;
}

// A borrowed string's own copy with room for `more` bytes: the room rounded
// so that the block fills the allocator's chunk (8 bytes of header, 16-byte
// steps), which leaves a few bytes for typing at no cost.
static bool unshare(StrBuf* s, i64 more) {
    if (s->cap != STRBUF_BORROWED) return true;
    i64 cap = 7;
    while (cap < s->len + more) cap += 16;
    if (cap + 1 > 0xFFFFFFFFll) return false;
    char* data = (char*)os_alloc((u32)(cap + 1));
    if (!data) return false;
    if (s->len > 0) memcpy(data, s->data, (size_t)s->len);
    data[s->len] = 0;
    release_text(s->data);
    s->data = data;
    s->cap = cap;
    return true;
}

bool strbuf_unshare(StrBuf* s, i64 more) { return unshare(s, more > 0 ? more : 0); }

void strbuf_share(StrBuf* to, const StrBuf& from) {
    if (to == &from) return;
    if (from.cap == STRBUF_BORROWED) {
        borrow_text(from.data);  // first: `to` may be the block's last other borrower
        strbuf_free(to);
        *to = from;
        return;
    }
    strbuf_clear(to);
    strbuf_append(to, from.len, from.data);
}

void strbuf_append(StrBuf* s, i64 n, const void* bytes) {
    if (n < 1) return;
    if (!unshare(s, n)) return;
    if (s->cap < s->len + n || !s->data) {
        // A string whose block could not be had starts over at 32 bytes
        // (doubling a capacity of 0 would never end).
        i64 cap = s->data && s->cap > 0 ? s->cap : 32;
        if (s->len + n < SHORT_TEXT) {
            // A short text (a name) grows to the allocator's chunk that
            // leaves a few bytes over for typing on: doubling would waste a
            // third of each of a million names.
            cap = 7;
            while (cap < s->len + n + 8) cap += 16;
        }
        while (cap < s->len + n) {
            if (cap < GROW_STEP) cap *= 2;
            else cap += GROW_STEP;
        }
        if (cap + 1 > 0xFFFFFFFFll) return;
        char* data = s->data ? (char*)os_realloc(s->data, (u32)(cap + 1)) : (char*)os_alloc((u32)(cap + 1));
        if (!data) return;
        s->data = data;
        s->cap = cap;
    }
    if (bytes) memcpy(s->data + s->len, bytes, (size_t)n);
    s->len += n;
    s->data[s->len] = 0;
}

void strbuf_clear(StrBuf* s) {
    if (s->cap == STRBUF_BORROWED) {
        release_text(s->data);
        *s = borrowed(empty_text, 0);
        return;
    }
    s->len = 0;
    if (s->data) s->data[0] = 0;
}

void strbuf_free(StrBuf* s) {
    if (s->cap == STRBUF_BORROWED) release_text(s->data);
    else if (s->data) os_free(s->data);
    s->data = nullptr;
    s->len = 0;
    s->cap = 0;
}

// ---------------------------------------------------------------------------
// Arrays

void array_push(void* list, i32 element_size, const void* element) {
    ArrayHeader* a = (ArrayHeader*)list;
    if (element_size < 1) return;
    if (a->count >= a->capacity || !a->items) {
        i64 capacity = a->items && a->capacity > 0 ? a->capacity : 1;
        while (a->count >= capacity) {
            if ((i64)element_size * capacity > 0x7FFFFF) {
                i64 step = GROW_STEP / element_size;
                capacity += step > 0 ? step : 1;  // elements larger than 8 MiB
            } else {
                capacity *= 2;
            }
        }
        i64 bytes = (i64)element_size * capacity;
        if (capacity > 0x7FFFFFFF || bytes > 0xFFFFFFFFll) return;
        void* items = a->items ? os_realloc(a->items, (u32)bytes) : os_alloc((u32)bytes);
        if (!items) return;
        a->items = items;
        a->capacity = (i32)capacity;
    }
    memcpy((char*)a->items + (i64)a->count * element_size, element, (size_t)element_size);
    a->count++;
}

void array_remove_range(void* list, i32 element_size, i32 start, i32 n) {
    ArrayHeader* a = (ArrayHeader*)list;
    if (start >= a->count) return;
    if (start < 0) {
        n += start;
        start = 0;
    }
    if (n < 1) return;
    if ((i64)start + n < a->count) {
        char* base = (char*)a->items;
        memmove(base + (i64)start * element_size, base + ((i64)start + n) * element_size,
                (size_t)(a->count - start - n) * element_size);
        a->count -= n;
    } else {
        a->count = start;
    }
}

// ---------------------------------------------------------------------------
// Selections

// The slots of rows' first selections, in chunks of 65,536 (512 KiB) made at
// the first selection of a row they hold, on whichever thread it is: two
// threads that make one chunk at once keep the first and the other gives its
// own back. A chunk's pages cost memory only once rows of theirs have
// selections. Chunks stay for the run: a slot belongs to its id for good
// (the history keeps removed rows and puts them back).
static const i32 SLOT_CHUNK_BITS = 16;
static Selection* slot_chunks[(i64)1 << (31 - SLOT_CHUNK_BITS)];

static Selection* slot_of(i32 id) {
    Selection** chunk = &slot_chunks[id >> SLOT_CHUNK_BITS];
    Selection* slots = __atomic_load_n(chunk, __ATOMIC_ACQUIRE);
    if (!slots) {
        Selection* fresh = (Selection*)os_alloc((u32)sizeof(Selection) << SLOT_CHUNK_BITS);
        if (!fresh) return nullptr;
        if (__atomic_compare_exchange_n(chunk, &slots, fresh, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) slots = fresh;
        else os_free((void*)fresh);  // another thread's is in place
    }
    return slots + (id & (((i32)1 << SLOT_CHUNK_BITS) - 1));
}

void entry_add_selection(FileEntry* entry, Selection s) {
    SelectionList* list = &entry->selections;
    if (list->capacity == 0 && entry->id > 0) {
        Selection* slot = slot_of(entry->id);
        if (slot) {
            list->items = slot;
            list->capacity = 1;
        }
    }
    selection_list_push(list, s);
}

void selection_list_push(SelectionList* list, Selection s) {
    if (list->count >= list->capacity || !list->items) {
        i64 capacity = list->capacity >= 2 && list->items ? 2 * (i64)list->capacity : 2;
        if (capacity > 0x7FFFFFFF || capacity * (i64)sizeof(Selection) > 0xFFFFFFFFll) return;
        const u32 bytes = (u32)(capacity * (i64)sizeof(Selection));
        Selection* items;
        if (list->capacity >= 2 && list->items) {
            items = (Selection*)os_realloc((void*)list->items, bytes);
        } else {
            // From nothing or from a slot: the slot's selection comes along, the slot stays its row's.
            items = (Selection*)os_alloc(bytes);
            if (items && list->count > 0) memcpy(items, list->items, (size_t)list->count * sizeof(Selection));
        }
        if (!items) return;
        list->items = items;
        list->capacity = (i32)capacity;
    }
    list->items[list->count++] = s;
}

void selection_list_free(SelectionList* list) {
    if (list->capacity >= 2 && list->items) os_free((void*)list->items);
    *list = SelectionList{0, 0, nullptr};
}

static i32 sel_lo(Selection s) { return s.anchor < s.caret ? s.anchor : s.caret; }
static i32 sel_hi(Selection s) { return s.anchor < s.caret ? s.caret : s.anchor; }

// One selection while the list is sorted: its span and where it stood.
struct SortedSelection {
    i32 lo, hi;
    i32 order;    // index in the list before sorting
    u8 backward;  // caret before anchor
};

static int compare_sorted_selections(const void* pa, const void* pb) {
    const SortedSelection* a = (const SortedSelection*)pa;
    const SortedSelection* b = (const SortedSelection*)pb;
    if (a->lo != b->lo) return a->lo < b->lo ? -1 : 1;
    return a->order < b->order ? -1 : (a->order > b->order ? 1 : 0);
}

// Sorting and one pass of merging keep a row with many selections (a search
// of "a" in a long name) n log n; the common case, a list that is already in
// order with gaps between its selections, is one pass with no copy.
void selections_normalize(FileEntry* entry) {
    SelectionList* list = &entry->selections;
    const i32 n = list->count;
    bool in_order = true;
    for (i32 i = 1; i < n && in_order; i++) in_order = sel_hi(list->items[i - 1]) < sel_lo(list->items[i]);
    if (in_order) return;

    SortedSelection* tmp = (SortedSelection*)os_alloc((u32)((i64)n * (i64)sizeof(SortedSelection)));
    if (!tmp) return;  // left as it is: every edit still reads an unmerged list correctly
    for (i32 i = 0; i < n; i++) {
        Selection s = list->items[i];
        tmp[i] = SortedSelection{sel_lo(s), sel_hi(s), i, (u8)(s.caret < s.anchor ? 1 : 0)};
    }
    qsort(tmp, (size_t)n, sizeof(SortedSelection), compare_sorted_selections);
    // Closed intervals: touching ranges and edge carets merge too. A merged
    // selection keeps the direction of its member that came first in the list.
    i32 out = 0;
    SortedSelection cur = tmp[0];
    for (i32 i = 1; i <= n; i++) {
        if (i < n && tmp[i].lo <= cur.hi) {
            if (tmp[i].hi > cur.hi) cur.hi = tmp[i].hi;
            if (tmp[i].order < cur.order) {
                cur.order = tmp[i].order;
                cur.backward = tmp[i].backward;
            }
            continue;
        }
        list->items[out++] = cur.backward ? Selection{cur.hi, cur.lo} : Selection{cur.lo, cur.hi};
        if (i < n) cur = tmp[i];
    }
    list->count = out;
    os_free(tmp);
}

// ---------------------------------------------------------------------------
// The file list

void entry_list_init() {
    entry_list.count = 0;
    entry_list.items = (FileEntry*)os_alloc(128 * sizeof(FileEntry));
    entry_list.capacity = entry_list.items ? 128 : 0;
}

static bool bytes_equal(Str s, const char* bytes, i64 n) {
    return s.len == n && (n == 0 || memcmp(s.data, bytes, (size_t)n) == 0);
}
static bool bytes_equal(const StrBuf& s, const char* bytes, i64 n) { return bytes_equal(str_of(s), bytes, n); }

// ---------------------------------------------------------------------------
// The folders

static char no_path[1];
static Folder first_folders[1] = {{{0, no_path, 0}, 0, 0, 0}};
FolderTable folder_table = {1, 0, first_folders};  // capacity 0: items is not a block of its own yet

static RowIndex folders_by_path;  // positions in folder_table, by the path's hash
static i32 folder_found_last;     // the one found last: the rows of a folder come one after another

static u32 path_hash(Str path) { return row_hash_end(row_hash_bytes(row_hash_begin(), path.data, path.len, false)); }

static bool folder_is(const Folder& f, Str path, u8 case_sensitive, u8 windows_names, u8 fold_rule) {
    return f.case_sensitive == case_sensitive && f.windows_names == windows_names && f.fold_rule == fold_rule &&
           f.path.len == path.len && (path.len == 0 || memcmp(f.path.data, path.data, (size_t)path.len) == 0);
}

i32 folder_find(Str path, u8 case_sensitive, u8 windows_names, u8 fold_rule) {
    if (path.len < 0) return -1;
    if (folder_is(folder_table.items[folder_found_last], path, case_sensitive, windows_names, fold_rule))
        return folder_found_last;
    const u32 hash = path_hash(path);
    auto same = [&](i32 k) { return folder_is(folder_table.items[k], path, case_sensitive, windows_names, fold_rule); };
    i32 k = same(0) ? 0 : row_index_find(&folders_by_path, hash, same);
    if (k < 0) {
        if (folder_table.count >= folder_table.capacity) {
            // The first entry is static: the table gets a block of its own at its first growth.
            const i64 capacity = folder_table.capacity ? 2 * (i64)folder_table.capacity : 16;
            if (capacity * (i64)sizeof(Folder) > 0xFFFFFFFFll) return -1;
            Folder* items = (Folder*)os_alloc((u32)(capacity * (i64)sizeof(Folder)));
            if (!items) return -1;
            memcpy(items, folder_table.items, (size_t)folder_table.count * sizeof(Folder));
            if (folder_table.capacity) os_free(folder_table.items);
            folder_table.items = items;
            folder_table.capacity = (i32)capacity;
        }
        Folder f = {strbuf_from_bytes(path.len, path.data), case_sensitive, windows_names, fold_rule};
        if (!f.path.data) return -1;
        if (!row_index_add(&folders_by_path, hash, folder_table.count)) {
            strbuf_free(&f.path);
            return -1;
        }
        k = folder_table.count++;
        folder_table.items[k] = f;
    }
    folder_found_last = k;
    return k;
}

bool entry_set_folder_rules(FileEntry* e, u8 case_sensitive, u8 windows_names, u8 fold_rule) {
    const i32 k = folder_find(entry_directory(*e), case_sensitive, windows_names, fold_rule);
    if (k < 0) return false;
    e->folder = (u32)k;
    return true;
}

static bool add_row(Str directory, Str name, u8 case_sensitive, u8 windows_names, u8 fold_rule) {
    sweep_text_blocks();
    if (directory.len < 0 || name.len < 0) return false;
    FileEntry entry;
    memset(&entry, 0, sizeof entry);
    const i32 folder = folder_find(directory, case_sensitive, windows_names, fold_rule);
    if (folder < 0) return false;
    entry.folder = (u32)folder;
    // The current and the new name share the original's text until an
    // Apply or an edit gives them their own.
    char* text = store_text(name.data, name.len, 3);
    if (!text) return false;
    entry.original_name = entry.current_name = entry.new_name = borrowed(text, name.len);
    entry.id = ++entry_counter;
    const i32 before = entry_list.count;
    array_push(&entry_list, (i32)sizeof(FileEntry), &entry);
    if (entry_list.count > before) return true;
    entry_free(&entry);  // no room: drop it whole
    return false;
}

bool entry_list_add(Str directory, Str name) { return add_row(directory, name, 0, 0, 0); }

void entry_free(FileEntry* entry) {
    strbuf_free(&entry->original_name);
    strbuf_free(&entry->current_name);
    strbuf_free(&entry->new_name);
    selection_list_free(&entry->selections);
    entry->parked_count = 0;
    entry_free_companions(entry);
}

void entry_free_companions(FileEntry* entry) {
    CompanionList* list = entry->companions;
    if (!list) return;
    for (i32 i = 0; i < list->count; i++) strbuf_free(&list->items[i].name);
    if (list->items) os_free(list->items);
    os_free(list);
    entry->companions = nullptr;
}

bool entry_add_companion(FileEntry* entry, const Companion& c) {
    if (!entry->companions) {
        entry->companions = (CompanionList*)os_alloc_zeroed((u32)sizeof(CompanionList));
        if (!entry->companions) return false;
    }
    const i32 before = entry->companions->count;
    array_push(entry->companions, (i32)sizeof c, &c);
    if (entry->companions->count > before) return true;
    if (before == 0) entry_free_companions(entry);
    return false;
}

void entry_list_remove_rows(i32 start, i32 n) {
    if (start < 0) {
        n += start;
        start = 0;
    }
    if (start >= entry_list.count || n < 1) return;
    if (n > entry_list.count - start) n = entry_list.count - start;
    for (i32 i = start; i < start + n; i++) entry_free(&entry_list.items[i]);
    array_remove_range(&entry_list, (i32)sizeof(FileEntry), start, n);
    sweep_text_blocks();
}

static u32 file_hash(const char* directory, i64 directory_len, const char* name, i64 name_len) {
    u64 h = row_hash_bytes(row_hash_begin(), directory, directory_len, false);
    return row_hash_end(row_hash_bytes(h, name, name_len, false));
}

// Every row by its file's identity, or by (directory, current name) while its
// identity is not known; rebuilt at each drop (rows change names, order and
// number between drops in too many places to keep it current, and one pass
// over the list costs far less than the drop's existence tests) and freed
// after it: at a million rows it is 16 MiB that nothing reads until the next.
static RowIndex known_files;

static u32 known_hash(const FileEntry& e) {
    if (os_file_id_known(e.file)) return row_hash_identity(e.file);
    const Str d = entry_directory(e);
    return file_hash(d.data, d.len, e.current_name.data, e.current_name.len);
}

// The existence tests of a drop, spread over the worker threads in pieces of
// this many paths: for a large drop they are most of the wait.
static const i32 EXISTS_PIECE = 256;

// A dropped path names a row when it leads to a regular file; the row's file
// is the entry at that name itself (a link, when it is one), which is what a
// move renames. The name is looked up in its folder, held open while the
// paths of one folder follow each other; a path that does not fit a path
// buffer is none (no file operation is handed a path that was cut).
static bool test_dropped_path(OsFolder* folder, const char* path, OsFileId* id) {
    const i64 len = (i64)strlen(path);
    if (len > OS_PATH_CAPACITY - 1) return false;
    i64 split = len;
    while (split > 0 && path[split - 1] != '/') split--;
    os_reopen_folder(folder, Str{split, path});
    return os_name_is_file(folder, Str{len - split, path + split}, id) != 0;
}

// One step of the look: the paths from `from` on, `count` of them.
struct LookStep {
    DropLook* look;
    i64 from;
    i32 count;
};

static void test_dropped_piece(void* context, i32 piece) {
    const LookStep* step = (const LookStep*)context;
    DropLook* t = step->look;
    OsFolder folder = OS_NO_FOLDER;
    const PieceRange rows = os_piece_range(piece, step->count, EXISTS_PIECE);
    for (i64 i = step->from + rows.begin; i < step->from + rows.end; i++)
        t->exists[i] = test_dropped_path(&folder, t->paths[i], &t->ids[i]);
    os_close_folder(&folder);
}

static void no_look_step(i64) {}
DropLookStep drop_look_step = no_look_step;

// Looks at every path in steps, publishing the count and stopping between
// two steps when the watch asks. Without room for the answers, each path is
// tested in its turn when its row is made (nothing is looked at here).
static void drop_look(DropLook* look, const char* paths, OsWalkWatch* watch) {
    *look = DropLook{};
    if (!paths) return;
    i64 count = 0;
    for (const char* path = paths; *path; path += strlen(path) + 1) count++;
    look->count = count;
    if (count > 0 && count < 0x08000000) {
        look->paths = (const char**)os_alloc((u32)(count * (i64)sizeof(char*)));
        look->exists = look->paths ? (u8*)os_alloc((u32)count) : nullptr;
        look->ids = look->exists ? (OsFileId*)os_alloc((u32)(count * (i64)sizeof(OsFileId))) : nullptr;
    }
    if (!look->ids) {
        look->looked = count;
        return;
    }
    i64 k = 0;
    for (const char* path = paths; *path; path += strlen(path) + 1) look->paths[k++] = path;
    // Pieces of a step are handed out in order and a stop is seen only
    // between steps: what was looked at is always the first paths.
    const i64 step = tuning.look_step_paths > 0 ? tuning.look_step_paths : 1;
    while (look->looked < count) {
        if (watch && watch->stop && os_atomic_load(watch->stop)) break;
        drop_look_step(look->looked);
        LookStep one = {look, look->looked, (i32)(count - look->looked < step ? count - look->looked : step)};
        os_parallel_run(os_piece_count(one.count, EXISTS_PIECE), test_dropped_piece, &one);
        look->looked += one.count;
        if (watch && watch->found) {
            os_atomic_store(watch->found, look->looked);
            const u64 now = os_get_ticks();
            if (os_ticks_to_microseconds(now - watch->last_wake) >= 33000) {
                watch->last_wake = now;
                os_wake_window();
            }
        }
    }
}

static void drop_look_free(DropLook* look) {
    if (look->paths) os_free(look->paths);
    if (look->exists) os_free(look->exists);
    if (look->ids) os_free(look->ids);
    *look = DropLook{};
}

// The folder part of a dropped path with "//" and "/./" taken out, so one
// folder reached by two spellings is one folder for the checks. A leading
// "//" (a network path on Windows) stays. Returns the new length; a folder too
// long for the buffer is left as it is.
static i64 clean_folder(const char* folder, i64 len, char* out) {
    if (len >= OS_PATH_CAPACITY) return -1;
    i64 n = 0;
    for (i64 i = 0; i < len; i++) {
        if (n >= 2 && out[n - 1] == '/' && folder[i] == '/') continue;  // "//" past the start
        if (n >= 2 && out[n - 2] == '/' && out[n - 1] == '.' && folder[i] == '/') {
            n--;  // "/./"
            continue;
        }
        out[n++] = folder[i];
    }
    return n;
}

// One folder reached by two spellings (a link to it, "..", a bind mount) is
// one folder for the checks and for Apply: a folder that is not in the list
// under the spelling dropped takes the spelling it is listed under already,
// found by the folder's identity. The table of spellings is made at a drop's
// first folder that is new by its text: each folder text of the list once,
// with its identity (one look per folder).
struct FolderSpelling {
    StrBuf text;
    OsFileId id;  // all zero when the folder could not be looked at
};

struct FolderSpellings {
    i32 count;
    i32 capacity;
    FolderSpelling* items;
    bool built;
    RowIndex by_text, by_identity;  // positions in items
};

static u32 text_hash(const char* bytes, i64 n) {
    return row_hash_end(row_hash_bytes(row_hash_begin(), bytes, n, false));
}

static bool add_spelling(FolderSpellings* f, const char* dir, i64 dir_len, OsFileId id) {
    FolderSpelling one = {strbuf_from_bytes(dir_len, dir), id};
    const i32 before = f->count;
    array_push(f, (i32)sizeof one, &one);
    if (f->count == before || (dir_len > 0 && !one.text.data)) {
        strbuf_free(&one.text);
        return false;
    }
    return row_index_add(&f->by_text, text_hash(dir, dir_len), before) &&
           (!os_file_id_known(id) || row_index_add(&f->by_identity, row_hash_identity(id), before));
}

static OsFileId folder_identity(const char* dir, i64 dir_len) {
    OsFileId id = {0, 0, 0, 0};
    // The folder's path ends in its separator, so a link to a folder is
    // followed to the folder.
    if (os_path_identity(Str{dir_len, dir}, &id) != OS_PATH_FOLDER) id = OsFileId{0, 0, 0, 0};
    return id;
}

// The spelling to use for a dropped file's folder: the folder's own, or the
// one the same folder has in the list already. Null when the table cannot be
// had (the folder then keeps its spelling).
static const StrBuf* folder_spelling(FolderSpellings* f, const char* dir, i64 dir_len) {
    if (!f->built) {
        f->built = true;
        // Few folders as a rule; the tables grow when there are more.
        if (!row_index_reset(&f->by_text, 16) || !row_index_reset(&f->by_identity, 16)) return nullptr;
        for (i32 i = 0; i < entry_list.count; i++) {
            const Str d = entry_directory(entry_list.items[i]);
            if (i > 0 && bytes_equal(entry_directory(entry_list.items[i - 1]), d.data, d.len)) continue;
            auto same_text = [&](i32 k) { return bytes_equal(f->items[k].text, d.data, d.len); };
            if (row_index_find(&f->by_text, text_hash(d.data, d.len), same_text) >= 0) continue;
            if (!add_spelling(f, d.data, d.len, folder_identity(d.data, d.len))) return nullptr;
        }
    }
    if (f->by_text.capacity == 0) return nullptr;
    auto same_text = [&](i32 k) { return bytes_equal(f->items[k].text, dir, dir_len); };
    i32 k = row_index_find(&f->by_text, text_hash(dir, dir_len), same_text);
    if (k >= 0) return &f->items[k].text;
    const OsFileId id = folder_identity(dir, dir_len);
    if (os_file_id_known(id)) {
        auto same_folder = [&](i32 j) { return os_file_id_equal(f->items[j].id, id); };
        k = row_index_find(&f->by_identity, row_hash_identity(id), same_folder);
        if (k >= 0) return &f->items[k].text;
    }
    if (!add_spelling(f, dir, dir_len, id)) return nullptr;
    return &f->items[f->count - 1].text;
}

// Empties the table for the next drop; its hash tables keep their blocks.
static void free_spellings(FolderSpellings* f) {
    for (i32 i = 0; i < f->count; i++) strbuf_free(&f->items[i].text);
    if (f->items) os_free(f->items);
    f->count = f->capacity = 0;
    f->items = nullptr;
    f->built = false;
}

i64 drop_too_long;

// The rows of the paths a look has looked at, in their order: each that
// names a regular file not in the list yet becomes a row. Returns how many
// were skipped because they name none (with not_files given, those are
// appended to it); counts the too long ones in drop_too_long.
static i64 make_dropped_rows(const char* paths, const DropLook* look, OsPathList* not_files) {
    if (!paths) return 0;
    const i64 path_count = look->looked;
    const OsFileId* ids = look->ids;
    i64 rows = entry_list.count + path_count;
    // Without the table every path is compared with every row, as before.
    bool indexed = rows < 0x3FFFFFFF && row_index_reset(&known_files, (i32)rows);
    bool any_unknown = false;  // rows known only by their path
    for (i32 i = 0; i < entry_list.count; i++) {
        const FileEntry& e = entry_list.items[i];
        if (!os_file_id_known(e.file)) any_unknown = true;
        if (indexed) indexed = row_index_add(&known_files, known_hash(e), i);
    }

    char folder[OS_PATH_CAPACITY];
    OsFolder tested_in = OS_NO_FOLDER;  // without the table of answers
    static FolderSpellings spellings;
    StrBuf last_folder = strbuf_from_bytes(0, nullptr);  // as dropped, cleaned, for the spelling below
    const StrBuf* spelling = nullptr;
    StrBuf case_folder = strbuf_from_bytes(0, nullptr);  // the folder case_sensitive answers for
    bool case_sensitive = false, case_known = false;
    u8 windows_names = 0;
    u8 fold_rule = 0;
    i64 k = -1;
    i64 skipped = 0;
    for (const char* path = paths; *path && k + 1 < path_count; path += strlen(path) + 1) {
        k++;
        i64 len = (i64)strlen(path);
        OsFileId id = {0, 0, 0, 0};
        bool usable;
        if (ids) {
            usable = look->exists[k] != 0;
            id = ids[k];
        } else {
            usable = test_dropped_path(&tested_in, path, &id);
        }
        if (!usable) {
            skipped++;
            if (not_files) os_path_list_add(not_files, Str{len, path});
            if (len > OS_PATH_CAPACITY - 1) drop_too_long++;
            continue;
        }

        i64 split = len;
        while (split > 0 && path[split - 1] != '/') split--;
        const char* name = path + split;
        i64 name_len = len - split;
        const char* dir = path;
        i64 dir_len = clean_folder(path, split, folder);
        if (dir_len >= 0) dir = folder;
        else dir_len = split;
        // The paths of a drop come folder by folder: one look per folder.
        if (!spelling || !bytes_equal(last_folder, dir, dir_len)) {
            strbuf_clear(&last_folder);
            strbuf_append(&last_folder, dir_len, dir);
            spelling = folder_spelling(&spellings, dir, dir_len);
        }
        if (spelling) {
            dir = spelling->data ? spelling->data : "";
            dir_len = spelling->len;
        }

        auto same_file = [&](i32 row) {
            const FileEntry& e = entry_list.items[row];
            return os_file_id_known(e.file) && os_file_id_equal(e.file, id);
        };
        auto same_path = [&](i32 row) {
            const FileEntry& e = entry_list.items[row];
            return !os_file_id_known(e.file) && bytes_equal(entry_directory(e), dir, dir_len) &&
                   bytes_equal(e.current_name, name, name_len);
        };
        u32 hash = row_hash_identity(id);
        bool known = false;
        if (indexed) {
            known =
                row_index_find(&known_files, hash, same_file) >= 0 ||
                (any_unknown && row_index_find(&known_files, file_hash(dir, dir_len, name, name_len), same_path) >= 0);
        } else {
            for (i32 i = 0; i < entry_list.count && !known; i++) known = same_file(i) || same_path(i);
        }
        if (known) continue;

        // One look per folder: the paths of a drop come folder by folder.
        if (!case_known || !bytes_equal(case_folder, dir, dir_len)) {
            case_known = true;
            strbuf_clear(&case_folder);
            strbuf_append(&case_folder, dir_len, dir);
            u8 rules = os_folder_name_rules(Str{dir_len, dir}, Str{name_len, name});
            fold_rule = rules & OS_NAMES_FOLD_CASE;
            case_sensitive = fold_rule == 0;
            windows_names = (rules & OS_NAMES_WINDOWS) ? 1 : 0;
        }
        const i32 before = entry_list.count;
        if (!add_row(Str{dir_len, dir}, Str{name_len, name}, case_sensitive ? 1 : 0, windows_names, fold_rule))
            continue;
        entry_list.items[before].file = id;
        if (indexed) indexed = row_index_add(&known_files, hash, before);
    }
    os_close_folder(&tested_in);
    row_index_free(&known_files);
    strbuf_free(&case_folder);
    strbuf_free(&last_folder);
    free_spellings(&spellings);
    return skipped;
}

i64 add_dropped_files(const char* paths, OsPathList* not_files) {
    drop_too_long = 0;
    DropLook look;
    drop_look(&look, paths, nullptr);
    const i64 skipped = make_dropped_rows(paths, &look, not_files);
    drop_look_free(&look);
    return skipped;
}

// A folder's files come from the system in no useful order: each folder's
// files by the bytes of their names, the folders by their paths, so that rows
// added from a tree have the order a file manager shows and every folder's
// files stay together (one look per folder when they become rows).
static int compare_walked(const void* pa, const void* pb) {
    const char* a = *(const char* const*)pa;
    const char* b = *(const char* const*)pb;
    const char* a_name = strrchr(a, '/');
    const char* b_name = strrchr(b, '/');
    const size_t a_dir = a_name ? (size_t)(a_name - a) : 0, b_dir = b_name ? (size_t)(b_name - b) : 0;
    const int d = memcmp(a, b, a_dir < b_dir ? a_dir : b_dir);
    if (d != 0) return d;
    if (a_dir != b_dir) return a_dir < b_dir ? -1 : 1;
    // Within a folder, the names as a file manager lists them (img2 before img10).
    return natural_compare(Str{(i64)strlen(a + a_dir), a + a_dir}, Str{(i64)strlen(b + b_dir), b + b_dir});
}

static void sort_walked_paths(OsPathList* list) {
    if (list->count < 2 || list->count > 0x0FFFFFFF) return;
    const char** order = (const char**)os_alloc((u32)(list->count * (i64)sizeof(char*)));
    char* sorted = order ? (char*)os_alloc((u32)list->size) : nullptr;
    if (sorted) {
        i64 k = 0;
        for (const char* path = list->paths; *path; path += strlen(path) + 1) order[k++] = path;
        qsort(order, (size_t)k, sizeof(char*), compare_walked);
        char* at = sorted;
        for (i64 i = 0; i < k; i++) {
            const size_t n = strlen(order[i]) + 1;
            memcpy(at, order[i], n);
            at += n;
        }
        *at = 0;
        memcpy(list->paths, sorted, (size_t)list->size);
    }
    if (order) os_free(order);
    if (sorted) os_free(sorted);  // without the room, the walk's order stays
}

DropLister drop_lister = os_list_folder_files;

bool drop_begin(DropWalk* walk, const char* paths, u8 recursive) {
    *walk = DropWalk{};
    walk->first = entry_list.count;
    walk->recursive = recursive;
    if (!paths || !*paths) return false;
    // The paths are copied: the drop's own go with its event.
    i64 size = 1, count = 0;
    for (const char* path = paths; *path; path += strlen(path) + 1) {
        size += (i64)strlen(path) + 1;
        count++;
    }
    if (size > 0x7FFFFFF0) return false;
    walk->dropped.paths = (char*)os_alloc((u32)size);
    if (!walk->dropped.paths) return false;
    memcpy(walk->dropped.paths, paths, (size_t)size);
    walk->dropped.size = walk->dropped.capacity = size;
    walk->dropped.count = count;
    return true;
}

// The look's watch counts from 0 for each list of paths.
static void look_at(DropWalk* walk, DropLook* look, const char* paths, i64 count, OsWalkWatch* watch) {
    if (watch && watch->found) os_atomic_store(watch->found, 0);
    os_atomic_store(&walk->total, count);
    os_atomic_store(&walk->phase, DROP_LOOKING);
    drop_look(look, paths, watch);
    if (look->looked < look->count) walk->result.stopped = OS_WALK_STOPPED;
}

void drop_walk(DropWalk* walk, OsWalkWatch* watch) {
    DropResult& result = walk->result;
    look_at(walk, &walk->dropped_look, walk->dropped.paths, walk->dropped.count, watch);
    // What is no file may be a folder: only those are walked, so a drop of
    // files costs no more than the look at them.
    const DropLook& dropped = walk->dropped_look;
    OsFolder tested_in = OS_NO_FOLDER;  // without room for the look's answers
    i64 k = 0;
    for (const char* path = walk->dropped.paths; k < dropped.looked; path += strlen(path) + 1, k++) {
        OsFileId id;
        if (dropped.ids ? dropped.exists[k] != 0 : test_dropped_path(&tested_in, path, &id)) continue;
        result.skipped++;
        os_path_list_add(&walk->not_files, Str{(i64)strlen(path), path});
    }
    os_close_folder(&tested_in);
    if (result.stopped != OS_WALK_DONE) return;
    if (watch && watch->found) os_atomic_store(watch->found, 0);
    os_atomic_store(&walk->phase, DROP_WALKING);
    OsPathList& walked = walk->walked;
    for (const char* path = walk->not_files.paths; path && *path; path += strlen(path) + 1) {
        if (result.stopped != OS_WALK_DONE) break;
        const i64 before_walk = walked.count;
        // Asked to stop between two folders: the next is not entered.
        if (watch && watch->stop && os_atomic_load(watch->stop)) {
            result.stopped = OS_WALK_STOPPED;
            walk->stopped_in = path;
            break;
        }
        u8 r = drop_lister(Str{(i64)strlen(path), path}, walk->recursive, DROP_FOLDER_FILE_LIMIT, &walked,
                           &result.left_out, watch);
        if (watch && watch->found) os_atomic_store(watch->found, walked.count);
        if (r == OS_WALK_NOT_FOLDER) continue;
        result.folders++;
        // A folder that brings no file is counted with the paths that bring none.
        if (walked.count > before_walk) result.skipped--;
        if (r != OS_WALK_DONE) {
            result.stopped = r;
            walk->stopped_in = path;
        }
    }
    if (!walked.paths) return;
    sort_walked_paths(&walked);
    // A walk stopped early keeps the files it found: they are looked at in
    // spite of the stop (a second Cancel has nothing to stop).
    OsWalkWatch counting = {watch ? watch->found : nullptr, nullptr, watch ? watch->last_wake : 0};
    const u8 walk_stopped = result.stopped;
    look_at(walk, &walk->walked_look, walked.paths, walked.count, watch ? &counting : nullptr);
    result.stopped = walk_stopped;
}

DropResult drop_end(DropWalk* walk) {
    DropResult& result = walk->result;
    const OsPathList& walked = walk->walked;
    drop_too_long = 0;
    // The dropped paths that name no file were counted by the walk.
    make_dropped_rows(walk->dropped.paths, &walk->dropped_look, nullptr);
    if (walked.paths) result.skipped += make_dropped_rows(walked.paths, &walk->walked_look, nullptr);
    const DropLook& stopped_look = walk->walked.paths ? walk->walked_look : walk->dropped_look;
    if (const char* stopped_in = walk->stopped_in) {
        const i32 shown = (i32)strlen(stopped_in) > 160 ? 160 : (i32)strlen(stopped_in);
        if (result.stopped == OS_WALK_STOPPED)
            message_postf(MESSAGE_INFO, "Stopped reading folders: the %'lli files found so far were added",
                          (long long)walked.count);
        else if (result.stopped == OS_WALK_LIMIT)
            message_postf(MESSAGE_WARNING, "Stopped at %'i files from folders: the rest of %.*s was not added",
                          (i32)DROP_FOLDER_FILE_LIMIT, shown, stopped_in);
        else
            message_postf(MESSAGE_ERROR, "Out of memory after %'lli files: the rest of %.*s was not added",
                          (long long)walked.count, shown, stopped_in);
        // The path may hold control bytes: the terminal gets the count only.
        os_print("tarnwick: stopped at %'lli files from folders; the rest was not added\n", (long long)walked.count);
    } else if (result.stopped == OS_WALK_STOPPED) {
        message_postf(MESSAGE_INFO, "Stopped adding files after %'lli of %'lli: the rest was not added",
                      (long long)stopped_look.looked, (long long)stopped_look.count);
    }
    drop_look_free(&walk->dropped_look);
    drop_look_free(&walk->walked_look);
    os_path_list_free(&walk->dropped);
    os_path_list_free(&walk->walked);
    os_path_list_free(&walk->not_files);
    find_companions(walk->first);
    const DropResult done = result;
    *walk = DropWalk{};
    return done;
}

DropResult add_dropped_paths(const char* paths, u8 recursive) {
    DropWalk walk;
    if (drop_begin(&walk, paths, recursive)) drop_walk(&walk, nullptr);
    return drop_end(&walk);
}
