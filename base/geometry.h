// geometry.h - clamping, rectangle overlap and the size rule of pixel buffers.
//
// Pure functions on base records: the backends size their back buffers with
// bitmap_capacity and clip presents with rect_intersect, as the drawing code does.
#pragma once

#include "base/types.h"

// The overlap of two rectangles; empty (w or h <= 0) when they do not overlap.
inline Rect rect_intersect(Rect a, Rect b) {
    i32 x0 = a.x > b.x ? a.x : b.x;
    i32 y0 = a.y > b.y ? a.y : b.y;
    i64 ax1 = (i64)a.x + a.w, bx1 = (i64)b.x + b.w;
    i64 ay1 = (i64)a.y + a.h, by1 = (i64)b.y + b.h;
    i64 x1 = ax1 < bx1 ? ax1 : bx1;
    i64 y1 = ay1 < by1 ? ay1 : by1;
    Rect r;
    r.x = x0;
    r.y = y0;
    r.w = x1 - x0 > 0 ? (i32)(x1 - x0) : 0;
    r.h = y1 - y0 > 0 ? (i32)(y1 - y0) : 0;
    return r;
}

// The smallest rectangle holding both; an empty one adds nothing.
inline Rect rect_union(Rect a, Rect b) {
    if (a.w <= 0 || a.h <= 0) return b;
    if (b.w <= 0 || b.h <= 0) return a;
    i32 x0 = a.x < b.x ? a.x : b.x, y0 = a.y < b.y ? a.y : b.y;
    i64 x1 = (i64)a.x + a.w > (i64)b.x + b.w ? (i64)a.x + a.w : (i64)b.x + b.w;
    i64 y1 = (i64)a.y + a.h > (i64)b.y + b.h ? (i64)a.y + a.h : (i64)b.y + b.h;
    return Rect{x0, y0, (i32)(x1 - x0), (i32)(y1 - y0)};
}

// Bytes to allocate for a width x height pixel buffer: the smallest power of
// two that holds it (1 for an empty one), or 0 when it would pass 1 GiB and so
// cannot be described by the i32 capacity; the caller then must not allocate.
inline i32 bitmap_capacity(i32 width, i32 height) {
    if (width <= 0 || height <= 0) return 1;
    u64 n = (u64)width * (u64)height * 4u;
    if (n > (1u << 30)) return 0;
    u32 need = (u32)n;
    u32 cap = 1;
    while (cap < need) cap <<= 1;
    return (i32)cap;
}

// v kept inside [lo, hi]. With hi < lo, a v below lo gives lo and any other v gives hi.
inline i32 clamp_i32(i32 v, i32 lo, i32 hi) { return v < lo ? lo : (v > hi ? hi : v); }
