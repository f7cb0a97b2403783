// app.cpp - start-up, the main loop, the event callback and the frame cycle.
//
// The program is driven by system messages only. The callback acts on each
// event as it arrives, in order: pointer input becomes element events, keys go
// to the text field, drops to the file list. After every pump the frame brings
// what is derived from the state up to date (the hovered row's path, the count
// of rows to rename) and paints the one dirty rectangle, if anything changed.
#include "app/app.h"

#include <string.h>

#include "app/command_line.h"
#include "app/settings.h"
#include "os/input_state.h"
#include "paint/painters.h"
#include "rename/companions.h"
#include "rename/filter.h"
#include "rename/entries.h"
#include "rename/file_data.h"
#include "rename/fill.h"
#include "rename/history.h"
#include "rename/journal.h"
#include "rename/messages.h"
#include "rename/pattern.h"
#include "rename/sort.h"
#include "rename/transforms.h"
#include "rename/validate.h"
#include "render/embedded_images.h"
#include "render/font.h"
#include "ui/actions.h"
#include "ui/chrome.h"
#include "ui/commands.h"
#include "ui/editor.h"
#include "ui/fill_line.h"
#include "ui/elements.h"
#include "ui/layout.h"
#include "ui/row_edit.h"
#include "ui/text_field.h"
#include "ui/ui_state.h"
#include "ui/work.h"

ApplicationState app_state;

// The painters only read the state; what they painted is clean again.
static void paint() {
    if (paint_window(ui.main_window)) ui.dirty_rect = Rect{0, 0, 0, 0};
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
        else {
            os_print("tarnwick: no state folder for the Apply journal; renaming without one.\n");
            message_postf(MESSAGE_ERROR, "No state folder for the Apply journal: renaming without one");
        }
    }
    row_edit_begin(ROW_EDIT_ADD);
    i32 added = journal_recover();
    // The journal tells the window itself (nothing to undo, a refused batch,
    // another instance at work); -1 is that last one.
    const i32 undone = undo ? journal_load_undo() : 0;
    if (undo && undone == 0) os_print("tarnwick: no finished Apply to take back.\n");
    else if (undone > 0) added += undone;
    row_edit_end(added > 0 ? ROWS_DISK | ROWS_LIST : ROWS_UNCHANGED);
}

i32 app_start() {
    os_init_process();
    if (name_means_portable(os_get_executable_name())) portable_mode = 1;
    ui.text_focus = SLOT_EDIT_RIGHT;

    OsMonitor* monitor = os_get_monitors();
    ui.work_area = monitor->work_area;
    i32 shorter = ui.work_area.w < ui.work_area.h ? ui.work_area.w : ui.work_area.h;
    ui.snap_distance = (i32)((f64)shorter * 0.01);

    settings_load();

    ui.main_window = os_window_create(ui.saved_rect.w, ui.saved_rect.h, str_make("Tarnwick", 8),
                                      OS_WINDOW_BORDERLESS | OS_WINDOW_BACKBUFFER);
    if (!ui.main_window) return 1;  // the backend said why

    os_window_set_min_size(ui.main_window, MIN_WINDOW_WIDTH, MIN_WINDOW_HEIGHT);
    if (ui.window_mode == WINDOW_MODE_MAXIMIZED || ui.window_mode == WINDOW_MODE_FULLSCREEN) {
        os_window_set_state(ui.main_window, ui.window_mode == WINDOW_MODE_MAXIMIZED ? OS_WINDOW_STATE_MAXIMIZED
                                                                                    : OS_WINDOW_STATE_FULLSCREEN);
        const Rect& m = monitor->monitor;
        ui.window_rect = ui.window_mode == WINDOW_MODE_MAXIMIZED ? monitor->work_area : Rect{m.x, m.y, m.w, m.h};
        os_window_set_rect(ui.main_window, ui.window_rect.x, ui.window_rect.y, ui.window_rect.w, ui.window_rect.h, 1);
    } else {
        ui.window_rect = ui.saved_rect;
        if (ui.saved_rect.x == POSITION_UNSET || ui.saved_rect.y == POSITION_UNSET) os_window_center(ui.main_window);
        else os_window_set_position(ui.main_window, ui.saved_rect.x, ui.saved_rect.y, 1);
    }
    // A first run remembers the centred position as the windowed position.
    if (ui.window_rect.x == POSITION_UNSET || ui.window_rect.y == POSITION_UNSET) {
        ui.window_rect.x = ui.main_window->client_x;
        ui.window_rect.y = ui.main_window->client_y;
    }
    if (ui.saved_rect.x == POSITION_UNSET || ui.saved_rect.y == POSITION_UNSET) {
        ui.saved_rect.x = ui.window_rect.x;
        ui.saved_rect.y = ui.window_rect.y;
    }
    if (ui.always_on_top) os_window_set_topmost(ui.main_window, 1);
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
    layout_all(ui.window_rect.w, ui.window_rect.h);
    input_state_create();
    dirty_all();
    app_state.frame_proc();
    return 0;
}

// ---------------------------------------------------------------------------
// Main loop

i32 app_loop_turn() {
    if (!app_state.frame_proc) return 0;
    if (!input_state) input_state_create();
    os_wait_for_message();
    os_pump_messages();
    if (!app_state.frame_proc) return 0;
    app_state.frame_proc();
    return app_state.frame_proc ? 1 : 0;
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
// Event callback: the one timeline

// The program ends only once its work has: stopped after the move in
// progress, its result in the rows and the journal finished.
static void stop_work() {
    work_cancel();
    work_wait(-1);
}

// While work runs in the background the rows wait: a press acts only on
// what edits none (the window's frame, the scroll bar, Cancel, the message's
// dismiss button).
static bool press_allowed(u16 slot) {
    if (!work_running()) return true;
    return is_window_chrome(element_table[slot].kind) || slot == SLOT_BUTTON_CANCEL_WORK ||
           slot == SLOT_EDIT_SCROLLBAR || slot == SLOT_MESSAGE_DISMISS;
}

// Keys while work runs: Escape stops it; nothing else reaches the rows.
static void key_while_working(const OsEvent* event) {
    if (event->type == OS_EVENT_KEY && event->key.key == OS_KEY_ESCAPE && event->key.state == 1) work_cancel();
}

// What the pointer's latest event does: the hovered element is found again
// when the pointer moved (or the window under it), then a press, a release, a
// drag or a hover and the wheel become element events. The input state holds
// this event's edges only (input_begin_frame before each event).
static void pointer_input() {
    const InputButton& pointer = input_state->slots[INPUT_POINTER];
    const InputButton& left = input_state->slots[OS_BUTTON_LEFT];
    const InputButton& wheel = input_state->slots[INPUT_WHEEL];

    if ((pointer.flags & INPUT_PRESSED) || app_state.hover_stale) {
        app_state.hover_stale = 0;
        i32 px = pointer.position.x - ui.window_rect.x;
        i32 py = pointer.position.y - ui.window_rect.y;
        u16 hit = 0;
        for (u16 slot = 1; slot < ELEMENT_COUNT; slot++) {
            const Rect& r = element_table[slot].rect;
            if (r.x <= px && px < r.x + r.w && r.y <= py && py < r.y + r.h) hit = slot;
        }
        if (hit != ui.hovered_element) {
            if (!(element_table[ui.hovered_element].flags & ELEMENT_NO_HOVER_REPAINT))
                dirty_add_view(ui.hovered_element);
            if (!(element_table[hit].flags & ELEMENT_NO_HOVER_REPAINT)) dirty_add_view(hit);
            // The top bar shows the key of the button under the pointer.
            if (command_for_slot(ui.hovered_element) || command_for_slot(hit)) dirty_add_view(SLOT_WINDOW_MOVE);
            ui.hovered_element = hit;
            if (ui.active_element == 0) update_cursor();
        }
    }

    if ((left.flags & INPUT_PRESSED) && ui.hovered_element != 0 && press_allowed(ui.hovered_element)) {
        ui.active_element = ui.hovered_element;
        element_action(ui.active_element, ELEMENT_PRESS);
    }

    if ((left.flags & INPUT_RELEASED) && ui.active_element != 0) {
        u16 released = ui.active_element;
        element_action(released, ELEMENT_RELEASE);
        if (ui.hovered_element != released) element_action(ui.hovered_element, ELEMENT_HOVER);
        ui.active_element = 0;
        update_cursor();
    }

    if (pointer.flags & INPUT_PRESSED) {
        if (ui.active_element != 0) element_action(ui.active_element, ELEMENT_DRAG);
        else if (ui.hovered_element != 0) element_action(ui.hovered_element, ELEMENT_HOVER);
    }

    // The wheel scrolls the rows, also while work runs.
    if ((wheel.flags & INPUT_PRESSED) && ui.hovered_element != 0 &&
        (!work_running() || element_table[ui.hovered_element].kind == KIND_EDITOR_PART))
        element_action(ui.hovered_element, ELEMENT_WHEEL);
}

void app_event_callback(OsEvent* event) {
    if (!input_state) input_state_create();
    // Each event is a frame of its own for the input state: its edges are this
    // event's, so a burst of input handed over in one pump acts in the order
    // it was made (a press, a drag, then the keys typed into what it selected).
    input_begin_frame();
    const bool was_working = work_running();
    switch (event->type) {
    case OS_EVENT_MOUSE_MOVE:
    case OS_EVENT_MOUSE_LEAVE:
        if (event->type == OS_EVENT_MOUSE_MOVE) work_pointer_moved();
        input_motion(INPUT_POINTER, event->mouse.x, event->mouse.y);
        if (input_state) pointer_input();
        break;
    case OS_EVENT_MOUSE_BUTTON:
        if (event->button.state == 0) {
            input_button_up(event->button.button, event->button.x, event->button.y);
        } else {
            input_button_down(event->button.button, event->button.x, event->button.y);
            if (event->button.state == 2) input_button_double(event->button.button);
        }
        if (input_state) pointer_input();
        break;
    case OS_EVENT_MOUSE_WHEEL:
        // The wheel's x counts notches of the horizontal wheel, its y of the wheel.
        if (event->wheel.horizontal) input_motion(INPUT_WHEEL, event->wheel.notches, 0);
        else input_motion(INPUT_WHEEL, 0, event->wheel.notches);
        if (input_state) pointer_input();
        break;
    case OS_EVENT_KEY:
        if (event->key.state == 0) input_button_up(event->key.key, 0, 0);
        else input_button_down(event->key.key, 0, 0);
        if (work_running()) key_while_working(event);
        else text_field_on_event(event);
        break;
    case OS_EVENT_CHAR:
        if (!work_running()) text_field_on_event(event);
        break;
    case OS_EVENT_FOCUS:
        if (event->focus.gained) dirty_all();
        break;
    case OS_EVENT_DROP_FILES:
        if (event->drop.paths && work_running())
            message_postf(MESSAGE_INFO, "Busy: drop the files again once the work in the top bar has ended");
        else if (event->drop.paths)  // the walk of its folders, when long, in the background
            work_drop(event->drop.paths, event->drop.shift || input_held(OS_KEY_SHIFT) ? 1 : 0);
        break;
    case OS_EVENT_WINDOW_MOVE:
        // Those the program asked for match ui.window_rect already; the others
        // are the window manager's or the user's, and the program follows.
        if (follow_system_move((i16)(event->move.x & 0xFFFF), (i16)(event->move.y & 0xFFFF))) {
            app_state.hover_stale = 1;
            if (input_state) pointer_input();
        }
        break;
    case OS_EVENT_WINDOW_RESIZE:
        if (follow_system_resize((i32)(event->resize.width & 0xFFFF), (i32)(event->resize.height & 0xFFFF))) {
            app_state.hover_stale = 1;
            if (input_state) pointer_input();
        }
        break;
    case OS_EVENT_WINDOW_STATE:
        follow_system_state(event->window_state.state);
        break;
    case OS_EVENT_WINDOW_CLOSE:
        stop_work();
        app_state.frame_proc = nullptr;
        break;
    default:
        break;
    }
    // Work that began or ended moved the top bar's buttons (Cancel came or
    // went) under a pointer that may not move: the next press finds its
    // element again.
    if (work_running() != was_working) app_state.hover_stale = 1;
    settings_save_if_changed();
}

// ---------------------------------------------------------------------------
// Frame cycle

// What follows from the state after the events of a turn, then painting:
// only what changed is painted, and a turn in which nothing changed paints
// nothing.
void app_frame() {
    const bool was_working = work_running();
    work_poll();
    if (work_running() != was_working) app_state.hover_stale = 1;  // as in app_event_callback
    update_message_line();
    update_path_row();
    update_rename_count();
    template_preview_read();
    settings_save_if_changed();
    if (ui.close_requested) {
        stop_work();
        app_state.frame_proc = nullptr;
    }
    if (ui.dirty_rect.w > 0 && ui.dirty_rect.h > 0) paint();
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
    companions_enabled = 1;
    portable_mode = 0;
}

void app_reset() {
    work_state_reset();  // before the rows it works on go
    history_clear();
    command_line_free(&startup_command_line);
    journal_set_folder(Str{0, ""});
    journal_reset_memory();
    app_state_reset();
    editor_state_reset();
    filter_reset();
    for (i32 i = 0; i < entry_list.count; i++) entry_free(&entry_list.items[i]);
    if (entry_list.items) os_free(entry_list.items);
    entry_list = EntryList{0, 0, nullptr};
    entry_counter = 0;
    sort_mode = SORT_ADDED;
    any_duplicate_name = 0;
    any_file_exists = 0;
    chrome_state_reset();
    messages_reset();
    match_table_clear();
    fill_reset();
    file_data_clear();
    input_state_free();
    app_state = ApplicationState{};
    free_bitmap(&icon_sheet);
    free_font(&ui_font);
    free_font(&editor_font);
}
