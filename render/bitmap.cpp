// bitmap.cpp - software drawing primitives on 32-bit BGRA pixel buffers.
//
// Every primitive clips its target to the clip rectangle only; the destination
// bitmap's own bounds are the caller's business. The blending arithmetic is
// written out step by step on purpose: the results must be the same bytes on
// every machine, so each intermediate value is kept at the precision stated.
#include "render/bitmap.h"

#include <stdint.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

static inline u32 pixel_alpha(u32 p) { return p >> 24; }

// A float to a byte: truncation toward zero, anything above 255 is 255.
static inline u32 to_byte(f32 v) {
    if (v > 255.0f) return 255;
    if (!(v > 0.0f)) return 0;
    return (u32)v;
}

// Blue, green and red of src weighted by w over those of dst, each product and
// the sum in single precision.
static u32 mix_colour_channels(u32 src, u32 dst, f32 w) {
    f32 inv = 1.0f - w;
    u32 out = 0;
    for (u32 shift = 0; shift < 24; shift += 8) {
        f32 s = (f32)((src >> shift) & 0xff);
        f32 d = (f32)((dst >> shift) & 0xff);
        f32 sa = s * w;
        f32 dinv = d * inv;
        f32 v = sa + dinv;
        out |= to_byte(v) << shift;
    }
    return out;
}

u32 blend_over(u32 src, u32 dst) {
    f32 a = (f32)pixel_alpha(src) / 255.0f;
    u32 dst_alpha = pixel_alpha(dst);
    if (dst_alpha == 255) return mix_colour_channels(src, dst, a) | 0xff000000u;
    f32 da = (f32)dst_alpha / 255.0f;
    f32 ao = (f32)((f64)da * (1.0 - (f64)a) + (f64)a);
    f32 a2 = a / ao;
    f32 alpha = ao * 255.0f;
    return mix_colour_channels(src, dst, a2) | (to_byte(alpha) << 24);
}

// Cuts r to clip; false when nothing is left.
static bool clip_target(Rect* r, Rect clip) {
    if (clip.x > r->x) {
        r->w -= clip.x - r->x;
        r->x = clip.x;
    }
    if (r->x + r->w > clip.x + clip.w) r->w = clip.x + clip.w - r->x;
    if (clip.y > r->y) {
        r->h -= clip.y - r->y;
        r->y = clip.y;
    }
    if (r->y + r->h > clip.y + clip.h) r->h = clip.y + clip.h - r->y;
    return r->w > 0 && r->h > 0;
}

// In a bitmap this large (in pixels) the frame is far beyond the caches:
// wide fills write their lines straight to memory instead of first reading
// them into the cache, which halves their memory traffic. A smaller frame
// stays in the cache for the drawing over it and the present.
static const i64 STREAMED_BITMAP_PIXELS = 1 << 22;
static const i32 STREAMED_FILL_WIDTH = 256;

void draw_rect(Bitmap* dst, Rect clip, Rect r, Color c) {
    if (!clip_target(&r, clip)) return;
#if defined(__SSE2__)
    if (r.w >= STREAMED_FILL_WIDTH && (i64)dst->width * dst->height >= STREAMED_BITMAP_PIXELS) {
        const __m128i four = _mm_set1_epi32((int)c);
        for (i32 row = 0; row < r.h; row++) {
            u32* p = dst->pixels + (i64)(r.y + row) * dst->width + r.x;
            i32 i = 0;
            while (i < r.w && ((uintptr_t)(p + i) & 15)) p[i++] = c;
            for (; i + 4 <= r.w; i += 4) _mm_stream_si128((__m128i*)(p + i), four);
            for (; i < r.w; i++) p[i] = c;
        }
        // Streamed stores are ordered only by a fence: what follows (drawing,
        // presenting from another process) sees every pixel.
        _mm_sfence();
        return;
    }
#endif
    for (i32 row = 0; row < r.h; row++) {
        u32* p = dst->pixels + (i64)(r.y + row) * dst->width + r.x;
        for (i32 i = 0; i < r.w; i++) p[i] = c;
    }
}

void draw_rect_blended(Bitmap* dst, Rect clip, Rect r, Color c) {
    u32 alpha = pixel_alpha(c);
    if (alpha == 255) {
        draw_rect(dst, clip, r, c);
        return;
    }
    if (alpha == 0) return;
    if (!clip_target(&r, clip)) return;
    for (i32 row = 0; row < r.h; row++) {
        u32* p = dst->pixels + (i64)(r.y + row) * dst->width + r.x;
        for (i32 i = 0; i < r.w; i++) p[i] = pixel_alpha(p[i]) == 0 ? c : blend_over(c, p[i]);
    }
}

void draw_rect_outline(Bitmap* dst, Rect clip, Rect r, Color c) {
    draw_rect(dst, clip, Rect{r.x, r.y, r.w, 1}, c);
    draw_rect(dst, clip, Rect{r.x, r.y + r.h - 1, r.w, 1}, c);
    draw_rect(dst, clip, Rect{r.x, r.y + 1, 1, r.h - 2}, c);
    draw_rect(dst, clip, Rect{r.x + r.w - 1, r.y + 1, 1, r.h - 2}, c);
}

// The source rectangle cut to the source, then the destination cut to clip.
// On success *s is the part of the source to copy and (*x, *y) its target.
static bool clip_blit(const Bitmap* src, Rect clip, Rect* s, i32* x, i32* y) {
    if (s->x < 0) {
        s->w += s->x;
        s->x = 0;
    }
    if (s->y < 0) {
        s->h += s->y;
        s->y = 0;
    }
    if (s->x + s->w > src->width) s->w = src->width - s->x;
    if (s->y + s->h > src->height) s->h = src->height - s->y;

    if (clip.x > *x) {
        i32 d = clip.x - *x;
        s->w -= d;
        s->x += d;
        *x = clip.x;
    }
    if (clip.y > *y) {
        i32 d = clip.y - *y;
        s->h -= d;
        s->y += d;
        *y = clip.y;
    }
    if (*x + s->w > clip.x + clip.w) s->w = clip.x + clip.w - *x;
    if (*y + s->h > clip.y + clip.h) s->h = clip.y + clip.h - *y;
    return s->w > 0 && s->h > 0;
}

// The three modes chosen by the source's flags; s already lies inside both bitmaps.
static void copy_by_flags(Bitmap* dst, const Bitmap* src, Rect s, i32 x, i32 y) {
    for (i32 row = 0; row < s.h; row++) {
        const u32* sp = src->pixels + (i64)(s.y + row) * src->width + s.x;
        u32* dp = dst->pixels + (i64)(y + row) * dst->width + x;
        if (src->flags & BITMAP_TRANSLUCENT) {
            for (i32 i = 0; i < s.w; i++) {
                u32 sa = pixel_alpha(sp[i]);
                if (sa == 255 || pixel_alpha(dp[i]) == 0) dp[i] = sp[i];
                else if (sa != 0) dp[i] = blend_over(sp[i], dp[i]);
            }
        } else if (src->flags & BITMAP_TRANSPARENT) {
            for (i32 i = 0; i < s.w; i++) {
                if (pixel_alpha(sp[i]) >= 128) dp[i] = sp[i];
            }
        } else {
            for (i32 i = 0; i < s.w; i++) dp[i] = sp[i];
        }
    }
}

void draw_bitmap(Bitmap* dst, Rect clip, const Bitmap* src, Rect s, i32 x, i32 y) {
    if (!clip_blit(src, clip, &s, &x, &y)) return;
    copy_by_flags(dst, src, s, x, y);
}

void draw_bitmap_faded(Bitmap* dst, Rect clip, const Bitmap* src, Rect s, i32 x, i32 y, f32 opacity) {
    if (!clip_blit(src, clip, &s, &x, &y)) return;
    blit_bitmap_faded(dst, src, s, x, y, opacity);
}

void blit_bitmap_faded(Bitmap* dst, const Bitmap* src, Rect s, i32 x, i32 y, f32 opacity) {
    // A NaN opacity does not compare below 1 and so draws like full opacity.
    if (!(opacity < 1.0f)) {
        copy_by_flags(dst, src, s, x, y);
        return;
    }
    if (opacity <= 0.0f) return;
    for (i32 row = 0; row < s.h; row++) {
        const u32* sp = src->pixels + (i64)(s.y + row) * src->width + s.x;
        u32* dp = dst->pixels + (i64)(y + row) * dst->width + x;
        for (i32 i = 0; i < s.w; i++) {
            f32 scaled = (f32)pixel_alpha(sp[i]) * opacity;
            u32 a = (u32)scaled;
            u32 faded = (sp[i] & 0x00ffffffu) | (a << 24);
            if (a == 255 || pixel_alpha(dp[i]) == 0) dp[i] = faded;
            else if (a != 0) dp[i] = blend_over(faded, dp[i]);
        }
    }
}
