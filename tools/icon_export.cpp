// icon_export.cpp - writes the application icon of the embedded icon sheet for
// the desktops:
//   tarnwick-icon-export SIZE FILE.png   one PNG for the icon theme (Linux)
//   tarnwick-icon-export ico FILE.ico    the Windows icon file, in the sizes
//                                        Explorer, the task bar and the Start
//                                        menu ask for (16, 24, 32, 48, 64, 256)
//
// The icon is 24 x 21 pixels; it is padded with transparency to a square of 24
// and scaled up by whole steps (nearest pixel, so the pixel art stays sharp),
// centred in the size asked for. Below 24 pixels (16) each pixel of the icon
// is the average of the ones it covers, as no whole step fits.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "render/embedded_images.h"
#include "render/font.h"
#include "render/png_write.h"

static Bitmap sheet;

// The 24 x 24 icon as straight (not premultiplied) blue, green, red, alpha.
static std::vector<u32> base_icon() {
    std::vector<u32> pixels(24 * 24, 0);
    Rect r = ICON_APP;
    int top = (24 - r.h) / 2, left = (24 - r.w) / 2;
    for (int y = 0; y < r.h; y++)
        for (int x = 0; x < r.w; x++)
            pixels[(y + top) * 24 + x + left] = sheet.pixels[(r.y + y) * sheet.width + r.x + x];
    return pixels;
}

static std::vector<u32> icon_of_size(int size) {
    std::vector<u32> base = base_icon(), out((size_t)size * size, 0);
    if (size < 24) {
        // Area average, weighted by alpha so transparent pixels add no colour.
        for (int y = 0; y < size; y++)
            for (int x = 0; x < size; x++) {
                double sum[4] = {0, 0, 0, 0}, area = 0;
                for (int sy = 0; sy < 24; sy++)
                    for (int sx = 0; sx < 24; sx++) {
                        double ox = std::max(
                            0.0, std::min((x + 1) * 24.0 / size, sx + 1.0) - std::max(x * 24.0 / size, (double)sx));
                        double oy = std::max(
                            0.0, std::min((y + 1) * 24.0 / size, sy + 1.0) - std::max(y * 24.0 / size, (double)sy));
                        double w = ox * oy;
                        if (w <= 0) continue;
                        u32 p = base[sy * 24 + sx];
                        double a = (p >> 24) / 255.0;
                        for (int c = 0; c < 3; c++) sum[c] += w * a * ((p >> (8 * c)) & 0xFF);
                        sum[3] += w * a;
                        area += w;
                    }
                if (sum[3] <= 0) continue;
                u32 p = (u32)(sum[3] / area * 255.0 + 0.5) << 24;
                for (int c = 0; c < 3; c++) p |= (u32)(sum[c] / sum[3] + 0.5) << (8 * c);
                out[(size_t)y * size + x] = p;
            }
        return out;
    }
    int scale = size / 24, offset = (size - 24 * scale) / 2;
    for (int y = 0; y < 24 * scale; y++)
        for (int x = 0; x < 24 * scale; x++)
            out[(size_t)(y + offset) * size + x + offset] = base[(y / scale) * 24 + x / scale];
    return out;
}

static bool write_png(const std::vector<u32>& pixels, int size, const char* path) {
    Bitmap icon = {};
    icon.width = size;
    icon.height = size;
    icon.capacity = size * size * 4;
    icon.pixels = const_cast<u32*>(pixels.data());
    return bitmap_write_png(&icon, path) == 0;
}

static void put16(std::string* s, unsigned v) {
    s->push_back((char)(v & 0xFF));
    s->push_back((char)(v >> 8));
}
static void put32(std::string* s, unsigned v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

// An icon file whose images are PNG streams (Windows Vista and later read
// those at every size).
static int write_ico(const char* path) {
    const int sizes[] = {16, 24, 32, 48, 64, 256};
    const int count = (int)(sizeof sizes / sizeof sizes[0]);
    std::vector<std::string> images;
    std::string temp = std::string(path) + ".part.png";
    for (int size : sizes) {
        if (!write_png(icon_of_size(size), size, temp.c_str())) return 1;
        FILE* f = fopen(temp.c_str(), "rb");
        if (!f) return 1;
        std::string bytes;
        char chunk[4096];
        size_t got;
        while ((got = fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, got);
        fclose(f);
        images.push_back(bytes);
    }
    remove(temp.c_str());
    std::string file;
    put16(&file, 0);  // reserved
    put16(&file, 1);  // an icon
    put16(&file, (unsigned)count);
    unsigned offset = 6 + 16 * (unsigned)count;
    for (int i = 0; i < count; i++) {
        file.push_back((char)(sizes[i] >= 256 ? 0 : sizes[i]));  // 0 means 256
        file.push_back((char)(sizes[i] >= 256 ? 0 : sizes[i]));
        file.push_back(0);  // no palette
        file.push_back(0);
        put16(&file, 1);   // planes
        put16(&file, 32);  // bits per pixel
        put32(&file, (unsigned)images[i].size());
        put32(&file, offset);
        offset += (unsigned)images[i].size();
    }
    for (const std::string& image : images) file += image;
    FILE* out = fopen(path, "wb");
    if (!out) return 1;
    bool ok = fwrite(file.data(), 1, file.size(), out) == file.size();
    ok = fclose(out) == 0 && ok;
    return ok ? 0 : 1;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: tarnwick-icon-export SIZE FILE.png | tarnwick-icon-export ico FILE.ico\n");
        return 2;
    }
    bool ico = strcmp(argv[1], "ico") == 0;
    int size = ico ? 0 : atoi(argv[1]);
    if (!ico && (size < 24 || size % 24 != 0 || size > 512)) {
        fprintf(stderr, "SIZE must be a multiple of 24 up to 512\n");
        return 2;
    }
    if (image_from_png(&sheet, Str{icon_sheet_png_size, (const char*)icon_sheet_png}) != 0 || !sheet.pixels) {
        fprintf(stderr, "cannot decode the icon sheet\n");
        return 1;
    }
    int status = ico ? write_ico(argv[2]) : write_png(icon_of_size(size), size, argv[2]) ? 0 : 1;
    if (status != 0) fprintf(stderr, "cannot write %s\n", argv[2]);
    os_free(sheet.pixels);
    return status;
}
