// font.cpp - decoding the embedded PNG images, the two bitmap fonts, text
// drawing and measuring, and the editable text line with its selections.
//
// Text is walked byte by byte: ASCII bytes are their own glyph, a UTF-8 lead
// byte draws the missing-glyph box (glyph 0) and skips its continuation bytes,
// and any other byte (a stray continuation byte, 11111xxx) draws glyph 0 too.
// Only glyphs 0..127 are ever looked up. A font whose atlas did not decode has
// no glyph table; drawing with it draws no characters.
#include "render/font.h"

#include <math.h>
#include <string.h>

#include "app/app_state.h"
#include "render/bitmap.h"
#include "ui/elements.h"

// stb_image is compiled in stb_image_impl.cpp; only the declarations here.
#define STBI_NO_STDIO
#include <stb_image.h>

const Rect ICON_APP = {0, 0, 24, 21};
const Rect ICON_PIN = {26, 0, 11, 11};
const Rect ICON_MINIMIZE = {39, 8, 12, 3};
const Rect ICON_WINDOWIZE = {53, 0, 14, 12};
const Rect ICON_MAXIMIZE = {69, 0, 14, 12};
const Rect ICON_FULLSCREEN = {85, 0, 14, 14};
const Rect ICON_CLOSE = {101, 0, 12, 12};
const Rect ICON_DELETE_ROW = {26, 16, 7, 7};
const Rect ICON_UNCHECKED = {35, 19, 8, 2};
const Rect ICON_CHECKED = {44, 16, 10, 7};

Bitmap icon_sheet;
Font ui_font;
Font editor_font;

enum { FONT_LINE_HEIGHT = 12, SPACE_WIDTH = 4 };

static const u8 png_signature[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};

// True when every chunk before IEND fits in the data. The decoder grows its
// buffer to an IDAT chunk's stated length before it finds the bytes missing,
// so a few hundred bytes could ask for gigabytes; such a file is corrupt anyway.
static bool png_chunks_fit(const u8* p, i64 len) {
    i64 at = 8;
    while (at + 8 <= len) {
        u32 n = (u32)p[at] << 24 | (u32)p[at + 1] << 16 | (u32)p[at + 2] << 8 | (u32)p[at + 3];
        if (memcmp(p + at + 4, "IEND", 4) == 0) return true;
        if ((i64)n > len - at - 12) return false;
        at += 12 + (i64)n;
    }
    return true;
}

i32 image_from_png(Bitmap* out, Str data) {
    if (data.len < 9) return PNG_TOO_SHORT;
    if (!data.data) return PNG_NO_DATA;
    if (memcmp(data.data, png_signature, 8) != 0) return PNG_ERROR;
    if (data.len > 0x7fffffff) return PNG_ERROR;
    if (!png_chunks_fit((const u8*)data.data, data.len)) return PNG_ERROR;

    int w = 0, h = 0, channels = 0;
    stbi_uc* decoded = stbi_load_from_memory((const stbi_uc*)data.data, (int)data.len, &w, &h,
                                             &channels, 4);
    if (!decoded) return PNG_ERROR;
    i32 capacity = bitmap_capacity(w, h);
    u32* pixels = capacity > 0 ? (u32*)os_alloc((u32)capacity) : nullptr;
    if (!pixels) {
        stbi_image_free(decoded);
        return PNG_ERROR;
    }
    i64 count = (i64)w * h;
    memcpy(pixels, decoded, (size_t)count * 4);
    stbi_image_free(decoded);

    u8 flags = 0;
    for (i64 i = 0; i < count; i++) {
        u32 a = pixels[i] >> 24;
        if (a == 255) continue;
        flags |= BITMAP_TRANSPARENT;
        if (a != 0) {
            flags |= BITMAP_TRANSLUCENT;
            break;
        }
    }
    out->width = w;
    out->height = h;
    out->pixels = pixels;
    out->capacity = capacity;
    out->flags = flags;
    return PNG_OK;
}

Font font_from_png(Str data, f32 spacing) {
    Font font;
    memset(&font, 0, sizeof font);
    Bitmap atlas;
    memset(&atlas, 0, sizeof atlas);
    if (image_from_png(&atlas, data) != PNG_OK) return font;
    Glyph* glyphs = (Glyph*)os_alloc(256 * sizeof(Glyph));
    if (!glyphs) {
        os_free(atlas.pixels);
        return font;
    }

    i32 cw = atlas.width / 16;
    i32 ch = atlas.height / 16;
    i32 max_width = 0;
    for (i32 g = 0; g < 256; g++) {
        i32 cx = (g % 16) * cw;
        i32 cy = (g / 16) * ch;
        i32 left = cx + cw, right = -1, top = cy + ch, bottom = -1;
        for (i32 y = cy; y < cy + ch; y++) {
            const u32* row = atlas.pixels + (i64)y * atlas.width;
            for (i32 x = cx; x < cx + cw; x++) {
                if ((row[x] >> 24) == 0) continue;
                if (x < left) left = x;
                if (x > right) right = x;
                if (y < top) top = y;
                if (y > bottom) bottom = y;
            }
        }
        Glyph* gl = &glyphs[g];
        if (right < 0) {
            gl->x = cx;
            gl->y = cy;
            gl->w = g == 32 ? SPACE_WIDTH : 0;
            gl->h = 0;
            gl->y_offset = 0;
        } else {
            gl->x = left;
            gl->y = top;
            gl->w = right - left + 1;
            gl->h = bottom - top + 1;
            gl->y_offset = top - cy;
        }
        if (gl->w > max_width) max_width = gl->w;
    }

    font.glyphs = glyphs;
    font.atlas = atlas;
    font.max_width = max_width;
    font.line_height = FONT_LINE_HEIGHT;
    font.spacing = (i32)roundf(spacing);
    return font;
}

// The glyph for the text at *i, and *i moved past the bytes it stands for.
static i32 next_glyph(Str text, i64* i) {
    u8 b = (u8)text.data[*i];
    i64 skip = 0;
    if (b < 0x80) {
        *i += 1;
        return b;
    }
    if ((b & 0xe0) == 0xc0) skip = 1;
    else if ((b & 0xf0) == 0xe0) skip = 2;
    else if ((b & 0xf8) == 0xf0) skip = 3;
    // A stray continuation byte or 11111xxx stands for U+FFFD, which has no
    // cell; it is shown as the missing-glyph box like other non-ASCII text.
    *i += 1 + skip;
    if (*i > text.len) *i = text.len;
    return 0;
}

void draw_text(Bitmap* dst, Rect clip, const Font* font, i32 x, i32 y, f32 opacity, u8 monospace,
               Str text) {
    if (!font->glyphs || !text.data) return;
    i32 pen_x = x, pen_y = y;
    i64 i = 0;
    while (i < text.len) {
        if (text.data[i] == '\n') {
            i++;
            pen_x = x;
            pen_y += font->line_height;
            continue;
        }
        const Glyph* gl = &font->glyphs[next_glyph(text, &i)];
        bool outside = pen_x + font->max_width <= clip.x || pen_x >= clip.x + clip.w ||
                       pen_y + font->line_height <= clip.y || pen_y >= clip.y + clip.h;
        if (!outside) {
            i32 gx = monospace ? pen_x + (font->max_width - gl->w) / 2 : pen_x;
            draw_bitmap_faded(dst, clip, &font->atlas, Rect{gl->x, gl->y, gl->w, gl->h}, gx,
                              pen_y + gl->y_offset, opacity);
        }
        pen_x += (monospace ? font->max_width : gl->w) + font->spacing;
    }
}

void measure_text(Str text, i32* width, i32* height) {
    i32 lines = 1, line_width = 0, widest = 0;
    i64 i = 0;
    while (text.data && i < text.len) {
        if (text.data[i] == '\n') {
            i++;
            lines++;
            line_width = 0;
            continue;
        }
        i32 g = next_glyph(text, &i);
        if (ui_font.glyphs) line_width += ui_font.glyphs[g].w + ui_font.spacing;
        if (line_width > widest) widest = line_width;
    }
    *width = widest;
    *height = lines * FONT_LINE_HEIGHT;
}

// Bytes of the UTF-8 sequence that starts with b, as the caret movement counts them.
static i64 sequence_length(u8 b) {
    if (b < 0xc0) return 1;
    if (b < 0xe0) return 2;
    if (b < 0xf0) return 3;
    if (b < 0xf8) return 4;
    if (b < 0xfc) return 5;
    if (b < 0xfe) return 6;
    if (b < 0xff) return 7;
    return 8;
}

// The character column of a byte offset.
i32 column_of(Str text, i64 offset) {
    i64 pos = 0;
    i32 column = 0;
    if (!text.data) return 0;
    while (pos < offset && pos < text.len) {
        pos += sequence_length((u8)text.data[pos]);
        column++;
    }
    return column;
}

static i32 column_advance() { return editor_font.max_width + editor_font.spacing; }

void draw_selection(Bitmap* dst, Rect clip, i32 xs, i32 y, i32 anchor, i32 caret) {
    i32 adv = column_advance();
    if (anchor == caret) {
        draw_rect_blended(dst, clip, Rect{xs + caret * adv - 1, y, 2, ROW_HEIGHT}, 0xdcffffff);
        return;
    }
    i32 lo = anchor < caret ? anchor : caret;
    i32 hi = anchor < caret ? caret : anchor;
    i32 left = xs + lo * adv;
    i32 width = (hi - lo) * adv;
    draw_rect_blended(dst, clip, Rect{left, y, width, ROW_HEIGHT}, 0x28ffffff);
    draw_rect_blended(dst, clip, Rect{left, y, width, 1}, 0xc8ffffff);
    draw_rect_blended(dst, clip, Rect{left, y + ROW_HEIGHT - 1, width, 1}, 0xc8ffffff);
    draw_rect_blended(dst, clip, Rect{left, y + 1, 1, ROW_HEIGHT - 2}, 0xc8ffffff);
    draw_rect_blended(dst, clip, Rect{left + width - 1, y + 1, 1, ROW_HEIGHT - 2}, 0xc8ffffff);
    i32 bar_x = xs + caret * adv - 2 + (anchor >= caret ? 1 : 0);
    draw_rect_blended(dst, clip, Rect{bar_x, y, 3, ROW_HEIGHT}, 0x96ffffff);
}

void draw_text_field(Bitmap* dst, Str text, const SelectionList* selections, i32 pending_anchor,
                     i32 pending_caret, Rect clip, i32 x, i32 y, i32 dx, i32 dy) {
    const Font* font = &editor_font;
    i32 xs = x + dx;
    if (font->glyphs && text.data) {
        i32 pen = xs;
        i32 adv = column_advance();
        for (i64 i = 0; i < text.len && pen < clip.x + clip.w;) {
            const Glyph* gl = &font->glyphs[next_glyph(text, &i)];
            i32 gx = pen + (font->max_width - gl->w) / 2;
            if (gx + gl->w > clip.x) {
                draw_bitmap(dst, clip, &font->atlas, Rect{gl->x, gl->y, gl->w, gl->h}, gx,
                            y + dy + gl->y_offset);
            }
            pen += adv;
        }
    }

    if (selections) {
        for (i32 k = 0; k < selections->count; k++) {
            const Selection* s = &selections->items[k];
            draw_selection(dst, clip, xs, y, column_of(text, s->anchor), column_of(text, s->caret));
        }
    }

    if (pending_anchor != -1 && pending_caret != -1) {
        i32 limit = column_of(text, text.len);
        if (lock_extensions && text.data) {
            for (i64 i = text.len - 1; i >= 0; i--) {
                if (text.data[i] == '.') {
                    limit = column_of(text, i);
                    break;
                }
            }
        }
        i32 a = pending_anchor < limit ? pending_anchor : limit;
        i32 c = pending_caret < limit ? pending_caret : limit;
        draw_selection(dst, clip, xs, y, a, c);
    }
}
