// session_support.h - running the whole program in a test: the headless
// backend, an executable path in a temporary folder (so the settings file lands
// there), and script lines as input (session/headless_session.h lists them).
//
//   AppRun app;                        // fresh program, exe at <tmp>/tarnwick
//   app.run("drop " + app.dir.file("a.txt"));
//   app.click(SLOT_BUTTON_SAVE);       // centre of an element
//   app.out                            // what dump and state printed
#pragma once

#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "app/app.h"
#include "os/headless.h"
#include "session/headless_session.h"
#include "tests/test_support.h"
#include "ui/elements.h"
#include "ui/ui_state.h"

inline std::string& session_output() {
    static std::string text;
    return text;
}

inline void session_capture(const char* bytes, i64 n) { session_output().append(bytes, (size_t)n); }

struct AppRun {
    TempDir dir;
    ConfigHome home;  // the settings file goes to home.settings() unless one sits beside the program
    Session s;
    std::string& out = session_output();

    explicit AppRun(const std::string& exe_name = "tarnwick") {
        session_reset(&s);
        s.write = session_capture;
        out.clear();
        std::string exe = dir.file(exe_name);
        os_set_executable_path(to_str(exe));
    }
    ~AppRun() { session_reset(&s); }

    // Runs one line; a line the runner cannot read fails the test.
    void run(const std::string& line) { EXPECT_EQ(session_line(&s, line.c_str()), 0) << line << ": " << s.error; }
    void start() { ASSERT_EQ(session_start(&s), 0); }

    // Client position of the centre of an element, as "X Y".
    static std::string at(u16 slot) {
        const Rect& r = element_table[slot].rect;
        return std::to_string(r.x + r.w / 2) + " " + std::to_string(r.y + r.h / 2);
    }
    void click(u16 slot) { run("click " + at(slot)); }
    void move_to(u16 slot) { run("move " + at(slot)); }

    std::string settings_path() const { return home.settings(); }
    std::string settings_beside_program() const { return dir.file("_tarnwick.state"); }
};

// The 26 bytes of a settings file.
inline std::string settings_bytes(Rect saved, u8 mode, u8 sort, u8 on_top, f32 split, u8 lock) {
    std::string b(26, '\0');
    u16 version = 1;
    memcpy(&b[0], &version, 2);
    memcpy(&b[2], &saved.x, 4);
    memcpy(&b[6], &saved.y, 4);
    memcpy(&b[10], &saved.w, 4);
    memcpy(&b[14], &saved.h, 4);
    b[18] = (char)mode;
    b[19] = (char)sort;
    b[20] = (char)on_top;
    memcpy(&b[21], &split, 4);
    b[25] = (char)lock;
    return b;
}

inline i32 settings_i32(const std::string& bytes, size_t at) {
    i32 v = 0;
    if (bytes.size() >= at + 4) memcpy(&v, &bytes[at], 4);
    return v;
}

inline bool rect_is(Rect r, i32 x, i32 y, i32 w, i32 h) { return r.x == x && r.y == y && r.w == w && r.h == h; }
