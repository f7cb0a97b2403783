// settings.cpp - fuzzes reading the settings file: any bytes, any length.
//
// The input becomes "_tarnwick.state" in the executable's folder (a settings
// file there is the one the program uses); after settings_load the values must
// be the defaults (a short file or another version) or the stored fields held
// to sound values: codes past the last become the last, flags 0 or 1, the
// split within 0..1 (not a number: the default), the size within the smallest
// window and the monitor, and a window no work area shows moved to the centre.
// Saving then replaces the file by exactly the 26-byte record.
#include <stdint.h>
#include <string.h>

#include "app/app.h"
#include "app/settings.h"
#include "fuzz/fuzz_support.h"
#include "rename/companions.h"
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

static i32 le32(const uint8_t* p) { return (i32)((u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_write_file(state_path, data, size);
    app_state_reset();
    sort_mode = 0;
    settings_load();

    bool used = size >= SETTINGS_FILE_SIZE && data[0] == 1 && data[1] == 0;
    if (!used) {
        FUZZ_CHECK(ui.saved_rect.x == POSITION_UNSET && ui.saved_rect.y == POSITION_UNSET);
        FUZZ_CHECK(ui.saved_rect.w == 750 && ui.saved_rect.h == 500);
        FUZZ_CHECK(ui.window_mode == 0 && sort_mode == 0 && ui.always_on_top == 0);
        FUZZ_CHECK(ui.column_split == 0.4f && lock_extensions == 1 && companions_enabled == 1);
    } else {
        const Rect work = os_get_monitors()->work_area;
        const Rect screen = os_get_monitors()->monitor;
        i32 w = le32(data + 10), h = le32(data + 14), x = le32(data + 2), y = le32(data + 6);
        i32 want_w = w < MIN_WINDOW_WIDTH ? MIN_WINDOW_WIDTH : w > screen.w ? screen.w : w;
        i32 want_h = h < MIN_WINDOW_HEIGHT ? MIN_WINDOW_HEIGHT : h > screen.h ? screen.h : h;
        FUZZ_CHECK(ui.saved_rect.w == want_w && ui.saved_rect.h == want_h);
        bool shown = (i64)x < (i64)work.x + work.w && (i64)work.x < (i64)x + want_w && (i64)y < (i64)work.y + work.h &&
                     (i64)work.y < (i64)y + want_h;
        if (x == POSITION_UNSET || y == POSITION_UNSET || shown)
            FUZZ_CHECK(ui.saved_rect.x == x && ui.saved_rect.y == y);
        else FUZZ_CHECK(ui.saved_rect.x == POSITION_UNSET && ui.saved_rect.y == POSITION_UNSET);
        FUZZ_CHECK(ui.window_mode == (data[18] > 2 ? 2 : data[18]) && sort_mode == (data[19] > 3 ? 3 : data[19]));
        // Byte 25: bit 1 turns companion files off; any other bit is the lock.
        FUZZ_CHECK(ui.always_on_top == (data[20] ? 1 : 0) && lock_extensions == ((data[25] & ~2) ? 1 : 0));
        FUZZ_CHECK(companions_enabled == ((data[25] & 2) ? 0 : 1));
        f32 stored;
        memcpy(&stored, data + 21, 4);
        f32 want = stored != stored ? 0.4f : stored < 0.0f ? 0.0f : stored > 1.0f ? 1.0f : stored;
        FUZZ_CHECK(ui.column_split == want);
    }

    // A save replaces the file by the 26-byte record.
    settings_save();
    std::string after = fuzz_read_file(state_path);
    FUZZ_CHECK(after.size() == SETTINGS_FILE_SIZE);
    const uint8_t* a = (const uint8_t*)after.data();
    FUZZ_CHECK(a[0] == 1 && a[1] == 0);
    FUZZ_CHECK(le32(a + 2) == ui.saved_rect.x && le32(a + 6) == ui.saved_rect.y);
    FUZZ_CHECK(le32(a + 10) == ui.saved_rect.w && le32(a + 14) == ui.saved_rect.h);
    FUZZ_CHECK(a[18] == ui.window_mode && a[19] == sort_mode && a[20] == ui.always_on_top);
    FUZZ_CHECK(memcmp(a + 21, &ui.column_split, 4) == 0 &&
               a[25] == ((lock_extensions ? 1 : 0) | (companions_enabled ? 0 : 2)));
    return 0;
}
