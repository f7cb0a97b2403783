// commands.h - every action of the program under a name and a key: the keys
// of the buttons and toggles, the command palette (Ctrl+Shift+P, F1) that
// finds any command by a few letters of its name, and the key shown in the
// top bar while the pointer rests on a button.
//
// A command either acts exactly as a click on its element does (through the
// same action, and so the same undo step) or runs a function of its own.
#pragma once

#include "os/os.h"

enum : u8 { MOD_CTRL = 1, MOD_SHIFT = 2, MOD_ALT = 4 };

enum : u8 {
    COMMAND_FIELD_KEY = 0x01,  // the key is the text field's own (it acts on the focused field); shown only
};

struct Command {
    const char* name;  // as the palette lists it; a button's command has the button's label
    u16 key;           // OS_KEY_..., 0 for none
    u8 mods;           // MOD_ bits held with the key
    u8 flags;          // COMMAND_ bits
    u16 slot;          // acts as a click on this element; 0 for run
    void (*run)();
};

enum { COMMAND_CAPACITY = 64, PALETTE_LINES = 10 };

extern const Command commands[];
extern const i32 command_count;

// The command a key press with these modifiers runs (a field key never), or null.
const Command* command_for_key(u16 key, u8 mods);
// The command of an element, for the key shown when the pointer rests on it; null for none.
const Command* command_for_slot(u16 slot);
// Runs it as its key does. Commands that change rows go through the door, one step each.
void command_run(const Command* c);
// "Ctrl+Shift+U", "Alt+1", "F8": the command's key as the window shows it; 0 bytes when it has none.
i32 command_key_text(const Command* c, char* out, i32 capacity);
// How well the query's letters, in order, match the name (not necessarily
// together): higher is better, -1 for no match. Letters at word starts and
// runs of letters count most; an empty query matches everything with 0.
i32 command_match_score(Str query, Str name);

// The palette: open, filter, choose, run, close.
void palette_open();
void palette_close();
// The matches of the query, best first, into ui.palette_matches.
void palette_refilter();
// A key or character while the palette has the typing focus. True when the
// palette took it; the others edit the palette's field like any text field.
bool palette_on_key(u16 key);
// The palette's rectangle over the editor while it is open, nothing while closed.
void palette_place();
// Element events on the palette: hovering a line chooses it, a click runs it.
void palette_action(u8 event);
// The line of the palette under client point (x, y): an index into the matches, or -1.
i32 palette_line_at(i32 x, i32 y);
// Pixels of the palette's field and of one line.
i32 palette_field_height();
i32 palette_line_height();
