// x11_uri_list.h - turns a dropped text/uri-list into the program's path list.
//
// Pure code with no X11 dependency so that it can be tested and fuzzed alone.
#pragma once

#include "os/os.h"

// The path list of OS_EVENT_DROP_FILES: path 1, a 0 byte, path 2, a 0 byte, ...,
// then one more 0 byte. paths is an os_alloc block (release with os_free), or
// null when memory ran out; an input without local files gives "\0" and count 0.
struct X11PathList {
    char* paths;
    i32 count;
    i64 size;  // bytes used in paths, both final 0 bytes included
};

// Decodes every file:// URI whose host is empty, "localhost" or host_name
// (compared without letter case). Lines end in CRLF or LF; empty lines and
// lines starting with '#' are skipped; other schemes and remote hosts are
// ignored. Percent escapes become raw bytes, so names need not be UTF-8; a URI
// that decodes to a 0 byte or to a path not starting with '/' is dropped.
X11PathList x11_decode_uri_list(const char* data, i64 size, Str host_name);
