// posix_services_test_hooks.h - what tests may do to the POSIX services beyond
// the platform contract. (The switch that sends file moves down their fallback
// path is tuning.move_fallback, base/tuning.h.)
#pragma once

#include "base/types.h"

// Forgets the cached executable path (and any path set with
// os_set_executable_path), so the next call reads /proc/self/exe again.
void posix_forget_executable_path();
// Whether the mount table text (the format of /proc/self/mountinfo) gives the
// mount of device major:minor a FUSE type with Windows' name rules.
u8 posix_mount_has_windows_rules(const char* table, i64 len, u32 major, u32 minor);
