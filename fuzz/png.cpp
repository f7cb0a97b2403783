// png.cpp - fuzzes PNG decoding through image_from_png: any bytes.
//
// A decoded image must describe a block that holds all its pixels, and its
// transparency flags must match the alpha values; every pixel is read so that
// the address sanitizer sees a block that is too small.
#include <stdint.h>

#include "fuzz/fuzz_support.h"
#include "render/bitmap.h"
#include "render/font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bitmap image;
    memset(&image, 0, sizeof image);
    i32 result = image_from_png(&image, Str{(i64)size, (const char*)data});
    if (result != PNG_OK) {
        FUZZ_CHECK(result == PNG_ERROR || result == PNG_TOO_SHORT || result == PNG_NO_DATA);
        FUZZ_CHECK(image.pixels == nullptr);
        return 0;
    }
    FUZZ_CHECK(image.width > 0 && image.height > 0 && image.pixels);
    i64 count = (i64)image.width * image.height;
    FUZZ_CHECK(image.capacity == bitmap_capacity(image.width, image.height));
    FUZZ_CHECK((i64)image.capacity >= count * 4);
    u8 flags = 0;
    for (i64 i = 0; i < count; i++) {
        u32 alpha = image.pixels[i] >> 24;
        if (alpha != 255) flags |= BITMAP_TRANSPARENT;
        if (alpha != 0 && alpha != 255) flags |= BITMAP_TRANSLUCENT;
    }
    FUZZ_CHECK(image.flags == flags);
    os_free(image.pixels);
    return 0;
}
