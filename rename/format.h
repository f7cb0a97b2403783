// format.h - bounded formatted printing (stb_sprintf, compiled in format.cpp).
#pragma once

#include <stdarg.h>

#include "os/os.h"

// Formats into buf (capacity bytes, terminator included) and never writes past
// it. Returns the number of bytes stored, terminator not counted.
i32 format_bounded(char* buf, i32 capacity, const char* format, ...);
i32 format_bounded_v(char* buf, i32 capacity, const char* format, va_list args);

// Joins a directory and a name into a terminated path in buf (OS_PATH_CAPACITY
// bytes). Returns the path's length, or -1 when it does not fit: a path is
// never cut, because a cut path names some other file.
i32 path_join(char* buf, Str directory, Str name);
