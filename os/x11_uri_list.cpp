// x11_uri_list.cpp - decoding of text/uri-list for file drops.
#include "os/x11_uri_list.h"

static u8 uri_lower(u8 c) { return (c >= 'A' && c <= 'Z') ? (u8)(c + 32) : c; }

static bool uri_equal_nocase(const char* a, i64 a_len, const char* b, i64 b_len) {
    if (a_len != b_len) return false;
    for (i64 i = 0; i < a_len; i++) {
        if (uri_lower((u8)a[i]) != uri_lower((u8)b[i])) return false;
    }
    return true;
}

static i32 uri_hex_value(u8 c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = uri_lower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Appends the decoded path of one line to out; returns the bytes written, or 0
// when the line is not a local file URI. out has room for at least len bytes.
static i64 uri_decode_line(const char* line, i64 len, Str host_name, char* out) {
    const char scheme[] = "file:";
    const i64 scheme_len = 5;
    if (len < scheme_len || !uri_equal_nocase(line, scheme_len, scheme, scheme_len)) return 0;
    i64 at = scheme_len;
    if (len - at >= 2 && line[at] == '/' && line[at + 1] == '/') {
        // file://host/path: the host ends at the next '/'.
        at += 2;
        i64 host_start = at;
        while (at < len && line[at] != '/') at++;
        i64 host_len = at - host_start;
        const char* host = line + host_start;
        bool local = host_len == 0 || uri_equal_nocase(host, host_len, "localhost", 9) ||
                     (host_name.len > 0 && uri_equal_nocase(host, host_len, host_name.data, host_name.len));
        if (!local) return 0;
    }
    // What remains is the path (file:/path has no host part at all).
    if (at >= len || line[at] != '/') return 0;
    i64 written = 0;
    while (at < len) {
        u8 c = (u8)line[at];
        if (c == '%' && at + 2 < len && uri_hex_value((u8)line[at + 1]) >= 0 && uri_hex_value((u8)line[at + 2]) >= 0) {
            c = (u8)(uri_hex_value((u8)line[at + 1]) * 16 + uri_hex_value((u8)line[at + 2]));
            at += 3;
        } else {
            at += 1;  // a '%' without two hex digits stays as it is
        }
        if (c == 0) return 0;  // a 0 byte would split the path list
        out[written++] = (char)c;
    }
    return written;
}

X11PathList x11_decode_uri_list(const char* data, i64 size, Str host_name) {
    X11PathList list = {};
    if (size < 0 || size > 0x7FFFFFF0) return list;
    // Decoding never makes a line longer, so the input size bounds the output.
    list.paths = (char*)os_alloc((u32)size + 2);
    if (!list.paths) return list;
    i64 used = 0;
    i64 at = 0;
    while (at < size) {
        i64 start = at;
        while (at < size && data[at] != '\n') at++;
        i64 end = at;
        if (at < size) at++;  // skip the '\n'
        if (end > start && data[end - 1] == '\r') end--;
        i64 len = end - start;
        if (len == 0 || data[start] == '#') continue;
        i64 written = uri_decode_line(data + start, len, host_name, list.paths + used);
        if (written == 0) continue;
        used += written;
        list.paths[used++] = 0;
        list.count++;
    }
    list.paths[used++] = 0;  // the empty string that ends the list
    list.size = used;
    return list;
}
