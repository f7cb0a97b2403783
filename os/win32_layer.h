// win32_layer.h - what the Win32 sources share with each other (and with their
// tests); the rest of the program only ever sees os/os.h.
//
// The sources are win32_services.cpp (memory, files, executable location,
// clock, console), win32_parallel.cpp (the worker pool's lock and threads),
// win32_window.cpp (window, messages, back buffer) and win32_desktop.cpp
// (monitors, placement, cursors, clipboard).
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef UNICODE
#define UNICODE  // the system's resource names (IDC_ARROW...) in their wide form
#endif
#include <windows.h>
#include <shellapi.h>

#include "os/os.h"

// --- text conversion -------------------------------------------------------

// UTF-8 to a new 0-terminated UTF-16 block (release with os_free), or null.
// With strict set, bytes that are not valid UTF-8 fail the conversion instead of
// becoming U+FFFD; `units` (may be null) receives the length without the 0.
wchar_t* win32_utf8_to_wide(Str text, u8 strict, i32* units);

// UTF-16 to a new 0-terminated UTF-8 block (release with os_free), or (0, null).
// With strict set, an unpaired surrogate fails the conversion. The length is
// always taken from `units`; the block may hold 0 units.
Str win32_wide_to_utf8(const wchar_t* text, i32 units, u8 strict);

// A program path for the file functions: UTF-8 with '/' or '\', to UTF-16 with
// '\' and a 0. Absolute paths too long for the plain API get the "\\?\" prefix
// (or "\\?\UNC\" for network paths). Null when the path is empty, is not valid
// UTF-8, or holds a 0 byte; the caller then fails without touching any file.
wchar_t* win32_path_to_wide(Str path);

// --- window layer (win32_window.cpp) ---------------------------------------

// Posted by the file chooser (win32_file_chooser.cpp) with its choice:
// wparam the count, lparam an os_alloc'd path list the window procedure
// sends as OS_EVENT_DROP_FILES and frees.
enum : UINT { WIN32_MESSAGE_CHOSEN_FILES = WM_APP + 1 };

LRESULT CALLBACK win32_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
void win32_style_from_flags(u32 flags, DWORD* style, DWORD* ex_style);

// The double-click rule for one button: `time`, `x`, `y` of this press in
// `window` against the stored press. Both presses must be in the same window,
// as on the Windows desktop: a quick press in a new window is a single one.
// Updates the stored press and returns 1 for a double click.
struct Win32ButtonPress {
    HWND window;
    DWORD time;
    i32 x, y;
};
u8 win32_detect_double_click(Win32ButtonPress* last, HWND window, DWORD time, i32 x, i32 y, DWORD double_click_time,
                             i32 limit_w, i32 limit_h);

// The list sent with OS_EVENT_DROP_FILES for a shell drop handle: paths in
// UTF-8 with '/', each ended by a 0 byte, then one more 0 byte. Paths are never
// cut; a path that has no exact UTF-8 form is left out. Release with os_free.
char* win32_build_drop_list(HDROP drop, i32* count);

// --- desktop (win32_desktop.cpp) -------------------------------------------

void win32_load_cursors();

// The answer to WM_NCHITTEST of a borderless window at client point (x, y):
// HTCLIENT, or the caption and edges os_window_set_frame_areas gave.
LRESULT win32_hit_test(OsWindow* window, i32 x, i32 y);

// The scale factor in use and a screen coordinate in logical pixels (os.h).
i32 win32_scale();
i32 win32_logical(i32 physical);

// True when the program runs under Wine (ntdll has wine_get_version).
bool win32_under_wine();
