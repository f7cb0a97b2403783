// app.h - start-up, the main loop, the event callback and the frame cycle.
#pragma once

#include "os/os.h"

typedef void (*FrameProc)();

void app_frame();

// The application's own state, one record with one reset (app_reset).
struct ApplicationState {
    FrameProc frame_proc = app_frame;  // null ends the main loop
    // The window moved or changed size under the pointer: the hovered element
    // is found again before the next pointer input is acted on.
    u8 hover_stale = 0;
};

extern ApplicationState app_state;

// Start-up up to and including the first frame. 0 on success, or the exit status (1).
i32 app_start();
// One turn of the main loop: wait for messages, act on each event as it
// comes, then paint what changed. Returns 1 while the program goes on, 0 when
// it has ended.
i32 app_loop_turn();
// The command line, start-up and the main loop; returns the process exit status.
i32 app_main(i32 argc, const char* const* argv);

// Every input event (key, pointer, wheel, drop, clipboard, window event) is
// acted on here, in the order it arrived, and only here.
void app_event_callback(OsEvent* event);

// 1 when the executable's file name holds the word PORTABLE in any letter case.
u8 name_means_portable(Str name);
// Puts the interface state, the extension lock and portable mode back to their
// first-run values (start-up and tests).
void app_state_reset();
// Puts every global of the program back to its state before start-up, freeing
// what the last run allocated (tests and the script runner start it repeatedly).
void app_reset();
