// uri_list.cpp - fuzzes the text/uri-list decoding of dropped files: any bytes.
//
// The result must be a well-formed path list (paths that start with '/', hold
// no 0 byte, one per accepted line, ended by an empty string, no byte written
// past the reported size), and encoding the decoded paths again as file URIs
// must decode to the same list.
#include <stdint.h>

#include <vector>

#include "fuzz/fuzz_support.h"
#include "os/x11_uri_list.h"

static const Str host = {8, "fuzzhost"};

static std::vector<std::string> split_list(const X11PathList& list) {
    std::vector<std::string> paths;
    FUZZ_CHECK(list.paths && list.size >= 1 && list.paths[list.size - 1] == 0);
    i64 at = 0;
    while (at < list.size - 1) {
        std::string p(list.paths + at);
        FUZZ_CHECK(!p.empty() && p[0] == '/');
        paths.push_back(p);
        at += (i64)p.size() + 1;
    }
    FUZZ_CHECK(at == list.size - 1);
    FUZZ_CHECK((i32)paths.size() == list.count);
    return paths;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    X11PathList list = x11_decode_uri_list((const char*)data, (i64)size, host);
    std::vector<std::string> paths = split_list(list);
    FUZZ_CHECK(list.size <= (i64)size + 2);
    size_t lines = 1;
    for (size_t i = 0; i < size; i++) lines += data[i] == '\n';
    FUZZ_CHECK(paths.size() <= lines);
    os_free(list.paths);

    // Every byte percent-encoded, hosts in the three accepted spellings.
    static const char* prefixes[] = {"file://", "FILE://LocalHost", "file://FuzzHost"};
    static const char hex[] = "0123456789ABCDEF";
    std::string again = "# comment\r\n";
    for (size_t i = 0; i < paths.size(); i++) {
        again += prefixes[i % 3];
        for (unsigned char c : paths[i]) {
            if (c == '/') {
                again += '/';
            } else {
                again += '%';
                again += hex[c >> 4];
                again += hex[c & 15];
            }
        }
        again += i % 2 ? "\n" : "\r\n";
    }
    X11PathList round = x11_decode_uri_list(again.data(), (i64)again.size(), host);
    FUZZ_CHECK(split_list(round) == paths);
    os_free(round.paths);
    return 0;
}
