// Decoding of dropped text/uri-list data into the drop event's path list.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "os/x11_uri_list.h"

static const Str kHost = {7, "workbox"};

// The decoded paths, checking on the way that the list is well formed: every
// path ends in a 0 byte, one more 0 byte ends the list, and size covers both.
static std::vector<std::string> decode(const std::string& text, Str host = kHost) {
    X11PathList list = x11_decode_uri_list(text.data(), (i64)text.size(), host);
    EXPECT_NE(list.paths, nullptr);
    std::vector<std::string> out;
    if (!list.paths) return out;
    i64 at = 0;
    while (list.paths[at] != 0) {
        std::string path(list.paths + at);
        out.push_back(path);
        at += (i64)path.size() + 1;
    }
    EXPECT_EQ(at + 1, list.size);
    EXPECT_EQ((i32)out.size(), list.count);
    os_free(list.paths);
    return out;
}

TEST(X11UriList, DecodesLocalFileUris) {
    struct Case {
        const char* text;
        std::vector<std::string> paths;
    };
    const Case cases[] = {
        {"file:///tmp/a.txt\r\n", {"/tmp/a.txt"}},
        {"file:///tmp/a.txt", {"/tmp/a.txt"}},  // no line end at all
        {"file:///a\r\nfile:///b\r\n", {"/a", "/b"}},
        {"file:///a\nfile:///b\n", {"/a", "/b"}},  // bare LF from some sources
        {"file://localhost/srv/x", {"/srv/x"}},
        {"file://LocalHost/srv/x", {"/srv/x"}},
        {"file://workbox/home/u/f", {"/home/u/f"}},  // our own host name
        {"FILE:///upper/scheme", {"/upper/scheme"}},
        {"file:/single/slash", {"/single/slash"}},
        {"file:///my%20file%2Ctxt", {"/my file,txt"}},
        {"file:///%e2%82%ac%E2%82%AC", {"/\xe2\x82\xac\xe2\x82\xac"}},  // either hex case
        {"file:///raw%ff%fe", {"/raw\xff\xfe"}},                        // not UTF-8: bytes kept
        {"file:///50%", {"/50%"}},                                      // '%' without digits stays
        {"file:///a%2", {"/a%2"}},
        {"file:///a%zz", {"/a%zz"}},
        {"file:///a%2fb", {"/a/b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(decode(c.text), c.paths);
    }
}

TEST(X11UriList, SkipsCommentsBlankLinesOtherSchemesAndRemoteHosts) {
    std::string text =
        "# a comment\r\n"
        "\r\n"
        "file:///keep/1\r\n"
        "http://example.invalid/x\r\n"
        "trash:///gone\r\n"
        "smb://server/share/f\r\n"
        "file://otherhost/remote\r\n"
        "file://workbox.example/remote\r\n"
        "filex:///not/a/file/uri\r\n"
        "file:relative\r\n"
        "file://\r\n"
        "file:///keep/2\r\n";
    EXPECT_EQ(decode(text), (std::vector<std::string>{"/keep/1", "/keep/2"}));
}

TEST(X11UriList, EmptyOrFileLessInputGivesAnEmptyList) {
    for (const char* text : {"", "\r\n", "# only a comment\r\n", "http://a/b\r\n"}) {
        SCOPED_TRACE(text);
        X11PathList list = x11_decode_uri_list(text, (i64)strlen(text), kHost);
        ASSERT_NE(list.paths, nullptr);
        EXPECT_EQ(list.count, 0);
        EXPECT_EQ(list.size, 1);
        EXPECT_EQ(list.paths[0], 0);
        os_free(list.paths);
    }
}

TEST(X11UriList, UriDecodingToANulByteIsDropped) {
    // A 0 byte inside a path would split it into two names in the list.
    EXPECT_EQ(decode("file:///a%00b\r\nfile:///ok\r\n"), (std::vector<std::string>{"/ok"}));
}

TEST(X11UriList, WithoutAHostNameOnlyEmptyAndLocalhostAreLocal) {
    Str no_host = {0, nullptr};
    EXPECT_EQ(decode("file://workbox/x\r\nfile://localhost/y\r\nfile:///z", no_host),
              (std::vector<std::string>{"/y", "/z"}));
}

TEST(X11UriList, InputWithEmbeddedNulBytesIsBoundedBySize) {
    std::string text("file:///a\0\r\nfile:///b", 21);
    // The 0 byte ends up inside the first line's path, which is then dropped.
    EXPECT_EQ(decode(text), (std::vector<std::string>{"/b"}));
}
