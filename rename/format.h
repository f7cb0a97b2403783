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

// The text as it may be shown on a terminal: every control byte (C0, DEL, a
// C1 control), every invalid UTF-8 byte and the backslash itself written as
// an escape ("\x1b", "\n", "\t", "\\"), so that a file name cannot move the
// cursor, set a title or ring the bell. Stores at most capacity - 1 bytes and
// a 0, never cutting an escape; returns the bytes stored.
i32 format_escaped(char* buf, i32 capacity, Str text);

// CRC-32C (Castagnoli, reflected, as iSCSI and ext4 use it) of the bytes,
// continuing from `crc` (0 to start). crc32c("123456789") is 0xE3069283.
u32 crc32c(u32 crc, const void* bytes, i64 size);

// A count with thousands separators ("3,204") into buf; returns its length.
i32 format_count(char* buf, i32 capacity, i64 value);
