// editing.cpp - fuzzes editing the new names through the whole program.
//
// The input is a list of names (any bytes but '/' and 0, which a drop never
// delivers: invalid UTF-8, dots anywhere, names past the 512 bytes the checks
// compare) and then a sequence of steps: characters, keys, modifier changes,
// mouse block selections, clipboard texts, the tool bar buttons, the lock, the
// search field, the sort toggles, row deletion, the wheel, undo and redo. The
// program runs on the headless backend; every step is pushed as system
// messages and handled by main-loop turns (callback and frame, painting included).
//
// After every step:
//   - every selection lies within its name; with the extensions locked, within
//     the part before the extension (except after a '.' was typed or pasted,
//     which makes a new extension around the caret; until the selections are
//     back in front);
//   - typing, pasting and every other step but Revert and Restore never add a
//     byte a name may not hold ('"', '*', '/', ':', '<', '>', '?', '\', '|',
//     and the control characters: below 32 and 127);
//   - the duplicate flags equal a fresh pairwise comparison.
// Apply is never pressed: nothing here touches files.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdarg.h>
#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include "base/names.h"
#include "app/app.h"
#include "base/unicode.h"
#include "fuzz/fuzz_support.h"
#include "os/headless.h"
#include "rename/entries.h"
#include "rename/sort.h"
#include "rename/transforms.h"
#include "rename/validate.h"
#include "render/font.h"
#include "ui/editor.h"
#include "ui/elements.h"
#include "ui/ui_state.h"

static std::string folder_a, folder_b;

// What the current input did so far, printed when a check fails.
static std::string step_log;

static std::string shown(const StrBuf& s) {
    std::string out;
    char buf[8];
    for (i64 i = 0; i < s.len; i++) {
        u8 c = (u8)s.data[i];
        if (c >= 32 && c < 127 && c != '\\') out += (char)c;
        else snprintf(buf, sizeof buf, "\\x%02x", c), out += buf;
    }
    return out;
}

static void dump_entry(const FileEntry& e) {
    fprintf(stderr, "  id %d flags %u '%s' (len %lld):", e.id, e.flags, shown(e.new_name).c_str(),
            (long long)e.new_name.len);
    for (i32 i = 0; i < e.selections.count; i++)
        fprintf(stderr, " (%d,%d)", e.selections.items[i].anchor, e.selections.items[i].caret);
    fprintf(stderr, "\n");
}

static void dump_state() {
    fprintf(stderr, "steps:%s\nlock %d, focus %d, any_duplicate_name %d\n", step_log.c_str(), lock_extensions,
            ui.text_focus, any_duplicate_name);
    for (i32 i = 0; i < entry_list.count; i++) dump_entry(entry_list.items[i]);
    fprintf(stderr, "search:\n");
    dump_entry(ui.search_entry);
}

static void note(const char* format, ...) __attribute__((format(printf, 1, 2)));
static void note(const char* format, ...) {
    char buf[120];
    va_list args;
    va_start(args, format);
    vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    step_log += "\n  ";
    step_log += buf;
}

#define EDIT_CHECK(cond)           \
    do {                           \
        if (!(cond)) dump_state(); \
        FUZZ_CHECK(cond);          \
    } while (0)

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Portable mode: no settings file is read or written, so runs do not leak
    // state into each other.
    std::string exe = fuzz_temp_dir() + "tarnwick-PORTABLE";
    os_set_executable_path(Str{(i64)exe.size(), exe.data()});
    folder_a = fuzz_temp_dir() + "a/";
    folder_b = fuzz_temp_dir() + "b/";
    mkdir(folder_a.c_str(), 0755);
    mkdir(folder_b.c_str(), 0755);
    return 0;
}

// ---------------------------------------------------------------------------
// Driving the program

// One main-loop turn per queued message; an empty queue would end the program.
static void turns() {
    while (app_state.frame_proc && headless_queue_count() > 0) app_loop_turn();
}

static void push_key(u16 key, u8 state) {
    headless_push_key(key, state);
    turns();
}

static Rect slot_rect(u16 slot) { return element_table[slot].rect; }

static void move_to(i32 x, i32 y) {
    headless_push_mouse_move(x, y);
    turns();
}

static void button(u8 state) {
    headless_push_button(OS_BUTTON_LEFT, state);
    turns();
}

static void click_slot(u16 slot) {
    Rect r = slot_rect(slot);
    if (r.w <= 0 || r.h <= 0) return;
    move_to(r.x + r.w / 2, r.y + r.h / 2);
    button(1);
    button(0);
}

// Client point of a row and character column of a name column.
static void row_point(u16 slot, i32 row, i32 column, i32* x, i32* y) {
    Rect r = slot_rect(slot);
    i32 adv = editor_font.max_width + editor_font.spacing;
    if (adv < 1) adv = 1;
    *x = r.x + editor_font.max_width / 2 + column * adv;
    *y = r.y + 1 - view.scroll_y + row * ROW_HEIGHT + ROW_HEIGHT / 2;
    // Keep the point inside the column (and the window) so the press lands there.
    if (*x >= r.x + r.w) *x = r.x + r.w - 1;
    if (*y < r.y) *y = r.y;
    if (*y >= r.y + r.h) *y = r.y + r.h - 1;
}

static void drag_rows(u16 slot, i32 row1, i32 col1, i32 row2, i32 col2) {
    i32 x, y;
    row_point(slot, row1, col1, &x, &y);
    move_to(x, y);
    button(1);
    row_point(slot, row2, col2, &x, &y);
    move_to(x, y);
    button(0);
}

// ---------------------------------------------------------------------------
// The checks

static bool is_rejected(u8 c) {
    // No control character (the line feed included), nor one a name may not hold.
    return c < 32 || c == 127 || name_char_refused(c);
}

static i64 rejected_count(const StrBuf& s) {
    i64 n = 0;
    for (i64 i = 0; i < s.len; i++) n += is_rejected((u8)s.data[i]);
    return n;
}

// The search text is a pattern: it may hold \ * ? | and the like, never a
// control character.
static i64 control_count(const StrBuf& s) {
    i64 n = 0;
    for (i64 i = 0; i < s.len; i++) n += (u8)s.data[i] < 32 || (u8)s.data[i] == 127;
    return n;
}

// Dots anywhere: a typed or pasted dot may move where the lock's extension
// starts (a hidden file's leading dot starts none).
static i64 dot_count(const StrBuf& s) {
    i64 n = 0;
    for (i64 i = 0; i < s.len; i++) n += s.data[i] == '.';
    return n;
}

// Dots per entry id: typing or pasting a '.' into a name gives it a new
// extension, and the caret that typed it then stands inside that extension.
static std::map<i32, i64> dot_snapshot() {
    std::map<i32, i64> m;
    for (i32 i = 0; i < entry_list.count; i++) m[entry_list.items[i].id] = dot_count(entry_list.items[i].new_name);
    return m;
}

static bool dots_added(const std::map<i32, i64>& before) {
    for (i32 i = 0; i < entry_list.count; i++) {
        auto it = before.find(entry_list.items[i].id);
        if (it != before.end() && dot_count(entry_list.items[i].new_name) > it->second) return true;
    }
    return false;
}

// Rejected bytes per entry id, and in the search text (id 0).
static std::map<i32, i64> rejected_snapshot() {
    std::map<i32, i64> m;
    for (i32 i = 0; i < entry_list.count; i++) m[entry_list.items[i].id] = rejected_count(entry_list.items[i].new_name);
    m[0] = control_count(search_text);
    return m;
}

// What every way of selecting (keys, mouse, search) may reach with the lock
// on: the last '.', unless it is the name's first character (a hidden file
// such as ".bashrc" has no extension).
static i64 locked_reach(const StrBuf& name) {
    for (i64 i = name.len - 1; i > 0; i--)
        if (name.data[i] == '.') return i;
    return name.len;
}

// A name's first 512 bytes as a folder of the given case rule compares them.
static std::string match_key_512(const StrBuf& s, u8 rule) {
    const i64 n = s.len < 512 ? s.len : 512;
    std::string key((size_t)(16 * n + 1), '\0');
    key.resize((size_t)utf8_match_key(s.data, n, rule, &key[0], (i64)key.size()));
    return key;
}

static bool same_bytes(const StrBuf& a, const StrBuf& b) {
    return a.len == b.len && (a.len == 0 || memcmp(a.data, b.data, (size_t)a.len) == 0);
}

static void check_name(const FileEntry& e, bool lock_reach) {
    const StrBuf& n = e.new_name;
    EDIT_CHECK(n.data && n.len >= 0 && (n.cap == STRBUF_BORROWED || n.len <= n.cap) && n.data[n.len] == 0);
    EDIT_CHECK(e.selections.count >= 0 && e.selections.count <= e.selections.capacity);
    i64 reach = lock_reach ? locked_reach(n) : n.len;
    for (i32 i = 0; i < e.selections.count; i++) {
        Selection s = e.selections.items[i];
        EDIT_CHECK(s.anchor >= 0 && s.anchor <= n.len && s.caret >= 0 && s.caret <= n.len);
        EDIT_CHECK(s.anchor <= reach && s.caret <= reach);
    }
}

static bool all_within_lock() {
    for (i32 i = 0; i < entry_list.count; i++) {
        const FileEntry& e = entry_list.items[i];
        i64 reach = locked_reach(e.new_name);
        for (i32 k = 0; k < e.selections.count; k++)
            if (e.selections.items[k].anchor > reach || e.selections.items[k].caret > reach) return false;
    }
    return true;
}

static void check_state(bool lock_reach, const std::map<i32, i64>* before) {
    for (i32 i = 0; i < entry_list.count; i++) check_name(entry_list.items[i], lock_reach);
    // The search text takes its whole-text selection even past a '.', so only
    // its bounds are checked.
    check_name(ui.search_entry, false);

    if (before) {
        for (i32 i = 0; i < entry_list.count; i++) {
            const FileEntry& e = entry_list.items[i];
            auto it = before->find(e.id);
            EDIT_CHECK(it != before->end());
            EDIT_CHECK(rejected_count(e.new_name) <= it->second);
        }
        EDIT_CHECK(control_count(search_text) <= before->at(0));
    }

    // Rows made without a look at the disk: their folder's rule is not known,
    // so names equal by either folding rule clash.
    std::vector<std::string> upper, fold;
    for (i32 i = 0; i < entry_list.count; i++) {
        upper.push_back(match_key_512(entry_list.items[i].new_name, UNICODE_MATCH_UPPER));
        fold.push_back(match_key_512(entry_list.items[i].new_name, UNICODE_MATCH_FOLD));
    }
    u8 any = 0;
    for (i32 i = 0; i < entry_list.count; i++) {
        const FileEntry& a = entry_list.items[i];
        bool dup = false;
        for (i32 j = 0; j < entry_list.count && !dup; j++) {
            const FileEntry& b = entry_list.items[j];
            dup = j != i && same_bytes(entry_folder(a).path, entry_folder(b).path) &&
                  (upper[i] == upper[j] || fold[i] == fold[j]);
        }
        EDIT_CHECK(((a.flags & ENTRY_DUPLICATE_NAME) != 0) == dup);
        any |= dup;
    }
    EDIT_CHECK(any_duplicate_name == any);
}

// ---------------------------------------------------------------------------
// The run

static const u16 keys[] = {OS_KEY_BACKSPACE, OS_KEY_DELETE, OS_KEY_ENTER,  OS_KEY_PAGE_UP, OS_KEY_PAGE_DOWN,
                           OS_KEY_END,       OS_KEY_HOME,   OS_KEY_LEFT,   OS_KEY_RIGHT,   OS_KEY_UP,
                           OS_KEY_DOWN,      OS_KEY_TAB,    OS_KEY_ESCAPE, OS_KEY_A,       OS_KEY_A + 2,
                           OS_KEY_A + 5,     OS_KEY_A + 21, OS_KEY_A + 23, OS_KEY_F11,     45};
static const u16 modifiers[] = {OS_KEY_SHIFT, OS_KEY_CONTROL, OS_KEY_ALT};
static const u32 codes[] = {'a',  'Z',  '.',    ' ',    '_',    '0',    '"',     '*',      '/',      ':',
                            '<',  '>',  '?',    '\\',   '|',    '\n',   '\r',    '\t',     27,       0,
                            0x7F, 0xE9, 0x20AC, 0xD83D, 0xDE00, 0xDC00, 0x1F600, 0x1FFFFF, 0x200000, 0xFFFFFFFF};
static const u16 button_slots[] = {
    SLOT_BUTTON_LOWERCASE,         SLOT_BUTTON_UPPERCASE,     SLOT_BUTTON_TITLECASE,     SLOT_BUTTON_INCREMENTAL_0,
    SLOT_BUTTON_INDEX_0,           SLOT_BUTTON_INCREMENTAL_1, SLOT_BUTTON_INDEX_1,       SLOT_BUTTON_SELECT_EXTENSIONS,
    SLOT_CHECKBOX_LOCK_EXTENSIONS, SLOT_BUTTON_SEARCH_APPLY,  SLOT_INPUT_SEARCH,         SLOT_BUTTON_REVERT,
    SLOT_BUTTON_RESTORE,           SLOT_TOGGLE_SORT_ADDED,    SLOT_TOGGLE_SORT_OLD_NAME, SLOT_TOGGLE_SORT_NEW_NAME,
    SLOT_TOGGLE_SORT_EXTENSION};

static void add_entry(const std::string& dir, const std::string& name) {
    entry_list_add(Str{(i64)dir.size(), dir.data()}, Str{(i64)name.size(), name.data()});
}

template <size_t N, typename T>
static T pick(FuzzedDataProvider& in, const T (&table)[N]) {
    return table[in.ConsumeIntegralInRange<size_t>(0, N - 1)];
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    headless_reset();
    app_reset();
    // A smaller window than the first-run 750 x 500: painting is most of the
    // time a step takes, and eight rows still show.
    ui.saved_rect.w = 500;
    ui.saved_rect.h = 400;
    if (app_start() != 0) abort();

    // The names, as a drop would leave them (then sorted, as after a drop).
    i32 rows = in.ConsumeIntegralInRange<i32>(0, 12);
    for (i32 r = 0; r < rows; r++) {
        std::string name = in.ConsumeRandomLengthString(64);
        if (in.ConsumeBool() && in.ConsumeBool()) {
            // Long names: the same bytes again and again, past the compared 512.
            std::string unit = name.empty() ? "x." : name;
            size_t length = in.ConsumeIntegralInRange<size_t>(500, 700);
            while (name.size() < length) name += unit;
        }
        for (char& c : name)
            if (c == '/' || c == 0) c = '_';
        add_entry(in.ConsumeBool() ? folder_a : folder_b, name);
    }
    sort_entries();
    dirty_all();
    // A drop does not check names; the first edit does. Checking once here lets
    // every later step be held to a fresh comparison.
    check_duplicate_names();

    step_log.clear();
    static const bool trace = getenv("TARNWICK_FUZZ_TRACE") != nullptr;  // every step on stderr
    bool held[3] = {false, false, false};
    // Set after a typed '.', until every selection is in front of the
    // extensions again.
    bool lock_exempt = false;
    check_state(lock_extensions, nullptr);
    for (i32 step = 0; step < 300 && in.remaining_bytes() > 0 && app_state.frame_proc; step++) {
        std::map<i32, i64> before = rejected_snapshot();
        std::map<i32, i64> dots_before = dot_snapshot();
        bool restores = false;
        switch (in.ConsumeIntegralInRange<int>(0, 9)) {
        case 0:
        case 1: {  // a character
            u32 code = in.ConsumeBool() ? pick(in, codes) : in.ConsumeIntegral<u32>();
            note("char %#x", code);
            headless_push_char(code);
            turns();
        } break;
        case 2: {  // a key, pressed or repeated, and maybe let go
            u16 key = pick(in, keys);
            u8 state = in.ConsumeBool() ? 1 : 3;
            bool up = in.ConsumeBool();
            note("key %d state %d%s", key, state, up ? " and up" : "");
            push_key(key, state);
            if (up) push_key(key, 0);
        } break;
        case 3: {  // Shift, Ctrl or Alt goes down or up
            i32 m = in.ConsumeIntegralInRange<i32>(0, 2);
            held[m] = !held[m];
            note("modifier %d %s", modifiers[m], held[m] ? "down" : "up");
            push_key(modifiers[m], held[m] ? 1 : 0);
        } break;
        case 4: {  // a block selection (or a click) in the new-name column
            i32 r1 = in.ConsumeIntegralInRange<i32>(0, rows + 1), c1 = in.ConsumeIntegralInRange<i32>(0, 90);
            i32 r2 = in.ConsumeBool() ? r1 : in.ConsumeIntegralInRange<i32>(0, rows + 1);
            i32 c2 = in.ConsumeBool() ? c1 : in.ConsumeIntegralInRange<i32>(0, 90);
            note("select rows %d..%d columns %d..%d", r1, r2, c1, c2);
            drag_rows(SLOT_EDIT_RIGHT, r1, c1, r2, c2);
        } break;
        case 5: {  // a button of the tool bar
            u16 slot = pick(in, button_slots);
            restores = slot == SLOT_BUTTON_REVERT || slot == SLOT_BUTTON_RESTORE;
            note("button slot %d", slot);
            click_slot(slot);
        } break;
        case 6: {  // another program puts text on the clipboard
            std::string text = in.ConsumeRandomLengthString(80);
            note("clipboard %zu bytes", text.size());
            headless_set_clipboard(Str{(i64)text.size(), text.data()});
        } break;
        case 7: {  // the wheel over the editor
            Rect r = slot_rect(SLOT_EDIT_RIGHT);
            move_to(r.x + 5, r.y + 5);
            i32 notches = in.ConsumeIntegralInRange<i32>(-3, 3);
            bool across = in.ConsumeBool();  // the horizontal wheel
            note("%s %d", across ? "horizontal wheel" : "wheel", notches);
            if (across) headless_push_wheel_horizontal(notches);
            else headless_push_wheel(notches);
            turns();
        } break;
        case 8: {  // rows deleted by a click or a drag down the delete column
            i32 r1 = in.ConsumeIntegralInRange<i32>(0, rows), r2 = in.ConsumeIntegralInRange<i32>(0, rows);
            note("delete rows %d..%d", r1, r2);
            drag_rows(SLOT_EDIT_DELETE, r1, 0, r2, 0);
        } break;
        case 9: {  // Ctrl+V, Ctrl+C, Ctrl+X, Ctrl+Z or Ctrl+Y as one chord
            static const u16 letters[] = {OS_KEY_A + 21, OS_KEY_A + 2, OS_KEY_A + 23, OS_KEY_A + 25, OS_KEY_A + 24};
            u16 key = pick(in, letters);
            // Undo and redo bring back earlier names (a restored original may
            // hold any byte) and rows.
            if (key == OS_KEY_A + 25 || key == OS_KEY_A + 24) restores = true;
            note("ctrl chord %c", (char)key);
            if (!held[1]) push_key(OS_KEY_CONTROL, 1);
            push_key(key, 1);
            push_key(key, 0);
            if (!held[1]) push_key(OS_KEY_CONTROL, 0);
        } break;
        }
        if (!app_state.frame_proc) break;
        if (dots_added(dots_before)) lock_exempt = true;
        if (lock_exempt && all_within_lock()) lock_exempt = false;
        if (trace) dump_state();
        check_state(lock_extensions && !lock_exempt, restores ? nullptr : &before);
    }

    app_reset();
    headless_reset();
    return 0;
}
