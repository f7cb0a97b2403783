// settings.cpp - the 26-byte "_tarnwick.state" file next to the executable.
//
// Layout, little-endian and packed: u16 version (1), i32 x, y, width, height of
// saved_rect, u8 window_mode, u8 sort_mode, u8 always_on_top, f32 column_split,
// u8 lock_extensions. The file is written without truncation, so bytes past
// the 26 we own are kept. In portable mode it is neither read nor written.
#include <string.h>

#include "app/settings.h"

#include "rename/format.h"
#include "rename/sort.h"
#include "rename/transforms.h"
#include "ui/chrome.h"
#include "ui/ui_state.h"

u8 portable_mode = 0;

static const char SETTINGS_NAME[] = "_tarnwick.state";

static i32 settings_path(char* buf) {
    return path_join(buf, os_get_executable_directory(),
                     Str{(i64)sizeof SETTINGS_NAME - 1, SETTINGS_NAME});
}

static u32 get_u32(const u8* p) {
    return (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24;
}

static void put_u32(u8* p, u32 v) {
    p[0] = (u8)v;
    p[1] = (u8)(v >> 8);
    p[2] = (u8)(v >> 16);
    p[3] = (u8)(v >> 24);
}

void settings_load() {
    if (portable_mode) return;
    char path[OS_PATH_CAPACITY];
    i32 len = settings_path(path);
    if (len < 0) return;
    OsFileData file = os_read_entire_file(Str{len, path});
    if (!file.data) return;
    const u8* p = file.data;
    if (file.size < SETTINGS_FILE_SIZE || (p[0] | p[1] << 8) != 1) {
        os_free_file_data(&file);
        return;
    }
    saved_rect.x = (i32)get_u32(p + 2);
    saved_rect.y = (i32)get_u32(p + 6);
    saved_rect.w = (i32)get_u32(p + 10);
    saved_rect.h = (i32)get_u32(p + 14);
    window_mode = p[18];
    sort_mode = p[19];
    always_on_top = p[20];
    u32 split_bits = get_u32(p + 21);
    memcpy(&column_split, &split_bits, 4);
    lock_extensions = p[25];
    if (saved_rect.w < MIN_WINDOW_WIDTH) saved_rect.w = MIN_WINDOW_WIDTH;
    if (saved_rect.h < MIN_WINDOW_HEIGHT) saved_rect.h = MIN_WINDOW_HEIGHT;
    os_free_file_data(&file);
}

void settings_save() {
    // Callers skip the save in portable mode too; this keeps the rule in one place.
    if (portable_mode) return;
    char path[OS_PATH_CAPACITY];
    i32 len = settings_path(path);
    if (len < 0) return;
    u8 record[SETTINGS_FILE_SIZE];
    record[0] = 1;
    record[1] = 0;
    put_u32(record + 2, (u32)saved_rect.x);
    put_u32(record + 6, (u32)saved_rect.y);
    put_u32(record + 10, (u32)saved_rect.w);
    put_u32(record + 14, (u32)saved_rect.h);
    record[18] = window_mode;
    record[19] = sort_mode;
    record[20] = always_on_top;
    u32 split_bits;
    memcpy(&split_bits, &column_split, 4);
    put_u32(record + 21, split_bits);
    record[25] = lock_extensions;
    os_write_entire_file(Str{len, path}, SETTINGS_FILE_SIZE, record);  // failure ignored
}

void settings_save_if_changed() {
    if (!settings_changed) return;
    settings_changed = 0;
    settings_save();
}
