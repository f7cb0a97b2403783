// types.h - the basic records every layer shares: integer names, byte strings,
// the growable-array layout, rectangles, colours and pixel buffers.
//
// Nothing here allocates or calls the system; the operations that allocate
// (strbuf_append, array_push, ...) live with the file list in rename/entries.h.
#pragma once

#include <stddef.h>
#include <stdint.h>

typedef int8_t i8;
typedef int16_t i16;
typedef int32_t i32;
typedef int64_t i64;
typedef uint8_t u8;
typedef uint16_t u16;
typedef uint32_t u32;
typedef uint64_t u64;
typedef float f32;
typedef double f64;

// A byte string: length, then a pointer to the bytes. Not terminated in general.
struct Str {
    i64 len;
    const char* data;
};

inline Str str_make(const char* data, i64 len) { return Str{len, data}; }

// Growable, NUL-terminated byte string, owned or borrowed from a shared block
// (cap < 0, see STRBUF_BORROWED in rename/entries.h). The first two fields
// have the layout of Str, so str_of() can hand it to anything that reads a Str.
struct StrBuf {
    i64 len;
    char* data;  // cap + 1 bytes (len + 1 when borrowed); data[len] is always 0
    i64 cap;     // capacity, terminator not counted; negative: borrowed, never written through
};

inline Str str_of(const StrBuf& s) { return Str{s.len, s.data}; }

// Selected bytes are [min(anchor, caret), max(anchor, caret)); equal is a caret.
struct Selection {
    i32 anchor;
    i32 caret;
};

// Growable arrays share one layout: count, capacity, pointer.
struct SelectionList {
    i32 count;
    i32 capacity;
    Selection* items;
};

// Layout shared by every growable array (count, capacity, pointer).
struct ArrayHeader {
    i32 count;
    i32 capacity;
    void* items;
};

// Four i32: top-left corner and size. Empty when w <= 0 or h <= 0.
struct Rect {
    i32 x, y, w, h;
};

// 0xAARRGGBB, straight alpha. In memory: blue, green, red, alpha.
typedef u32 Color;

enum : u8 {
    BITMAP_TRANSPARENT = 0x01,  // some pixel has alpha != 255
    BITMAP_TRANSLUCENT = 0x02,  // some pixel has 0 < alpha < 255
};

// A pixel buffer: the back buffer and every decoded image.
struct Bitmap {
    i32 width;
    i32 height;
    u32* pixels;   // width * height pixels, row-major, top row first, stride = width
    i32 capacity;  // bytes behind pixels; a power of two >= width * height * 4
    u8 flags;      // BITMAP_TRANSPARENT, BITMAP_TRANSLUCENT
};
