// posix_folders.cpp - the regular files of a folder, or of a whole tree, on
// Linux.
//
// The walk goes folder by folder (breadth first, so the files of one folder
// stay together and the walk needs no recursion however deep the tree is).
// Folders below the first are opened with O_NOFOLLOW relative to their parent,
// so a folder swapped for a link during the walk is not entered, and a link to
// a folder is never followed: no loop, and nothing outside the tree.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os/os.h"

// Joins folder (ending in '/') and name into out; its length, or -1 when it would not fit.
static i64 join(char* out, const char* folder, i64 folder_len, const char* name) {
    const i64 name_len = (i64)strlen(name);
    if (folder_len + name_len + 1 > OS_PATH_CAPACITY - 1) return -1;  // room for a '/' after a folder
    memcpy(out, folder, (size_t)folder_len);
    memcpy(out + folder_len, name, (size_t)name_len);
    out[folder_len + name_len] = 0;
    return folder_len + name_len;
}

// Lists one open folder (the descriptor is closed here). Files go to list,
// folders below (when wanted) to pending, each as a path ending in '/'.
static u8 list_one(int fd, const char* path, i64 path_len, u8 recursive, i64 limit, OsPathList* list,
                   OsPathList* pending, i64* left_out, OsWalkWatch* watch) {
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return OS_WALK_NOT_FOLDER;
    }
    char child[OS_PATH_CAPACITY];
    u8 result = OS_WALK_DONE;
    for (;;) {
        errno = 0;
        struct dirent* d = readdir(dir);
        if (!d) break;
        const char* name = d->d_name;
        if (name[0] == '.') continue;  // ".", "..", and names kept hidden (a folder's own ".git" too)
        u8 type = d->d_type;
        if (type == DT_UNKNOWN) {  // some file systems do not say: ask, without following a link
            struct stat st;
            if (fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : 0;
        }
        if (type == DT_LNK) {  // a link counts when it leads to a regular file
            struct stat st;
            if (fstatat(dirfd(dir), name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
            type = DT_REG;
        }
        if (type == DT_DIR && !recursive) continue;
        if (type != DT_REG && type != DT_DIR) continue;
        i64 n = join(child, path, path_len, name);
        if (n < 0) {
            if (left_out) (*left_out)++;
            continue;
        }
        if (type == DT_REG) {
            if (list->count >= limit) {
                result = OS_WALK_LIMIT;
                break;
            }
            if (os_walk_watch_stops(watch, list->count)) {
                result = OS_WALK_STOPPED;
                break;
            }
            if (!os_path_list_add(list, Str{n, child})) {
                result = OS_WALK_NO_MEMORY;
                break;
            }
        } else {
            child[n] = '/';
            if (!os_path_list_add(pending, Str{n + 1, child})) {
                result = OS_WALK_NO_MEMORY;
                break;
            }
        }
    }
    closedir(dir);
    return result;
}

u8 os_list_folder_files(Str folder, u8 recursive, i64 limit, OsPathList* list, i64* left_out, OsWalkWatch* watch) {
    char path[OS_PATH_CAPACITY];
    if (folder.len < 1 || !folder.data || folder.len > OS_PATH_CAPACITY - 2) return OS_WALK_NOT_FOLDER;
    if (memchr(folder.data, 0, (size_t)folder.len)) return OS_WALK_NOT_FOLDER;
    memcpy(path, folder.data, (size_t)folder.len);
    i64 len = folder.len;
    if (path[len - 1] != '/') path[len++] = '/';
    path[len] = 0;
    // The folder given may be a link to one: the user named it.
    int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return OS_WALK_NOT_FOLDER;
    OsPathList pending = {nullptr, 0, 0, 0};
    u8 result = list_one(fd, path, len, recursive, limit, list, &pending, left_out, watch);
    if (result == OS_WALK_NOT_FOLDER) return result;
    // pending grows at its end while it is read from its front.
    for (i64 at = 0; result == OS_WALK_DONE && pending.paths && at < pending.size - 1;) {
        const char* next = pending.paths + at;
        const i64 n = (i64)strlen(next);
        at += n + 1;
        memcpy(path, next, (size_t)n + 1);
        // The parent was listed a moment ago; a folder that became a link since
        // is not entered (opened without its final '/', which would follow the link).
        path[n - 1] = 0;
        fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        path[n - 1] = '/';
        if (fd < 0) {
            if (left_out) (*left_out)++;
            continue;
        }
        u8 one = list_one(fd, path, n, recursive, limit, list, &pending, left_out, watch);
        if (one == OS_WALK_NOT_FOLDER) {
            if (left_out) (*left_out)++;
        } else {
            result = one;
        }
    }
    os_path_list_free(&pending);
    return result;
}
