// path_list.cpp - the growable list of 0-ended paths that drops and folder
// walks hand around, and the watch on a walk (written once, for every backend).
#include <string.h>

#include "os/os.h"

bool os_path_list_add(OsPathList* list, Str path) {
    if (path.len < 1 || !path.data) return false;
    i64 need = (list->paths ? list->size : 1) + path.len + 1;
    if (need > 0x7FFFFFF0) return false;
    if (!list->paths || need > list->capacity) {
        i64 cap = list->capacity < 4096 ? 4096 : list->capacity;
        while (cap < need) cap *= 2;
        if (cap > 0x7FFFFFF0) cap = 0x7FFFFFF0;
        char* grown = list->paths ? (char*)os_realloc(list->paths, (u32)cap) : (char*)os_alloc((u32)cap);
        if (!grown) return false;
        if (!list->paths) {
            grown[0] = 0;
            list->size = 1;
        }
        list->paths = grown;
        list->capacity = cap;
    }
    // The list ends in one empty string: write over it and end it again.
    char* at = list->paths + list->size - 1;
    memcpy(at, path.data, (size_t)path.len);
    at[path.len] = 0;
    at[path.len + 1] = 0;
    list->size += path.len + 1;
    list->count++;
    return true;
}

void os_path_list_free(OsPathList* list) {
    if (list->paths) os_free(list->paths);
    *list = OsPathList{nullptr, 0, 0, 0};
}

bool os_walk_watch_stops(OsWalkWatch* watch, i64 count) {
    if (!watch) return false;
    if (watch->found && (count & 255) == 0) {
        os_atomic_store(watch->found, count);
        const u64 now = os_get_ticks();
        if (os_ticks_to_microseconds(now - watch->last_wake) >= 33000) {
            watch->last_wake = now;
            os_wake_window();
        }
    }
    return watch->stop && os_atomic_load(watch->stop) != 0;
}
