// input_state.cpp - keys, mouse buttons, wheel and pointer as held and edge bits.
//
// Every change records its slot in a change list so that the start of the next
// frame clears exactly the slots that changed, never all 500.
#include "os/input_state.h"

// Turns key, button, wheel and pointer events into per-slot flags that can be read at any point in
// a frame. The down, up and motion calls set bits in a slot and append its number to one of two
// change lists; input_begin_frame walks both lists, drops the edge bits and empties them. It
// therefore has to run before a frame's events are fed in, or their edges are lost. Until
// input_state_create succeeds, the calls do nothing and flags read as 0.
InputState* input_state = nullptr;

namespace {

i64 now_microseconds() { return (i64)os_ticks_to_microseconds(os_get_ticks()); }

void change_list_init(InputChangeList* list, i32 capacity) {
    list->count = 0;
    list->items = (u16*)os_alloc((u32)capacity * (u32)sizeof(u16));
    // Capacity 0 after a failed allocation makes the first append try again.
    list->capacity = list->items ? capacity : 0;
}

// Doubles the capacity, stepping by 0x400000 once doubling would pass 0x7FFFFF.
// When the list cannot grow the slot is not recorded; its bits were already
// updated and simply stay set at the next frame start.
void change_list_append(InputChangeList* list, u16 slot) {
    if (list->count >= list->capacity) {
        i32 cap = list->capacity;
        while (cap <= list->count) {
            // Doubling 0 would loop forever.
            if (cap == 0) cap = 1;
            else if (cap * 2 > 0x7FFFFF) cap += 0x400000;
            else cap *= 2;
        }
        u32 bytes = (u32)cap * (u32)sizeof(u16);
        // os_realloc returns null for a null block, so a list without storage needs os_alloc.
        void* grown = list->items ? os_realloc(list->items, bytes) : os_alloc(bytes);
        if (!grown) return;
        list->items = (u16*)grown;
        list->capacity = cap;
    }
    list->items[list->count++] = slot;
}

}  // namespace

void input_state_create() {
    InputState* s = (InputState*)os_alloc_zeroed((u32)sizeof(InputState));
    if (!s) return;
    // Covers slots 260 to 263. The links point into the same block, so they hold until it is
    // freed.
    for (u16 slot = OS_BUTTON_LEFT; slot <= INPUT_WHEEL; slot++)
        s->slots[slot].position_link = &s->slots[INPUT_POINTER].position;
    change_list_init(&s->button_changes, 32);
    change_list_init(&s->motion_changes, 64);
    input_state = s;
}

void input_button_down(u16 slot, i32 x, i32 y) {
    if (!input_state || slot >= INPUT_SLOT_COUNT) return;
    InputButton* b = &input_state->slots[slot];
    // Tests INPUT_HELD before the next line sets it: a first press gives 0x09, a repeat in a later
    // frame 0x0A.
    b->flags |= (b->flags & INPUT_HELD) ? INPUT_REPEATED : INPUT_PRESSED;
    b->flags |= INPUT_HELD;
    b->event_count++;
    b->position = InputPosition{x, y};
    b->press_time = now_microseconds();
    change_list_append(&input_state->button_changes, slot);
}

// Records no change itself; the preceding input_button_down already listed the slot for clearing.
void input_button_double(u16 slot) {
    if (!input_state || slot >= INPUT_SLOT_COUNT) return;
    input_state->slots[slot].flags |= INPUT_DOUBLE;
}

void input_button_up(u16 slot, i32 x, i32 y) {
    if (!input_state || slot >= INPUT_SLOT_COUNT) return;
    InputButton* b = &input_state->slots[slot];
    // INPUT_PRESSED stays, so a press and release within one frame reads 0x05 and the click is not
    // missed.
    b->flags = (u8)((b->flags & ~INPUT_HELD) | INPUT_RELEASED);
    b->event_count++;
    b->second_position = InputPosition{x, y};
    b->release_time = now_microseconds();
    change_list_append(&input_state->button_changes, slot);
}

void input_motion(u16 slot, i32 x, i32 y) {
    if (!input_state || slot >= INPUT_SLOT_COUNT) return;
    InputButton* b = &input_state->slots[slot];
    b->previous_position = b->position;
    b->position = InputPosition{x, y};
    b->flags |= INPUT_PRESSED;
    b->event_count++;
    b->press_time = now_microseconds();
    change_list_append(&input_state->motion_changes, slot);
}

void input_begin_frame() {
    if (!input_state) return;
    const u8 edges = INPUT_PRESSED | INPUT_REPEATED | INPUT_RELEASED | INPUT_DOUBLE;
    InputChangeList* buttons = &input_state->button_changes;
    // A slot listed twice is just cleared twice, with the same result.
    for (i32 i = 0; i < buttons->count; i++) {
        InputButton* b = &input_state->slots[buttons->items[i]];
        b->flags &= (u8)~edges;
        b->event_count = 0;
    }
    buttons->count = 0;
    InputChangeList* motions = &input_state->motion_changes;
    for (i32 i = 0; i < motions->count; i++) {
        InputButton* b = &input_state->slots[motions->items[i]];
        b->flags &= (u8)~edges;
        b->event_count = 0;
        // Sets the new frame's baseline: after moves from 10 to 15 to 20, previous_position is 15
        // and this becomes 20.
        b->second_position = b->position;
    }
    motions->count = 0;
}

u8 input_flags(u16 slot) {
    if (!input_state || slot >= INPUT_SLOT_COUNT) return 0;
    return input_state->slots[slot].flags;
}

void input_state_free() {
    if (!input_state) return;
    // The lists go first, as their pointers live inside the state block.
    if (input_state->button_changes.items) os_free(input_state->button_changes.items);
    if (input_state->motion_changes.items) os_free(input_state->motion_changes.items);
    os_free(input_state);
    input_state = nullptr;
}
