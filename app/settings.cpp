// settings.cpp - the 26-byte "_tarnwick.state" file of the remembered values.
//
// Layout, little-endian and packed: u16 version (1), i32 x, y, width, height of
// saved_rect, u8 window_mode, u8 sort_mode, u8 always_on_top, f32 column_split,
// u8 flags: bit 0 lock_extensions, bit 1 companion files turned off (so the
// default writes the byte as before; an older program reads any bit as the lock).
//
// Where it lives: nowhere in portable mode (the program's name holds PORTABLE);
// beside the program when a settings file is already there (a copy carried on a
// stick keeps its own); otherwise in the config folder, $XDG_CONFIG_HOME/tarnwick/
// (Windows: %LOCALAPPDATA%\Tarnwick\). The file is replaced in one step, never
// written through a link, and only its 26 bytes are ever read. Values no saved
// file could hold become the nearest sound ones, and a window rectangle that no
// monitor shows is moved to the centre or cut to what the monitors can show.
#include <string.h>

#include "app/settings.h"

#include "rename/companions.h"
#include "rename/format.h"
#include "rename/sort.h"
#include "rename/transforms.h"
#include "ui/chrome.h"
#include "ui/ui_state.h"

u8 portable_mode = 0;

static const char SETTINGS_NAME[] = "_tarnwick.state";

// The settings file's path into buf; -1 when there is none (no config folder,
// or a path too long). With create set, makes the config folder when it is used.
static i32 settings_path(char* buf, u8 create) {
    const Str name = {(i64)sizeof SETTINGS_NAME - 1, SETTINGS_NAME};
    i32 len = path_join(buf, os_get_executable_directory(), name);
    if (len >= 0 && os_file_exists(Str{len, buf})) return len;
    char folder[OS_PATH_CAPACITY];
    i32 n = os_get_program_folder(OS_FOLDER_CONFIG, create, folder, sizeof folder);
    if (n < 0) return -1;
    return path_join(buf, Str{n, folder}, name);
}

static u32 get_u32(const u8* p) { return (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24; }

static void put_u32(u8* p, u32 v) {
    p[0] = (u8)v;
    p[1] = (u8)(v >> 8);
    p[2] = (u8)(v >> 16);
    p[3] = (u8)(v >> 24);
}

// The rectangle kept within what the monitors show: no larger than the box
// around them all, and moved to the centre (position unset) when no monitor's
// work area shows any of it.
static void fit_to_monitors(Rect* r) {
    const OsMonitor* monitors = os_get_monitors();
    i32 count = os_get_monitor_count();
    if (!monitors || count <= 0) return;
    i64 left = monitors[0].monitor.x, top = monitors[0].monitor.y;
    i64 right = left + monitors[0].monitor.w, bottom = top + monitors[0].monitor.h;
    for (i32 i = 1; i < count; i++) {
        const Rect& m = monitors[i].monitor;
        if (m.x < left) left = m.x;
        if (m.y < top) top = m.y;
        if ((i64)m.x + m.w > right) right = (i64)m.x + m.w;
        if ((i64)m.y + m.h > bottom) bottom = (i64)m.y + m.h;
    }
    if (r->w > right - left) r->w = (i32)(right - left);
    if (r->h > bottom - top) r->h = (i32)(bottom - top);
    if (r->w < MIN_WINDOW_WIDTH) r->w = MIN_WINDOW_WIDTH;
    if (r->h < MIN_WINDOW_HEIGHT) r->h = MIN_WINDOW_HEIGHT;
    if (r->x == POSITION_UNSET || r->y == POSITION_UNSET) return;
    bool seen = false;
    for (i32 i = 0; i < count && !seen; i++) {
        const Rect& a = monitors[i].work_area;
        seen = (i64)r->x < (i64)a.x + a.w && (i64)a.x < (i64)r->x + r->w && (i64)r->y < (i64)a.y + a.h &&
               (i64)a.y < (i64)r->y + r->h;
    }
    if (!seen) r->x = r->y = POSITION_UNSET;
}

void settings_load() {
    if (portable_mode) return;
    char path[OS_PATH_CAPACITY];
    i32 len = settings_path(path, 0);
    if (len < 0) return;
    OsFileData file = os_read_file_head(Str{len, path}, SETTINGS_FILE_SIZE);
    if (!file.data) return;
    const u8* p = file.data;
    if (file.size < SETTINGS_FILE_SIZE || (p[0] | p[1] << 8) != 1) {
        os_free_file_data(&file);
        return;
    }
    ui.saved_rect.x = (i32)get_u32(p + 2);
    ui.saved_rect.y = (i32)get_u32(p + 6);
    ui.saved_rect.w = (i32)get_u32(p + 10);
    ui.saved_rect.h = (i32)get_u32(p + 14);
    // Codes past the last one become the last one; a flag other than 0 is on.
    ui.window_mode = p[18] <= WINDOW_MODE_FULLSCREEN ? p[18] : (u8)WINDOW_MODE_FULLSCREEN;
    sort_mode = p[19] <= SORT_EXTENSION ? p[19] : (u8)SORT_EXTENSION;
    ui.always_on_top = p[20] ? 1 : 0;
    u32 split_bits = get_u32(p + 21);
    f32 split;
    memcpy(&split, &split_bits, 4);
    // Not a number keeps the default; anything else is held to 0..1.
    if (split == split) ui.column_split = split < 0.0f ? 0.0f : split > 1.0f ? 1.0f : split;
    lock_extensions = (p[25] & ~2) ? 1 : 0;
    companions_enabled = (p[25] & 2) ? 0 : 1;
    fit_to_monitors(&ui.saved_rect);
    os_free_file_data(&file);
}

void settings_save() {
    // Callers skip the save in portable mode too; this keeps the rule in one place.
    if (portable_mode) return;
    char path[OS_PATH_CAPACITY];
    i32 len = settings_path(path, 1);
    if (len < 0) return;
    u8 record[SETTINGS_FILE_SIZE];
    record[0] = 1;
    record[1] = 0;
    put_u32(record + 2, (u32)ui.saved_rect.x);
    put_u32(record + 6, (u32)ui.saved_rect.y);
    put_u32(record + 10, (u32)ui.saved_rect.w);
    put_u32(record + 14, (u32)ui.saved_rect.h);
    record[18] = ui.window_mode;
    record[19] = sort_mode;
    record[20] = ui.always_on_top;
    u32 split_bits;
    memcpy(&split_bits, &ui.column_split, 4);
    put_u32(record + 21, split_bits);
    record[25] = (u8)((lock_extensions ? 1 : 0) | (companions_enabled ? 0 : 2));
    os_replace_own_file(Str{len, path}, SETTINGS_FILE_SIZE, record);  // failure ignored: nothing to tell
}

void settings_save_if_changed() {
    if (!ui.settings_changed) return;
    ui.settings_changed = 0;
    settings_save();
}
