// format.h - bounded formatted printing (stb_sprintf, compiled in format.cpp).
#pragma once

#include <stdarg.h>

#include "os/os.h"

// Formats into buf (capacity bytes, terminator included) and never writes past
// it. Returns the number of bytes stored, terminator not counted.
i32 format_bounded(char* buf, i32 capacity, const char* format, ...);
i32 format_bounded_v(char* buf, i32 capacity, const char* format, va_list args);
