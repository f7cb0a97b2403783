// win32_services.cpp - memory, files, executable location, clock, process
// start-up and console output on Windows.
//
// Paths arrive as UTF-8 with '/' and are converted to UTF-16 with '\' for each
// call; long absolute paths get the "\\?\" prefix so no path is ever cut to fit
// the plain API's 260 units. Nothing here replaces or truncates a user's file:
// moves never overwrite and the one writer keeps the bytes past what it writes.
#include "os/win32_layer.h"

#include "base/unicode.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <stb_sprintf.h>

#include "base/name_match.h"
#include "os/name_block.h"

// ---------------------------------------------------------------------------
// Memory: the process heap, and pages of their own for large tables.

void* os_alloc(u32 size) { return HeapAlloc(GetProcessHeap(), 0, size); }

void* os_alloc_zeroed(u32 size) { return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size); }

void* os_realloc(void* block, u32 size) {
    if (!block) return nullptr;
    return HeapReAlloc(GetProcessHeap(), 0, block, size);
}

i32 os_free(void* block) {
    if (!block) return 1;  // like free(): nothing to release is not a failure
    return HeapFree(GetProcessHeap(), 0, block) ? 1 : 0;
}

void* os_alloc_pages(u64 size) {
    return VirtualAlloc(nullptr, (SIZE_T)(size ? size : 1), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void os_free_pages(void* block, u64) {
    if (block) VirtualFree(block, 0, MEM_RELEASE);
}

void os_release_free_memory() { HeapCompact(GetProcessHeap(), 0); }

// ---------------------------------------------------------------------------
// Text conversion.

wchar_t* win32_utf8_to_wide(Str text, u8 strict, i32* units) {
    if (units) *units = 0;
    if (text.len < 0 || text.len > 0x3FFFFFFF || (text.len > 0 && !text.data)) return nullptr;
    DWORD flags = strict ? MB_ERR_INVALID_CHARS : 0;
    i32 n = 0;
    if (text.len > 0) {
        n = MultiByteToWideChar(CP_UTF8, flags, text.data, (int)text.len, nullptr, 0);
        if (n <= 0) return nullptr;
    }
    wchar_t* wide = (wchar_t*)os_alloc((u32)(n + 1) * sizeof(wchar_t));
    if (!wide) return nullptr;
    if (n > 0 && MultiByteToWideChar(CP_UTF8, flags, text.data, (int)text.len, wide, n) != n) {
        os_free(wide);
        return nullptr;
    }
    wide[n] = 0;
    if (units) *units = n;
    return wide;
}

Str win32_wide_to_utf8(const wchar_t* text, i32 units, u8 strict) {
    if (units < 0 || units > 0x1FFFFFFF || (units > 0 && !text)) return Str{0, nullptr};
    DWORD flags = strict ? WC_ERR_INVALID_CHARS : 0;
    i32 n = 0;
    if (units > 0) {
        n = WideCharToMultiByte(CP_UTF8, flags, text, units, nullptr, 0, nullptr, nullptr);
        if (n <= 0) return Str{0, nullptr};
    }
    char* bytes = (char*)os_alloc((u32)n + 1);
    if (!bytes) return Str{0, nullptr};
    if (n > 0 && WideCharToMultiByte(CP_UTF8, flags, text, units, bytes, n, nullptr, nullptr) != n) {
        os_free(bytes);
        return Str{0, nullptr};
    }
    bytes[n] = 0;
    return Str{n, bytes};
}

// The plain API refuses paths from 260 units on (folders from 248); stay clear.
enum { WIN32_PLAIN_PATH_LIMIT = 240 };

static bool path_has_dot_segment(const wchar_t* p, i32 n) {
    // "\\?\" paths are not normalised, so "." and ".." would be taken literally.
    i32 start = 0;
    for (i32 i = 0; i <= n; i++) {
        if (i == n || p[i] == L'\\') {
            i32 len = i - start;
            if ((len == 1 && p[start] == L'.') || (len == 2 && p[start] == L'.' && p[start + 1] == L'.')) return true;
            start = i + 1;
        }
    }
    return false;
}

wchar_t* win32_path_to_wide(Str path) {
    if (path.len <= 0 || !path.data || memchr(path.data, 0, (size_t)path.len)) return nullptr;
    i32 n = 0;
    wchar_t* wide = win32_utf8_to_wide(path, 1, &n);
    if (!wide) return nullptr;
    for (i32 i = 0; i < n; i++)
        if (wide[i] == L'/') wide[i] = L'\\';
    if (n < WIN32_PLAIN_PATH_LIMIT) return wide;

    // Long path: only absolute drive or network paths can take the prefix.
    bool drive = n >= 3 && wide[1] == L':' && wide[2] == L'\\';
    bool unc = n >= 3 && wide[0] == L'\\' && wide[1] == L'\\' && wide[2] != L'?' && wide[2] != L'.';
    bool prefixed =
        n >= 4 && wide[0] == L'\\' && wide[1] == L'\\' && (wide[2] == L'?' || wide[2] == L'.') && wide[3] == L'\\';
    if (prefixed || (!drive && !unc) || path_has_dot_segment(wide, n)) return wide;  // let the API decide

    const wchar_t* prefix = drive ? L"\\\\?\\" : L"\\\\?\\UNC";
    i32 prefix_len = drive ? 4 : 7;
    i32 skip = drive ? 0 : 1;  // "\\server" becomes "\\?\UNC\server"
    wchar_t* longer = (wchar_t*)os_alloc((u32)(prefix_len + n - skip + 1) * sizeof(wchar_t));
    if (!longer) {
        os_free(wide);
        return nullptr;
    }
    memcpy(longer, prefix, (size_t)prefix_len * sizeof(wchar_t));
    memcpy(longer + prefix_len, wide + skip, (size_t)(n - skip + 1) * sizeof(wchar_t));
    os_free(wide);
    return longer;
}

// ---------------------------------------------------------------------------
// Files.

i32 os_file_exists(Str path) {
    wchar_t* wide = win32_path_to_wide(path);
    if (!wide) return 0;
    i32 result = 0;
    // A folder is never a file; opening one would fail anyway without
    // FILE_FLAG_BACKUP_SEMANTICS, but the attribute says so without guessing.
    DWORD attributes = GetFileAttributesW(wide);
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        HANDLE file = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            // Device names (NUL, CON, COM1...) open too; only a disk file counts.
            result = GetFileType(file) == FILE_TYPE_DISK ? 1 : 0;
            CloseHandle(file);
        }
    }
    os_free(wide);
    return result;
}

OsFileData os_read_entire_file(Str path) {
    OsFileData result = {0, nullptr};
    wchar_t* wide = win32_path_to_wide(path);
    if (!wide) return result;
    HANDLE file = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    os_free(wide);
    if (file == INVALID_HANDLE_VALUE) return result;

    LARGE_INTEGER size;
    if (GetFileSizeEx(file, &size) && size.QuadPart >= 0 && size.QuadPart < 0xFFFFFFFFll) {
        u8* data = (u8*)os_alloc((u32)size.QuadPart + 1);
        if (data) {
            DWORD total = 0;
            bool ok = true;
            while (ok && total < (DWORD)size.QuadPart) {
                DWORD got = 0;
                ok = ReadFile(file, data + total, (DWORD)size.QuadPart - total, &got, nullptr) && got > 0;
                total += got;
            }
            if (ok) {
                data[total] = 0;
                result.size = total;
                result.data = data;
            } else {
                os_free(data);
            }
        }
    }
    CloseHandle(file);
    return result;
}

void os_free_file_data(OsFileData* file) {
    if (!file) return;
    if (file->data) os_free(file->data);
    file->data = nullptr;
    file->size = 0;
}

// Writes all `size` bytes at the file's position; false when the system stops short.
static bool win32_write_all(HANDLE file, i32 size, const void* bytes) {
    DWORD total = 0;
    while (total < (DWORD)size) {
        DWORD wrote = 0;
        if (!WriteFile(file, (const u8*)bytes + total, (DWORD)size - total, &wrote, nullptr) || wrote == 0)
            return false;
        total += wrote;
    }
    return true;
}

i32 os_write_entire_file(Str path, i32 size, const void* bytes) {
    wchar_t* wide = win32_path_to_wide(path);
    if (!wide) return 1;
    // OPEN_ALWAYS keeps an existing file's length: bytes past `size` stay.
    HANDLE file = CreateFileW(wide, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    os_free(wide);
    if (file == INVALID_HANDLE_VALUE) return 1;
    i32 result = 0;
    if (size < 0 || (size > 0 && !bytes)) result = 2;
    if (result == 0 && !win32_write_all(file, size, bytes)) result = 2;
    CloseHandle(file);
    return result;
}

// The reason a move failed, from GetLastError.
static i32 win32_move_failure(DWORD error, const wchar_t* from) {
    switch (error) {
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
        return OS_MOVE_TARGET_TAKEN;
    case ERROR_ACCESS_DENIED:
        return OS_MOVE_DENIED;
    case ERROR_WRITE_PROTECT:
        return OS_MOVE_READ_ONLY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return OS_MOVE_NO_SPACE;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return OS_MOVE_BUSY;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return from && GetFileAttributesW(from) == INVALID_FILE_ATTRIBUTES ? OS_MOVE_SOURCE_MISSING : OS_MOVE_BAD_NAME;
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BAD_PATHNAME:
    case ERROR_NOT_SAME_DEVICE:
    case ERROR_DIRECTORY:
        return OS_MOVE_BAD_NAME;
    }
    return OS_MOVE_FAILED;
}

// The plain API drops a final dot or space from a name ("a." becomes "a") and
// the long-path form keeps them, giving a name Explorer cannot open: a target
// whose last part ends so is refused, never moved under another name.
static bool name_loses_its_end(Str path) {
    if (path.len <= 0) return false;
    char last = path.data[path.len - 1];
    return last == '.' || last == ' ';
}

i32 os_move_file(Str from, Str to) {
    if (name_loses_its_end(to)) return OS_MOVE_BAD_NAME;
    wchar_t* wide_from = win32_path_to_wide(from);
    wchar_t* wide_to = win32_path_to_wide(to);
    i32 result = !wide_from ? OS_MOVE_SOURCE_MISSING : !wide_to ? OS_MOVE_BAD_NAME : OS_MOVE_OK;
    // MoveFileW without MOVEFILE_REPLACE_EXISTING fails on an existing target.
    if (result == OS_MOVE_OK && !MoveFileW(wide_from, wide_to)) result = win32_move_failure(GetLastError(), wide_from);
    if (wide_from) os_free(wide_from);
    if (wide_to) os_free(wide_to);
    return result;
}

// Folders are not held open here: every name is joined to the folder's path.
void os_open_folder(OsFolder* folder, Str path) {
    folder->path = path;
    folder->handle = -1;
}

void os_close_folder(OsFolder* folder) { folder->handle = -1; }

void os_reopen_folder(OsFolder* folder, Str path) { os_open_folder(folder, path); }

// The folder's path and the name in buf; false when it does not fit.
static bool win32_join_name(char* buf, const OsFolder* folder, Str name) {
    if (name.len < 1 || folder->path.len < 0 || folder->path.len + name.len > OS_PATH_CAPACITY - 1) return false;
    memcpy(buf, folder->path.data, (size_t)folder->path.len);
    memcpy(buf + folder->path.len, name.data, (size_t)name.len);
    buf[folder->path.len + name.len] = 0;
    return true;
}

u8 os_name_identity(const OsFolder* folder, Str name, OsFileId* id) {
    if (id) *id = OsFileId{0, 0, 0, 0};
    char buf[OS_PATH_CAPACITY];
    if (!win32_join_name(buf, folder, name)) return OS_PATH_MISSING;
    return os_path_identity(Str{folder->path.len + name.len, buf}, id);
}

i32 os_name_is_file(const OsFolder* folder, Str name, OsFileId* id) {
    *id = OsFileId{0, 0, 0, 0};
    char buf[OS_PATH_CAPACITY];
    if (!win32_join_name(buf, folder, name)) return 0;
    const Str path = {folder->path.len + name.len, buf};
    return os_file_exists(path) && os_path_identity(path, id) != OS_PATH_MISSING ? 1 : 0;
}

// Every name is looked up on its own here.
bool os_folder_names_if_few(const OsFolder*, i64, OsPathList*) { return false; }

i32 os_move_name(const OsFolder* folder, Str from, Str to) {
    char src[OS_PATH_CAPACITY];
    char dst[OS_PATH_CAPACITY];
    if (!win32_join_name(src, folder, from)) return OS_MOVE_SOURCE_MISSING;
    if (!win32_join_name(dst, folder, to)) return OS_MOVE_BAD_NAME;
    return os_move_file(Str{folder->path.len + from.len, src}, Str{folder->path.len + to.len, dst});
}

// The identity of an open file, as os_path_identity gives it.
static OsFileId win32_identity(const BY_HANDLE_FILE_INFORMATION& info) {
    // The creation time tells a new file from a deleted one whose index it
    // got (FAT and ReFS reuse indexes; NTFS's carries a sequence number).
    const u64 born = (u64)info.ftCreationTime.dwHighDateTime << 32 | info.ftCreationTime.dwLowDateTime;
    return OsFileId{(u32)info.dwVolumeSerialNumber, (u32)info.nFileIndexLow, (u32)info.nFileIndexHigh,
                    (u32)(born ^ (born >> 32))};
}

// The file is opened for renaming (DELETE access, sharing everything, the
// link itself and not its target), its identity read from the handle, and
// the handle renamed: the file checked is the file moved.
i32 os_move_name_pinned(const OsFolder* folder, Str from, Str to, OsFileId expected) {
    char src[OS_PATH_CAPACITY];
    char dst[OS_PATH_CAPACITY];
    if (!win32_join_name(src, folder, from)) return OS_MOVE_SOURCE_MISSING;
    if (!win32_join_name(dst, folder, to)) return OS_MOVE_BAD_NAME;
    const Str target = {folder->path.len + to.len, dst};
    if (name_loses_its_end(target)) return OS_MOVE_BAD_NAME;
    wchar_t* wide_from = win32_path_to_wide(Str{folder->path.len + from.len, src});
    wchar_t* wide_to = win32_path_to_wide(target);
    i32 result = !wide_from ? OS_MOVE_SOURCE_MISSING : !wide_to ? OS_MOVE_BAD_NAME : OS_MOVE_OK;
    HANDLE file = INVALID_HANDLE_VALUE;
    if (result == OS_MOVE_OK) {
        file = CreateFileW(wide_from, DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (file == INVALID_HANDLE_VALUE) result = win32_move_failure(GetLastError(), wide_from);
    }
    if (result == OS_MOVE_OK) {
        BY_HANDLE_FILE_INFORMATION info;
        if (!GetFileInformationByHandle(file, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
            GetFileType(file) != FILE_TYPE_DISK || !os_file_id_equal(win32_identity(info), expected))
            result = OS_MOVE_OTHER_FILE;
    }
    if (result == OS_MOVE_OK) {
        // Never replacing: ReplaceIfExists stays false.
        const size_t name_bytes = wcslen(wide_to) * sizeof(wchar_t);
        const size_t size = offsetof(FILE_RENAME_INFO, FileName) + name_bytes + sizeof(wchar_t);
        FILE_RENAME_INFO* rename = (FILE_RENAME_INFO*)os_alloc_zeroed((u32)size);
        if (!rename) {
            result = OS_MOVE_FAILED;
        } else {
            rename->FileNameLength = (DWORD)name_bytes;
            memcpy(rename->FileName, wide_to, name_bytes);
            if (!SetFileInformationByHandle(file, FileRenameInfo, rename, (DWORD)size))
                result = win32_move_failure(GetLastError(), wide_from);
            os_free(rename);
        }
    }
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (wide_from) os_free(wide_from);
    if (wide_to) os_free(wide_to);
    return result;
}

// Windows has no exchange of two names in one step.
i32 os_swap_names(const OsFolder*, Str, Str) { return OS_MOVE_UNSUPPORTED; }

u8 os_path_identity(Str path, OsFileId* id) {
    if (id) *id = OsFileId{0, 0, 0, 0};
    wchar_t* wide = win32_path_to_wide(path);
    if (!wide) return OS_PATH_MISSING;
    DWORD attributes = GetFileAttributesW(wide);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        os_free(wide);
        return OS_PATH_MISSING;
    }
    u8 kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? OS_PATH_LINK
              : (attributes & FILE_ATTRIBUTE_DIRECTORY)   ? OS_PATH_FOLDER
                                                          : OS_PATH_FILE;
    // No access to the contents: only the attributes are read, so a file
    // that is open elsewhere, or a folder, opens too. The link itself, not
    // what it points at.
    HANDLE file =
        CreateFileW(wide, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    os_free(wide);
    if (file == INVALID_HANDLE_VALUE) return kind;
    if (kind == OS_PATH_FILE && GetFileType(file) != FILE_TYPE_DISK) kind = OS_PATH_OTHER;
    BY_HANDLE_FILE_INFORMATION info;
    if (id && GetFileInformationByHandle(file, &info)) *id = win32_identity(info);
    CloseHandle(file);
    return kind;
}

// A disk file's first `limit` bytes. The attributes are asked first so that
// nothing but a file is opened, and the handle's type is checked again
// (device names like NUL or COM1 open as files too).
OsFileData os_read_file_head(Str path, u32 limit) {
    OsFileData result = {0, nullptr};
    if (limit >= 0xFFFFFFFFu) return result;
    wchar_t* wide = win32_path_to_wide(path);
    if (!wide) return result;
    DWORD attributes = GetFileAttributesW(wide);
    HANDLE file = INVALID_HANDLE_VALUE;
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        file = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    os_free(wide);
    if (file == INVALID_HANDLE_VALUE) return result;
    // No more room than the file has: a limit is a bound, not a size to reserve.
    LARGE_INTEGER file_size;
    if (GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &file_size) && file_size.QuadPart >= 0 &&
        (u64)file_size.QuadPart < limit)
        limit = (u32)file_size.QuadPart;
    u8* data = GetFileType(file) == FILE_TYPE_DISK ? (u8*)os_alloc(limit + 1) : nullptr;
    if (data) {
        u32 total = 0;
        bool ok = true;
        while (ok && total < limit) {
            DWORD got = 0;
            ok = ReadFile(file, data + total, limit - total, &got, nullptr) != 0;
            if (!ok || got == 0) break;
            total += got;
        }
        if (ok) {
            data[total] = 0;
            result.size = total;
            result.data = data;
        } else {
            os_free(data);
        }
    }
    CloseHandle(file);
    return result;
}

i32 os_read_file_start(Str path, u32 limit, OsFileInfo* info, OsFileData* data) {
    if (data) *data = OsFileData{0, nullptr};
    *info = OsFileInfo{0, 0, 0};
    if (limit >= 0xFFFFFFFFu) return 0;
    wchar_t* wide = win32_path_to_wide(path);
    if (!wide) return 0;
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, which is then refused.
    HANDLE file = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    os_free(wide);
    if (file == INVALID_HANDLE_VALUE) return 0;
    BY_HANDLE_FILE_INFORMATION about;
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &about) ||
        (about.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        CloseHandle(file);
        return 0;
    }
    info->size = (i64)((u64)about.nFileSizeHigh << 32 | about.nFileSizeLow);
    const u64 ticks = (u64)about.ftLastWriteTime.dwHighDateTime << 32 | about.ftLastWriteTime.dwLowDateTime;
    info->modified = (i64)(ticks / 10000000ull) - 11644473600ll;
    SYSTEMTIME utc, local;
    if (FileTimeToSystemTime(&about.ftLastWriteTime, &utc) && SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
        FILETIME local_time;
        if (SystemTimeToFileTime(&local, &local_time)) {
            const u64 local_ticks = (u64)local_time.dwHighDateTime << 32 | local_time.dwLowDateTime;
            info->utc_offset = (i32)(((i64)local_ticks - (i64)ticks) / 10000000ll);
        }
    }
    if (limit > 0 && data) {
        u8* bytes = (u8*)os_alloc(limit + 1);
        u32 total = 0;
        while (bytes && total < limit) {
            DWORD got = 0;
            if (!ReadFile(file, bytes + total, limit - total, &got, nullptr) || got == 0) break;
            total += got;
        }
        if (bytes) {
            bytes[total] = 0;
            *data = OsFileData{total, bytes};
        }
    }
    CloseHandle(file);
    return 1;
}

// ---------------------------------------------------------------------------
// The program's own files.

i32 os_get_program_folder(u8 kind, u8 create, char* buf, i32 cap) {
    if (!buf || cap < 2 || (kind != OS_FOLDER_CONFIG && kind != OS_FOLDER_STATE)) return -1;
    // Settings and journals both belong to this machine's user profile.
    wchar_t base[32768];
    DWORD n = GetEnvironmentVariableW(L"LOCALAPPDATA", base, 32768);
    if (n == 0 || n >= 32768) return -1;
    Str utf8 = win32_wide_to_utf8(base, (i32)n, 1);
    if (!utf8.data) return -1;
    i64 len = utf8.len;
    char* text = (char*)utf8.data;
    for (i64 i = 0; i < len; i++)
        if (text[i] == '\\') text[i] = '/';
    while (len > 0 && text[len - 1] == '/') len--;
    // Only an absolute drive or network path is a place to keep files.
    bool absolute = (len >= 3 && text[1] == ':' && text[2] == '/') || (len >= 2 && text[0] == '/' && text[1] == '/');
    if (!absolute || len + 10 + 1 > cap) {
        os_free(text);
        return -1;
    }
    memcpy(buf, text, (size_t)len);
    memcpy(buf + len, "/Tarnwick/", 11);
    os_free(text);
    i32 total = (i32)len + 10;
    if (!create) return total;
    // Every folder from the drive on; a failure on the way (a network share's
    // server, a folder that exists) matters only if the last one is not there.
    for (i32 i = 3; i < total; i++) {
        if (buf[i] != '/') continue;
        wchar_t* folder = win32_path_to_wide(Str{i, buf});
        if (!folder) return -1;
        CreateDirectoryW(folder, nullptr);
        DWORD attributes = GetFileAttributesW(folder);
        os_free(folder);
        if (i == total - 1 && (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)))
            return -1;
    }
    return total;
}

i32 os_replace_own_file(Str path, i32 size, const void* bytes) {
    if (size < 0 || (size > 0 && !bytes) || path.len <= 0 || path.len > OS_PATH_CAPACITY - 24) return 1;
    wchar_t* target = win32_path_to_wide(path);
    if (!target) return 1;
    // Only our own plain file is replaced: a folder, link or junction stays.
    DWORD attributes = GetFileAttributesW(target);
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        os_free(target);
        return 1;
    }
    char temp_name[OS_PATH_CAPACITY];
    memcpy(temp_name, path.data, (size_t)path.len);
    i32 temp_len =
        (i32)path.len + stbsp_snprintf(temp_name + path.len, 24, ".%lu.tmp", (unsigned long)GetCurrentProcessId());
    wchar_t* temp = win32_path_to_wide(Str{temp_len, temp_name});
    HANDLE file = temp ? CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)
                       : INVALID_HANDLE_VALUE;
    i32 result = file == INVALID_HANDLE_VALUE ? 1 : 0;
    if (result == 0 && !win32_write_all(file, size, bytes)) result = 2;
    if (result == 0 && !FlushFileBuffers(file)) result = 2;
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (result == 0 && !MoveFileExW(temp, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) result = 1;
    if (result != 0 && file != INVALID_HANDLE_VALUE) DeleteFileW(temp);
    if (temp) os_free(temp);
    os_free(target);
    return result;
}

i32 os_write_own_file_at(Str path, i64 offset, i32 size, const void* bytes) {
    if (offset < 0 || size < 0 || (size > 0 && !bytes)) return 1;
    wchar_t* wide = win32_path_to_wide(path);
    if (!wide) return 1;
    DWORD attributes = GetFileAttributesW(wide);
    HANDLE file = INVALID_HANDLE_VALUE;
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        file = CreateFileW(wide, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    os_free(wide);
    if (file == INVALID_HANDLE_VALUE) return 1;
    i32 result = GetFileType(file) == FILE_TYPE_DISK ? 0 : 1;
    LARGE_INTEGER at;
    at.QuadPart = offset;
    if (result == 0 && !SetFilePointerEx(file, at, nullptr, FILE_BEGIN)) result = 2;
    if (result == 0 && !win32_write_all(file, size, bytes)) result = 2;
    if (result == 0 && !FlushFileBuffers(file)) result = 2;
    CloseHandle(file);
    return result;
}

i32 os_sync_folder(Str) { return 0; }

u8 os_folder_keeps_ids(Str folder) {
    wchar_t* wide = win32_path_to_wide(folder);
    if (!wide) return 1;
    wchar_t root[MAX_PATH + 1];
    wchar_t system[32];
    u8 keeps = 1;
    // FAT's file ids are the place of the directory entry: a rename gives a new one.
    if (GetVolumePathNameW(wide, root, MAX_PATH) &&
        GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, nullptr, system, 32))
        keeps = !(system[0] == L'F' && system[1] == L'A' && system[2] == L'T') &&
                !(system[0] == L'e' && system[1] == L'x' && system[2] == L'F');
    os_free(wide);
    return keeps;
}

i64 os_lock_own_file(Str path) {
    wchar_t* wide = win32_path_to_wide(path);
    if (!wide) return OS_LOCK_FAILED;
    DWORD attributes = GetFileAttributesW(wide);
    HANDLE file = INVALID_HANDLE_VALUE;
    // Never through a link or onto a folder: only a plain file of our own.
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        file = CreateFileW(wide, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    os_free(wide);
    if (file == INVALID_HANDLE_VALUE) return OS_LOCK_FAILED;
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return OS_LOCK_FAILED;
    }
    // The lock belongs to the handle: a second handle in this process is
    // refused too, and the system drops it when the process ends.
    OVERLAPPED at = {};
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) return (i64)(intptr_t)file;
    const i64 why = GetLastError() == ERROR_LOCK_VIOLATION ? OS_LOCK_BUSY : OS_LOCK_FAILED;
    CloseHandle(file);
    return why;
}

void os_unlock_own_file(i64 handle) {
    if (handle < 0) return;
    HANDLE file = (HANDLE)(intptr_t)handle;
    OVERLAPPED at = {};
    UnlockFileEx(file, 0, 1, 0, &at);
    CloseHandle(file);
}

// Windows compares names without case, unless a folder was made case-
// sensitive of its own (fsutil file setCaseSensitiveInfo).
u8 os_folder_folds_case(Str folder, Str) {
    wchar_t* wide = win32_path_to_wide(folder.len ? folder : Str{2, "./"});
    if (!wide) return UNICODE_MATCH_UPPER;
    HANDLE dir = CreateFileW(wide, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    os_free(wide);
    if (dir == INVALID_HANDLE_VALUE) return UNICODE_MATCH_UPPER;
    FILE_CASE_SENSITIVE_INFO info = {};
    u8 folds = UNICODE_MATCH_UPPER;  // NTFS and FAT: by the volume's table of upper cases
    if (GetFileInformationByHandleEx(dir, FileCaseSensitiveInfo, &info, sizeof info) &&
        (info.Flags & 1 /* FILE_CS_FLAG_CASE_SENSITIVE_DIR */))
        folds = UNICODE_MATCH_EXACT;
    CloseHandle(dir);
    return folds;
}

// Every Windows volume keeps Windows' rules for names, whatever its case.
u8 os_folder_name_rules(Str folder, Str sample) { return os_folder_folds_case(folder, sample) | OS_NAMES_WINDOWS; }

// The shell leaves wildcards to the program here, as to every Windows program.
// The folder is listed whole and matched by our own rule: the system's
// matching also looks at 8.3 short names ("*.txt" would bring "a.txtx").
i32 os_expand_argument(Str argument, char** paths, i32* count) {
    *paths = nullptr;
    *count = 0;
    if (argument.len <= 0 || !argument.data || argument.len > OS_PATH_CAPACITY - 3) return 0;
    i64 cut = argument.len;  // the folder part: [0, cut)
    while (cut > 0 && argument.data[cut - 1] != '/' && argument.data[cut - 1] != '\\' &&
           !(cut == 2 && argument.data[1] == ':'))
        cut--;
    Str last = Str{argument.len - cut, argument.data + cut};
    Str folder = Str{cut, argument.data};
    bool pattern = has_wildcard(last);
    char spec[OS_PATH_CAPACITY];
    memcpy(spec, argument.data, (size_t)argument.len);
    if (!pattern) {
        if (has_wildcard(argument)) return 1;  // "*/a.txt": no such path
        wchar_t* wide = win32_path_to_wide(argument);
        DWORD attributes = wide ? GetFileAttributesW(wide) : INVALID_FILE_ATTRIBUTES;
        if (wide) os_free(wide);
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return 0;
        folder = Str{argument.len, spec};
        if (spec[folder.len - 1] != '/' && spec[folder.len - 1] != '\\') spec[folder.len++] = '/';
    } else if (has_wildcard(folder)) {
        return 1;  // wildcards name files, not folders
    }
    char listing[OS_PATH_CAPACITY];
    memcpy(listing, folder.data, (size_t)folder.len);
    memcpy(listing + folder.len, "*", 1);
    wchar_t* wide = win32_path_to_wide(Str{folder.len + 1, listing});
    if (!wide) return 1;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileExW(wide, FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    os_free(wide);
    if (find == INVALID_HANDLE_VALUE) return 1;
    NameBlock block = {};
    bool whole = true;
    do {
        const DWORD skip = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
        if (found.dwFileAttributes & skip) continue;
        Str name = win32_wide_to_utf8(found.cFileName, (i32)wcslen(found.cFileName), 1);
        if (!name.data) continue;  // an unpaired surrogate: no UTF-8 form to hand on
        if (!pattern || wildcard_match(last, name)) whole = name_block_add(&block, name.data, name.len);
        os_free((void*)name.data);
    } while (whole && FindNextFileW(find, &found));
    FindClose(find);
    name_block_finish(&block, whole, folder, paths, count);
    return 1;
}

i32 os_absolute_path(Str path, char* buf, i32 cap) {
    if (!buf || cap < 2) return -1;
    wchar_t* wide = win32_utf8_to_wide(path, 1, nullptr);
    if (!wide) return -1;
    for (wchar_t* w = wide; *w; w++)
        if (*w == L'/') *w = L'\\';
    DWORD need = GetFullPathNameW(wide, 0, nullptr, nullptr);
    wchar_t* full = need ? (wchar_t*)os_alloc(need * sizeof(wchar_t)) : nullptr;
    DWORD n = full ? GetFullPathNameW(wide, need, full, nullptr) : 0;
    os_free(wide);
    Str utf8 = n && n < need ? win32_wide_to_utf8(full, (i32)n, 1) : Str{0, nullptr};
    if (full) os_free(full);
    if (!utf8.data) return -1;
    i32 result = -1;
    if (utf8.len + 1 <= cap) {
        for (i64 i = 0; i < utf8.len; i++) buf[i] = utf8.data[i] == '\\' ? '/' : utf8.data[i];
        buf[utf8.len] = 0;
        result = (i32)utf8.len;
    }
    os_free((void*)utf8.data);
    return result;
}

// ---------------------------------------------------------------------------
// Executable location.

static Str exe_directory = {0, nullptr};
static Str exe_name = {0, nullptr};
static bool exe_known = false;

static void set_executable_path_utf8(const char* path, i64 len) {
    char* copy = (char*)os_alloc((u32)len + 1);
    if (!copy) return;
    memcpy(copy, path, (size_t)len);
    copy[len] = 0;
    i64 cut = 0;  // bytes up to and including the last separator
    for (i64 i = 0; i < len; i++) {
        if (copy[i] == '\\') copy[i] = '/';
        if (copy[i] == '/') cut = i + 1;
    }
    // The name keeps its own block so that the directory can be cut with a 0.
    char* name = (char*)os_alloc((u32)(len - cut) + 1);
    if (!name) {
        os_free(copy);
        return;
    }
    memcpy(name, copy + cut, (size_t)(len - cut));
    name[len - cut] = 0;
    copy[cut] = 0;
    if (exe_directory.data) os_free((void*)exe_directory.data);
    if (exe_name.data) os_free((void*)exe_name.data);
    exe_directory = Str{cut, copy};
    exe_name = Str{len - cut, name};
    exe_known = true;
}

static void find_executable_path() {
    // Grow the buffer until the whole path fits: a cut path would put the
    // settings file somewhere else.
    DWORD capacity = MAX_PATH;
    for (;;) {
        wchar_t* buffer = (wchar_t*)os_alloc(capacity * sizeof(wchar_t));
        if (!buffer) return;
        DWORD n = GetModuleFileNameW(nullptr, buffer, capacity);
        if (n == 0) {
            os_free(buffer);
            return;
        }
        if (n < capacity) {
            i32 skip = 0;
            if (n >= 4 && wcsncmp(buffer, L"\\\\?\\", 4) == 0) skip = 4;
            Str utf8 = win32_wide_to_utf8(buffer + skip, (i32)(n - skip), 0);
            os_free(buffer);
            if (utf8.data) {
                set_executable_path_utf8(utf8.data, utf8.len);
                os_free((void*)utf8.data);
            }
            return;
        }
        os_free(buffer);
        if (capacity >= 32768 * 2) return;
        capacity *= 2;
    }
}

Str os_get_executable_directory() {
    if (!exe_known) find_executable_path();
    return exe_directory.data ? exe_directory : Str{0, ""};
}

Str os_get_executable_name() {
    if (!exe_known) find_executable_path();
    return exe_name.data ? exe_name : Str{0, ""};
}

void os_set_executable_path(Str path) {
    if (path.len < 0 || (path.len > 0 && !path.data)) return;
    set_executable_path_utf8(path.len > 0 ? path.data : "", path.len);
}

// ---------------------------------------------------------------------------
// Time.

static u64 counter_frequency = 0;

static u64 get_counter_frequency() {
    if (!counter_frequency) {
        LARGE_INTEGER f;
        counter_frequency = (QueryPerformanceFrequency(&f) && f.QuadPart > 0) ? (u64)f.QuadPart : 1;
    }
    return counter_frequency;
}

u64 os_get_ticks() {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return (u64)t.QuadPart;
}

u64 os_ticks_to_microseconds(u64 ticks) {
    // Whole seconds first: ticks * 1,000,000 alone overflows 64 bits after a few
    // weeks of uptime at a 10 MHz counter.
    u64 f = get_counter_frequency();
    return ticks / f * 1000000u + ticks % f * 1000000u / f;
}

// ---------------------------------------------------------------------------
// Process start-up and console.

void os_init_process() {
    get_counter_frequency();
    // Tarnwick.exe's manifest makes the process per-monitor aware (v2), after
    // which asking again fails and changes nothing; a program without one
    // (the test programs) asks here, on older systems for the system DPI.
    typedef BOOL(WINAPI * SetAwarenessContext)(HANDLE);
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    SetAwarenessContext set_context =
        user32 ? (SetAwarenessContext)(void*)GetProcAddress(user32, "SetProcessDpiAwarenessContext") : nullptr;
    if (!set_context || !set_context((HANDLE)(intptr_t)-4 /* PER_MONITOR_AWARE_V2 */)) SetProcessDPIAware();
}

// Standard output and error. A console takes UTF-16 (WriteConsoleW), as its
// code page would garble UTF-8; a pipe or a file gets the UTF-8 bytes as they
// are. Text comes in pieces (os_print's chunks) that may cut a character: the
// cut start waits for the next piece.
struct ConsoleCarry {
    char bytes[4];
    i32 count;
};
static ConsoleCarry stdout_carry, stderr_carry;

static bool write_bytes(HANDLE out, const u8* p, i64 size) {
    while (size > 0) {
        DWORD chunk = size > (1 << 30) ? (DWORD)(1 << 30) : (DWORD)size;
        DWORD wrote = 0;
        if (!WriteFile(out, p, chunk, &wrote, nullptr) || wrote == 0) return false;
        p += wrote;
        size -= wrote;
    }
    return true;
}

// Length of the start of p that ends on a whole character (a cut sequence of
// up to 3 bytes at the end is left out).
static i64 whole_characters(const u8* p, i64 size) {
    for (i64 back = 1; back <= 3 && back <= size; back++) {
        u8 c = p[size - back];
        if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        i64 need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return need > back ? size - back : size;
    }
    return size;
}

static void write_console(HANDLE out, ConsoleCarry* carry, const u8* p, i64 size) {
    for (;;) {
        // One piece at a time: the carried bytes, then up to 16 KiB of text.
        char piece[16384 + 4];
        i64 n = carry->count;
        memcpy(piece, carry->bytes, (size_t)n);
        carry->count = 0;
        i64 take = size < 16384 ? size : 16384;
        memcpy(piece + n, p, (size_t)take);
        p += take;
        size -= take;
        n += take;
        i64 whole = whole_characters((const u8*)piece, n);
        if (whole < n) {  // the cut start waits for the bytes that follow
            carry->count = (i32)(n - whole);
            memcpy(carry->bytes, piece + whole, (size_t)carry->count);
            n = whole;
        }
        i32 units = 0;
        wchar_t* wide = n > 0 ? win32_utf8_to_wide(Str{n, piece}, 0, &units) : nullptr;
        DWORD wrote = 0;
        for (const wchar_t* w = wide;
             w && units > 0 && WriteConsoleW(out, w, (DWORD)units, &wrote, nullptr) && wrote > 0; w += wrote)
            units -= (i32)wrote;
        if (wide) os_free(wide);
        if (size == 0) return;
    }
}

static void write_standard(DWORD which, ConsoleCarry* carry, i64 size, const void* bytes) {
    HANDLE out = GetStdHandle(which);
    if (out == nullptr || out == INVALID_HANDLE_VALUE || size <= 0 || !bytes) return;
    DWORD mode = 0;
    if (GetConsoleMode(out, &mode)) write_console(out, carry, (const u8*)bytes, size);
    else write_bytes(out, (const u8*)bytes, size);
}

void os_write_stdout(i64 size, const void* bytes) { write_standard(STD_OUTPUT_HANDLE, &stdout_carry, size, bytes); }

void os_write_stderr(i64 size, const void* bytes) { write_standard(STD_ERROR_HANDLE, &stderr_carry, size, bytes); }

static char* print_chunk(const char* buffer, void* user, int len);

i64 os_read_stdin(void* buf, i64 cap) {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    if (!buf || cap <= 0 || in == nullptr || in == INVALID_HANDLE_VALUE) return -1;
    DWORD got = 0;
    DWORD want = cap > (1 << 30) ? (DWORD)(1 << 30) : (DWORD)cap;
    if (!ReadFile(in, buf, want, &got, nullptr)) return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    return (i64)got;
}

static char* print_chunk(const char* buffer, void* user, int len) {
    (void)user;
    os_write_stdout(len, buffer);
    return (char*)buffer;
}

void os_print(const char* format, ...) {
    char buffer[STB_SPRINTF_MIN];
    va_list args;
    va_start(args, format);
    stbsp_vsprintfcb(print_chunk, nullptr, buffer, format, args);
    va_end(args);
}

// ---------------------------------------------------------------------------
// The regular files of a folder or a tree: folder by folder (breadth first,
// no recursion however deep); hidden and system files and folders are left out. A folder that is a reparse point (a junction or
// a link to a folder) is never entered below the folder given.

// Lists one folder (path ends in '/'): files to list, folders below to pending.
static u8 win32_list_one(const char* path, i64 path_len, u8 recursive, i64 limit, OsPathList* list, OsPathList* pending,
                         i64* left_out, OsWalkWatch* watch) {
    char pattern[OS_PATH_CAPACITY];
    if (path_len + 1 > OS_PATH_CAPACITY - 1) return OS_WALK_NOT_FOLDER;
    memcpy(pattern, path, (size_t)path_len);
    pattern[path_len] = '*';
    wchar_t* wide = win32_path_to_wide(Str{path_len + 1, pattern});
    if (!wide) return OS_WALK_NOT_FOLDER;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileExW(wide, FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    os_free(wide);
    if (find == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND ? OS_WALK_DONE : OS_WALK_NOT_FOLDER;
    char child[OS_PATH_CAPACITY];
    u8 result = OS_WALK_DONE;
    do {
        const wchar_t* name = found.cFileName;
        if (name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0))) continue;
        const DWORD a = found.dwFileAttributes;
        if (a & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;  // kept hidden, as Explorer does
        const bool folder = (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (folder && (!recursive || (a & FILE_ATTRIBUTE_REPARSE_POINT))) continue;
        if (a & FILE_ATTRIBUTE_DEVICE) continue;
        // A name with no exact UTF-8 form could not be named again: left out.
        Str utf8 = win32_wide_to_utf8(name, (i32)wcslen(name), 1);
        if (!utf8.data || path_len + utf8.len + 1 > OS_PATH_CAPACITY - 1) {
            if (utf8.data) os_free((void*)utf8.data);
            if (left_out) (*left_out)++;
            continue;
        }
        memcpy(child, path, (size_t)path_len);
        memcpy(child + path_len, utf8.data, (size_t)utf8.len);
        i64 n = path_len + utf8.len;
        os_free((void*)utf8.data);
        if (!folder) {
            if (list->count >= limit) {
                result = OS_WALK_LIMIT;
                break;
            }
            if (os_walk_watch_stops(watch, list->count)) {
                result = OS_WALK_STOPPED;
                break;
            }
            if (!os_path_list_add(list, Str{n, child})) result = OS_WALK_NO_MEMORY;
        } else {
            child[n] = '/';
            if (!os_path_list_add(pending, Str{n + 1, child})) result = OS_WALK_NO_MEMORY;
        }
    } while (result == OS_WALK_DONE && FindNextFileW(find, &found));
    FindClose(find);
    return result;
}

u8 os_list_folder_files(Str folder, u8 recursive, i64 limit, OsPathList* list, i64* left_out, OsWalkWatch* watch) {
    char path[OS_PATH_CAPACITY];
    if (folder.len < 1 || !folder.data || folder.len > OS_PATH_CAPACITY - 2) return OS_WALK_NOT_FOLDER;
    if (memchr(folder.data, 0, (size_t)folder.len)) return OS_WALK_NOT_FOLDER;
    memcpy(path, folder.data, (size_t)folder.len);
    i64 len = folder.len;
    for (i64 i = 0; i < len; i++)
        if (path[i] == '\\') path[i] = '/';
    if (path[len - 1] != '/') path[len++] = '/';
    path[len] = 0;
    wchar_t* wide = win32_path_to_wide(Str{len, path});
    if (!wide) return OS_WALK_NOT_FOLDER;
    DWORD attributes = GetFileAttributesW(wide);
    os_free(wide);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return OS_WALK_NOT_FOLDER;
    OsPathList pending = {nullptr, 0, 0, 0};
    u8 result = win32_list_one(path, len, recursive, limit, list, &pending, left_out, watch);
    if (result == OS_WALK_NOT_FOLDER) return result;
    for (i64 at = 0; result == OS_WALK_DONE && pending.paths && at < pending.size - 1;) {
        const char* next = pending.paths + at;
        const i64 n = (i64)strlen(next);
        at += n + 1;
        memcpy(path, next, (size_t)n + 1);
        u8 one = win32_list_one(path, n, recursive, limit, list, &pending, left_out, watch);
        if (one == OS_WALK_NOT_FOLDER) {
            if (left_out) (*left_out)++;
        } else {
            result = one;
        }
    }
    os_path_list_free(&pending);
    return result;
}
