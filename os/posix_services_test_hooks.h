// posix_services_test_hooks.h - what tests may do to the POSIX services beyond
// the platform contract. (The switch that sends file moves down their fallback
// path is tuning.move_fallback, base/tuning.h.)
#pragma once

// Forgets the cached executable path (and any path set with
// os_set_executable_path), so the next call reads /proc/self/exe again.
void posix_forget_executable_path();
