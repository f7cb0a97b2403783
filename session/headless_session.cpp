// headless_session.cpp - text commands that drive the program on the headless
// backend: pointer, buttons, wheel, keys, typing, drops, focus, clipboard,
// screenshots and dumps of the program's state.
#include "session/headless_session.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "app/app.h"
#include "app/command_line.h"
#include "base/utf8.h"
#include "os/headless.h"
#include "os/input_state.h"
#include "rename/apply.h"
#include "rename/entries.h"
#include "rename/file_data.h"
#include "rename/sort.h"
#include "rename/transforms.h"
#include "render/png_write.h"
#include "ui/editor.h"
#include "ui/text_field.h"
#include "ui/ui_state.h"
#include "ui/work.h"

namespace {

// ---------------------------------------------------------------------------
// Small parsing helpers over one line

struct Cursor {
    // Always points into a 0-terminated line; the helpers below only move it forward and stop at
    // the terminator, never past it.
    const char* p;
};

void skip_spaces(Cursor* c) {
    while (*c->p == ' ' || *c->p == '\t') c->p++;
}

// Moves past blanks first, so trailing blanks after the last argument do not count as extra input.
bool at_end(Cursor* c) {
    skip_spaces(c);
    return *c->p == 0;
}

// The next blank-separated word into buf (cut at cap - 1 bytes).
bool read_word(Cursor* c, char* buf, size_t cap) {
    skip_spaces(c);
    size_t n = 0;
    while (*c->p && *c->p != ' ' && *c->p != '\t') {
        // A word longer than the buffer is still consumed to its end, so the cursor stands at the
        // next blank and the tail is not read as another word.
        if (n + 1 < cap) buf[n++] = *c->p;
        c->p++;
    }
    buf[n] = 0;
    return n > 0;
}

// Takes a whole decimal word or nothing: "12px" and "0x10" fail because strtol stops before the
// end. The word is consumed even on failure, and *out is then left unset.
bool read_int(Cursor* c, i32* out) {
    char word[32];
    if (!read_word(c, word, sizeof word)) return false;
    char* end = nullptr;
    long v = strtol(word, &end, 10);
    // The bounds lie inside the i32 range. A number too large for long comes back from strtol as
    // its limit, which is also outside them.
    if (*end != 0 || v < -1000000000L || v > 1000000000L) return false;
    *out = (i32)v;
    return true;
}

// Returns 2, the code of a bad script line, so that callers can write return fail(...). A later
// failure replaces the earlier message.
i32 fail(Session* s, const char* reason) {
    snprintf(s->error, sizeof s->error, "%s", reason);
    return 2;
}

// A growable block of bytes for lines of any length (paths, text).
struct Bytes {
    // Null until the first bytes are stored, so readers of a block that may still be empty have to
    // check it.
    char* data;
    i64 len;
    i64 cap;
};

// Makes room for more bytes after len. Capacity starts at 256 and doubles, so 300 bytes in a new
// block give 512. On failure the fields stay as they were.
bool bytes_reserve(Bytes* b, i64 more) {
    if (b->len + more <= b->cap) return true;
    i64 cap = b->cap ? b->cap : 256;
    while (cap < b->len + more) cap *= 2;
    // The limit keeps the size within a positive i32. Since capacities are powers of two, the
    // largest one that passes is 0x40000000.
    if (cap > 0x7FFFFFFF) return false;
    char* grown = b->data ? (char*)os_realloc(b->data, (u32)cap) : (char*)os_alloc((u32)cap);
    if (!grown) return false;
    b->data = grown;
    b->cap = cap;
    return true;
}

// The source must not lie inside the same block, because growing may move the block before the
// copy is made.
bool bytes_push(Bytes* b, const void* p, i64 n) {
    if (!bytes_reserve(b, n)) return false;
    memcpy(b->data + b->len, p, (size_t)n);
    b->len += n;
    return true;
}

// Clears the fields as well, so the block can be filled again afterwards or freed a second time
// without harm.
void bytes_free(Bytes* b) {
    if (b->data) os_free(b->data);
    *b = Bytes{nullptr, 0, 0};
}

// Blank-separated words, "a word with spaces" in double quotes, each ended by
// a 0 byte into words. Returns the count, or -1 (s->error says why).
i32 read_words(Session* s, Cursor* c, Bytes* words) {
    i32 count = 0;
    // Only the length is reset. The memory stays with the caller's block, which is static in this
    // file and is reused from line to line.
    words->len = 0;
    while (!at_end(c)) {
        // A quote counts only at the start of a word: a"b c" gives the two words a"b and c". There
        // is no escape for a quote inside quotes.
        bool quoted = *c->p == '"';
        if (quoted) c->p++;
        const char* start = c->p;
        while (*c->p && (quoted ? *c->p != '"' : (*c->p != ' ' && *c->p != '\t'))) c->p++;
        i64 n = c->p - start;
        if (quoted) {
            if (*c->p != '"') {
                fail(s, "unterminated quote");
                return -1;
            }
            // Steps over the closing quote. No blank is needed after it, so "a b"c reads as the
            // words a b and c.
            c->p++;
        }
        // An empty pair of quotes stores just the 0 byte and still counts as a word. Pushing may
        // move the block, so callers find the words by walking it after the call, not by pointers
        // kept on the way.
        if (!bytes_push(words, start, n) || !bytes_push(words, "", 1)) {
            fail(s, "out of memory");
            return -1;
        }
        count++;
    }
    return count;
}

// The session's write callback, when set, receives all dump and state output; otherwise the output
// goes to standard output.
void out(Session* s, const char* bytes, i64 n) {
    if (s->write) s->write(bytes, n);
    else os_write_stdout(n, bytes);
}

// Decodes the rest of the line into code points (u32 each, into cps): UTF-8
// with the escapes \n, \t, \\ and \u{HEX}. Returns the count, or -1 on a
// malformed line.
i64 decode_text(const char* p, Bytes* cps) {
    const char* end = p + strlen(p);
    i64 n = 0;
    cps->len = 0;
    while (*p) {
        u32 cp;
        const u8 b = (u8)*p;
        if (b == '\\') {
            // For a backslash at the end of the line this reads the terminator, which matches no
            // escape and makes the line malformed. p[2] is looked at only after a 'u', so the read
            // stays inside the string.
            char e = p[1];
            if (e == 'n') {
                cp = 10;
                p += 2;
            } else if (e == 't') {
                cp = 9;
                p += 2;
            } else if (e == '\\') {
                cp = '\\';
                p += 2;
            } else if (e == 'u' && p[2] == '{') {
                char* end = nullptr;
                unsigned long v = strtoul(p + 3, &end, 16);
                if (end == p + 3 || *end != '}' || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return -1;
                cp = (u32)v;
                p = end + 1;
            } else {
                return -1;
            }
        } else {
            // The bytes left are passed along, so a sequence cut short by the end of the line is
            // not read beyond it.
            p += utf8_next(p, end - p, 0, &cp);
            if (cp == UTF8_INVALID) return -1;
        }
        // Code points are stored as four raw bytes in the machine's own order, so the caller can
        // read the block as an array of u32.
        if (!bytes_push(cps, &cp, 4)) return -1;
        n++;
    }
    return n;
}

// ---------------------------------------------------------------------------
// Keys

struct KeyName {
    const char* name;
    u16 key;
};

// Names that follow no pattern. Letters, digits and function keys are computed in key_from_name
// instead. Comparison is exact, so names must be in lower case.
const KeyName KEY_NAMES[] = {
    {"enter", OS_KEY_ENTER},    {"backspace", OS_KEY_BACKSPACE},
    {"delete", OS_KEY_DELETE},  {"tab", OS_KEY_TAB},
    {"escape", OS_KEY_ESCAPE},  {"left", OS_KEY_LEFT},
    {"right", OS_KEY_RIGHT},    {"up", OS_KEY_UP},
    {"down", OS_KEY_DOWN},      {"home", OS_KEY_HOME},
    {"insert", OS_KEY_INSERT},  {"end", OS_KEY_END},
    {"pageup", OS_KEY_PAGE_UP}, {"pagedown", OS_KEY_PAGE_DOWN},
    {"shift", OS_KEY_SHIFT},    {"ctrl", OS_KEY_CONTROL},
    {"alt", OS_KEY_ALT},        {"space", 32},
};

// Virtual-key code for a name, or 0.
u16 key_from_name(const char* name) {
    size_t n = strlen(name);
    // Relies on the letter codes being consecutive. A lone "f" is taken here as the letter, before
    // the function key test.
    if (n == 1 && name[0] >= 'a' && name[0] <= 'z') return (u16)(OS_KEY_A + (name[0] - 'a'));
    if (n == 1 && name[0] >= '0' && name[0] <= '9') return (u16)(OS_KEY_0 + (name[0] - '0'));
    if ((n == 2 || n == 3) && name[0] == 'f') {
        char* end = nullptr;
        long f = strtol(name + 1, &end, 10);
        // "f10" gives OS_KEY_F1 + 9. Anything outside 1 to 12, such as "f13", falls through to the
        // table, finds no match and ends as 0.
        if (*end == 0 && f >= 1 && f <= 12) return (u16)(OS_KEY_F1 + f - 1);
    }
    for (const KeyName& k : KEY_NAMES)
        if (strcmp(k.name, name) == 0) return k.key;
    return 0;
}

// The character a keyboard sends after this key goes down, or 0 for none.
u32 char_for_key(u16 key, bool shift, bool ctrl, bool alt) {
    if (alt) return 0;  // Alt combinations are system keys: no character
    if (key >= OS_KEY_A && key < OS_KEY_A + 26) {
        // Control characters count from 1: ctrl+a sends 1 and ctrl+c sends 3. Ctrl is tested
        // before shift, so ctrl+shift+a also sends 1.
        if (ctrl) return (u32)(key - OS_KEY_A + 1);
        // The key code of a letter is its upper-case ASCII value, so adding 32 gives the
        // lower-case letter.
        return shift ? (u32)key : (u32)(key + 32);
    }
    if (key >= OS_KEY_0 && key < OS_KEY_0 + 10) {
        if (ctrl) return 0;
        // Indexed by digit, in the order of a US keyboard: shift+2 sends '@' and shift+0 sends
        // ')'.
        static const char shifted[] = ")!@#$%^&*(";
        return shift ? (u32)shifted[key - OS_KEY_0] : (u32)key;
    }
    if (key == 32) return ctrl ? 0 : 32;
    if (key == OS_KEY_ENTER) return 10;
    if (key == OS_KEY_TAB) return ctrl ? 0 : 9;
    if (key == OS_KEY_ESCAPE) return 27;
    return 0;
}

// Parses "ctrl+shift+right" into keys in the order written.
i32 parse_chord(const char* text, u16* keys, i32 cap) {
    i32 n = 0;
    char part[32];
    const char* p = text;
    while (true) {
        size_t k = 0;
        while (*p && *p != '+') {
            if (k + 1 < sizeof part) part[k++] = *p;
            p++;
        }
        part[k] = 0;
        u16 key = key_from_name(part);
        // An empty part has no key code either, so "ctrl+" and "+a" are refused as a whole.
        if (!key || n >= cap) return -1;
        keys[n++] = key;
        if (!*p) break;
        p++;
    }
    return n;
}

// ---------------------------------------------------------------------------
// The mover gate: Apply's moves held at a chosen point

// `mover hold N` puts this gate in front of Apply's mover and swapper: the
// move or trade after the first N waits (on the thread that moves) until
// `mover release`. Each field is shared with that thread through os_atomic_.
struct MoverGate {
    i64 on;        // the gate is in place
    i64 hold_at;   // moves let through before the hold
    i64 passed;    // moves that reached the gate
    i64 holding;   // a move waits at the gate
    i64 released;  // the held move may go on
    i64 slow_ms;   // every move takes this much longer, until the release
};

MoverGate gate;

void gate_pass() {
    const i64 slow = os_atomic_load(&gate.slow_ms);
    if (slow > 0 && !os_atomic_load(&gate.released)) os_sleep((u32)slow);
    if (os_atomic_add(&gate.passed, 1) - 1 != os_atomic_load(&gate.hold_at)) return;
    os_atomic_store(&gate.holding, 1);
    while (!os_atomic_load(&gate.released)) os_sleep(1);
    os_atomic_store(&gate.holding, 0);
}

i32 gate_mover(void* context, i32 row, Str from, Str to) {
    gate_pass();
    return apply_move_checked(context, row, from, to);
}

i32 gate_swapper(void* context, i32 row, Str name, i32 other, Str other_name) {
    gate_pass();
    return apply_swap_checked(context, row, name, other, other_name);
}

void gate_look_step(i64) { gate_pass(); }
void gate_read_step(i64) { gate_pass(); }

u8 gate_lister(Str folder, u8 recursive, i64 limit, OsPathList* list, i64* left_out, OsWalkWatch* watch) {
    gate_pass();
    return os_list_folder_files(folder, recursive, limit, list, left_out, watch);
}

// True while a held move keeps the script from waiting for Apply's end.
bool gate_holds() { return os_atomic_load(&gate.on) && !os_atomic_load(&gate.released); }

void gate_remove() {
    os_atomic_store(&gate.released, 1);  // a move still waiting goes on
    work_state_reset();
    apply_mover = apply_move_checked;
    apply_swapper = apply_swap_checked;
    drop_lister = os_list_folder_files;
    drop_look_step = [](i64) {};
    file_data_step = [](i64) {};
    gate = MoverGate{};
}

// ---------------------------------------------------------------------------
// Turns

// Long work started by a line ends before the next line, as if the person
// waited for it, unless the mover gate holds it; then its result is taken in
// and painted.
void settle(Session* s) {
    if (s->ended || !work_running() || gate_holds()) return;
    work_wait(-1);
    app_frame();
}

// One pump and frame for what was just pushed. An event that reaches no window
// (a press outside it) wakes nothing, so no frame runs.
// Handles what is queued; events the program's own requests caused meanwhile
// (a window manager's answer to a size it refused) follow at once, as the
// system would deliver them.
void turn(Session* s) {
    while (!s->ended && headless_queue_count() > 0) {
        if (!app_loop_turn()) {
            s->ended = 1;
            s->status = 0;
        }
    }
    settle(s);
}

// mover hold N | mover slow MS | mover wait | mover release, and the same
// for the folders a drop walks (walker hold N: the walk of the folder after
// the first N waits) and for the look at a drop's paths (looker hold N: the
// step after the first N waits; tuning.look_step_paths sets its length), and
// for the fill template's reads of file data (reader hold N: the step after
// the first N waits; tuning.file_data_step_rows sets its length).
// `which` is the command's first letter.
i32 do_gate(Session* s, Cursor* c, char which) {
    char word[16];
    if (!read_word(c, word, sizeof word)) return fail(s, "expected hold N, slow MS, wait or release");
    if (strcmp(word, "hold") == 0 || strcmp(word, "slow") == 0) {
        i32 n;
        if (!read_int(c, &n) || n < 0 || !at_end(c)) return fail(s, "expected a number");
        if (work_running()) return fail(s, "long work is under way");
        gate = MoverGate{};
        os_atomic_store(&gate.hold_at, word[0] == 'h' ? n : -1);
        os_atomic_store(&gate.slow_ms, word[0] == 's' ? n : 0);
        os_atomic_store(&gate.on, 1);
        if (which == 'w') {
            drop_lister = gate_lister;
        } else if (which == 'l') {
            drop_look_step = gate_look_step;
        } else if (which == 'r') {
            file_data_step = gate_read_step;
        } else {
            apply_mover = gate_mover;
            apply_swapper = gate_swapper;
        }
        return 0;
    }
    if (!at_end(c)) return fail(s, "too many arguments");
    if (strcmp(word, "wait") == 0) {
        // Until the held move has come to the gate; an Apply that ends first
        // never had that many moves.
        if (!gate_holds() || os_atomic_load(&gate.hold_at) < 0) return fail(s, "no mover is held");
        while (!os_atomic_load(&gate.holding)) {
            if (work_wait(0)) return fail(s, "the work ended before the held step");
            os_sleep(1);
        }
        app_frame();  // what the window shows while it waits
        return 0;
    }
    if (strcmp(word, "release") == 0) {
        if (!os_atomic_load(&gate.on)) return fail(s, "no mover is held");
        os_atomic_store(&gate.released, 1);
        settle(s);
        return 0;
    }
    return fail(s, "expected hold N, slow MS, wait or release");
}

void key_down(Session* s, u16 key, bool shift, bool ctrl, bool alt) {
    headless_push_key(key, 1);
    u32 ch = char_for_key(key, shift, ctrl, alt);
    // The character is queued right behind its key press and before the turn, the order in which a
    // keyboard delivers the two.
    if (ch) headless_push_char(ch);
    turn(s);
}

void key_up(Session* s, u16 key) {
    headless_push_key(key, 0);
    turn(s);
}

// Serves key, keydown and keyup: the two flags choose whether the chord is pressed, released or
// both. The whole line is checked before any event is pushed.
i32 do_keys(Session* s, Cursor* c, bool press, bool release) {
    char word[128];
    if (!read_word(c, word, sizeof word) || !at_end(c)) return fail(s, "expected one key name");
    u16 keys[8];
    i32 n = parse_chord(word, keys, 8);
    if (n < 0) return fail(s, "unknown key name");
    if (press) {
        for (i32 i = 0; i < n; i++) {
            // Modifiers held from an earlier keydown line count too, so "keydown shift" followed
            // by "key a" types an upper-case A.
            bool shift = input_held(OS_KEY_SHIFT), ctrl = input_held(OS_KEY_CONTROL), alt = input_held(OS_KEY_ALT);
            for (i32 j = 0; j < i; j++) {
                // Only keys written earlier in the chord modify this one: in ctrl+shift+right the
                // right key sees both, while in a+shift the letter stays lower case.
                shift = shift || keys[j] == OS_KEY_SHIFT;
                ctrl = ctrl || keys[j] == OS_KEY_CONTROL;
                alt = alt || keys[j] == OS_KEY_ALT;
            }
            key_down(s, keys[i], shift, ctrl, alt);
        }
    }
    if (release)
        for (i32 i = n - 1; i >= 0; i--) key_up(s, keys[i]);
    return 0;
}

i32 parse_button(Session* s, Cursor* c, u16* button) {
    char word[16];
    *button = OS_BUTTON_LEFT;
    // The button is optional; without a word the left one set above stands.
    if (!read_word(c, word, sizeof word)) return 0;
    if (strcmp(word, "left") == 0) *button = OS_BUTTON_LEFT;
    else if (strcmp(word, "middle") == 0) *button = OS_BUTTON_MIDDLE;
    else if (strcmp(word, "right") == 0) *button = OS_BUTTON_RIGHT;
    else return fail(s, "unknown button (left, middle or right)");
    if (!at_end(c)) return fail(s, "too many arguments");
    return 0;
}

i32 read_point(Session* s, Cursor* c, i32* x, i32* y) {
    if (!read_int(c, x) || !read_int(c, y)) return fail(s, "expected X Y");
    return 0;
}

i32 do_drop(Session* s, Cursor* c) {
    static Bytes words;
    i32 count = read_words(s, c, &words);
    // read_words has already stored the reason in s->error, so only the code is passed on.
    if (count < 0) return 2;
    if (count == 0) return fail(s, "expected at least one path");
    const char** paths = (const char**)os_alloc((u32)count * (u32)sizeof(char*));
    if (!paths) return fail(s, "out of memory");
    // The words lie one after another, each with its 0 byte, so strlen + 1 leads from one path to
    // the next. They are final here, as nothing is pushed any more.
    const char* p = words.data;
    for (i32 i = 0; i < count; i++, p += strlen(p) + 1) paths[i] = p;
    headless_push_drop(paths, count);
    // The pointer array is gone before the turn handles the drop, so the queued event must not
    // refer to it.
    os_free(paths);
    turn(s);
    return 0;
}

// Text with the script's escapes, for state output.
void append_escaped(Bytes* out, const char* bytes, i64 len) {
    for (i64 i = 0; i < len; i++) {
        u8 b = (u8)bytes[i];
        char esc[16];
        i64 n = 0;
        if (b == '\n') n = snprintf(esc, sizeof esc, "\\n");
        else if (b == '\t') n = snprintf(esc, sizeof esc, "\\t");
        else if (b == '\\') n = snprintf(esc, sizeof esc, "\\\\");
        else if (b < 0x20 || b == 0x7F) n = snprintf(esc, sizeof esc, "\\u{%X}", b);
        else esc[n++] = (char)b;
        bytes_push(out, esc, n);
    }
}

void print_dump(Session* s) {
    static Bytes line;
    for (i32 i = 0; i < entry_list.count; i++) {
        const FileEntry& e = entry_list.items[i];
        char number[64];
        line.len = 0;
        int n = snprintf(number, sizeof number, "row\t%d\t%d\t%u\t", i, e.id, e.flags);
        bytes_push(&line, number, n);
        const Str texts[] = {entry_directory(e), str_of(e.current_name), str_of(e.new_name)};
        for (const Str& text : texts) {
            bytes_push(&line, text.data ? text.data : "", text.data ? text.len : 0);
            bytes_push(&line, "\t", 1);
        }
        for (i32 k = 0; k < e.selections.count; k++) {
            n = snprintf(number, sizeof number, "%s%d:%d", k ? "," : "", e.selections.items[k].anchor,
                         e.selections.items[k].caret);
            bytes_push(&line, number, n);
        }
        bytes_push(&line, "\n", 1);
        out(s, line.data, line.len);
    }
}

void print_state(Session* s) {
    char line[1024];
    const Rect w = ui.window_rect, v = ui.saved_rect;
    int n = snprintf(line, sizeof line,
                     "window_mode=%d window_rect=%d,%d,%d,%d saved_rect=%d,%d,%d,%d sort_mode=%d always_on_top=%d "
                     "lock_extensions=%d column_split=%g text_focus=%s scroll_y=%d scroll_column=%d rename_count=%d "
                     "path_row=%d hovered=%s active=%s cursor=%d clipboard=",
                     ui.window_mode, w.x, w.y, w.w, w.h, v.x, v.y, v.w, v.h, sort_mode, ui.always_on_top,
                     lock_extensions, (double)ui.column_split, element_slot_name(ui.text_focus), view.scroll_y,
                     view.scroll_column, ui.rename_count, view.path_row, element_slot_name(ui.hovered_element),
                     element_slot_name(ui.active_element), headless.cursor);
    static Bytes text;
    text.len = 0;
    bytes_push(&text, line, n < 0 ? 0 : n < (int)sizeof line ? n : (int)sizeof line - 1);
    if (headless.clipboard_has_text) append_escaped(&text, headless.clipboard, headless.clipboard_len);
    bytes_push(&text, "\n", 1);
    out(s, text.data, text.len);
}

// The arguments of the script's `args` lines, each ended by a 0 byte.
Bytes session_args;
// Number of words in session_args. Both live outside Session, so session_reset has to clear them
// separately and only one session can be prepared at a time.
i32 session_arg_count;

}  // namespace

void session_reset(Session* s) {
    gate_remove();
    app_reset();
    headless_reset();
    bytes_free(&session_args);
    session_arg_count = 0;
    memset(s, 0, sizeof(*s));
}

// Starts the program once; later calls return the stored status. A result of 0 does not mean that
// it runs: options such as --help end it with 0 or another status, so callers also look at
// s->ended.
i32 session_start(Session* s) {
    if (s->started) return s->status;
    s->started = 1;
    if (s->has_screen || s->has_work_area) {
        // Either line may be given alone: a missing screen is 1920 by 1080, and a missing work
        // area covers the whole screen. Without both, the monitor is not touched.
        Rect screen = s->has_screen ? s->screen : Rect{0, 0, 1920, 1080};
        Rect work = s->has_work_area ? s->work : Rect{0, 0, screen.w, screen.h};
        headless_set_monitor(screen, work);
    }
    // The program's name, then what the script's `args` lines gave.
    const char** argv = (const char**)os_alloc((u32)(session_arg_count + 2) * (u32)sizeof(char*));
    if (!argv) {
        s->ended = 1;
        s->status = 1;
        return 1;
    }
    argv[0] = "tarnwick";
    const char* p = session_args.data;
    // The pointers lead into session_args, which keeps its contents; only the array of pointers is
    // freed below. The two extra places hold the program name and the closing null.
    for (i32 i = 0; i < session_arg_count; i++, p += strlen(p) + 1) argv[i + 1] = p;
    argv[session_arg_count + 1] = nullptr;
    // A negative result means there is nothing to end for, and the start goes on.
    i32 status = command_line_before_start(session_arg_count + 1, argv);
    os_free(argv);
    if (status >= 0) {  // --help, --version, an unknown option: the program ends before its window
        s->ended = 1;
        s->status = status;
        return 0;
    }
    status = app_start();
    if (status) {
        s->ended = 1;
        s->status = status;
    }
    return status;
}

i32 session_line(Session* s, const char* line) {
    Cursor c = {line};
    char cmd[32];
    skip_spaces(&c);
    if (*c.p == '#' || !read_word(&c, cmd, sizeof cmd)) return 0;
    if (s->ended) return 0;

    bool setup = strcmp(cmd, "screen") == 0 || strcmp(cmd, "workarea") == 0 || strcmp(cmd, "exe") == 0 ||
                 strcmp(cmd, "args") == 0;
    if (setup) {
        if (s->started) return fail(s, "set-up lines must come before the first event");
        if (strcmp(cmd, "args") == 0) {
            static Bytes words;
            i32 n = read_words(s, &c, &words);
            if (n < 0) return 2;
            if (!bytes_push(&session_args, words.data, words.len)) return fail(s, "out of memory");
            session_arg_count += n;
            return 0;
        }
        if (strcmp(cmd, "exe") == 0) {
            skip_spaces(&c);
            if (!*c.p) return fail(s, "expected a path");
            os_set_executable_path(str_make(c.p, (i64)strlen(c.p)));
            return 0;
        }
        i32 v[4];
        i32 want = cmd[0] == 's' ? 2 : 4;
        for (i32 i = 0; i < want; i++)
            if (!read_int(&c, &v[i])) return fail(s, "expected numbers");
        if (!at_end(&c)) return fail(s, "too many arguments");
        if (want == 2) {
            if (v[0] <= 0 || v[1] <= 0) return fail(s, "screen size must be positive");
            s->screen = Rect{0, 0, v[0], v[1]};
            s->has_screen = 1;
        } else {
            s->work = Rect{v[0], v[1], v[2], v[3]};
            s->has_work_area = 1;
        }
        return 0;
    }

    // Check the line before starting the program, so a bad first line starts nothing.
    static const char* const known[] = {"move",    "down",    "up",     "click",  "drag",        "wheel",  "hwheel",
                                        "key",     "keydown", "keyup",  "type",   "drop",        "focus",  "clipboard",
                                        "shot",    "dump",    "state",  "close",  "doubleclick", "wmrect", "wmlimit",
                                        "wmstate", "mover",   "walker", "looker", "reader"};
    bool ok = false;
    for (const char* k : known) ok = ok || strcmp(k, cmd) == 0;
    if (!ok) return fail(s, "unknown command");
    if (session_start(s) || s->ended) return 0;

    if (strcmp(cmd, "move") == 0) {
        i32 x, y;
        if (read_point(s, &c, &x, &y) || !at_end(&c)) return fail(s, "expected X Y");
        headless_push_mouse_move(x, y);
        turn(s);
    } else if (strcmp(cmd, "down") == 0 || strcmp(cmd, "up") == 0) {
        u16 button;
        if (parse_button(s, &c, &button)) return 2;
        headless_push_button(button, cmd[0] == 'd' ? 1 : 0);
        turn(s);
    } else if (strcmp(cmd, "click") == 0) {
        i32 x, y;
        if (read_point(s, &c, &x, &y) || !at_end(&c)) return fail(s, "expected X Y");
        headless_push_mouse_move(x, y);
        turn(s);
        headless_push_button(OS_BUTTON_LEFT, 1);
        turn(s);
        headless_push_button(OS_BUTTON_LEFT, 0);
        turn(s);
    } else if (strcmp(cmd, "doubleclick") == 0) {
        i32 x, y;
        if (read_point(s, &c, &x, &y) || !at_end(&c)) return fail(s, "expected X Y");
        headless_push_mouse_move(x, y);
        turn(s);
        for (u8 state = 1; state <= 2; state++) {
            headless_push_button(OS_BUTTON_LEFT, state);
            turn(s);
            headless_push_button(OS_BUTTON_LEFT, 0);
            turn(s);
        }
    } else if (strcmp(cmd, "wmrect") == 0) {
        i32 v[4];
        for (i32 i = 0; i < 4; i++)
            if (!read_int(&c, &v[i])) return fail(s, "expected X Y W H");
        if (!at_end(&c)) return fail(s, "too many arguments");
        if (v[2] <= 0 || v[3] <= 0) return fail(s, "the size must be positive");
        headless_push_system_rect(Rect{v[0], v[1], v[2], v[3]});
        turn(s);
    } else if (strcmp(cmd, "wmstate") == 0) {
        char word[16];
        if (!read_word(&c, word, sizeof word) || !at_end(&c))
            return fail(s, "expected normal, maximized or fullscreen");
        u8 state = strcmp(word, "normal") == 0       ? OS_WINDOW_STATE_NORMAL
                   : strcmp(word, "maximized") == 0  ? OS_WINDOW_STATE_MAXIMIZED
                   : strcmp(word, "fullscreen") == 0 ? OS_WINDOW_STATE_FULLSCREEN
                                                     : 255;
        if (state == 255) return fail(s, "expected normal, maximized or fullscreen");
        headless_push_system_state(state);
        turn(s);
    } else if (strcmp(cmd, "wmlimit") == 0) {
        i32 w, h;
        if (!read_int(&c, &w) || !read_int(&c, &h) || !at_end(&c) || w < 0 || h < 0) return fail(s, "expected W H");
        headless.wm_max_w = w;
        headless.wm_max_h = h;
    } else if (strcmp(cmd, "drag") == 0) {
        i32 x1, y1, x2, y2;
        if (read_point(s, &c, &x1, &y1) || read_point(s, &c, &x2, &y2) || !at_end(&c))
            return fail(s, "expected X1 Y1 X2 Y2");
        headless_push_mouse_move(x1, y1);
        turn(s);
        headless_push_button(OS_BUTTON_LEFT, 1);
        turn(s);
        // The second point is in client pixels of the window as it was at the press.
        headless_push_mouse_move(x2, y2);
        turn(s);
        headless_push_button(OS_BUTTON_LEFT, 0);
        turn(s);
    } else if (strcmp(cmd, "wheel") == 0 || strcmp(cmd, "hwheel") == 0) {
        i32 n;
        if (!read_int(&c, &n) || !at_end(&c)) return fail(s, "expected N");
        if (cmd[0] == 'h') headless_push_wheel_horizontal(n);
        else headless_push_wheel(n);
        turn(s);
    } else if (strcmp(cmd, "key") == 0) {
        return do_keys(s, &c, true, true);
    } else if (strcmp(cmd, "keydown") == 0) {
        return do_keys(s, &c, true, false);
    } else if (strcmp(cmd, "keyup") == 0) {
        return do_keys(s, &c, false, true);
    } else if (strcmp(cmd, "type") == 0 || strcmp(cmd, "clipboard") == 0) {
        if (*c.p == ' ' || *c.p == '\t') c.p++;  // one separator; the rest is the text
        static Bytes decoded;
        i64 n = decode_text(c.p, &decoded);
        if (n < 0) return fail(s, "malformed text or escape");
        const u32* cps = (const u32*)decoded.data;
        if (cmd[0] == 't') {
            if (n == 0) return fail(s, "expected text");
            for (i64 i = 0; i < n; i++) headless_push_char(cps[i]);
            turn(s);
        } else {
            static Bytes utf8;
            utf8.len = 0;
            for (i64 i = 0; i < n; i++) {
                char tmp[4];
                if (!bytes_push(&utf8, tmp, utf8_encode(cps[i], tmp))) return fail(s, "out of memory");
            }
            headless_set_clipboard(str_make(utf8.data ? utf8.data : "", utf8.len));
        }
    } else if (strcmp(cmd, "drop") == 0) {
        return do_drop(s, &c);
    } else if (strcmp(cmd, "mover") == 0 || strcmp(cmd, "walker") == 0 || strcmp(cmd, "looker") == 0 ||
               strcmp(cmd, "reader") == 0) {
        return do_gate(s, &c, cmd[0]);
    } else if (strcmp(cmd, "focus") == 0) {
        i32 v;
        if (!read_int(&c, &v) || (v != 0 && v != 1) || !at_end(&c)) return fail(s, "expected 0 or 1");
        headless_push_focus((u8)v);
        turn(s);
    } else if (strcmp(cmd, "shot") == 0) {
        skip_spaces(&c);
        if (!*c.p) return fail(s, "expected a file name");
        if (!ui.main_window || !ui.main_window->backbuffer.pixels) return fail(s, "no back buffer to write");
        if (bitmap_write_png(&ui.main_window->backbuffer, c.p) != 0) return fail(s, "cannot write the PNG file");
    } else if (strcmp(cmd, "dump") == 0) {
        if (!at_end(&c)) return fail(s, "too many arguments");
        print_dump(s);
    } else if (strcmp(cmd, "state") == 0) {
        if (!at_end(&c)) return fail(s, "too many arguments");
        print_state(s);
    } else if (strcmp(cmd, "close") == 0) {
        if (!at_end(&c)) return fail(s, "too many arguments");
        headless_push_close();
        turn(s);
    }
    return 0;
}

i32 session_finish(Session* s) {
    // A script with no event lines has not started the program yet. Starting it here lets a script
    // of set-up lines alone still yield the exit status of its arguments.
    if (!s->started) session_start(s);
    // A program that is still running at the end of the script counts as success.
    return s->ended ? s->status : 0;
}
