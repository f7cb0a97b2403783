// png_write.cpp - PNG encoding of a Bitmap with stb_image_write, compiled here
// and nowhere else. The pixels are swapped from the buffer's blue, green, red,
// alpha order to the red, green, blue, alpha order of the file.
#include "render/png_write.h"

#include <stdio.h>
#include <string.h>

#include "render/stb_heap.h"

#define STBIW_MALLOC(size) stb_heap_alloc(size)
#define STBIW_REALLOC(block, size) stb_heap_realloc(block, size)
#define STBIW_FREE(block) stb_heap_free(block)
#define STBIW_ASSERT(x) ((void)0)
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

i32 bitmap_write_png(const Bitmap* bitmap, const char* path) {
    if (!bitmap || !bitmap->pixels || bitmap->width <= 0 || bitmap->height <= 0) return 1;
    i64 count = (i64)bitmap->width * bitmap->height;
    if (count > 0x0fffffff) return 1;
    u8* rgba = (u8*)os_alloc((u32)(count * 4));
    if (!rgba) return 1;
    for (i64 i = 0; i < count; i++) {
        u32 p = bitmap->pixels[i];
        rgba[i * 4 + 0] = (u8)(p >> 16);
        rgba[i * 4 + 1] = (u8)(p >> 8);
        rgba[i * 4 + 2] = (u8)p;
        rgba[i * 4 + 3] = (u8)(p >> 24);
    }
    int size = 0;
    u8* png = stbi_write_png_to_mem(rgba, bitmap->width * 4, bitmap->width, bitmap->height, 4, &size);
    os_free(rgba);
    if (!png) return 1;

    i32 result = 0;
    FILE* f = fopen(path, "wb");
    if (!f) {
        result = 2;
    } else {
        if (fwrite(png, 1, (size_t)size, f) != (size_t)size) result = 2;
        if (fclose(f) != 0) result = 2;
    }
    os_free(png);
    return result;
}
