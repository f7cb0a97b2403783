// The headless window backend: geometry, events, back buffer, desktop services.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "os/headless.h"

namespace {

// One delivered event, kept so a test can check it after the pump has returned. The copied OsEvent
// holds only a pointer to the drop list, so record() takes the path bytes during the callback
// itself.
struct Seen {
    u8 type;
    OsEvent copy;
    std::string paths;  // drop list as bytes, 0s included
};

// Filled by record() and read by the tests. SetUp empties it, and a test clears it between steps
// to look at one step alone.
std::vector<Seen> seen;

void record(OsEvent* e) {
    Seen s;
    s.type = e->type;
    s.copy = *e;
    if (e->type == OS_EVENT_DROP_FILES) {
        // The paths lie end to end, each closed by a 0, and an empty string ends the list. The
        // loop stops on that last 0, and the + 1 below takes it into the copy too.
        const char* p = e->drop.paths;
        while (*p) p += strlen(p) + 1;
        s.paths.assign(e->drop.paths, (size_t)(p - e->drop.paths + 1));
    }
    seen.push_back(s);
}

class Headless : public ::testing::Test {
protected:
    void SetUp() override {
        // The backend is one global state, so it is reset both before and after each test. The
        // list of seen events belongs to this file and has to be emptied separately.
        headless_reset();
        seen.clear();
    }
    void TearDown() override { headless_reset(); }
};

// Reduces the seen events to their types, so one comparison checks order and number together: an
// extra or missing event fails it as well.
std::vector<u8> types() {
    std::vector<u8> t;
    for (const Seen& s : seen) t.push_back(s.type);
    return t;
}

TEST_F(Headless, CreatesBorderlessWindowWithBackBuffer) {
    OsWindow* w = os_window_create(750, 500, str_make("Tarnwick", 8), OS_WINDOW_BORDERLESS | OS_WINDOW_BACKBUFFER);
    ASSERT_NE(w, nullptr);
    // The whole flag word is compared: creation adds ALIVE and FOCUSED to the two bits asked for,
    // and nothing else.
    EXPECT_EQ(w->flags, OS_WINDOW_BORDERLESS | OS_WINDOW_BACKBUFFER | OS_WINDOW_ALIVE | OS_WINDOW_FOCUSED);
    EXPECT_STREQ(headless.title, "Tarnwick");
    EXPECT_EQ(w->client_w, 750);
    EXPECT_EQ(w->client_h, 500);
    EXPECT_EQ(w->window_x, w->client_x);
    EXPECT_EQ(w->window_w, 750);
    EXPECT_EQ(w->backbuffer.width, 750);
    // Capacity is in bytes and above the need: 750 * 500 * 4 = 1,500,000 gets 2,097,152. The 1000
    // x 600 size below needs 2,400,000, which no longer fits, and gets 4,194,304.
    EXPECT_EQ(w->backbuffer.capacity, 2097152);
    ASSERT_NE(w->backbuffer.pixels, nullptr);

    // Shrinking keeps the block; growing past it enlarges it.
    os_window_set_rect(w, 0, 0, 300, 200, 1);
    EXPECT_EQ(w->backbuffer.width, 300);
    EXPECT_EQ(w->backbuffer.capacity, 2097152);
    os_window_set_rect(w, 0, 0, 1000, 600, 1);
    EXPECT_EQ(w->backbuffer.capacity, 4194304);

    os_window_create(10, 10, str_make("", 0), 0);
    EXPECT_STREQ(headless.title, "Window");
    headless.fail_next_window = 1;
    EXPECT_EQ(os_window_create(10, 10, str_make("x", 1), 0), nullptr);
}

TEST_F(Headless, PresentCopiesOnlyTheRectangle) {
    OsWindow* w = os_window_create(40, 30, str_make("t", 1), OS_WINDOW_BORDERLESS | OS_WINDOW_BACKBUFFER);
    // Each pixel carries its own index below the alpha byte, so a pixel found on the screen tells
    // which back buffer pixel it came from.
    for (i32 i = 0; i < 40 * 30; i++) w->backbuffer.pixels[i] = 0xff000000u | (u32)i;
    os_backbuffer_present(w, Rect{10, 5, 4, 3});
    ASSERT_EQ(headless.presents.count, 1);
    EXPECT_EQ(headless.presents.items[0].x, 10);
    EXPECT_EQ(headless.presents.items[0].h, 3);
    ASSERT_EQ(headless.screen.width, 40);
    // The rectangle covers columns 10 to 13 and rows 5 to 7, so these two checks are its first and
    // last pixel.
    EXPECT_EQ(headless.screen.pixels[5 * 40 + 10], 0xff000000u | (5 * 40 + 10));
    EXPECT_EQ(headless.screen.pixels[7 * 40 + 13], 0xff000000u | (7 * 40 + 13));
    EXPECT_EQ(headless.screen.pixels[8 * 40 + 10], 0u);  // below the rectangle
    EXPECT_EQ(headless.screen.pixels[5 * 40 + 14], 0u);  // right of it

    // No back buffer or a closed window: nothing is presented.
    os_backbuffer_free(w);
    os_backbuffer_present(w, Rect{0, 0, 40, 30});
    EXPECT_EQ(headless.presents.count, 1);
    EXPECT_EQ(w->flags & OS_WINDOW_BACKBUFFER, 0);
}

TEST_F(Headless, PlacementConvertsClientRectanglesAndReportsSynchronously) {
    OsWindow* w = os_window_create(750, 500, str_make("t", 1), 0);  // framed: 8 sides, 31 top
    os_set_event_callback(record);
    // 750 + 8 + 8 = 766 across and 500 + 31 + 8 = 539 down.
    EXPECT_EQ(w->window_w, 766);
    EXPECT_EQ(w->window_h, 539);

    // The last argument 1 says the rectangle is the client area, so the outer corner lies at 100 -
    // 8 = 92 and 200 - 31 = 169. The events are there without a pump.
    os_window_set_rect(w, 100, 200, 400, 300, 1);
    EXPECT_EQ(w->client_x, 100);
    EXPECT_EQ(w->client_y, 200);
    EXPECT_EQ(w->client_w, 400);
    EXPECT_EQ(w->window_x, 92);
    EXPECT_EQ(w->window_y, 169);
    ASSERT_EQ(types(), (std::vector<u8>{OS_EVENT_WINDOW_MOVE, OS_EVENT_WINDOW_RESIZE}));
    EXPECT_EQ(seen[0].copy.move.x, 100u);
    EXPECT_EQ(seen[1].copy.resize.height, 300u);

    // Same size, new place: a move only. Outer coordinates without the option.
    seen.clear();
    os_window_set_position(w, 0, 0, 0);
    EXPECT_EQ(w->client_x, 8);
    EXPECT_EQ(w->client_y, 31);
    EXPECT_EQ(types(), (std::vector<u8>{OS_EVENT_WINDOW_MOVE}));

    // Centring uses the work area size only and keeps the outer size.
    os_window_set_rect(w, 0, 0, 750, 500, 1);
    os_window_center(w);
    // 1920/2 - 766/2 = 960 - 383 = 577, and 1040/2 - 539/2 = 520 - 269 = 251 in whole numbers.
    // Halving the difference instead, (1040 - 539)/2, would give 250.
    EXPECT_EQ(w->window_x, 577);
    EXPECT_EQ(w->window_y, 251);
}

TEST_F(Headless, MonitorsTopmostCursorAndClipboard) {
    OsMonitor* m = os_get_monitors();
    EXPECT_EQ(os_get_monitor_count(), 1);
    EXPECT_EQ(m->monitor.w, 1920);
    EXPECT_EQ(m->work_area.h, 1040);
    EXPECT_EQ(m->flags, OS_MONITOR_PRIMARY);
    headless_set_monitor(Rect{0, 0, 1280, 720}, Rect{0, 0, 1280, 690});
    EXPECT_EQ(os_get_monitors()->work_area.h, 690);

    OsWindow* w = os_window_create(100, 100, str_make("t", 1), OS_WINDOW_BORDERLESS);
    os_window_set_topmost(w, 1);
    // Asking for the state the window already has is not counted as a change.
    os_window_set_topmost(w, 1);
    EXPECT_EQ(headless.topmost_changes, 1);
    EXPECT_TRUE(w->flags & OS_WINDOW_TOPMOST);
    os_window_set_topmost(w, 0);
    EXPECT_FALSE(w->flags & OS_WINDOW_TOPMOST);

    os_set_cursor(OS_CURSOR_HAND);
    // 40 is not taken as a cursor and leaves the hand in place, while 0 below is accepted.
    os_set_cursor(40);
    EXPECT_EQ(headless.cursor, OS_CURSOR_HAND);
    os_set_cursor(0);
    EXPECT_EQ(headless.cursor, 0);

    EXPECT_EQ(os_clipboard_get_text().data, nullptr);
    EXPECT_EQ(os_clipboard_set_text(str_make("a\nb", 3)), 0);
    Str got = os_clipboard_get_text();
    ASSERT_EQ(got.len, 3);
    // Four bytes are compared for a length of 3: the text is followed by a 0 that the length
    // leaves out.
    EXPECT_EQ(std::string(got.data, 4), std::string("a\nb\0", 4));
    EXPECT_NE(got.data, headless.clipboard);  // the caller's own block
    os_free((void*)got.data);
    headless_set_clipboard_non_text();
    got = os_clipboard_get_text();
    EXPECT_EQ(got.len, 0);
    EXPECT_EQ(got.data, nullptr);
}

TEST_F(Headless, QueueDeliversPointerButtonsKeysAndDrops) {
    OsWindow* w = os_window_create(200, 100, str_make("t", 1), OS_WINDOW_BORDERLESS);
    os_window_set_position(w, 300, 400, 1);
    // Read after the placement, so that only the events of the pump below count.
    i32 dropped = headless.events_dropped;
    headless_push_mouse_move(5, 5);  // dropped: no callback yet
    // One pushed move gives two events, the enter and the move, and the pump counts them although
    // nobody receives them. The pointer is inside from here on, so the next move brings no second
    // enter.
    EXPECT_EQ(os_pump_messages(), 2);
    EXPECT_EQ(headless.events_dropped, dropped + 2);
    os_set_event_callback(record);

    headless_push_mouse_move(10, 20);
    headless_push_button(OS_BUTTON_LEFT, 1);
    headless_push_mouse_move(250, 20);        // outside while held: still a move (capture)
    headless_push_button(OS_BUTTON_LEFT, 0);  // release outside: then the leave
    headless_push_wheel(-2);
    headless_push_key(OS_KEY_A, 1);
    headless_push_char('a');
    const char* paths[] = {"/tmp/x/a.txt", "/tmp/b"};
    headless_push_drop(paths, 2);
    // Eight pushes give nine events: the release outside the window adds the leave.
    EXPECT_EQ(os_pump_messages(), 9);
    EXPECT_EQ(types(), (std::vector<u8>{OS_EVENT_MOUSE_MOVE, OS_EVENT_MOUSE_BUTTON, OS_EVENT_MOUSE_MOVE,
                                        OS_EVENT_MOUSE_BUTTON, OS_EVENT_MOUSE_LEAVE, OS_EVENT_MOUSE_WHEEL, OS_EVENT_KEY,
                                        OS_EVENT_CHAR, OS_EVENT_DROP_FILES}));
    // Positions are pushed relative to the client area and reported on the screen: 300 + 10 = 310,
    // 400 + 20 = 420, 300 + 250 = 550.
    EXPECT_EQ(seen[0].copy.mouse.x, 310);  // screen position
    EXPECT_EQ(seen[1].copy.button.y, 420);
    EXPECT_EQ(seen[1].copy.button.state, 1);
    EXPECT_EQ(seen[3].copy.button.x, 550);
    EXPECT_EQ(seen[5].copy.wheel.notches, -2);
    EXPECT_EQ(seen[6].copy.key.key, OS_KEY_A);
    EXPECT_EQ(seen[7].copy.character.code, (u32)'a');
    EXPECT_EQ(seen[8].copy.drop.count, 2);
    // 12 + 1 and 6 + 1 bytes for the paths and one closing 0 make 21. The length is given because
    // the string holds 0s.
    EXPECT_EQ(seen[8].paths, std::string("/tmp/x/a.txt\0/tmp/b\0\0", 21));
    EXPECT_EQ(headless_queue_count(), 0);

    // Outside and no button: the next move in enters first; a press outside goes nowhere.
    seen.clear();
    // The pointer still stands at 250, outside the 200 wide window, so this press must neither
    // arrive nor capture the mouse.
    headless_push_button(OS_BUTTON_LEFT, 1);
    headless_push_mouse_move(1, 1);
    os_pump_messages();
    EXPECT_EQ(types(), (std::vector<u8>{OS_EVENT_MOUSE_ENTER, OS_EVENT_MOUSE_MOVE}));
}

TEST_F(Headless, CloseEndsTheWindowOnceAndAnEmptyWaitCloses) {
    OsWindow* w = os_window_create(200, 100, str_make("t", 1), OS_WINDOW_BORDERLESS | OS_WINDOW_BACKBUFFER);
    os_set_event_callback(record);
    headless_push_focus(0);
    headless_push_close();
    headless_push_close();
    headless_push_char('x');  // after the close: nobody to receive it
    os_pump_messages();
    // The second close and the character leave no event, and closing has also released the back
    // buffer.
    EXPECT_EQ(types(), (std::vector<u8>{OS_EVENT_FOCUS, OS_EVENT_WINDOW_CLOSE}));
    EXPECT_EQ(w->flags & (OS_WINDOW_ALIVE | OS_WINDOW_FOCUSED | OS_WINDOW_BACKBUFFER), 0);
    EXPECT_EQ(w->backbuffer.pixels, nullptr);

    headless_reset();
    seen.clear();
    os_window_create(200, 100, str_make("t", 1), OS_WINDOW_BORDERLESS);
    os_set_event_callback(record);
    // Nothing is queued here. The wait must come back, and one close must have arrived after the
    // pump, so a message loop on this backend ends instead of hanging.
    os_wait_for_message();
    os_pump_messages();
    EXPECT_EQ(types(), (std::vector<u8>{OS_EVENT_WINDOW_CLOSE}));
}

}  // namespace
