// bitmap.h - drawing primitives on 32-bit pixel buffers.
//
// Every primitive draws only inside the intersection of clip and its target;
// callers pass a clip that lies inside the destination bitmap.
#pragma once

#include "base/geometry.h"
#include "os/os.h"

void draw_rect(Bitmap* dst, Rect clip, Rect r, Color c);
void draw_rect_blended(Bitmap* dst, Rect clip, Rect r, Color c);
void draw_rect_outline(Bitmap* dst, Rect clip, Rect r, Color c);
void draw_bitmap(Bitmap* dst, Rect clip, const Bitmap* src, Rect s, i32 x, i32 y);
void draw_bitmap_faded(Bitmap* dst, Rect clip, const Bitmap* src, Rect s, i32 x, i32 y, f32 opacity);
void blit_bitmap_faded(Bitmap* dst, const Bitmap* src, Rect s, i32 x, i32 y, f32 opacity);
u32 blend_over(u32 src, u32 dst);
