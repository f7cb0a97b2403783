// icon_export.cpp - writes the application icon of the embedded icon sheet as
// PNG files for the desktop's icon theme: tarnwick-icon-export SIZE FILE.
//
// The icon is 24 x 21 pixels; it is padded with transparency to a square of 24
// and scaled up by whole steps (nearest pixel, so the pixel art stays sharp).
#include <stdio.h>
#include <stdlib.h>

#include "render/embedded_images.h"
#include "render/font.h"
#include "render/png_write.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: tarnwick-icon-export SIZE FILE.png\n");
        return 2;
    }
    int size = atoi(argv[1]);
    if (size < 24 || size % 24 != 0 || size > 512) {
        fprintf(stderr, "SIZE must be a multiple of 24 up to 512\n");
        return 2;
    }
    Bitmap sheet = {};
    if (image_from_png(&sheet, Str{icon_sheet_png_size, (const char*)icon_sheet_png}) != 0 || !sheet.pixels) {
        fprintf(stderr, "cannot decode the icon sheet\n");
        return 1;
    }
    Rect r = ICON_APP;
    int scale = size / 24;
    int top = (24 - r.h) / 2;
    int left = (24 - r.w) / 2;
    Bitmap icon = {};
    icon.width = size;
    icon.height = size;
    icon.capacity = size * size * 4;
    icon.pixels = (u32*)calloc((size_t)size * (size_t)size, 4);
    if (!icon.pixels) return 1;
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            int sx = x / scale - left, sy = y / scale - top;
            if (sx < 0 || sy < 0 || sx >= r.w || sy >= r.h) continue;
            icon.pixels[y * size + x] = sheet.pixels[(r.y + sy) * sheet.width + r.x + sx];
        }
    }
    int status = 0;
    if (bitmap_write_png(&icon, argv[2]) != 0) {
        fprintf(stderr, "cannot write %s\n", argv[2]);
        status = 1;
    }
    free(icon.pixels);
    os_free(sheet.pixels);
    return status;
}
