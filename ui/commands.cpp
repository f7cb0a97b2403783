// commands.cpp - the command table, the keys that run it, and the palette.
//
// A command is a row of one table: a name, a key and what it does, the click
// of its element or a function. Keys, the palette and the key shown in the
// top bar all read the same row.
#include "ui/commands.h"

#include <string.h>

#include "os/input_state.h"
#include "rename/entries.h"
#include "rename/filter.h"
#include "rename/messages.h"
#include "render/font.h"
#include "ui/actions.h"
#include "ui/elements.h"
#include "ui/text_field.h"
#include "ui/ui_state.h"

// The run pointer of a Command takes no argument, so each of these wrappers fixes the one argument
// its shared function needs.
static void undo() { text_field_undo(false); }
static void redo() { text_field_undo(true); }
static void filter_back() { filter_step(-1); }
static void show_all_rows() { filter_choose(FILTER_ALL); }
static void show_rows_to_rename() { filter_choose(FILTER_CHANGING); }
static void show_red_rows() { filter_choose(FILTER_RED); }
static void show_failed_rows() { filter_choose(FILTER_FAILED); }

// K_F3 counts on the function keys having consecutive codes, as command_key_text does when it
// turns a code back into a number.
enum : u16 {
    K_F1 = OS_KEY_F1,
    K_F3 = OS_KEY_F1 + 2,
};

// Both helpers take an upper case letter or a digit and do no range check: letter('S') is OS_KEY_A
// + 18, digit('1') is OS_KEY_0 + 1.
static u16 letter(char c) { return (u16)(OS_KEY_A + (c - 'A')); }
static u16 digit(char c) { return (u16)(OS_KEY_0 + (c - '0')); }

// Keys chosen as code editors and file managers have them where they can
// (Ctrl+S saves, Ctrl+Shift+P finds a command, F3 searches again, F11 is
// fullscreen), and free of what window managers take (Super, Alt+Tab,
// Alt+F4, Ctrl+Alt with arrows or letters). Alt+digit picks a sort as browsers
// pick a tab; Ctrl+digit picks one of the four numberings in button order.
const Command commands[] = {
    {"Apply changes", letter('S'), MOD_CTRL, 0, SLOT_BUTTON_SAVE, nullptr},
    {"Revert changes", letter('R'), MOD_CTRL, 0, SLOT_BUTTON_REVERT, nullptr},
    {"Restore original names", letter('R'), MOD_CTRL | MOD_SHIFT, 0, SLOT_BUTTON_RESTORE, nullptr},
    {"Sort by: Added", digit('1'), MOD_ALT, 0, SLOT_TOGGLE_SORT_ADDED, nullptr},
    {"Sort by: Old name", digit('2'), MOD_ALT, 0, SLOT_TOGGLE_SORT_OLD_NAME, nullptr},
    {"Sort by: New name", digit('3'), MOD_ALT, 0, SLOT_TOGGLE_SORT_NEW_NAME, nullptr},
    {"Sort by: File type", digit('4'), MOD_ALT, 0, SLOT_TOGGLE_SORT_EXTENSION, nullptr},
    {"Lock file extensions", letter('E'), MOD_CTRL, 0, SLOT_CHECKBOX_LOCK_EXTENSIONS, nullptr},
    {"Select extensions", letter('E'), MOD_CTRL | MOD_SHIFT, 0, SLOT_BUTTON_SELECT_EXTENSIONS, nullptr},
    {"Search", K_F3, 0, 0, SLOT_BUTTON_SEARCH_APPLY, nullptr},
    {"Go to the search field", letter('F'), MOD_CTRL, COMMAND_FIELD_KEY, 0, text_field_focus_search},
    {"Search: regular expression", letter('R'), MOD_ALT, 0, SLOT_TOGGLE_SEARCH_REGEX, nullptr},
    {"Search: ignore letter case", letter('C'), MOD_ALT, 0, SLOT_TOGGLE_SEARCH_CASE, nullptr},
    {"Fill with a template", letter('H'), MOD_CTRL, 0, SLOT_TOGGLE_TEMPLATE, nullptr},
    {"Fill", letter('H'), MOD_CTRL | MOD_SHIFT, 0, SLOT_BUTTON_TEMPLATE_APPLY, nullptr},
    {"UPPER CASE", letter('U'), MOD_CTRL | MOD_SHIFT, 0, SLOT_BUTTON_UPPERCASE, nullptr},
    {"lower case", letter('L'), MOD_CTRL | MOD_SHIFT, 0, SLOT_BUTTON_LOWERCASE, nullptr},
    {"Title Case", letter('T'), MOD_CTRL | MOD_SHIFT, 0, SLOT_BUTTON_TITLECASE, nullptr},
    {"+ Incremental (0)", digit('1'), MOD_CTRL, 0, SLOT_BUTTON_INCREMENTAL_0, nullptr},
    {"+ Incremental (1)", digit('2'), MOD_CTRL, 0, SLOT_BUTTON_INCREMENTAL_1, nullptr},
    {"+ Index (0)", digit('3'), MOD_CTRL, 0, SLOT_BUTTON_INDEX_0, nullptr},
    {"+ Index (1)", digit('4'), MOD_CTRL, 0, SLOT_BUTTON_INDEX_1, nullptr},
    {"Add files...", letter('O'), MOD_CTRL, 0, SLOT_BUTTON_ADD_FILES, nullptr},
    {"Companion files", letter('F'), MOD_ALT, 0, SLOT_CHECKBOX_COMPANIONS, nullptr},
    {"Caret in every failed row", OS_KEY_F8, 0, 0, 0, text_field_select_failed_rows},
    {"Show: the next view of the rows", OS_KEY_F7, 0, 0, SLOT_TOGGLE_FILTER, nullptr},
    {"Show: the view before", OS_KEY_F7, MOD_SHIFT, 0, 0, filter_back},
    {"Show: all rows", 0, 0, 0, 0, show_all_rows},
    {"Show: rows to rename", 0, 0, 0, 0, show_rows_to_rename},
    {"Show: red rows", 0, 0, 0, 0, show_red_rows},
    {"Show: failed rows", 0, 0, 0, 0, show_failed_rows},
    {"Take back the last Apply", OS_KEY_F9, 0, 0, 0, text_field_take_back_apply},
    {"Undo", letter('Z'), MOD_CTRL, COMMAND_FIELD_KEY, 0, undo},
    {"Redo", letter('Y'), MOD_CTRL, COMMAND_FIELD_KEY, 0, redo},
    {"Select all", letter('A'), MOD_CTRL, COMMAND_FIELD_KEY, 0, text_field_select_all},
    {"Dismiss the message", OS_KEY_ESCAPE, 0, COMMAND_FIELD_KEY, 0, message_dismiss},
    {"Always on top", letter('T'), MOD_ALT, 0, SLOT_ALWAYS_ON_TOP, nullptr},
    {"Minimize", letter('M'), MOD_CTRL, 0, SLOT_MINIMIZE, nullptr},
    {"Windowed", letter('N'), MOD_CTRL | MOD_SHIFT, 0, SLOT_WINDOWIZE, nullptr},
    {"Maximize", letter('M'), MOD_CTRL | MOD_SHIFT, 0, SLOT_MAXIMIZE, nullptr},
    {"Fullscreen", OS_KEY_F11, 0, 0, 0, text_field_toggle_fullscreen},
    {"Close Tarnwick", letter('Q'), MOD_CTRL, 0, SLOT_CLOSE, nullptr},
    {"Command palette", letter('P'), MOD_CTRL | MOD_SHIFT, 0, 0, palette_open},
};
const i32 command_count = (i32)(sizeof commands / sizeof commands[0]);
// palette_refilter fills a stack array of COMMAND_CAPACITY scores without a bounds check, and
// keeps table indexes in a u8, so the table must stay within this limit.
static_assert(sizeof commands / sizeof commands[0] <= COMMAND_CAPACITY, "the palette's match list holds every command");

// The modifiers must match exactly, so Ctrl+Shift+R reaches its own row and not that of Ctrl+R.
// Rows are tried in table order, and the first that fits wins.
const Command* command_for_key(u16 key, u8 mods) {
    // Rewriting the press lets one row serve both keys. F1 with a modifier held is left as it is.
    if (key == K_F1 && mods == 0) key = letter('P'), mods = MOD_CTRL | MOD_SHIFT;  // the palette's second key
    for (i32 i = 0; i < command_count; i++) {
        const Command& c = commands[i];
        // A row with COMMAND_FIELD_KEY is passed over, so Ctrl+Z gives null here although the
        // table lists Undo with that key.
        if (c.key == key && c.mods == mods && !(c.flags & COMMAND_FIELD_KEY)) return &c;
    }
    return nullptr;
}

const Command* command_for_slot(u16 slot) {
    // Slot 0 marks the rows that run a function. Without this test it would match the first of
    // them, "Go to the search field".
    if (slot == 0) return nullptr;
    for (i32 i = 0; i < command_count; i++)
        if (commands[i].slot == slot) return &commands[i];
    return nullptr;
}

// Null is accepted, so the result of a lookup can be passed straight in. A slot takes precedence
// over run.
void command_run(const Command* c) {
    if (!c) return;
    if (c->slot) {
        element_press_effects(c->slot);
        element_clicked(c->slot);
    } else if (c->run) {
        c->run();
    }
}

// Writes text from position at and returns the new length, keeping one byte for the terminator.
// Text that does not fit is cut: with capacity 6, "Ctrl+" fills five bytes and a following
// "Shift+" adds nothing.
static i32 append(char* out, i32 capacity, i32 at, const char* text) {
    for (i32 i = 0; text[i] && at < capacity - 1; i++) out[at++] = text[i];
    if (capacity > 0) out[at < capacity ? at : capacity - 1] = 0;
    return at;
}

// The modifiers come out in the fixed order Ctrl, Shift, Alt, whatever the order of the bits in
// the row. The result is the length written, after any cut, and an unbound command leaves an empty
// string.
i32 command_key_text(const Command* c, char* out, i32 capacity) {
    if (capacity > 0) out[0] = 0;
    if (!c || c->key == 0 || capacity <= 0) return 0;
    i32 n = 0;
    if (c->mods & MOD_CTRL) n = append(out, capacity, n, "Ctrl+");
    if (c->mods & MOD_SHIFT) n = append(out, capacity, n, "Shift+");
    if (c->mods & MOD_ALT) n = append(out, capacity, n, "Alt+");
    // Starts as zeros, so the branches below need not write a terminator. The longest name,
    // "Escape", takes 7 of the 8 bytes.
    char name[8] = {0};
    const u16 k = c->key;
    if (k >= OS_KEY_A && k < OS_KEY_A + 26) {
        name[0] = (char)('A' + (k - OS_KEY_A));
    } else if (k >= OS_KEY_0 && k < OS_KEY_0 + 10) {
        name[0] = (char)('0' + (k - OS_KEY_0));
    } else if (k >= OS_KEY_F1 && k < OS_KEY_F1 + 12) {
        // The number of the function key, from 1 to 12. For F11 it is 11, which gives '1' and then
        // '0' + 1.
        const i32 f = k - OS_KEY_F1 + 1;
        name[0] = 'F';
        if (f >= 10) name[1] = '1', name[2] = (char)('0' + f - 10);
        else name[1] = (char)('0' + f);
    } else if (k == OS_KEY_ESCAPE) {
        memcpy(name, "Escape", 7);
    }
    return append(out, capacity, n, name);
}

// Folds ASCII letters alone; other bytes pass unchanged and must match exactly.
static char lower(char c) { return c >= 'A' && c <= 'Z' ? (char)(c + 32) : c; }
static bool word_start(Str name, i64 i) { return i == 0 || name.data[i - 1] == ' ' || name.data[i - 1] == ':'; }

// Walks the query once and picks one place in the name for each letter, each search starting
// behind the last pick. For "lc" on "lower case", l at 0 earns 10 + 5, then c at 6 earns 10 less 5
// skipped letters, 20 in total.
i32 command_match_score(Str query, Str name) {
    i32 score = 0;
    i64 at = 0;
    // Becomes true with the first letter placed, so that letter gets no run bonus for standing at
    // position 0.
    bool run = false;
    for (i64 q = 0; q < query.len; q++) {
        const char want = lower(query.data[q]);
        if (want == ' ') continue;  // spaces in the query only part the letters
        // The next place of this letter, preferring the start of a word to an
        // earlier letter inside one, so "lc" finds "lower case" by its words.
        i64 found = -1, start = -1;
        // found keeps the first place of the letter, while the scan goes on until it meets one at
        // a word start.
        for (i64 i = at; i < name.len; i++) {
            if (lower(name.data[i]) != want) continue;
            if (found < 0) found = i;
            if (word_start(name, i)) {
                start = i;
                break;
            }
        }
        if (found < 0) return -1;
        // A letter right behind the last pick beats a later word start. For "se" on "Select
        // extensions" the e at 1 adds 8, where the e at 7 would add 10 less 6 skipped letters.
        const bool next_to = run && found == at;
        const i64 pick = next_to ? found : (start >= 0 ? start : found);
        if (pick == at && run) score += 8;        // a run of letters
        if (word_start(name, pick)) score += 10;  // at the start of a word
        if (pick == 0) score += 5;                // at the start of the name
        score -= (i32)(pick - at);                // letters skipped
        run = true;
        at = pick + 1;
    }
    return score;
}

// ---------------------------------------------------------------------------
// The palette

i32 palette_field_height() { return ui_font.line_height + 10; }
i32 palette_line_height() { return ROW_HEIGHT + 2; }

// Scores the whole table again for the current query and sorts while inserting. The palette is
// placed again at the end because its height depends on the number of matches.
void palette_refilter() {
    const Str query = str_of(ui.palette_entry.new_name);
    i32 scores[COMMAND_CAPACITY];
    i32 n = 0;
    for (i32 i = 0; i < command_count; i++) {
        if (commands[i].run == palette_open) continue;  // the palette lists what it can run
        // An empty query scores 0 for each name, so the full list then appears in table order.
        const i32 s = command_match_score(query, Str{(i64)strlen(commands[i].name), commands[i].name});
        if (s < 0) continue;
        // Best first; among equals, table order (an insertion keeps it stable).
        i32 k = n++;
        // The strict comparison stops behind an equal score: with 20 and 15 in place, a new 20
        // moves the 15 to index 2 and lands at 1. Scores and matches must shift together to stay
        // paired.
        while (k > 0 && scores[k - 1] < s) {
            scores[k] = scores[k - 1];
            ui.palette_matches[k] = ui.palette_matches[k - 1];
            k--;
        }
        scores[k] = s;
        ui.palette_matches[k] = (u8)i;
    }
    ui.palette_match_count = n;
    // The old choice and scroll position may lie past the end of the new list, so both return to
    // the best match.
    ui.palette_choice = 0;
    ui.palette_first = 0;
    palette_place();
}

// Must run after a change of the open flag or the match count, since both decide the rectangle.
// Closed, the rectangle is empty, so no point hits it.
void palette_place() {
    Rect& r = element_table[SLOT_PALETTE].rect;
    // A copy, because r refers to the table's own rectangle, which is overwritten below.
    const Rect dirty_before = r;
    if (!ui.palette_open) {
        r = Rect{0, 0, 0, 0};
    } else {
        const Rect& e = element_table[SLOT_EDITOR].rect;
        // Leaves 20 pixels on each side, within limits of 120 and 440: an editor 500 wide gives
        // 460, cut to 440, and the palette starts 30 pixels in.
        i32 w = e.w - 40;
        if (w > 440) w = 440;
        if (w < 120) w = 120;
        // One line is kept even when nothing matches, so the box does not shrink to the field
        // alone.
        const i32 lines = ui.palette_match_count < PALETTE_LINES
                              ? (ui.palette_match_count > 0 ? ui.palette_match_count : 1)
                              : PALETTE_LINES;
        // From the top: 8 pixels, the field, 4 pixels, the lines, 4 pixels. palette_line_at
        // repeats the first three to find where the lines begin, so change both together.
        r = Rect{e.x + (e.w - w) / 2, e.y + 8, w, 8 + palette_field_height() + 4 + lines * palette_line_height() + 4};
    }
    // Where it was and where it is: the editor under it is painted again there.
    if (dirty_before.w > 0) dirty_add_rect(dirty_before);
    if (r.w > 0) dirty_add_rect(r);
}

// The open flag must be set before the refilter, because palette_place reads it to decide between
// a real rectangle and an empty one.
void palette_open() {
    if (ui.palette_open) return;
    ui.palette_open = 1;
    // Saved before the focus moves, so that palette_close can give it back. The palette itself is
    // no place to return to, so the new-name column stands in for it.
    ui.palette_return_focus = ui.text_focus == SLOT_PALETTE ? (u16)SLOT_EDIT_RIGHT : ui.text_focus;
    if (ui.text_focus == SLOT_INPUT_SEARCH) dirty_add_view(SLOT_INPUT_SEARCH);
    ui.text_focus = SLOT_PALETTE;
    // An empty field with a block to type into (an edit never starts one).
    if (!ui.palette_entry.new_name.data) ui.palette_entry.new_name = strbuf_from_bytes(0, nullptr);
    strbuf_clear(&ui.palette_entry.new_name);
    // Selections left from the last query would hold offsets into text that is gone, so they are
    // replaced by a single caret at 0.
    ui.palette_entry.selections.count = 0;
    Selection caret = {0, 0};
    entry_add_selection(&ui.palette_entry, caret);
    palette_refilter();
}

// Clears the flag before placing, which empties the rectangle and marks the area it covered for
// repainting. Closing twice does nothing.
void palette_close() {
    if (!ui.palette_open) return;
    ui.palette_open = 0;
    ui.text_focus = ui.palette_return_focus ? ui.palette_return_focus : (u16)SLOT_EDIT_RIGHT;
    palette_place();
}

static void run_choice(i32 choice) {
    // Also covers an empty list: Enter then asks for choice 0 of 0 matches, and the palette stays
    // open.
    if (choice < 0 || choice >= ui.palette_match_count) return;
    // Points into the constant command table, so it stays valid whatever closing the palette does
    // to the match list.
    const Command* c = &commands[ui.palette_matches[choice]];
    palette_close();  // the command acts where the typing focus was
    command_run(c);
}

// Clamps instead of wrapping, so callers may pass a choice outside the list: Up on the first line
// stays there, and a page step stops at the end.
static void choose(i32 choice) {
    // With no matches the clamp below would settle on -1.
    if (ui.palette_match_count == 0) return;
    if (choice < 0) choice = 0;
    if (choice > ui.palette_match_count - 1) choice = ui.palette_match_count - 1;
    ui.palette_choice = choice;
    if (choice < ui.palette_first) ui.palette_first = choice;
    // Scrolls just far enough to show the choice on the last line: with 10 lines, choice 12 moves
    // the first from 0 to 3, showing 3 to 12.
    if (choice >= ui.palette_first + PALETTE_LINES) ui.palette_first = choice - PALETTE_LINES + 1;
    dirty_add_view(SLOT_PALETTE);
}

// True means the key was taken, even if it changed nothing, so an arrow at the end of the list
// does not go on to edit the query.
bool palette_on_key(u16 key) {
    switch (key) {
    case OS_KEY_UP:
        choose(ui.palette_choice - 1);
        return true;
    case OS_KEY_DOWN:
        choose(ui.palette_choice + 1);
        return true;
    case OS_KEY_PAGE_UP:
        choose(ui.palette_choice - PALETTE_LINES);
        return true;
    case OS_KEY_PAGE_DOWN:
        choose(ui.palette_choice + PALETTE_LINES);
        return true;
    case OS_KEY_ENTER:
        run_choice(ui.palette_choice);
        return true;
    case OS_KEY_ESCAPE:
    case OS_KEY_TAB:
        palette_close();
        return true;
    default:
        return false;
    }
}

i32 palette_line_at(i32 x, i32 y) {
    const Rect& r = element_table[SLOT_PALETTE].rect;
    if (!ui.palette_open || x < r.x || x >= r.x + r.w) return -1;
    const i32 top = r.y + 8 + palette_field_height() + 4;
    if (y < top) return -1;
    const i32 line = (y - top) / palette_line_height();
    // With more matches than lines, a point below the box would otherwise give a match that is not
    // on display.
    if (line >= PALETTE_LINES) return -1;
    const i32 choice = ui.palette_first + line;
    return choice < ui.palette_match_count ? choice : -1;
}

void palette_action(u8 event) {
    if (!input_state) return;
    const InputPosition p = input_state->slots[INPUT_POINTER].position;
    // The pointer position is in screen coordinates and the palette's rectangle in client ones, so
    // the window's origin is taken off.
    const i32 line = palette_line_at(p.x - ui.window_rect.x, p.y - ui.window_rect.y);
    switch (event) {
    case ELEMENT_HOVER:
    case ELEMENT_DRAG:
        // A line of -1 must not reach choose, which would clamp it to the first match. Skipping
        // the current choice saves a repaint on each small move.
        if (line >= 0 && line != ui.palette_choice) choose(line);
        break;
    case ELEMENT_RELEASE:
        // Runs the line under the release, not the one pressed, so dragging off the palette before
        // letting go runs nothing.
        if (line >= 0 && ui.hovered_element == SLOT_PALETTE) run_choice(line);
        break;
    case ELEMENT_WHEEL: {
        const i32 notches = input_state->slots[INPUT_WHEEL].position.y;
        // The wheel moves the choice and the view follows it; a positive notch count goes up the
        // list.
        choose(ui.palette_choice - notches);
    } break;
    default:
        break;
    }
}
