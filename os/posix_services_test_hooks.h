// posix_services_test_hooks.h - switches that let tests reach the fallback paths
// of the POSIX services on a file system that would never take them.
#pragma once

enum {
    POSIX_MOVE_NORMAL = 0,
    POSIX_MOVE_NO_RENAME_FLAG = 1,  // renameat2 acts as if the flag were refused (EINVAL)
    POSIX_MOVE_NO_LINKS = 2,        // as 1, and link() is refused too (EPERM, as on FAT)
    POSIX_MOVE_NO_FIRST_UNLINK = 3, // as 1, and removing the old name after the link fails
    POSIX_MOVE_NO_UNLINK = 4,       // as 3, and removing the new link again fails too
};

extern int posix_move_test_mode;

// Forgets the cached executable path (and any path set with
// os_set_executable_path), so the next call reads /proc/self/exe again.
void posix_forget_executable_path();
