// input_state.h - the per-frame picture of keys, mouse buttons, wheel and pointer.
#pragma once

#include "os/os.h"

enum : u8 {
    INPUT_PRESSED = 0x01,   // went down this frame (pointer, wheel: changed)
    INPUT_REPEATED = 0x02,  // pressed again while held (auto-repeat)
    INPUT_RELEASED = 0x04,  // went up this frame
    INPUT_HELD = 0x08,      // is down now
    INPUT_DOUBLE = 0x10,    // buttons: this frame's press was a double click
};

enum : u16 {
    INPUT_WHEEL = 263,
    INPUT_POINTER = 264,
    INPUT_SLOT_COUNT = 500,
};

struct InputPosition {
    i32 x, y;
};

struct InputButton {
    u8 flags;
    InputPosition position;           // buttons: last press; pointer, wheel: current value
    InputPosition second_position;    // buttons: last release; pointer, wheel: value at frame start
    InputPosition previous_position;  // pointer, wheel: value before the latest change
    i64 press_time;                   // microseconds
    i64 release_time;
    InputPosition* position_link;  // slots 260..263: the pointer's position
    u8 event_count;
};

struct InputChangeList {
    i32 count;
    i32 capacity;
    u16* items;
};

struct InputState {
    InputButton slots[INPUT_SLOT_COUNT];
    InputChangeList button_changes;  // capacity 32 at creation
    InputChangeList motion_changes;  // capacity 64 at creation
};

extern InputState* input_state;  // null until created

void input_state_create();
void input_button_down(u16 slot, i32 x, i32 y);
void input_button_up(u16 slot, i32 x, i32 y);
// Marks the latest press of a button as a double click (after input_button_down).
void input_button_double(u16 slot);
void input_motion(u16 slot, i32 x, i32 y);
void input_begin_frame();
// Releases the input state and sets input_state to null (tests restarting the program).
void input_state_free();

// Convenience reads (0 when there is no input state).
u8 input_flags(u16 slot);
inline bool input_held(u16 slot) { return (input_flags(slot) & INPUT_HELD) != 0; }
