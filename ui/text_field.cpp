// text_field.cpp - the keyboard editor: every key acts on every selection of
// every entry of the focused list at once.
//
// The focused list is entry_list while the new-name column has the typing
// focus and search_list (one entry holding the search text) while the search
// field has it (and the palette's field while the palette is open), so one
// set of operations edits them all. With the extensions locked, carets and
// anchors of the file names stay in front of the extension (base/names.h).
// Edits of the rows go through the door (ui/row_edit.h); keys that stand for
// a command (ui/commands.h) run it before any field sees them.
#include "ui/text_field.h"

#include <string.h>

#include "base/geometry.h"
#include "base/names.h"
#include "base/utf8.h"
#include "os/input_state.h"
#include "rename/apply.h"
#include "rename/entries.h"
#include "rename/filter.h"
#include "rename/history.h"
#include "rename/journal.h"
#include "rename/messages.h"
#include "rename/transforms.h"
#include "rename/validate.h"
#include "render/text_columns.h"
#include "ui/actions.h"
#include "ui/chrome.h"
#include "ui/commands.h"
#include "ui/editor.h"
#include "ui/elements.h"
#include "ui/fill_line.h"
#include "ui/row_edit.h"
#include "ui/ui_state.h"

void text_field_reset() { ui.pending_high_surrogate = 0; }

// Bytes a name may never contain: the control characters (the line feed
// only separates pasted lines) and the characters Windows refuses.
static bool is_forbidden_name_byte(u32 c) { return c < 32 || c == 127 || name_char_refused(c); }

// Where the keys may edit a name up to: the stem of a file name while the
// extensions are locked (the search text is no file name), else all of it.
static i32 stem_end(const EntryList* list, const StrBuf* name) {
    return list == &entry_list ? edit_limit(name) : (i32)name->len;
}

// Keeps every selection of a row within its stem before an edit replaces
// them: a selection made some other way (a search) may reach into the
// extension, and typing must never change it.
static void keep_in_stem(const EntryList* list, FileEntry* entry) {
    if (!lock_extensions || list != &entry_list) return;
    const i32 limit = edit_limit(&entry->new_name);
    for (i32 i = 0; i < entry->selections.count; i++) {
        Selection* s = &entry->selections.items[i];
        s->anchor = clamp_i32(s->anchor, 0, limit);
        s->caret = clamp_i32(s->caret, 0, limit);
    }
}

// One character right of p (an invalid byte is a character of its own).
static i32 step_right(const StrBuf* name, i32 p) {
    if (p < 0 || p >= name->len) return p + 1;
    u32 code;
    return p + utf8_next(name->data, name->len, p, &code);
}

// One character left of p, never below 0.
static i32 step_left(const StrBuf* name, i32 p) {
    if (p <= 0) return 0;
    if (p > name->len) return p - 1;
    return (i32)utf8_previous(name->data, name->len, p);
}

static bool separator_at(const StrBuf* name, i32 p) {
    return p >= 0 && p < name->len && is_word_separator((u8)name->data[p]);
}

// Ends before the next separator, or at n.
static i32 word_step_right(const StrBuf* name, i32 p, i32 n) {
    do {
        p = step_right(name, p);
    } while (p < n && !separator_at(name, p));
    return p;
}

// Ends just after the previous separator, or at 0.
static i32 word_step_left(const StrBuf* name, i32 p) {
    p = step_left(name, p);
    while (p > 0 && !separator_at(name, p - 1)) p = step_left(name, p);
    return p;
}

static void repaint_focus() { dirty_add_view(ui.text_focus); }

// Edits of the file list go through the door, which keeps the history, runs
// the checks and repaints; the search text is no row and is only repainted.
static void edit_begin(const EntryList* list, u8 kind) {
    if (list == &entry_list) row_edit_begin(kind);
}
// The same for an edit that changes rows only through edit_rows.
static void edit_begin_rows(const EntryList* list, u8 kind) {
    if (list == &entry_list) row_edit_begin_rows(kind);
}
static void edit_end(const EntryList* list, u8 changed) {
    if (list == &entry_list) {
        row_edit_end(changed);
        return;
    }
    repaint_focus();
    if (!(changed & ROWS_NAMES)) return;
    if (list == &search_list) search_text_changed();
    if (list == &template_list) template_changed();
}

// The bytes a list refuses: a name refuses what no file name may hold; the
// search pattern and the template need \ * ? | : < > and refuse only control characters.
static bool refused_byte(const EntryList* list, u32 c) {
    if (list == &entry_list) return is_forbidden_name_byte(c);
    return c < 32 || c == 127;
}

// The edits that change each row on its own (typing, deleting) change a
// row through one function; the door runs it over the file list's rows in
// pieces on the worker threads (row_edit_rows). A row's edit touches only
// that row.
struct RowEdit {
    EntryList* list;
    bool (*edit)(RowEdit* job, i32 row);  // true: it changed the row
    i64 n;                                // typing: the bytes to type
    const char* text;
    bool forward;  // deleting: the direction and the Ctrl key
    bool ctrl;
    u8 any_range;  // set by any piece that finds a selection that is a range
};

static bool edit_row(void* context, i32 row) {
    RowEdit* job = (RowEdit*)context;
    return job->edit(job, row);
}

// The file list's rows go through the door, which keeps each piece for undo
// and has the check look at each changed row in the same pass; the search
// field and the template are one row each.
static void edit_rows(RowEdit* job) {
    if (job->list == &entry_list) row_edit_rows(edit_row, job);
    else
        for (i32 r = 0; r < job->list->count; r++) job->edit(job, r);
}

static bool replace_in_row(RowEdit* job, i32 e) {
    FileEntry* entry = &job->list->items[e];
    if (entry->selections.count == 0) return false;
    keep_in_stem(job->list, entry);
    entry_replace_selections(entry, job->n, job->text);
    return true;
}

static void delete_selected_bytes(EntryList* list) {
    RowEdit job = {list, replace_in_row, 0, nullptr, false, false, 0};
    edit_rows(&job);
}

static bool find_range(RowEdit* job, i32 e) {
    const SelectionList* s = &job->list->items[e].selections;
    for (i32 i = 0; i < s->count; i++)
        if (s->items[i].anchor != s->items[i].caret) {
            __atomic_store_n(&job->any_range, (u8)1, __ATOMIC_RELAXED);
            break;
        }
    return false;  // only looks
}

// Backspace or Delete with only carets: each caret takes the character (or
// with Ctrl the word) before or after it with it.
static bool delete_at_carets(RowEdit* job, i32 e) {
    FileEntry* entry = &job->list->items[e];
    if (entry->selections.count == 0) return false;
    const StrBuf* name = &entry->new_name;
    i32 n = stem_end(job->list, name);
    for (i32 i = 0; i < entry->selections.count; i++) {
        Selection* s = &entry->selections.items[i];
        if (job->forward) {
            if (s->caret != n) {
                s->caret = step_right(name, s->caret);
                while (job->ctrl && s->caret < n && !separator_at(name, s->caret))
                    s->caret = step_right(name, s->caret);
            }
        } else if (s->caret != 0) {
            s->caret = step_left(name, s->caret);
            while (job->ctrl && s->caret > 0 && !separator_at(name, s->caret - 1)) s->caret = step_left(name, s->caret);
        }
        s->anchor = clamp_i32(s->anchor, 0, n);
        s->caret = clamp_i32(s->caret, 0, n);
    }
    selections_normalize(entry);
    entry_replace_selections(entry, 0, nullptr);
    return true;
}

static void delete_text(EntryList* list, bool forward, bool ctrl) {
    edit_begin_rows(list, forward ? ROW_EDIT_DELETE_FORWARD : ROW_EDIT_BACKSPACE);
    RowEdit job = {list, find_range, 0, nullptr, forward, ctrl, 0};
    edit_rows(&job);
    if (job.any_range) {
        delete_selected_bytes(list);
    } else {
        job.edit = delete_at_carets;
        edit_rows(&job);
    }
    edit_end(list, ROWS_NAMES | ROWS_SELECTIONS);
}

static void move_carets(EntryList* list, bool right, bool shift, bool ctrl) {
    edit_begin(list, ROW_EDIT_CARETS);
    for (i32 e = 0; e < list->count; e++) {
        FileEntry* entry = &list->items[e];
        const StrBuf* name = &entry->new_name;
        i32 n = stem_end(list, name);
        for (i32 i = 0; i < entry->selections.count; i++) {
            Selection* s = &entry->selections.items[i];
            i32 a = s->anchor, c = s->caret;
            if (shift) {
                if (right && c < n) c = ctrl ? word_step_right(name, c, n) : step_right(name, c);
                if (!right && c > 0) c = ctrl ? word_step_left(name, c) : step_left(name, c);
            } else if (a != c) {
                // A selection collapses to the end it is moved toward.
                if ((a < c) == right) a = c;
                else c = a;
            } else {
                if (right) c = ctrl ? word_step_right(name, c, n) : step_right(name, c);
                else c = ctrl ? word_step_left(name, c) : step_left(name, c);
                a = c;
            }
            s->anchor = clamp_i32(a, 0, n);
            s->caret = clamp_i32(c, 0, n);
        }
    }
    edit_end(list, ROWS_SELECTIONS);
}

static void set_single_selection(FileEntry* entry, i32 anchor, i32 caret) {
    entry->selections.count = 0;
    Selection s = {anchor, caret};
    entry_add_selection(entry, s);
}

static void home_end(EntryList* list, bool end, bool shift) {
    edit_begin(list, ROW_EDIT_CARETS);
    for (i32 e = 0; e < list->count; e++) {
        FileEntry* entry = &list->items[e];
        SelectionList* sel = &entry->selections;
        if (sel->count == 0) continue;
        i32 n = stem_end(list, &entry->new_name);
        if (!shift) {
            set_single_selection(entry, end ? n : 0, end ? n : 0);
        } else if (end) {
            i32 anchor = n;
            for (i32 i = 0; i < sel->count; i++)
                if (sel->items[i].anchor < anchor) anchor = sel->items[i].anchor;
            set_single_selection(entry, anchor, n);
        } else {
            i32 anchor = 0;
            for (i32 i = 0; i < sel->count; i++)
                if (sel->items[i].anchor > anchor) anchor = sel->items[i].anchor;
            set_single_selection(entry, anchor, 0);
        }
    }
    edit_end(list, ROWS_SELECTIONS);
}

static void page_scroll(bool down) {
    i32 total = shown_row_count() * ROW_HEIGHT;
    // A window too small for its editor gives it a negative height: no row
    // shows, and a page is one row, still in the key's direction.
    i32 visible = element_table[SLOT_EDITOR].rect.h - 2;
    if (visible < 0) visible = 0;
    if (total <= visible) return;
    i32 page = (i32)((visible / ROW_HEIGHT) * 0.9) * ROW_HEIGHT;
    if (page <= 0) page = ROW_HEIGHT;
    i32 y = view.scroll_y + (down ? page : -page);
    view.scroll_y = clamp_i32(y, 0, total - visible);
    dirty_add_view(SLOT_EDITOR);
}

static void select_all(EntryList* list) {
    edit_begin(list, ROW_EDIT_CARETS);
    bool changed = false;
    for (i32 e = 0; e < list->count; e++) {
        FileEntry* entry = &list->items[e];
        SelectionList* sel = &entry->selections;
        if (sel->count == 0) continue;
        i32 n = stem_end(list, &entry->new_name);
        if (sel->count == 1) {
            Selection s = sel->items[0];
            if ((s.anchor == 0 && s.caret == n) || (s.anchor == n && s.caret == 0)) continue;
        }
        set_single_selection(entry, 0, n);
        changed = true;
    }
    // Everything selected already: a second Ctrl+A takes in every row.
    if (!changed) {
        for (i32 e = 0; e < list->count; e++) {
            FileEntry* entry = &list->items[e];
            if (entry_hidden(*entry)) continue;  // the filter keeps hidden rows out of every edit
            set_single_selection(entry, 0, stem_end(list, &entry->new_name));
        }
    }
    edit_end(list, ROWS_SELECTIONS);
}

// One line per row with selections: the selected bytes in the order of the
// name (overlapping selections grown with Shift give their union once). With
// no selected byte anywhere nothing is copied and the clipboard is kept.
// Returns whether anything was copied.
static bool copy_selections(const EntryList* list) {
    StrBuf buffer = strbuf_from_bytes(1000, nullptr);
    FileEntry scratch;  // a row's selections put in order, when they are not
    memset(&scratch, 0, sizeof scratch);
    bool any_range = false;
    for (i32 e = 0; e < list->count; e++) {
        const FileEntry* entry = &list->items[e];
        const SelectionList* sel = &entry->selections;
        if (sel->count == 0) continue;
        scratch.selections.count = 0;
        for (i32 i = 0; i < sel->count; i++) selection_list_push(&scratch.selections, sel->items[i]);
        selections_normalize(&scratch);
        for (i32 i = 0; i < scratch.selections.count; i++) {
            Selection s = scratch.selections.items[i];
            if (s.anchor == s.caret) continue;
            i32 lo = clamp_i32(s.anchor < s.caret ? s.anchor : s.caret, 0, (i32)entry->new_name.len);
            i32 hi = clamp_i32(s.anchor < s.caret ? s.caret : s.anchor, 0, (i32)entry->new_name.len);
            if (hi > lo) any_range = true;
            strbuf_append(&buffer, hi - lo, entry->new_name.data + lo);
        }
        strbuf_append(&buffer, 1, "\n");
    }
    selection_list_free(&scratch.selections);
    if (buffer.len > 0 && buffer.data[buffer.len - 1] == '\n') {
        buffer.len--;
        buffer.data[buffer.len] = 0;
    }
    if (any_range) os_clipboard_set_text(str_of(buffer));
    strbuf_free(&buffer);
    return any_range;
}

// The most bytes a paste puts in at one selection: the longest path Linux
// takes (a file name is at most 255 bytes on most file systems), so any name
// a folder could hold pastes whole, while a clipboard of megabytes cannot
// make one name that every later search and keystroke must wade through.
static const i64 PASTE_LIMIT = 4096;

// The length of a line as pasted: at most PASTE_LIMIT bytes, cut before a
// character that would not fit whole.
static i64 pasted_length(const char* line, i64 n) {
    if (n <= PASTE_LIMIT) return n;
    i64 cut = PASTE_LIMIT;
    while (cut > 0 && ((u8)line[cut] & 0xC0) == 0x80) cut--;
    return cut;
}

// Spreads the clipboard's lines over the selected rows: line 1 to the first
// selected row, line 2 to the second, and from line 1 again after the last.
// An empty line gives its row an empty text (its selections are deleted), so
// no line feed ever reaches a name.
static void paste(EntryList* list) {
    Str clip = os_clipboard_get_text();
    if (clip.len <= 0 || !clip.data) {
        if (clip.data) os_free((void*)clip.data);
        return;
    }
    char* text = (char*)clip.data;
    i64 len = 0;
    for (i64 i = 0; i < clip.len; i++) {
        u8 c = (u8)text[i];
        // Line feeds split the text into lines; no other control character
        // (a 0 byte, a carriage return, a tab) may reach a name.
        if (c != '\n' && refused_byte(list, c)) continue;
        text[len++] = (char)c;
    }
    if (len > 0) {
        edit_begin(list, ROW_EDIT_SELECTED);
        i64 read = 0;
        for (i32 e = 0; e < list->count; e++) {
            FileEntry* entry = &list->items[e];
            if (entry->selections.count == 0) continue;
            i64 lf = read;
            while (lf < len && text[lf] != '\n') lf++;
            keep_in_stem(list, entry);
            entry_replace_selections(entry, pasted_length(text + read, lf - read), text + read);
            read = lf + 1;
            if (read >= len) read = 0;
        }
        edit_end(list, ROWS_NAMES | ROWS_SELECTIONS);
    }
    os_free((void*)clip.data);
}

static void type_code(EntryList* list, u32 code) {
    // Enter, Tab, Escape and Backspace arrive as characters too; no control
    // character types anything, and neither does what a name may not hold.
    if (refused_byte(list, code)) return;
    char bytes[4];
    // Codes past 0x1FFFFF type nothing: the selections are only deleted.
    i64 n = code > 0x1FFFFF ? 0 : utf8_encode(code, bytes);
    edit_begin_rows(list, ROW_EDIT_TYPING);
    RowEdit job = {list, replace_in_row, n, bytes, false, false, 0};
    edit_rows(&job);
    edit_end(list, ROWS_NAMES | ROWS_SELECTIONS);
}

// Win32 delivers characters outside the basic plane as two UTF-16 units, X11
// as one code point; both type the same bytes. A surrogate without its other
// half is dropped: encoded alone it would be an invalid UTF-8 sequence.
static void on_character(EntryList* list, u32 code) {
    if (code >= 0xD800 && code <= 0xDBFF) {
        ui.pending_high_surrogate = code;
        return;
    }
    if (code >= 0xDC00 && code <= 0xDFFF) {
        u32 high = ui.pending_high_surrogate;
        ui.pending_high_surrogate = 0;
        if (high == 0) return;
        type_code(list, 0x10000 + ((high - 0xD800) << 10) + (code - 0xDC00));
        return;
    }
    ui.pending_high_surrogate = 0;
    type_code(list, code);
}

// ---------------------------------------------------------------------------
// Carets between rows. A caret keeps its column (the grid column of the
// monospaced names, wide characters taking two) when it goes to another row;
// a row too short for it, or locked before its extension, takes it at its end.

static i32 column_in(const FileEntry* e, i32 offset) { return text_column_of(str_of(e->new_name), offset); }

static i32 offset_in(const FileEntry* e, i32 column) {
    const i32 limit = edit_limit(&e->new_name);
    return (i32)text_offset_of_column(Str{limit, e->new_name.data}, column);
}

// Scrolls the least that shows row `row` whole.
static void show_row(i32 row) {
    const i32 visible = element_table[SLOT_EDITOR].rect.h - 2;
    const i32 top = row * ROW_HEIGHT;
    i32 y = view.scroll_y;
    if (top + ROW_HEIGHT > y + visible) y = top + ROW_HEIGHT - visible;
    if (top < y) y = top;
    if (y < 0) y = 0;
    if (y != view.scroll_y) {
        view.scroll_y = y;
        clamp_scroll();
        dirty_add_view(SLOT_EDITOR);
    }
}

// Rows below are positions in the view (shown_row gives the entry): the
// carets move between the rows the filter shows.

// First and last row with a selection; false when no row has one.
static bool selected_rows(i32* first, i32* last) {
    *first = -1;
    *last = -1;
    for (i32 r = 0; r < shown_row_count(); r++) {
        if (!line_is_row(r) || entry_list.items[shown_row(r)].selections.count == 0) continue;
        if (*first < 0) *first = r;
        *last = r;
    }
    return *first >= 0;
}

// The selections of row `from` put into row `to` at the same columns.
static void copy_by_columns(i32 from, i32 to, bool carets_only) {
    FileEntry* src = &entry_list.items[shown_row(from)];
    FileEntry* dst = &entry_list.items[shown_row(to)];
    for (i32 i = 0; i < src->selections.count; i++) {
        Selection s = src->selections.items[i];
        i32 caret = offset_in(dst, column_in(src, s.caret));
        i32 anchor = carets_only ? caret : offset_in(dst, column_in(src, s.anchor));
        Selection t = {anchor, caret};
        entry_add_selection(dst, t);
    }
    selections_normalize(dst);
}

// Up and Down: every caret to the row above or below, a selection by its
// caret end; the first and last rows keep theirs.
static void move_carets_between_rows(bool down) {
    struct Moved {
        i32 row, column;
    };
    i32 total = 0;
    for (i32 r = 0; r < entry_list.count; r++) total += entry_list.items[r].selections.count;
    if (total == 0) return;
    Moved* moved = (Moved*)os_alloc((u32)((i64)total * (i64)sizeof(Moved)));
    if (!moved) return;
    i32 k = 0, edge = -1;
    const i32 rows = shown_row_count();
    for (i32 r = 0; r < rows; r++) {
        if (!line_is_row(r)) continue;  // companions' lines are passed over
        FileEntry* e = &entry_list.items[shown_row(r)];
        const i32 next = next_row_line(r, down ? 1 : -1);
        i32 to = next >= 0 ? next : r;
        for (i32 i = 0; i < e->selections.count; i++)
            moved[k++] = Moved{to, column_in(e, e->selections.items[i].caret)};
        e->selections.count = 0;
    }
    for (i32 i = 0; i < total; i++) {
        FileEntry* e = &entry_list.items[shown_row(moved[i].row)];
        i32 at = offset_in(e, moved[i].column);
        Selection s = {at, at};
        entry_add_selection(e, s);
        if (edge < 0 || (down ? moved[i].row > edge : moved[i].row < edge)) edge = moved[i].row;
    }
    for (i32 r = 0; r < entry_list.count; r++)
        if (entry_list.items[r].selections.count > 1) selections_normalize(&entry_list.items[r]);
    os_free(moved);
    show_row(edge);
}

// Ctrl+Alt, Shift+Alt or Ctrl+Shift with Up or Down: a caret more in the row
// above the first row with carets (or below the last), at their columns.
static void add_caret_row(bool down) {
    i32 first, last;
    if (!selected_rows(&first, &last)) return;
    i32 from = down ? last : first;
    i32 to = next_row_line(down ? last : first, down ? 1 : -1);
    if (to < 0) return;
    copy_by_columns(from, to, true);
    show_row(to);
}

// Shift with Up or Down grows or shrinks a block of rows, as a block
// selection with the mouse does: the rows from the first to the last with a
// selection, one end fixed and the other moving. The block is remembered
// while those stay its rows.

static void extend_block(bool down) {
    i32 first, last;
    if (!selected_rows(&first, &last)) return;
    if (first != view.block_first || last != view.block_last) view.block_moves_last = down;  // a new block
    if (first == last) view.block_moves_last = down;
    i32 shown = -1;
    if (view.block_moves_last) {
        const i32 below = next_row_line(last, 1), above = next_row_line(last, -1);
        if (down && below >= 0) {
            copy_by_columns(last, below, false);
            shown = last = below;
        } else if (!down && last > first && above >= 0) {
            entry_list.items[shown_row(last)].selections.count = 0;
            shown = last = above;
        }
    } else {
        const i32 above = next_row_line(first, -1), below = next_row_line(first, 1);
        if (!down && above >= 0) {
            copy_by_columns(first, above, false);
            shown = first = above;
        } else if (down && first < last && below >= 0) {
            entry_list.items[shown_row(first)].selections.count = 0;
            shown = first = below;
        }
    }
    view.block_first = first;
    view.block_last = last;
    if (shown >= 0) show_row(shown);
}

// Ctrl with Up or Down scrolls the list by a row and leaves the carets.
static void scroll_by_row(bool down) {
    const i32 visible = element_table[SLOT_EDITOR].rect.h - 2;
    const i32 total = shown_row_count() * ROW_HEIGHT;
    i32 y = view.scroll_y + (down ? ROW_HEIGHT : -ROW_HEIGHT);
    if (y > total - visible) y = total - visible;
    if (y < 0) y = 0;
    if (y != view.scroll_y) {
        view.scroll_y = y;
        dirty_add_view(SLOT_EDITOR);
    }
}

static void up_down(bool down, bool ctrl, bool shift) {
    const bool alt = input_held(OS_KEY_ALT);
    if (ctrl && !alt && !shift) {
        scroll_by_row(down);
        return;
    }
    row_edit_begin(ROW_EDIT_CARETS);
    if ((ctrl && alt) || (shift && alt) || (ctrl && shift)) add_caret_row(down);
    else if (shift) extend_block(down);
    else move_carets_between_rows(down);
    row_edit_end(ROWS_SELECTIONS);
}

// The search field takes the typing focus with its whole text selected.
static void focus_search() {
    if (ui.text_focus == SLOT_INPUT_TEMPLATE) {
        template_selections.count = 0;
        repaint_focus();
    }
    ui.text_focus = SLOT_INPUT_SEARCH;
    search_selections.count = 0;
    Selection all = {0, (i32)search_text.len};
    selection_list_push(&search_selections, all);
    selections_normalize(&ui.search_entry);
    repaint_focus();
}

// The new-name column takes the typing focus back, as after a click on it,
// and the names scroll sideways to its carets.
static void leave_search() {
    search_selections.count = 0;
    template_selections.count = 0;
    repaint_focus();
    ui.text_focus = SLOT_EDIT_RIGHT;
    editor_follow_carets();
}

// Escape in the new-name column, as code editors do with several carets: the
// first selection of the first row that has one is kept and every other one
// goes; a single range becomes its caret.
static bool collapse_selections() {
    i32 total = 0, first = -1;
    for (i32 e = 0; e < entry_list.count; e++) {
        i32 n = entry_list.items[e].selections.count;
        if (n > 0 && first == -1) first = e;
        total += n;
    }
    if (first == -1) return false;
    FileEntry* entry = &entry_list.items[first];
    Selection s = entry->selections.items[0];
    if (total == 1 && s.anchor == s.caret) return false;
    row_edit_begin(ROW_EDIT_CARETS);
    for (i32 e = first + 1; e < entry_list.count; e++) entry_list.items[e].selections.count = 0;
    if (total == 1) s.anchor = s.caret;
    set_single_selection(entry, s.anchor, s.caret);
    row_edit_end(ROWS_SELECTIONS);
    return true;
}

// Ctrl+Z, and Ctrl+Shift+Z or Ctrl+Y: the rows' history, with the editor focused.
static void undo_or_redo(bool redo) {
    row_edit_begin(ROW_EDIT_UNDO);
    switch (redo ? history_redo() : history_undo()) {
    case HISTORY_CHANGED_ROWS:
        row_edit_end(ROWS_NAMES | ROWS_SELECTIONS);
        break;
    case HISTORY_CHANGED_LIST:
        row_edit_end(ROWS_LIST | ROWS_NAMES);
        break;
    case HISTORY_CHANGED_ORDER:
        row_edit_end(ROWS_ORDER);
        dirty_add_view(SLOT_BOX_NAMES);  // the sort toggles
        break;
    default:
        row_edit_end(ROWS_UNCHANGED);
        break;
    }
}

// Keys that move or replace the carets end the step that typing merges into.
static bool key_moves_carets(u16 key, bool ctrl) {
    switch (key) {
    case OS_KEY_LEFT:
    case OS_KEY_RIGHT:
    case OS_KEY_UP:
    case OS_KEY_DOWN:
    case OS_KEY_HOME:
    case OS_KEY_END:
    case OS_KEY_ENTER:
    case OS_KEY_ESCAPE:
    case OS_KEY_TAB:
        return true;
    case OS_KEY_A:
    case OS_KEY_A + ('F' - 'A'):
        return ctrl;
    default:
        return false;
    }
}

static void on_key(EntryList* list, u16 key) {
    bool ctrl = input_held(OS_KEY_CONTROL);
    bool shift = input_held(OS_KEY_SHIFT);
    bool editor = ui.text_focus == SLOT_EDIT_RIGHT;
    if (key_moves_carets(key, ctrl)) history_break();
    switch (key) {
    case OS_KEY_A + ('Z' - 'A'):
        if (ctrl && editor) undo_or_redo(shift);
        break;
    case OS_KEY_A + ('Y' - 'A'):
        if (ctrl && editor) undo_or_redo(true);
        break;
    case OS_KEY_BACKSPACE:
        delete_text(list, false, ctrl);
        break;
    case OS_KEY_DELETE:
        delete_text(list, true, ctrl);
        break;
    case OS_KEY_ENTER:
        if (ui.text_focus == SLOT_INPUT_TEMPLATE) template_apply();
        else if (!editor) search_select(str_of(search_text), ctrl ? 1 : 0);
        break;
    case OS_KEY_ESCAPE:
        // With nothing left to collapse, Escape dismisses the top bar's message.
        if (ui.text_focus == SLOT_INPUT_TEMPLATE) template_line_close();
        else if (editor && !collapse_selections()) message_dismiss();
        else if (!editor) leave_search();
        break;
    case OS_KEY_TAB:
        // There are two places to type in: Tab (and Shift+Tab) goes to the other.
        if (editor) focus_search();
        else leave_search();
        break;
    case OS_KEY_PAGE_UP:
    case OS_KEY_PAGE_DOWN:
        if (editor) page_scroll(key == OS_KEY_PAGE_DOWN);
        break;
    case OS_KEY_END:
    case OS_KEY_HOME:
        home_end(list, key == OS_KEY_END, shift);
        break;
    case OS_KEY_LEFT:
    case OS_KEY_RIGHT:
        move_carets(list, key == OS_KEY_RIGHT, shift, ctrl);
        break;
    case OS_KEY_UP:
    case OS_KEY_DOWN:
        if (editor) up_down(key == OS_KEY_DOWN, ctrl, shift);
        break;
    case OS_KEY_A:
        if (ctrl) select_all(list);
        break;
    case OS_KEY_A + ('C' - 'A'):
        if (ctrl) copy_selections(list);
        break;
    case OS_KEY_A + ('F' - 'A'):
        if (ctrl) focus_search();
        break;
    case OS_KEY_A + ('V' - 'A'):
        if (ctrl) paste(list);
        break;
    case OS_KEY_INSERT:
        // The other clipboard keys of X11 and Windows alike: Ctrl+Insert copies,
        // Shift+Insert pastes (both together mean neither).
        if (ctrl && !shift) copy_selections(list);
        if (shift && !ctrl) paste(list);
        break;
    case OS_KEY_A + ('X' - 'A'):
        // Only carets: nothing is cut, and the clipboard keeps what it had.
        if (ctrl) {
            edit_begin_rows(list, ROW_EDIT_SELECTED);
            if (copy_selections(list)) delete_selected_bytes(list);
            edit_end(list, ROWS_NAMES | ROWS_SELECTIONS);
        }
        break;
    }
}

void text_field_undo(bool redo) { undo_or_redo(redo); }

// The list the typing focus edits: the rows, or one of the fields; null for none.
static EntryList* focused_list() {
    switch (ui.text_focus) {
    case SLOT_EDIT_RIGHT:
        return &entry_list;
    case SLOT_INPUT_SEARCH:
        return &search_list;
    case SLOT_INPUT_TEMPLATE:
        return &template_list;
    case SLOT_PALETTE:
        return &palette_list;
    default:
        return nullptr;
    }
}

void text_field_select_all() {
    if (EntryList* list = focused_list()) select_all(list);
}

void text_field_focus_search() { focus_search(); }

void text_field_toggle_fullscreen() {
    set_window_mode(ui.window_mode == WINDOW_MODE_FULLSCREEN ? WINDOW_MODE_WINDOWED : WINDOW_MODE_FULLSCREEN);
}

static bool any_failed_row() {
    for (i32 r = 0; r < entry_list.count; r++)
        if (entry_list.items[r].flags & ENTRY_MOVE_FAILED) return true;
    return false;
}

// F8, as "next problem" in code editors: a caret in every row that the last
// Apply could not rename, so all of them can be fixed at once.
void text_field_select_failed_rows() {
    if (!any_failed_row()) return;
    if (ui.text_focus == SLOT_INPUT_SEARCH) {
        search_selections.count = 0;
        dirty_add_view(SLOT_INPUT_SEARCH);
    }
    ui.text_focus = SLOT_EDIT_RIGHT;
    row_edit_begin(ROW_EDIT_CARETS);
    select_failed_rows(lock_extensions != 0);
    row_edit_end(ROWS_SELECTIONS);
}

// F9: the last Apply (then the one before it) as new names that take it back.
void text_field_take_back_apply() {
    row_edit_begin(ROW_EDIT_ADD);
    const bool loaded = journal_load_undo() > 0;
    if (loaded) ui.text_focus = SLOT_EDIT_RIGHT;
    row_edit_end(loaded ? ROWS_DISK | ROWS_LIST : ROWS_UNCHANGED);
}

void text_field_on_event(OsEvent* event) {
    if (event->type != OS_EVENT_KEY && event->type != OS_EVENT_CHAR) return;
    // A command's key may also type its character (Alt+1 types "1"): the
    // character that comes between its press and the next key event goes.
    if (event->type == OS_EVENT_KEY) ui.swallow_char = 0;
    if (event->type == OS_EVENT_KEY && event->key.state != 0) {
        const u16 key = event->key.key;
        // The open palette takes its keys (Up, Down, Enter, Escape...) first.
        // Its Enter, Escape or Tab then types nothing in the field it goes back to.
        if (ui.text_focus == SLOT_PALETTE && palette_on_key(key)) {
            ui.swallow_char = 1;
            return;
        }
        const u8 mods = (u8)((input_held(OS_KEY_CONTROL) ? MOD_CTRL : 0) | (input_held(OS_KEY_SHIFT) ? MOD_SHIFT : 0) |
                             (input_held(OS_KEY_ALT) ? MOD_ALT : 0));
        if (const Command* c = command_for_key(key, mods)) {
            ui.swallow_char = 1;
            if (event->key.state == 1) command_run(c);  // held down, a command does not repeat
            return;
        }
    }
    if (event->type == OS_EVENT_CHAR && ui.swallow_char) {
        ui.swallow_char = 0;
        return;
    }
    EntryList* list = focused_list();
    if (!list) return;

    if (event->type == OS_EVENT_KEY) {
        const u16 key = event->key.key;
        if (key == OS_KEY_SHIFT && event->key.state == 0) {
            // Selections grown with Shift may overlap; they merge once it is let go.
            for (i32 e = 0; e < list->count; e++)
                if (list->items[e].selections.count > 0) selections_normalize(&list->items[e]);
            repaint_focus();
        } else if (event->key.state == 1 || event->key.state == 3) {
            on_key(list, key);
            if (list == &palette_list) palette_refilter();
        }
        return;
    }
    // Ctrl+letter arrives as a control character; Alt-Gr (Ctrl with Alt) types.
    if (!input_held(OS_KEY_CONTROL) || input_held(OS_KEY_ALT)) on_character(list, event->character.code);
    if (list == &palette_list) palette_refilter();
}
