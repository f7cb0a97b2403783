// editing_fixture.h - the window the keyboard tests type into: the editor's
// place in a 750 x 500 window, fresh editor and text-field state, an empty
// list and no modifier held. The caller resets the interface state first.
#pragma once

#include "os/headless.h"
#include "os/input_state.h"
#include "tests/test_support.h"
#include "ui/editor.h"
#include "ui/elements.h"
#include "ui/text_field.h"
#include "ui/ui_state.h"

inline void release_modifiers() {
    for (u16 k : {OS_KEY_CONTROL, OS_KEY_SHIFT, OS_KEY_ALT}) input_button_up(k, 0, 0);
}

inline void editing_window_setup() {
    search_state_init();
    init_element_tree();
    element_table[SLOT_EDITOR].rect = Rect{8, 150, 734, 342};
    element_table[SLOT_EDIT_RIGHT].rect = Rect{308, 150, 410, 342};
    ui.window_rect = Rect{0, 0, 750, 500};
    editor_state_reset();
    text_field_reset();
    reset_entry_list();
    if (!input_state) input_state_create();
    release_modifiers();
    lock_extensions = 0;
}
