// settings.cpp - fuzzes reading the settings file: any bytes, any length.
//
// The input becomes "_tarnwick.state" in the executable's folder; after
// settings_load the values must be the defaults (a short file or another
// version) or the stored fields with the two size clamps. Saving then must
// rewrite exactly the first 26 bytes and keep whatever followed them.
#include <stdint.h>

#include "app/app.h"
#include "app/settings.h"
#include "fuzz/fuzz_support.h"
#include "rename/sort.h"
#include "rename/transforms.h"
#include "ui/chrome.h"
#include "ui/ui_state.h"

static std::string state_path;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string exe = fuzz_temp_dir() + "tarnwick";
    os_set_executable_path(Str{(i64)exe.size(), exe.data()});
    state_path = fuzz_temp_dir() + "_tarnwick.state";
    return 0;
}

static i32 le32(const uint8_t* p) {
    return (i32)((u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_write_file(state_path, data, size);
    app_state_reset();
    sort_mode = 0;
    settings_load();

    bool used = size >= SETTINGS_FILE_SIZE && data[0] == 1 && data[1] == 0;
    if (!used) {
        FUZZ_CHECK(saved_rect.x == POSITION_UNSET && saved_rect.y == POSITION_UNSET);
        FUZZ_CHECK(saved_rect.w == 750 && saved_rect.h == 500);
        FUZZ_CHECK(window_mode == 0 && sort_mode == 0 && always_on_top == 0);
        FUZZ_CHECK(column_split == 0.4f && lock_extensions == 1);
    } else {
        i32 w = le32(data + 10), h = le32(data + 14);
        FUZZ_CHECK(saved_rect.x == le32(data + 2) && saved_rect.y == le32(data + 6));
        FUZZ_CHECK(saved_rect.w == (w < MIN_WINDOW_WIDTH ? MIN_WINDOW_WIDTH : w));
        FUZZ_CHECK(saved_rect.h == (h < MIN_WINDOW_HEIGHT ? MIN_WINDOW_HEIGHT : h));
        FUZZ_CHECK(window_mode == data[18] && sort_mode == data[19] && always_on_top == data[20]);
        FUZZ_CHECK(memcmp(&column_split, data + 21, 4) == 0);  // taken as stored, NaN included
        FUZZ_CHECK(lock_extensions == data[25]);
    }

    // A save writes the 26-byte record over the start of the file, nothing more.
    settings_save();
    std::string after = fuzz_read_file(state_path);
    size_t expect_size = size > SETTINGS_FILE_SIZE ? size : SETTINGS_FILE_SIZE;
    FUZZ_CHECK(after.size() == expect_size);
    const uint8_t* a = (const uint8_t*)after.data();
    FUZZ_CHECK(a[0] == 1 && a[1] == 0);
    FUZZ_CHECK(le32(a + 2) == saved_rect.x && le32(a + 6) == saved_rect.y);
    FUZZ_CHECK(le32(a + 10) == saved_rect.w && le32(a + 14) == saved_rect.h);
    FUZZ_CHECK(a[18] == window_mode && a[19] == sort_mode && a[20] == always_on_top);
    FUZZ_CHECK(memcmp(a + 21, &column_split, 4) == 0 && a[25] == lock_extensions);
    if (size > SETTINGS_FILE_SIZE)
        FUZZ_CHECK(memcmp(a + SETTINGS_FILE_SIZE, data + SETTINGS_FILE_SIZE, size - SETTINGS_FILE_SIZE) == 0);
    return 0;
}
