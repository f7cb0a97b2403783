// app.cpp - start-up, the main loop, the event callback and the frame cycle.
//
// The program is driven by system messages only: the callback turns each event
// into input-state changes (and hands keys to the text field, drops to the file
// list), and the frame after every pump turns the mouse part of that input into
// element events and repaints the one dirty rectangle.
#include "app/app.h"

#include <string.h>

#include "app/command_line.h"
#include "app/settings.h"
#include "os/input_state.h"
#include "paint/painters.h"
#include "rename/entries.h"
#include "rename/history.h"
#include "rename/journal.h"
#include "rename/sort.h"
#include "rename/transforms.h"
#include "rename/validate.h"
#include "render/embedded_images.h"
#include "render/font.h"
#include "ui/actions.h"
#include "ui/chrome.h"
#include "ui/editor.h"
#include "ui/elements.h"
#include "ui/layout.h"
#include "ui/text_field.h"
#include "ui/ui_state.h"

u8 input_seen = 0;
u8 hover_stale = 0;
FrameProc frame_proc = app_frame;

// The painters only read the state; what they painted is clean again.
static void paint() {
    if (paint_window(main_window)) dirty_rect = Rect{0, 0, 0, 0};
}

// ---------------------------------------------------------------------------
// Start-up

// True when the eight letters PORTABLE appear anywhere in the name, in any case.
u8 name_means_portable(Str name) {
    static const char word[] = "PORTABLE";
    for (i64 at = 0; at + 8 <= name.len; at++) {
        i32 k = 0;
        while (k < 8 && (name.data[at + k] & 0xDF) == word[k]) k++;
        if (k == 8) return 1;
    }
    return 0;
}

// The Apply journal lives in the state folder (not in portable mode, which
// writes nothing outside the program's folder). A batch that a crash cut
// short comes back as rows; --undo loads the last batch to be taken back.
static void journal_start(bool undo) {
    if (!portable_mode) {
        char folder[OS_PATH_CAPACITY];
        i32 n = os_get_program_folder(OS_FOLDER_STATE, 1, folder, sizeof folder);
        if (n > 0) journal_set_folder(Str{n, folder});
        else os_print("tarnwick: no state folder for the Apply journal; renaming without one.\n");
    }
    i32 added = journal_recover();
    const i32 undone = undo ? journal_load_undo() : 0;
    if (undo && undone == 0) os_print("tarnwick: no finished Apply to take back.\n");
    else if (undone > 0) added += undone;
    if (added == 0) return;
    check_duplicate_names();
    check_existing_files();
    dirty_all();
}

i32 app_start() {
    os_init_process();
    if (name_means_portable(os_get_executable_name())) portable_mode = 1;
    text_focus = SLOT_EDIT_RIGHT;

    OsMonitor* monitor = os_get_monitors();
    work_area = monitor->work_area;
    i32 shorter = work_area.w < work_area.h ? work_area.w : work_area.h;
    snap_distance = (i32)((f64)shorter * 0.01);

    settings_load();

    main_window = os_window_create(saved_rect.w, saved_rect.h, str_make("Tarnwick", 8),
                                   OS_WINDOW_BORDERLESS | OS_WINDOW_BACKBUFFER);
    if (!main_window) return 1;

    os_window_set_min_size(main_window, MIN_WINDOW_WIDTH, MIN_WINDOW_HEIGHT);
    if (window_mode == WINDOW_MODE_MAXIMIZED || window_mode == WINDOW_MODE_FULLSCREEN) {
        os_window_set_state(
            main_window, window_mode == WINDOW_MODE_MAXIMIZED ? OS_WINDOW_STATE_MAXIMIZED : OS_WINDOW_STATE_FULLSCREEN);
        const Rect& m = monitor->monitor;
        window_rect = window_mode == WINDOW_MODE_MAXIMIZED ? monitor->work_area : Rect{m.x, m.y, m.w, m.h};
        os_window_set_rect(main_window, window_rect.x, window_rect.y, window_rect.w, window_rect.h, 1);
    } else {
        window_rect = saved_rect;
        if (saved_rect.x == POSITION_UNSET || saved_rect.y == POSITION_UNSET) os_window_center(main_window);
        else os_window_set_position(main_window, saved_rect.x, saved_rect.y, 1);
    }
    // A first run remembers the centred position as the windowed position.
    if (window_rect.x == POSITION_UNSET || window_rect.y == POSITION_UNSET) {
        window_rect.x = main_window->client_x;
        window_rect.y = main_window->client_y;
    }
    if (saved_rect.x == POSITION_UNSET || saved_rect.y == POSITION_UNSET) {
        saved_rect.x = window_rect.x;
        saved_rect.y = window_rect.y;
    }
    if (always_on_top) os_window_set_topmost(main_window, 1);
    os_set_event_callback(app_event_callback);

    entry_list_init();
    const bool undo = startup_command_line.given[CLI_UNDO] != 0;
    command_line_drop_files();
    journal_start(undo);
    if (image_from_png(&icon_sheet, Str{icon_sheet_png_size, (const char*)icon_sheet_png}) != PNG_OK) return 1;
    ui_font = font_from_png(Str{plain_font_png_size, (const char*)plain_font_png}, 1.0f);
    editor_font = font_from_png(Str{outlined_font_png_size, (const char*)outlined_font_png}, -1.0f);
    search_state_init();
    init_element_tree();
    layout_all(window_rect.w, window_rect.h);
    input_state_create();
    dirty_all();
    frame_proc();
    return 0;
}

// ---------------------------------------------------------------------------
// Main loop

i32 app_loop_turn() {
    if (!frame_proc) return 0;
    if (!input_state) input_state_create();
    input_begin_frame();
    os_wait_for_message();
    os_pump_messages();
    if (input_seen) {
        if (!frame_proc) return 0;
        frame_proc();
    }
    return frame_proc ? 1 : 0;
}

i32 app_main(i32 argc, const char* const* argv) {
    i32 status = command_line_before_start(argc, argv);
    if (status >= 0) return status;
    status = app_start();
    if (status) return status;
    while (app_loop_turn()) {}
    return 0;
}

// ---------------------------------------------------------------------------
// Event callback

// The frame acts on the mouse once per turn of the loop, while keys act as
// they come. A busy machine hands over a burst of input in one turn (a press,
// a drag, then the keys typed into what it selected): before a key overtakes
// mouse input still waiting, the frame acts on that input, so that the keys
// land where the user put the carets.
static u8 mouse_button_waiting = 0;  // a button went down or up since the last frame
static u8 mouse_motion_waiting = 0;  // the pointer moved since the last frame
static u8 in_early_frame = 0;

static void frame_input();

static void act_on_waiting_mouse() {
    if (!mouse_button_waiting && !mouse_motion_waiting) return;
    if (in_early_frame || !frame_proc || !input_state) return;
    in_early_frame = 1;
    frame_input();
    input_begin_frame();
    in_early_frame = 0;
}

void app_event_callback(OsEvent* event) {
    if (!input_state) input_state_create();
    switch (event->type) {
    case OS_EVENT_MOUSE_MOVE:
    case OS_EVENT_MOUSE_LEAVE:
        input_motion(INPUT_POINTER, event->mouse.x, event->mouse.y);
        mouse_motion_waiting = 1;
        input_seen = 1;
        break;
    case OS_EVENT_MOUSE_ENTER:
        input_seen = 1;
        break;
    case OS_EVENT_MOUSE_BUTTON:
        if (event->button.state == 0) {
            input_button_up(event->button.button, event->button.x, event->button.y);
        } else {
            input_button_down(event->button.button, event->button.x, event->button.y);
            if (event->button.state == 2) input_button_double(event->button.button);
        }
        mouse_button_waiting = 1;
        input_seen = 1;
        break;
    case OS_EVENT_MOUSE_WHEEL:
        // The wheel's x counts notches of the horizontal wheel, its y of the wheel.
        if (event->wheel.horizontal) input_motion(INPUT_WHEEL, event->wheel.notches, 0);
        else input_motion(INPUT_WHEEL, 0, event->wheel.notches);
        input_seen = 1;
        break;
    case OS_EVENT_KEY:
        act_on_waiting_mouse();
        if (event->key.state == 0) input_button_up(event->key.key, 0, 0);
        else input_button_down(event->key.key, 0, 0);
        text_field_on_event(event);
        input_seen = 1;
        break;
    case OS_EVENT_CHAR:
        act_on_waiting_mouse();
        text_field_on_event(event);
        input_seen = 1;
        break;
    case OS_EVENT_FOCUS:
        if (event->focus.gained) dirty_all();
        break;
    case OS_EVENT_DROP_FILES:
        history_break();  // typing after a drop is a step of its own
        if (event->drop.paths) add_dropped_files(event->drop.paths);
        sort_entries();
        dirty_add_element(SLOT_EDITOR);
        break;
    case OS_EVENT_WINDOW_MOVE:
        // Those the program asked for match window_rect already; the others
        // are the window manager's or the user's, and the program follows.
        if (follow_system_move((i16)(event->move.x & 0xFFFF), (i16)(event->move.y & 0xFFFF))) {
            hover_stale = 1;
            input_seen = 1;
        }
        break;
    case OS_EVENT_WINDOW_RESIZE:
        if (follow_system_resize((i32)(event->resize.width & 0xFFFF), (i32)(event->resize.height & 0xFFFF))) {
            hover_stale = 1;
            input_seen = 1;
        }
        break;
    case OS_EVENT_WINDOW_STATE:
        if (follow_system_state(event->window_state.state)) input_seen = 1;
        break;
    case OS_EVENT_WINDOW_CLOSE:
        frame_proc = nullptr;
        break;
    default:
        break;
    }
    settings_save_if_changed();
}

// ---------------------------------------------------------------------------
// Frame cycle

void app_frame() {
    // Without an input state nothing can have happened, but what is dirty
    // (the whole window at start-up) is still painted.
    if (input_state) frame_input();
    paint();
}

// What the frame does with the input of this turn; painting is left to the
// frame itself.
static void frame_input() {
    mouse_button_waiting = 0;
    mouse_motion_waiting = 0;
    const InputButton& pointer = input_state->slots[INPUT_POINTER];
    const InputButton& left = input_state->slots[OS_BUTTON_LEFT];
    const InputButton& wheel = input_state->slots[INPUT_WHEEL];

    // The pointer moved, or the window moved or changed size under it.
    if ((pointer.flags & INPUT_PRESSED) || hover_stale) {
        hover_stale = 0;
        i32 px = pointer.position.x - window_rect.x;
        i32 py = pointer.position.y - window_rect.y;
        u16 hit = 0;
        for (u16 slot = 1; slot < ELEMENT_COUNT; slot++) {
            const Rect& r = element_table[slot].rect;
            if (r.x <= px && px < r.x + r.w && r.y <= py && py < r.y + r.h) hit = slot;
        }
        if (hit != hovered_element) {
            if (!(element_table[hovered_element].flags & ELEMENT_NO_HOVER_REPAINT)) dirty_add_element(hovered_element);
            if (!(element_table[hit].flags & ELEMENT_NO_HOVER_REPAINT)) dirty_add_element(hit);
            hovered_element = hit;
            if (active_element == 0) update_cursor();
        }
    }

    if ((left.flags & INPUT_PRESSED) && hovered_element != 0) {
        active_element = hovered_element;
        element_action(active_element, ELEMENT_PRESS);
    }

    if ((left.flags & INPUT_RELEASED) && active_element != 0) {
        u16 released = active_element;
        element_action(released, ELEMENT_RELEASE);
        if (hovered_element != released) element_action(hovered_element, ELEMENT_HOVER);
        active_element = 0;
        update_cursor();
    }

    if (pointer.flags & INPUT_PRESSED) {
        if (active_element != 0) element_action(active_element, ELEMENT_DRAG);
        else if (hovered_element != 0) element_action(hovered_element, ELEMENT_HOVER);
    }

    if ((wheel.flags & INPUT_PRESSED) && hovered_element != 0) element_action(hovered_element, ELEMENT_WHEEL);

    update_path_row();
    update_rename_count();
    settings_save_if_changed();
    if (close_requested) frame_proc = nullptr;
}

// ---------------------------------------------------------------------------
// Restarting in one process (tests, the script runner)

static void free_bitmap(Bitmap* b) {
    if (b->pixels) os_free(b->pixels);
    memset(b, 0, sizeof(*b));
}

static void free_font(Font* f) {
    if (f->glyphs) os_free(f->glyphs);
    free_bitmap(&f->atlas);
    memset(f, 0, sizeof(*f));
}

void app_state_reset() {
    ui_state_reset();
    lock_extensions = 1;
    portable_mode = 0;
}

void app_reset() {
    history_clear();
    command_line_free(&startup_command_line);
    journal_set_folder(Str{0, ""});
    journal_reset_memory();
    app_state_reset();
    editor_state_reset();
    text_field_reset();
    for (i32 i = 0; i < entry_list.count; i++) entry_free(&entry_list.items[i]);
    if (entry_list.items) os_free(entry_list.items);
    entry_list = EntryList{0, 0, nullptr};
    entry_counter = 0;
    sort_mode = SORT_ADDED;
    any_duplicate_name = 0;
    any_file_exists = 0;
    scale_start_rect = Rect{0, 0, 0, 0};
    move_start_rect = Rect{0, 0, 0, 0};
    title_toggled = 0;
    input_state_free();
    input_seen = 0;
    hover_stale = 0;
    mouse_button_waiting = 0;
    mouse_motion_waiting = 0;
    frame_proc = app_frame;
    main_window = nullptr;
    free_bitmap(&icon_sheet);
    free_font(&ui_font);
    free_font(&editor_font);
}
