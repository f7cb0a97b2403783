// app.h - start-up, the main loop, the event callback and the frame cycle.
#pragma once

#include "os/os.h"

typedef void (*FrameProc)();

extern u8 input_seen;
extern u8 hover_stale;        // the next frame finds the hovered element again
extern FrameProc frame_proc;  // null ends the main loop

// Start-up up to and including the first frame. 0 on success, or the exit status (1).
i32 app_start();
// One turn of the main loop without waiting: begin the input frame, pump, frame.
// Returns 1 while the program goes on, 0 when it has ended.
i32 app_loop_turn();
// The command line, start-up and the main loop; returns the process exit status.
i32 app_main(i32 argc, const char* const* argv);

void app_event_callback(OsEvent* event);
void app_frame();

// 1 when the executable's file name holds the word PORTABLE in any letter case.
u8 name_means_portable(Str name);
// Puts the interface state, the extension lock and portable mode back to their
// first-run values (start-up and tests).
void app_state_reset();
// Puts every global of the program back to its state before start-up, freeing
// what the last run allocated (tests and the script runner start it repeatedly).
void app_reset();
