// posix_services.cpp - memory, files, executable location, clock and console
// for Linux.
//
// Users' files come first here: a move never replaces an existing file, and a
// path that does not fit a path buffer (or holds a 0 byte) is refused instead
// of being cut, because a cut path names some other file.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <linux/fs.h>
#include <malloc.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <stb_sprintf.h>

#include "base/tuning.h"
#include "os/name_block.h"
#include "base/unicode.h"
#include "os/os.h"
#include "os/posix_services_test_hooks.h"

// Copies a Str into a terminated path buffer. 0 when it does not fit or holds
// a 0 byte (the system would read a shorter path than the one we were given).
static int copy_path(char* out, Str path) {
    if (path.len < 1 || path.len > OS_PATH_CAPACITY - 1 || !path.data) return 0;
    if (memchr(path.data, 0, (size_t)path.len)) return 0;
    memcpy(out, path.data, (size_t)path.len);
    out[path.len] = 0;
    return 1;
}

// ---------------------------------------------------------------------------
// Memory

void* os_alloc(u32 size) { return malloc(size); }

void* os_alloc_zeroed(u32 size) { return calloc(1, size); }

void* os_realloc(void* block, u32 size) {
    if (!block) return nullptr;
    return realloc(block, size);
}

i32 os_free(void* block) {
    free(block);
    return 1;
}

// Large pages save the faults of each 4 KiB page, and giving them back costs
// a few unmaps instead of thousands.
static const u64 LARGE_PAGE_TABLE = 8u << 20;

void* os_alloc_pages(u64 size) {
    if (size == 0) size = 1;
    void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return nullptr;
#ifdef MADV_HUGEPAGE
    if (size >= LARGE_PAGE_TABLE) madvise(block, size, MADV_HUGEPAGE);
#endif
    return block;
}

void os_free_pages(void* block, u64 size) {
    if (block) munmap(block, size ? size : 1);
}

void os_release_free_memory() {
#ifdef __GLIBC__
    malloc_trim(0);  // free memory at the heap's top stays with the process until a free larger than the last
#endif
}

// ---------------------------------------------------------------------------
// Files

// A regular file that this process could open for reading, found without
// opening it: opens in one process queue on its descriptor table, so a drop of
// many files could not test them side by side. Not opening also leaves FIFOs
// (which would wait for a writer) and the files' own watchers alone.
i32 os_file_exists(Str path) {
    char buf[OS_PATH_CAPACITY];
    if (!copy_path(buf, path)) return 0;
    struct stat st;
    if (stat(buf, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    // The effective ids, as open() would use; permission bits, access lists
    // and security modules all have their say.
    return faccessat(AT_FDCWD, buf, R_OK, AT_EACCESS) == 0 ? 1 : 0;
}

OsFileData os_read_entire_file(Str path) {
    OsFileData result = {0, nullptr};
    char buf[OS_PATH_CAPACITY];
    if (!copy_path(buf, path)) return result;
    int fd = open(buf, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return result;
    struct stat st;
    // Only regular files have a size to read; a FIFO or a device would block
    // or never end.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 || (u64)st.st_size + 1 > 0xFFFFFFFFu) {
        close(fd);
        return result;
    }
    i64 size = st.st_size;
    u8* data = (u8*)os_alloc((u32)(size + 1));
    if (!data) {
        close(fd);
        return result;
    }
    i64 done = 0;
    while (done < size) {
        ssize_t n = read(fd, data + done, (size_t)(size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            os_free(data);
            close(fd);
            return result;
        }
        if (n == 0) break;  // the file shrank since fstat
        done += n;
    }
    close(fd);
    memset(data + done, 0, (size_t)(size + 1 - done));
    result.size = done;
    result.data = data;
    return result;
}

void os_free_file_data(OsFileData* file) {
    if (file->data) os_free(file->data);
    file->size = 0;
    file->data = nullptr;
}

i32 os_write_entire_file(Str path, i32 size, const void* bytes) {
    char buf[OS_PATH_CAPACITY];
    if (!copy_path(buf, path)) return 1;
    // No O_TRUNC: bytes past the written length keep their values.
    int fd = open(buf, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return 1;
    const u8* p = (const u8*)bytes;
    i64 done = 0;
    while (done < size) {
        ssize_t n = write(fd, p + done, (size_t)(size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            close(fd);
            return 2;
        }
        done += n;
    }
    if (close(fd) != 0) return 2;
    return 0;
}

// Every move, trade and identity below takes a folder descriptor and a path
// relative to it: AT_FDCWD with a whole path, or an open folder with a name
// in it (which skips the walk along the folder's path).

static int move_rename_noreplace(int dir, const char* from, const char* to) {
    if (tuning.move_fallback != MOVE_NORMAL) {
        errno = EINVAL;
        return -1;
    }
    return renameat2(dir, from, dir, to, RENAME_NOREPLACE);
}

// `first` is true for the old name's removal, false for the clean-up.
static int move_unlink(int dir, const char* path, bool first) {
    if (tuning.move_fallback == MOVE_NO_UNLINK || (first && tuning.move_fallback == MOVE_NO_FIRST_UNLINK)) {
        errno = EPERM;
        return -1;
    }
    return unlinkat(dir, path, 0);
}

static int move_link(int dir, const char* from, const char* to) {
    if (tuning.move_fallback == MOVE_NO_LINKS) {
        errno = EPERM;
        return -1;
    }
    return linkat(dir, from, dir, to, 0);
}

// The reason a move failed, from errno. ENOENT means a missing source only
// when nothing is at the old name; otherwise a folder of the new name is missing.
static i32 move_failure(int dir, const char* src) {
    switch (errno) {
    case EEXIST:
    case ENOTEMPTY:
        return OS_MOVE_TARGET_TAKEN;
    case EACCES:
    case EPERM:
        return OS_MOVE_DENIED;
    case EROFS:
        return OS_MOVE_READ_ONLY;
    case ENOSPC:
    case EDQUOT:
        return OS_MOVE_NO_SPACE;
    case EBUSY:
    case ETXTBSY:
        return OS_MOVE_BUSY;
    case ENOENT: {
        struct stat st;
        return fstatat(dir, src, &st, AT_SYMLINK_NOFOLLOW) != 0 ? OS_MOVE_SOURCE_MISSING : OS_MOVE_BAD_NAME;
    }
    case ENAMETOOLONG:
    case ENOTDIR:
    case EINVAL:
    case EILSEQ:
    case EXDEV:
        return OS_MOVE_BAD_NAME;
    }
    return OS_MOVE_FAILED;
}

static i32 move_at(int dir, const char* src, const char* dst) {
    if (move_rename_noreplace(dir, src, dst) == 0) return OS_MOVE_OK;
    if (errno != EINVAL && errno != ENOSYS) return move_failure(dir, src);
    // The file system cannot refuse to replace during a rename. A hard link
    // fails on an existing target just the same; plain rename() would not.
    if (move_link(dir, src, dst) != 0) {
        // No second link either (FAT, exFAT and many FUSE mounts): there is
        // no move here that could not replace a file, so none is made.
        if (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS) return OS_MOVE_UNSUPPORTED;
        return move_failure(dir, src);
    }
    if (move_unlink(dir, src, true) != 0) {
        i32 why = move_failure(dir, src);
        // Both names are the same file now; drop the new one so the file is
        // where it was. When that fails too, say so: the caller must report
        // the second name.
        if (move_unlink(dir, dst, false) != 0) return OS_MOVE_STRAY_LINK;
        return why;
    }
    return OS_MOVE_OK;
}

static i32 swap_at(int dir, const char* first, const char* second) {
    // A file system that refuses rename flags has no exchange either.
    if (tuning.move_fallback != MOVE_NORMAL) return OS_MOVE_UNSUPPORTED;
    if (renameat2(dir, first, dir, second, RENAME_EXCHANGE) == 0) return OS_MOVE_OK;
    if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) return OS_MOVE_UNSUPPORTED;
    if (errno == ENOENT) return OS_MOVE_SOURCE_MISSING;  // one of the two is not there
    return move_failure(dir, first);
}

// What tells a file from a later one that got its freed inode number: the
// birth time where the file system keeps one, else the inode generation
// (ext2/3/4 without room for birth times, for instance), else nothing. The
// change time would do too, but every rename changes it, so a file Apply
// moved would no longer be itself.
static u32 identity_stamp(int dir, const char* path, const struct statx& st) {
    if (st.stx_mask & STATX_BTIME) {
        const u64 t = (u64)st.stx_btime.tv_sec * 1000000000ull + st.stx_btime.tv_nsec;
        return (u32)(t ^ (t >> 32));
    }
    if (!S_ISREG(st.stx_mode)) return 0;  // only a regular file is opened for the ioctl
    int fd = openat(dir, path, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return 0;
    int generation = 0;
    struct stat again;
    // Only when the descriptor is the file that was looked at.
    if (fstat(fd, &again) != 0 || again.st_ino != st.stx_ino || ioctl(fd, FS_IOC_GETVERSION, &generation) != 0)
        generation = 0;
    close(fd);
    return (u32)generation;
}

static u8 identity_at(int dir, const char* path, OsFileId* id) {
    struct statx st;
    const unsigned wanted = STATX_TYPE | STATX_INO | (id ? STATX_BTIME : 0);
    if (statx(dir, path, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, wanted, &st) != 0) return OS_PATH_MISSING;
    // The inode alone can be 0 on some file systems; the device never is.
    // Device numbers fit 32 bits in practice; the fold keeps every bit's say.
    const u64 dev = (u64)makedev(st.stx_dev_major, st.stx_dev_minor), ino = (u64)st.stx_ino;
    if (id) *id = OsFileId{(u32)(dev ^ (dev >> 32)), (u32)ino, (u32)(ino >> 32), identity_stamp(dir, path, st)};
    if (S_ISREG(st.stx_mode)) return OS_PATH_FILE;
    if (S_ISDIR(st.stx_mode)) return OS_PATH_FOLDER;
    if (S_ISLNK(st.stx_mode)) return OS_PATH_LINK;
    return OS_PATH_OTHER;
}

i32 os_move_file(Str from, Str to) {
    char src[OS_PATH_CAPACITY];
    char dst[OS_PATH_CAPACITY];
    if (!copy_path(src, from)) return OS_MOVE_SOURCE_MISSING;
    if (!copy_path(dst, to)) return OS_MOVE_BAD_NAME;
    return move_at(AT_FDCWD, src, dst);
}

u8 os_path_identity(Str path, OsFileId* id) {
    if (id) *id = OsFileId{0, 0, 0, 0};
    char buf[OS_PATH_CAPACITY];
    if (!copy_path(buf, path)) return OS_PATH_MISSING;
    return identity_at(AT_FDCWD, buf, id);
}

// ---------------------------------------------------------------------------
// Names in an open folder

void os_open_folder(OsFolder* folder, Str path) {
    folder->path = path;
    folder->handle = -1;
    char buf[OS_PATH_CAPACITY];
    if (!copy_path(buf, path)) return;
    // O_PATH: only a place to name things from, so a folder the user may
    // search but not list opens too.
    int fd = open(buf, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) folder->handle = fd;
}

void os_close_folder(OsFolder* folder) {
    if (folder->handle >= 0) close((int)folder->handle);
    folder->handle = -1;
}

void os_reopen_folder(OsFolder* folder, Str path) {
    if (folder->path.len == path.len && memcmp(folder->path.data, path.data, (size_t)path.len) == 0) return;
    os_close_folder(folder);
    os_open_folder(folder, path);
}

// The name as the system takes it: relative to the open folder, or joined to
// the folder's path when it is not open. 0 when it does not fit or holds a 0.
static int folder_name(char* out, const OsFolder* folder, Str name, int* dir) {
    *dir = AT_FDCWD;
    if (folder->handle >= 0) {
        *dir = (int)folder->handle;
        return name.len > 0 && copy_path(out, name);
    }
    const i64 len = folder->path.len + name.len;
    if (name.len < 1 || folder->path.len < 0 || len > OS_PATH_CAPACITY - 1) return 0;
    memcpy(out, folder->path.data, (size_t)folder->path.len);
    memcpy(out + folder->path.len, name.data, (size_t)name.len);
    out[len] = 0;
    return memchr(out, 0, (size_t)len) == nullptr;
}

u8 os_name_identity(const OsFolder* folder, Str name, OsFileId* id) {
    if (id) *id = OsFileId{0, 0, 0, 0};
    char buf[OS_PATH_CAPACITY];
    int dir;
    if (!folder_name(buf, folder, name, &dir)) return OS_PATH_MISSING;
    return identity_at(dir, buf, id);
}

i32 os_move_name(const OsFolder* folder, Str from, Str to) {
    char src[OS_PATH_CAPACITY];
    char dst[OS_PATH_CAPACITY];
    int dir;
    if (!folder_name(src, folder, from, &dir)) return OS_MOVE_SOURCE_MISSING;
    if (!folder_name(dst, folder, to, &dir)) return OS_MOVE_BAD_NAME;
    return move_at(dir, src, dst);
}

// Linux renames by name: nothing pins the file (see os/os.h).
i32 os_move_name_pinned(const OsFolder* folder, Str from, Str to, OsFileId) { return os_move_name(folder, from, to); }

i32 os_swap_names(const OsFolder* folder, Str a, Str b) {
    char first[OS_PATH_CAPACITY];
    char second[OS_PATH_CAPACITY];
    int dir;
    if (!folder_name(first, folder, a, &dir) || !folder_name(second, folder, b, &dir)) return OS_MOVE_SOURCE_MISSING;
    return swap_at(dir, first, second);
}

i32 os_name_is_file(const OsFolder* folder, Str name, OsFileId* id) {
    *id = OsFileId{0, 0, 0, 0};
    char buf[OS_PATH_CAPACITY];
    int dir;
    if (!folder_name(buf, folder, name, &dir)) return 0;
    const u8 kind = identity_at(dir, buf, id);
    if (kind == OS_PATH_FILE) return 1;
    struct stat target;
    if (kind == OS_PATH_LINK && fstatat(dir, buf, &target, 0) == 0 && S_ISREG(target.st_mode)) return 1;
    *id = OsFileId{0, 0, 0, 0};
    return 0;
}

bool os_folder_names_if_few(const OsFolder* folder, i64 most, OsPathList* names) {
    char buf[OS_PATH_CAPACITY];
    int dir;
    // The folder itself: "." in the open folder, or its path.
    if (!folder_name(buf, folder, Str{1, "."}, &dir)) return false;
    int fd = openat(dir, buf, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    // Only tmpfs and ramfs keep no record of a name that is not there (ext4,
    // xfs, btrfs do, and their look-ups spread over the workers cost less
    // than a listing). tmpfs counts 20 bytes of size per name.
    struct statfs fs;
    struct stat st;
    const bool forgets_misses = fstatfs(fd, &fs) == 0 && (fs.f_type == 0x01021994 || fs.f_type == 0x858458f6);
    DIR* d = forgets_misses && fstat(fd, &st) == 0 && st.st_size / 20 <= most ? fdopendir(fd) : nullptr;
    if (!d) {
        close(fd);
        return false;
    }
    bool whole = true;
    for (;;) {
        errno = 0;
        struct dirent* e = readdir(d);
        if (!e) {
            whole = errno == 0;
            break;
        }
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        if (!os_path_list_add(names, Str{(i64)strlen(n), n})) {
            whole = false;
            break;
        }
    }
    closedir(d);
    if (!whole) os_path_list_free(names);
    return whole;
}

// The first `limit` bytes of a regular file. stat() first, so nothing but a
// regular file is ever opened (opening a device can act on it); the descriptor
// is checked again in case the entry was swapped in between.
OsFileData os_read_file_head(Str path, u32 limit) {
    OsFileData result = {0, nullptr};
    char buf[OS_PATH_CAPACITY];
    if (!copy_path(buf, path) || limit >= 0xFFFFFFFFu) return result;
    struct stat st;
    if (stat(buf, &st) != 0 || !S_ISREG(st.st_mode)) return result;
    int fd = open(buf, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return result;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return result;
    }
    // No more room than the file has: a limit is a bound, not a size to reserve.
    if (st.st_size >= 0 && (u64)st.st_size < limit) limit = (u32)st.st_size;
    u8* data = (u8*)os_alloc(limit + 1);
    if (!data) {
        close(fd);
        return result;
    }
    u32 done = 0;
    while (done < limit) {
        ssize_t n = read(fd, data + done, limit - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            os_free(data);
            close(fd);
            return result;
        }
        if (n == 0) break;
        done += (u32)n;
    }
    close(fd);
    data[done] = 0;
    result.size = done;
    result.data = data;
    return result;
}

i32 os_read_file_start(Str path, u32 limit, OsFileInfo* info, OsFileData* data) {
    if (data) *data = OsFileData{0, nullptr};
    *info = OsFileInfo{0, 0, 0};
    char buf[OS_PATH_CAPACITY];
    if (!copy_path(buf, path) || limit >= 0xFFFFFFFFu) return 0;
    struct stat st;
    if (lstat(buf, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    // O_NOFOLLOW: a link put there since the look is not followed either;
    // O_NONBLOCK: nor does a FIFO swapped in hold the thread.
    int fd = -1;
    if (limit > 0 && data) {
        fd = open(buf, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            if (fd >= 0) close(fd);
            fd = -1;
        }
    }
    info->size = (i64)st.st_size;
    info->modified = (i64)st.st_mtime;
    time_t t = (time_t)st.st_mtime;
    struct tm local;
    if (localtime_r(&t, &local)) info->utc_offset = (i32)local.tm_gmtoff;
    if (fd < 0) return 1;
    u8* bytes = (u8*)os_alloc(limit + 1);
    u32 done = 0;
    while (bytes && done < limit) {
        ssize_t n = read(fd, bytes + done, limit - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += (u32)n;
    }
    close(fd);
    if (bytes) {
        bytes[done] = 0;
        *data = OsFileData{done, bytes};
    }
    return 1;
}

// ---------------------------------------------------------------------------
// The program's own files

// Appends text to buf at *n; false when it (and a 0) would not fit.
static bool append_text(char* buf, i32 cap, i32* n, const char* text, i64 len) {
    if (len < 0 || *n + len + 1 > cap) return false;
    memcpy(buf + *n, text, (size_t)len);
    *n += (i32)len;
    buf[*n] = 0;
    return true;
}

// Makes every missing folder of a path that ends in '/'. Folders that exist
// may be links to folders (a dotfiles checkout); anything else in the way fails.
static bool make_folders(char* path, i32 len) {
    for (i32 i = 1; i < len; i++) {
        if (path[i] != '/') continue;
        path[i] = 0;
        bool ok = mkdir(path, 0700) == 0 || errno == EEXIST;
        struct stat st;
        ok = ok && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
        path[i] = '/';
        if (!ok) return false;
    }
    return true;
}

i32 os_get_program_folder(u8 kind, u8 create, char* buf, i32 cap) {
    if (!buf || cap < 2) return -1;
    const char* variable = kind == OS_FOLDER_CONFIG  ? "XDG_CONFIG_HOME"
                           : kind == OS_FOLDER_STATE ? "XDG_STATE_HOME"
                                                     : nullptr;
    if (!variable) return -1;
    const char* base = getenv(variable);
    const char* rest = "";
    // The base folder variables count only when absolute; otherwise the home's default.
    if (!base || base[0] != '/') {
        base = getenv("HOME");
        if (!base || base[0] != '/') return -1;
        rest = kind == OS_FOLDER_CONFIG ? "/.config" : "/.local/state";
    }
    i32 n = 0;
    buf[0] = 0;
    if (!append_text(buf, cap, &n, base, (i64)strlen(base))) return -1;
    while (n > 0 && buf[n - 1] == '/') buf[--n] = 0;  // "/" and "/home/u/" join without "//"
    if (!append_text(buf, cap, &n, rest, (i64)strlen(rest)) || !append_text(buf, cap, &n, "/tarnwick/", 10)) return -1;
    if (create && !make_folders(buf, n)) return -1;
    return n;
}

i32 os_replace_own_file(Str path, i32 size, const void* bytes) {
    char target[OS_PATH_CAPACITY];
    char temp[OS_PATH_CAPACITY];
    if (!copy_path(target, path) || size < 0 || (size > 0 && !bytes)) return 1;
    if (path.len + 8 > OS_PATH_CAPACITY - 1) return 1;
    // Only our own regular file may be replaced; a link, FIFO, device or
    // folder at the path is the user's and stays as it is.
    struct stat st;
    if (lstat(target, &st) == 0 && !S_ISREG(st.st_mode)) return 1;
    memcpy(temp, target, (size_t)path.len);
    memcpy(temp + path.len, ".XXXXXX", 8);
    int fd = mkostemp(temp, O_CLOEXEC);
    if (fd < 0) return 1;
    fchmod(fd, 0644);
    const u8* p = (const u8*)bytes;
    i64 done = 0;
    i32 result = 0;
    while (result == 0 && done < size) {
        ssize_t n = write(fd, p + done, (size_t)(size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) result = 2;
        else done += n;
    }
    // The bytes reach the disk before the name does, so a crash leaves the old
    // file or the whole new one.
    if (result == 0 && fsync(fd) != 0) result = 2;
    if (close(fd) != 0 && result == 0) result = 2;
    if (result == 0 && lstat(target, &st) == 0 && !S_ISREG(st.st_mode)) result = 1;
    if (result == 0 && rename(temp, target) != 0) result = 1;
    if (result != 0) unlink(temp);
    return result;
}

i32 os_write_own_file_at(Str path, i64 offset, i32 size, const void* bytes) {
    char buf[OS_PATH_CAPACITY];
    if (!copy_path(buf, path) || offset < 0 || size < 0 || (size > 0 && !bytes)) return 1;
    int fd = open(buf, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return 1;
    }
    const u8* p = (const u8*)bytes;
    i64 done = 0;
    i32 result = 0;
    while (result == 0 && done < size) {
        ssize_t n = pwrite(fd, p + done, (size_t)(size - done), (off_t)(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) result = 2;
        else done += n;
    }
    if (result == 0 && fsync(fd) != 0) result = 2;
    if (close(fd) != 0 && result == 0) result = 2;
    return result;
}

// Whether "sample" and the same name with its ASCII letters' case swapped
// lead to one file: the folder folds case.
static u8 probe_case(const char* folder_path, i64 folder_len, Str sample) {
    char a[OS_PATH_CAPACITY], b[OS_PATH_CAPACITY];
    if (folder_len + sample.len > OS_PATH_CAPACITY - 1 || sample.len <= 0) return 0;
    memcpy(a, folder_path, (size_t)folder_len);
    if (folder_len > 0 && a[folder_len - 1] != '/') return 0;
    bool letter = false;
    for (i64 i = 0; i < sample.len; i++) {
        char c = sample.data[i];
        a[folder_len + i] = c;
        if (c >= 'a' && c <= 'z') c = (char)(c - 32), letter = true;
        else if (c >= 'A' && c <= 'Z') c = (char)(c + 32), letter = true;
        b[folder_len + i] = c;
    }
    if (!letter) return 0;
    memcpy(b, folder_path, (size_t)folder_len);
    a[folder_len + sample.len] = b[folder_len + sample.len] = 0;
    struct stat sa, sb;
    if (lstat(a, &sa) != 0 || lstat(b, &sb) != 0) return 0;
    if (sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino) return 1;
    // Some FUSE file systems (fusefat) give each spelling an inode number of
    // its own: the swapped spelling is then a second file only when the
    // folder lists it.
    DIR* dir = opendir(folder_len > 0 ? folder_path : ".");
    if (!dir) return 0;
    const char* swapped = b + folder_len;
    bool listed = false;
    for (struct dirent* d = readdir(dir); d && !listed; d = readdir(dir)) listed = strcmp(d->d_name, swapped) == 0;
    closedir(dir);
    return listed ? 0 : 1;
}

// FUSE mounts say what they are only in the mount table: the type of the
// mount whose device is major:minor, as "fuseblk" or "fuse.SUBTYPE".
static bool fuse_type_has_windows_rules(const char* type, i64 len) {
    // Block-device FUSE is, in practice, ntfs-3g or exfat-fuse.
    if (len >= 7 && memcmp(type, "fuseblk", 7) == 0) return true;
    if (len < 5 || memcmp(type, "fuse.", 5) != 0) return false;
    static const char* const names[] = {"ntfs", "exfat", "fat", "smb", "cifs"};
    for (const char* name : names) {
        i64 n = (i64)strlen(name);
        for (i64 i = 5; i + n <= len; i++)
            if (memcmp(type + i, name, (size_t)n) == 0) return true;
    }
    return false;
}

u8 posix_mount_has_windows_rules(const char* table, i64 len, u32 major, u32 minor) {
    char device[32];
    i32 device_len = stbsp_snprintf(device, sizeof device, " %u:%u ", major, minor);
    i64 at = 0;
    while (at < len) {
        const char* line = table + at;
        const char* end = (const char*)memchr(line, '\n', (size_t)(len - at));
        i64 line_len = end ? end - line : len - at;
        at += line_len + 1;
        // "ID PARENT MAJOR:MINOR ROOT POINT OPTIONS [TAGS...] - TYPE SOURCE ...".
        const char* space = (const char*)memchr(line, ' ', (size_t)line_len);
        if (!space) continue;
        space = (const char*)memchr(space + 1, ' ', (size_t)(line + line_len - space - 1));
        if (!space || line + line_len - space < device_len || memcmp(space, device, (size_t)device_len) != 0) continue;
        for (const char* p = space; p + 3 <= line + line_len; p++) {
            if (memcmp(p, " - ", 3) != 0) continue;
            const char* type = p + 3;
            const char* type_end = type;
            while (type_end < line + line_len && *type_end != ' ') type_end++;
            return fuse_type_has_windows_rules(type, type_end - type) ? 1 : 0;
        }
    }
    return 0;
}

static u8 fuse_mount_has_windows_rules(const char* folder_path) {
    struct stat st;
    if (stat(folder_path, &st) != 0) return 0;
    int fd = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    // The table of a desktop is a few kilobytes; read at most 1 MiB of it.
    enum { TABLE_LIMIT = 1 << 20 };
    char* table = (char*)malloc(TABLE_LIMIT);
    i64 len = 0;
    while (table && len < TABLE_LIMIT) {
        ssize_t got = read(fd, table + len, (size_t)(TABLE_LIMIT - len));
        if (got <= 0) break;
        len += got;
    }
    close(fd);
    u8 windows = table ? posix_mount_has_windows_rules(table, len, major(st.st_dev), minor(st.st_dev)) : 0;
    free(table);
    return windows;
}

u8 os_folder_name_rules(Str folder, Str sample) {
    char buf[OS_PATH_CAPACITY];
    if (folder.len == 0) folder = Str{2, "./"};
    if (!copy_path(buf, folder)) return 0;
    struct statfs fs;
    if (statfs(buf, &fs) != 0) return 0;
    switch ((u32)fs.f_type) {
    // These compare by upper case as Windows does (the volume's table of
    // simple upper cases); Linux's vfat driver folds fewer letters, but the
    // names must also hold where the stick goes next.
    case 0x4d44:      // vfat, msdos
    case 0x2011BAB0:  // exFAT
    case 0x5346544e:  // NTFS (ntfs3)
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
        return UNICODE_MATCH_UPPER | OS_NAMES_WINDOWS;
    case 0x482b:  // HFS+: decomposed names, folded
    case 0x4244:  // HFS
        return UNICODE_MATCH_FOLD;
    case 0x65735546:  // FUSE (ntfs-3g, exfat-fuse, ...): only the names tell the case
        return (probe_case(buf, folder.len, sample) ? UNICODE_MATCH_UPPER : UNICODE_MATCH_EXACT) |
               (fuse_mount_has_windows_rules(buf) ? OS_NAMES_WINDOWS : 0);
    case 0xEF53:      // ext2/3/4
    case 0xF2F52010:  // f2fs
    {
        // A folder of its own can be made case-insensitive (casefold).
        int fd = open(buf, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return 0;
        int flags = 0;
        u8 folds = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL) ? UNICODE_MATCH_FOLD : 0;
        close(fd);
        return folds;
    }
    }
    return 0;
}

u8 os_folder_folds_case(Str folder, Str sample) { return os_folder_name_rules(folder, sample) & OS_NAMES_FOLD_CASE; }

// Inode numbers stay with the inode through a rename on every Linux file
// system (FAT's made-up ones included, while it is mounted).
u8 os_folder_keeps_ids(Str) { return 1; }

i32 os_sync_folder(Str folder) {
    char buf[OS_PATH_CAPACITY];
    if (folder.len == 0) folder = Str{1, "."};
    if (!copy_path(buf, folder)) return 1;
    int fd = open(buf, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 1;
    // Some file systems cannot sync a folder (EINVAL): their names are as
    // safe as they get.
    i32 result = fsync(fd) == 0 || errno == EINVAL ? 0 : 1;
    close(fd);
    return result;
}

// ---------------------------------------------------------------------------
// Arguments that stand for many files.

// The shell expands wildcards here: only a folder stands for more files.
i32 os_expand_argument(Str argument, char** paths, i32* count) {
    *paths = nullptr;
    *count = 0;
    char buf[OS_PATH_CAPACITY + 1];
    if (!copy_path(buf, argument)) return 0;
    struct stat st;
    if (stat(buf, &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
    i64 len = argument.len;
    if (buf[len - 1] != '/') {
        if (len + 1 > OS_PATH_CAPACITY - 1) return 1;
        buf[len++] = '/';
        buf[len] = 0;
    }
    DIR* dir = opendir(buf);
    if (!dir) return 1;
    NameBlock block = {};
    bool whole = true;
    for (struct dirent* d = readdir(dir); d && whole; d = readdir(dir)) {
        if (d->d_name[0] == '.') continue;  // ".", "..", and names kept hidden
        bool folder = d->d_type == DT_DIR;
        if (d->d_type == DT_LNK || d->d_type == DT_UNKNOWN) {
            struct stat target;
            folder = fstatat(dirfd(dir), d->d_name, &target, 0) == 0 && S_ISDIR(target.st_mode);
        }
        if (!folder) whole = name_block_add(&block, d->d_name, (i64)strlen(d->d_name));
    }
    closedir(dir);
    name_block_finish(&block, whole, Str{len, buf}, paths, count);
    return 1;
}

i32 os_absolute_path(Str path, char* buf, i32 cap) {
    if (!buf || cap < 2 || path.len < 0 || (path.len > 0 && !path.data)) return -1;
    if (path.len > 0 && memchr(path.data, 0, (size_t)path.len)) return -1;
    i32 n = 0;
    buf[0] = 0;
    const char* p = path.data;
    i64 len = path.len;
    if (len > 0 && p[0] == '/') return append_text(buf, cap, &n, p, len) ? n : -1;
    if (!getcwd(buf, (size_t)cap)) return -1;
    n = (i32)strlen(buf);
    // "./a" and "a" name the same file; the row should show one folder for both.
    while (len >= 2 && p[0] == '.' && p[1] == '/') {
        p += 2;
        len -= 2;
        while (len > 0 && p[0] == '/') p++, len--;
    }
    if (n > 1 && !append_text(buf, cap, &n, "/", 1)) return -1;
    return append_text(buf, cap, &n, p, len) ? n : -1;
}

i64 os_lock_own_file(Str path) {
    char buf[OS_PATH_CAPACITY];
    if (!copy_path(buf, path)) return OS_LOCK_FAILED;
    int fd = open(buf, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) return OS_LOCK_FAILED;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return OS_LOCK_FAILED;
    }
    // flock belongs to the open file, not the process: a second open in this
    // process is refused too, and the lock goes with the descriptor when the
    // process ends, however it ends.
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
        if (errno != EINTR) break;
    }
    const i64 why = errno == EWOULDBLOCK ? OS_LOCK_BUSY : OS_LOCK_FAILED;
    close(fd);
    return why;
}

void os_unlock_own_file(i64 handle) {
    if (handle >= 0) close((int)handle);  // closing the descriptor ends the lock
}

// ---------------------------------------------------------------------------
// Executable location

static char* exe_path;  // full path, '/' separators, terminated
static i64 exe_path_len;

static void exe_path_set(const char* data, i64 len) {
    char* copy = (char*)malloc((size_t)len + 1);
    if (!copy) return;
    memcpy(copy, data, (size_t)len);
    copy[len] = 0;
    free(exe_path);
    exe_path = copy;
    exe_path_len = len;
}

static void exe_path_load() {
    if (exe_path) return;
    // readlink does not say how long the target is: grow until it fits.
    size_t cap = 256;
    for (;;) {
        char* buf = (char*)malloc(cap);
        if (!buf) return;
        ssize_t n = readlink("/proc/self/exe", buf, cap);
        if (n < 0) {
            free(buf);
            exe_path_set("", 0);
            return;
        }
        if ((size_t)n < cap) {
            exe_path_set(buf, n);
            free(buf);
            return;
        }
        free(buf);
        cap *= 2;
    }
}

void posix_forget_executable_path() {
    free(exe_path);
    exe_path = nullptr;
    exe_path_len = 0;
}

void os_set_executable_path(Str path) {
    if (path.len < 0 || (path.len > 0 && !path.data)) return;
    exe_path_set(path.len ? path.data : "", path.len);
}

Str os_get_executable_directory() {
    exe_path_load();
    if (!exe_path) return Str{0, ""};
    i64 end = exe_path_len;
    while (end > 0 && exe_path[end - 1] != '/') end--;
    return Str{end, exe_path};
}

Str os_get_executable_name() {
    exe_path_load();
    if (!exe_path) return Str{0, ""};
    i64 start = exe_path_len;
    while (start > 0 && exe_path[start - 1] != '/' && exe_path[start - 1] != '\\') start--;
    return Str{exe_path_len - start, exe_path + start};
}

// ---------------------------------------------------------------------------
// Time, process start-up, console

static const u64 ticks_per_second = 1000000000ull;  // CLOCK_MONOTONIC in ns

u64 os_get_ticks() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (u64)ts.tv_sec * ticks_per_second + (u64)ts.tv_nsec;
}

u64 os_ticks_to_microseconds(u64 ticks) {
    // ticks * 1e6 / 1e9 would overflow 64 bits after about five hours of
    // uptime; dividing first is exact for a nanosecond clock.
    return ticks / (ticks_per_second / 1000000ull);
}

void os_init_process() {
    // Nothing to declare on Linux: X11 coordinates are already physical pixels.
}

void os_write_stdout(i64 size, const void* bytes) {
    const char* p = (const char*)bytes;
    while (size > 0) {
        ssize_t n = write(1, p, (size_t)size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        size -= n;
    }
}

void os_write_stderr(i64 size, const void* bytes) {
    const char* p = (const char*)bytes;
    while (size > 0) {
        ssize_t n = write(2, p, (size_t)size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        size -= n;
    }
}

i64 os_read_stdin(void* buf, i64 cap) {
    if (!buf || cap <= 0) return -1;
    for (;;) {
        ssize_t n = read(0, buf, (size_t)cap);
        if (n < 0 && errno == EINTR) continue;
        return n < 0 ? -1 : (i64)n;
    }
}

static char* print_chunk(const char* buf, void* user, int len) {
    os_write_stdout(len, buf);
    return (char*)user;
}

void os_print(const char* format, ...) {
    char chunk[STB_SPRINTF_MIN];
    va_list args;
    va_start(args, format);
    stbsp_vsprintfcb(print_chunk, chunk, chunk, format, args);
    va_end(args);
}
