// headless_session.h - running the whole program on the headless backend from
// text commands, one line at a time (tarnwick-headless and the session tests).
//
// A script line is one command; `#` starts a comment. Coordinates are client
// pixels. Set-up lines (screen, workarea, exe, args) come before anything else;
// start-up runs lazily before the first other line, or at the end. Each event
// line is pushed and then handled as one main-loop turn (pump and frame);
// click, drag and chords are several turns, one per system message a person
// would cause. The command list is in session/script_runner.cpp.
#pragma once

#include "os/os.h"

typedef void (*SessionWrite)(const char* bytes, i64 n);

struct Session {
    u8 started;  // start-up has run
    u8 ended;    // the program has ended (closed, or start-up failed)
    i32 status;  // exit status once ended
    u8 has_screen, has_work_area;
    Rect screen, work;   // first monitor, when set by the script
    SessionWrite write;  // where dump and state go; null: standard output
    char error[200];     // reason of the last failed line
};

// Puts the program and the backend back to a fresh state and empties s.
void session_reset(Session* s);
// Runs start-up if it has not run. Returns the start-up status (0 or 1).
i32 session_start(Session* s);
// Runs one line (without its line break). 0 when done, 2 when the line cannot be
// read (s->error says why). Lines after the program ended do nothing.
i32 session_line(Session* s, const char* line);
// The end of a script: starts the program if nothing did, returns the exit status.
i32 session_finish(Session* s);
