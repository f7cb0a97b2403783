// exif.cpp - fuzzes the EXIF reader: any bytes as the start of a file.
//
// Whatever the bytes, the reader stays inside them (the address sanitizer
// sees every read), says why when it finds no date, and a date it finds is a
// calendar date; the model is no longer than its buffer.
#include <stdint.h>

#include "fuzz/fuzz_support.h"
#include "rename/exif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input's size, so a read past it is a read past a block.
    u8* bytes = (u8*)malloc(size ? size : 1);
    if (size) memcpy(bytes, data, size);
    ExifInfo info;
    exif_read(bytes, (i64)size, &info);
    FUZZ_CHECK(info.reason <= EXIF_TOO_FAR);
    FUZZ_CHECK(info.has_date == (info.reason == EXIF_OK));
    if (info.has_date) {
        FUZZ_CHECK(info.date.month >= 1 && info.date.month <= 12);
        FUZZ_CHECK(info.date.day >= 1 && info.date.day <= 31);
        FUZZ_CHECK(info.date.hour <= 23 && info.date.minute <= 59 && info.date.second <= 60);
    }
    FUZZ_CHECK(info.model_len >= 0 && info.model_len < (i32)sizeof info.model);
    FUZZ_CHECK(info.has_model == (info.model_len > 0));
    if (info.reason == EXIF_CUT) FUZZ_CHECK(info.need > 0 && info.need <= EXIF_READ_LIMIT + 4);
    free(bytes);
    return 0;
}
