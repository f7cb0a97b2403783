// chrome.cpp - the self-drawn window frame: resizing, moving, window buttons.
//
// The program keeps its own geometry in window_rect and saved_rect: every
// operation computes the new rectangle, lays the interface out for it and only
// then moves the system window. The system's move and size notifications of
// those requests match window_rect and change nothing; any other is the window
// manager's or the user's doing (Alt-drag, tiling, a size it refused), and the
// rectangles follow it.
#include "ui/chrome.h"

#include "os/input_state.h"
#include "rename/changes.h"
#include "rename/filter.h"
#include "rename/messages.h"
#include "rename/validate.h"
#include "ui/editor.h"
#include "ui/elements.h"
#include "ui/layout.h"
#include "ui/ui_state.h"

ChromeState chrome;

void chrome_state_reset() { chrome = ChromeState{}; }

namespace {

// The geometry or the mode changed: the settings file is written after the event.
void record_settings_change() { ui.settings_changed = 1; }

// Screen rectangle of the first monitor: its corner and the display mode's size.
Rect first_monitor_screen() {
    const OsMonitor* m = os_get_monitors();
    return Rect{m->monitor.x, m->monitor.y, m->monitor.w, m->monitor.h};
}

void move_system_window_to_window_rect() {
    os_window_set_rect(ui.main_window, ui.window_rect.x, ui.window_rect.y, ui.window_rect.w, ui.window_rect.h, 1);
}

// Pointer travel since the left button went down (both in screen pixels).
void drag_delta(i32* dx, i32* dy) {
    *dx = input_state->slots[INPUT_POINTER].position.x - input_state->slots[OS_BUTTON_LEFT].position.x;
    *dy = input_state->slots[INPUT_POINTER].position.y - input_state->slots[OS_BUTTON_LEFT].position.y;
}

// The left or top edge, along one axis: the edge follows the pointer, the
// opposite edge stays where it was at the press (also when the minimum size
// stops the edge), and an edge within the snap distance of the work area's
// near edge (`origin`) moves onto it.
void drag_near_edge(i32 start, i32 start_size, i32 d, i32 min, i32 snap, i32 origin, i32* pos, i32* size) {
    *size = start_size - d;
    *pos = start + d;
    if (*size < min) {
        *pos = start + start_size - min;
        *size = min;
    }
    if (origin - snap < *pos && *pos < origin + snap) {
        *size = *size + *pos - origin;
        *pos = origin;
    }
}

// The right or bottom edge: the new size, at least min, snapped so that the
// edge lands on the work area's far edge (`limit`) when near it.
i32 drag_far_edge(i32 origin, i32 start_size, i32 d, i32 min, i32 snap, i32 limit) {
    i32 size = start_size + d > min ? start_size + d : min;
    if (limit - snap < origin + size && origin + size < limit + snap) size = limit - origin;
    return size;
}

// A window of size w x h at (x, y) whose edges come within the snap distance
// of the work area's edges moves onto them.
void snap_position(i32* x, i32* y, i32 w, i32 h) {
    const Rect A = ui.work_area;
    const i32 s = ui.snap_distance;
    if (A.x - s < *x && *x < A.x + s) *x = A.x;
    if (A.x + A.w - s < *x + w && *x + w < A.x + A.w + s) *x = A.x + A.w - w;
    if (A.y - s < *y && *y < A.y + s) *y = A.y;
    if (A.y + A.h - s < *y + h && *y + h < A.y + A.h + s) *y = A.y + A.h - h;
}

void scale_drag(u16 slot) {
    bool left = slot == SLOT_SCALE_LEFT || slot == SLOT_SCALE_TOP_LEFT || slot == SLOT_SCALE_BOTTOM_LEFT;
    bool right = slot == SLOT_SCALE_RIGHT || slot == SLOT_SCALE_TOP_RIGHT || slot == SLOT_SCALE_BOTTOM_RIGHT;
    bool top = slot == SLOT_SCALE_TOP || slot == SLOT_SCALE_TOP_LEFT || slot == SLOT_SCALE_TOP_RIGHT;
    bool bottom = slot == SLOT_SCALE_BOTTOM || slot == SLOT_SCALE_BOTTOM_LEFT || slot == SLOT_SCALE_BOTTOM_RIGHT;
    i32 dx, dy;
    drag_delta(&dx, &dy);
    const Rect S = chrome.scale_start_rect;
    const Rect A = ui.work_area;
    const i32 s = ui.snap_distance;
    i32 x = ui.window_rect.x, y = ui.window_rect.y, w = ui.window_rect.w, h = ui.window_rect.h;

    if (left) drag_near_edge(S.x, S.w, dx, MIN_WINDOW_WIDTH, s, A.x, &x, &w);
    if (right) w = drag_far_edge(ui.window_rect.x, S.w, dx, MIN_WINDOW_WIDTH, s, A.x + A.w);
    if (top) drag_near_edge(S.y, S.h, dy, MIN_WINDOW_HEIGHT, s, A.y, &y, &h);
    if (bottom) h = drag_far_edge(ui.window_rect.y, S.h, dy, MIN_WINDOW_HEIGHT, s, A.y + A.h);

    ui.window_rect = ui.saved_rect = Rect{x, y, w, h};
    layout_all(ui.window_rect.w, ui.window_rect.h);
    clamp_scroll();
    dirty_all();
    move_system_window_to_window_rect();
    record_settings_change();
}

void move_drag() {
    i32 dx, dy;
    drag_delta(&dx, &dy);
    if (ui.window_mode == WINDOW_MODE_MAXIMIZED) {
        // Pulled out of maximized mode: back to the saved size, keeping the grab
        // point at the same fraction of the (now narrower) move area. The rest
        // of the drag moves (and snaps) a window of the saved size from there.
        const Rect S = chrome.move_start_rect;
        const Rect& area = element_table[SLOT_WINDOW_MOVE].rect;
        i32 press_x = input_state->slots[OS_BUTTON_LEFT].position.x;
        f32 f = area.w > 0 ? (f32)(press_x - ui.window_rect.x - area.x) / (f32)area.w : 0.0f;
        chrome.move_start_rect =
            Rect{(i32)(f * (f32)(S.w - ui.saved_rect.w) + (f32)S.x), S.y, ui.saved_rect.w, ui.saved_rect.h};
        i32 x = chrome.move_start_rect.x + dx, y = chrome.move_start_rect.y + dy;
        snap_position(&x, &y, ui.saved_rect.w, ui.saved_rect.h);
        ui.saved_rect.x = x;
        ui.saved_rect.y = y;
        ui.window_mode = WINDOW_MODE_WINDOWED;
        ui.window_rect = ui.saved_rect;
        layout_all(ui.window_rect.w, ui.window_rect.h);
        dirty_all();
        move_system_window_to_window_rect();
        return;
    }
    const Rect S = chrome.move_start_rect;
    i32 x = S.x + dx, y = S.y + dy;
    snap_position(&x, &y, S.w, S.h);
    // The contents move with the window: nothing to lay out or repaint.
    ui.window_rect.x = ui.saved_rect.x = x;
    ui.window_rect.y = ui.saved_rect.y = y;
    os_window_set_position(ui.main_window, x, y, 1);
}

}  // namespace

bool follow_system_move(i32 x, i32 y) {
    if (x == ui.window_rect.x && y == ui.window_rect.y) return false;
    ui.window_rect.x = x;
    ui.window_rect.y = y;
    // The maximized and fullscreen rectangles are the mode's; the windowed one is the user's.
    if (ui.window_mode == WINDOW_MODE_WINDOWED) {
        ui.saved_rect.x = x;
        ui.saved_rect.y = y;
        record_settings_change();
    }
    return true;
}

bool follow_system_resize(i32 w, i32 h) {
    if (w <= 0 || h <= 0) return false;  // no client area (minimized): nothing to lay out
    if (w == ui.window_rect.w && h == ui.window_rect.h) return false;
    ui.window_rect.w = w;
    ui.window_rect.h = h;
    layout_all(ui.window_rect.w, ui.window_rect.h);
    clamp_scroll();
    dirty_all();
    if (ui.window_mode == WINDOW_MODE_WINDOWED) {
        ui.saved_rect.w = w;
        ui.saved_rect.h = h;
        record_settings_change();
    }
    return true;
}

bool follow_system_state(u8 state) {
    u8 mode = state == OS_WINDOW_STATE_MAXIMIZED    ? WINDOW_MODE_MAXIMIZED
              : state == OS_WINDOW_STATE_FULLSCREEN ? WINDOW_MODE_FULLSCREEN
                                                    : WINDOW_MODE_WINDOWED;
    if (mode == ui.window_mode) return false;
    // The window manager places the window itself: its move and resize events
    // follow, and in a mode other than windowed they leave saved_rect alone.
    ui.window_mode = mode;
    dirty_all();
    record_settings_change();
    return true;
}

void set_window_mode(u8 mode) {
    if (mode == ui.window_mode) return;
    ui.window_mode = mode;
    // Told before the move: a window manager leaving maximized puts back its own
    // idea of the windowed rectangle, which the program's then replaces.
    os_window_set_state(ui.main_window, mode == WINDOW_MODE_MAXIMIZED    ? OS_WINDOW_STATE_MAXIMIZED
                                        : mode == WINDOW_MODE_FULLSCREEN ? OS_WINDOW_STATE_FULLSCREEN
                                                                         : OS_WINDOW_STATE_NORMAL);
    if (mode == WINDOW_MODE_MAXIMIZED) ui.window_rect = os_get_monitors()->work_area;
    else if (mode != WINDOW_MODE_WINDOWED) ui.window_rect = first_monitor_screen();
    else ui.window_rect = ui.saved_rect;
    layout_all(ui.window_rect.w, ui.window_rect.h);
    clamp_scroll();
    dirty_all();
    move_system_window_to_window_rect();
    record_settings_change();
}

void chrome_action(u16 slot, u8 event) {
    if (slot >= ELEMENT_COUNT || !input_state) return;
    if (is_scale_handle(element_table[slot].kind)) {
        if (ui.window_mode == WINDOW_MODE_FULLSCREEN) return;
        if (event == ELEMENT_PRESS) chrome.scale_start_rect = ui.window_rect;
        else if (event == ELEMENT_DRAG) scale_drag(slot);
        else if (event == ELEMENT_RELEASE) record_settings_change();
        return;
    }
    bool click = event == ELEMENT_RELEASE && ui.hovered_element == slot;
    switch (slot) {
    case SLOT_WINDOW_MOVE:
        if (ui.window_mode == WINDOW_MODE_FULLSCREEN) break;
        if (event == ELEMENT_PRESS && (input_flags(OS_BUTTON_LEFT) & INPUT_DOUBLE)) {
            // A double click on the title bar toggles maximized and windowed, as
            // on every desktop; the rest of that press moves nothing.
            chrome.title_toggled = 1;
            set_window_mode(ui.window_mode == WINDOW_MODE_MAXIMIZED ? WINDOW_MODE_WINDOWED : WINDOW_MODE_MAXIMIZED);
        } else if (event == ELEMENT_PRESS) {
            chrome.title_toggled = 0;
            chrome.move_start_rect = ui.window_rect;
        } else if (event == ELEMENT_DRAG) {
            if (!chrome.title_toggled) move_drag();
        } else if (event == ELEMENT_RELEASE) {
            if (!chrome.title_toggled) record_settings_change();
            chrome.title_toggled = 0;
        }
        break;
    default:
        if (click) chrome_button_clicked(slot);
        break;
    }
}

void chrome_button_clicked(u16 slot) {
    switch (slot) {
    case SLOT_ALWAYS_ON_TOP:
        ui.always_on_top ^= 1;
        record_settings_change();
        os_window_set_topmost(ui.main_window, ui.always_on_top);
        dirty_add_element(SLOT_ALWAYS_ON_TOP);
        break;
    case SLOT_MINIMIZE:
        os_window_set_minimized(ui.main_window, 1);
        break;
    case SLOT_WINDOWIZE:
        set_window_mode(WINDOW_MODE_WINDOWED);
        break;
    case SLOT_MAXIMIZE:
        set_window_mode(WINDOW_MODE_MAXIMIZED);
        break;
    case SLOT_FULLSCREEN:
        set_window_mode(WINDOW_MODE_FULLSCREEN);
        break;
    case SLOT_CLOSE:
        ui.close_requested = 1;  // the main loop ends after this frame
        break;
    default:
        break;
    }
}

void update_message_line() {
    // The filter's toggle takes room only while there are rows to filter, the
    // dismiss button only while there is a message: the bar is laid out again
    // when either comes or goes, and repainted when a message changes.
    const u8 filter = filter_toggle_wanted() ? 1 : 0;
    const bool dismiss = message_current() != nullptr;
    // The buttons of long work and of a stopped Apply's message come and go too.
    static const u16 coming_and_going[] = {SLOT_BUTTON_CANCEL_WORK, SLOT_MESSAGE_FINISH, SLOT_MESSAGE_TAKE_BACK};
    bool buttons_changed = false;
    for (u16 slot : coming_and_going) buttons_changed |= !element_hidden(slot) != (element_table[slot].rect.w > 0);
    if (filter != ui.filter_toggle_shown || dismiss != (element_table[SLOT_MESSAGE_DISMISS].rect.w > 0) ||
        buttons_changed) {
        ui.filter_toggle_shown = filter;
        layout_all(ui.window_rect.w, ui.window_rect.h);
        dirty_add_view(SLOT_TOPBAR);
    }
    if (messages.serial != ui.message_serial) {
        ui.message_serial = messages.serial;
        dirty_add_view(SLOT_TOPBAR);
    }
}

void update_rename_count() {
    if (!ui.rename_count_stale) return;
    ui.rename_count_stale = 0;
    const i32 known = rows_to_rename_known();
    const i32 n = known >= 0 ? known : count_changed_rows(&entry_list);
    if (n != ui.rename_count || view.path_row != -1) dirty_add_element(SLOT_WINDOW_MOVE);
    ui.rename_count = n;
}
