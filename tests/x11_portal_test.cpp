// The desktop's file chooser on Linux: the portal's conversation against a
// small fake portal on a private session bus, and the answer of the dialog
// programs. Needs dbus-daemon (Debian's dbus-daemon package).
#include <gtest/gtest.h>

#include <dbus/dbus.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "os/x11_portal.h"
#include "tests/test_support.h"

// Checks the file chooser against a real D-Bus daemon and the splitting of a dialog program's
// answer on plain strings. PrivateBus starts the daemon and points the environment at it,
// FakePortal serves the chooser's name from its own thread and connection, and the test thread
// makes the blocking call. The test fills the fake's answer before start() and reads what the fake
// recorded after the call returns. The bus has to be declared before the portal, so that the
// portal's thread is joined before the daemon ends.
extern char** environ;

namespace {

// The list is a run of NUL-terminated strings closed by an empty one: "/a\0/b\0\0" gives two
// entries, and a null pointer gives none.
std::vector<std::string> paths_of(const X11PathList& list) {
    std::vector<std::string> out;
    for (const char* p = list.paths; p && *p; p += strlen(p) + 1) out.push_back(p);
    return out;
}

// A dbus-daemon of the test's own, its address in DBUS_SESSION_BUS_ADDRESS
// while it lives (the old value comes back after).
struct PrivateBus {
    // Stays at -1 unless the spawn succeeded. The destructor signals only a positive pid, because
    // kill(-1) would reach every process the user may signal.
    pid_t pid = -1;
    std::string address;
    std::string old_address;
    // Tells a variable that was unset from one that was set but empty, so the destructor restores
    // exactly what was there.
    bool had_old = false;
    TempDir dir;

    PrivateBus() {
        if (const char* old = getenv("DBUS_SESSION_BUS_ADDRESS")) {
            had_old = true;
            old_address = old;
        }
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The daemon's standard output becomes the pipe, which is where --print-address=1 writes
        // the address.
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string listen = "--address=unix:dir=" + dir.path;
        // With --nofork the spawned pid stays the daemon's own, so the destructor's kill and
        // waitpid reach it.
        const char* argv[] = {"dbus-daemon", "--session", "--nofork", "--print-address=1", listen.c_str(), nullptr};
        if (posix_spawnp(&pid, "dbus-daemon", &actions, nullptr, (char* const*)argv, environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent's copy of the write end must go before reading: while it is open, a daemon
        // that exits without printing would leave the read below waiting forever.
        close(out[1]);
        // Read byte by byte up to the newline. A failed start leaves the address empty, which the
        // tests assert against.
        char c;
        while (pid > 0 && read(out[0], &c, 1) == 1 && c != '\n') address.push_back(c);
        close(out[0]);
        if (!address.empty()) setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    }
    ~PrivateBus() {
        if (had_old) setenv("DBUS_SESSION_BUS_ADDRESS", old_address.c_str(), 1);
        else unsetenv("DBUS_SESSION_BUS_ADDRESS");
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status;
            waitpid(pid, &status, 0);
        }
    }
};

// The portal's side of FileChooser.OpenFile, as the desktop's portal answers
// it: the request's handle from the caller's name and token, then Response.
struct FakePortal {
    u32 response = 0;
    std::vector<std::string> uris;
    bool answer = true;  // false: take the call, never answer the user's part
    std::string parent, title, token;
    bool multiple = false;
    // Shared between the two threads while the portal runs; ready is also set when connecting
    // fails, so that start() does not spin forever.
    std::atomic<bool> ready{false}, quit{false};
    std::thread thread;

    void start(const std::string& address) {
        // The address is captured by value because the thread outlives this call. Waiting for
        // ready means the bus name has been requested before the test calls the chooser.
        thread = std::thread([this, address] { serve(address); });
        while (!ready) usleep(1000);
    }
    // The serving loop notices quit after at most about 50 ms of idle waiting. A portal that was
    // never started has no thread to join.
    ~FakePortal() {
        quit = true;
        if (thread.joinable()) thread.join();
    }

    void serve(const std::string& address) {
        DBusError error;
        dbus_error_init(&error);
        // A private connection is not shared with other libdbus users in this process, and it must
        // be closed explicitly before its last reference is dropped.
        DBusConnection* c = dbus_connection_open_private(address.c_str(), &error);
        if (!c || !dbus_bus_register(c, &error)) {
            ready = true;
            return;
        }
        dbus_bus_request_name(c, "org.freedesktop.portal.Desktop", DBUS_NAME_FLAG_DO_NOT_QUEUE, &error);
        ready = true;
        while (!quit && dbus_connection_read_write(c, 50)) {
            while (DBusMessage* m = dbus_connection_pop_message(c)) {
                if (dbus_message_is_method_call(m, "org.freedesktop.portal.FileChooser", "OpenFile")) open_file(c, m);
                dbus_message_unref(m);
            }
        }
        dbus_connection_close(c);
        dbus_connection_unref(c);
    }

    // Reads the arguments in their order: parent window, title, options. The strings read belong
    // to the message, so they are copied before serve() releases it.
    void open_file(DBusConnection* c, DBusMessage* m) {
        DBusMessageIter it, dict;
        const char* s = nullptr;
        dbus_message_iter_init(m, &it);
        dbus_message_iter_get_basic(&it, &s);
        parent = s;
        dbus_message_iter_next(&it);
        dbus_message_iter_get_basic(&it, &s);
        title = s;
        dbus_message_iter_next(&it);
        dbus_message_iter_recurse(&it, &dict);
        // Each option is a key with a variant, hence two levels of recursion to reach the value.
        // Unknown keys are skipped.
        for (; dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&dict)) {
            DBusMessageIter entry, value;
            const char* key = nullptr;
            dbus_message_iter_recurse(&dict, &entry);
            dbus_message_iter_get_basic(&entry, &key);
            dbus_message_iter_next(&entry);
            dbus_message_iter_recurse(&entry, &value);
            if (strcmp(key, "handle_token") == 0) {
                dbus_message_iter_get_basic(&value, &s);
                token = s;
            } else if (strcmp(key, "multiple") == 0) {
                dbus_bool_t b = FALSE;
                dbus_message_iter_get_basic(&value, &b);
                multiple = b != 0;
            }
        }
        // The + 1 skips the leading colon of the unique name: ":1.7" becomes "1_7", so the path
        // ends in "/1_7/" and the token.
        std::string sender = dbus_message_get_sender(m) + 1;
        for (char& ch : sender)
            if (ch == '.') ch = '_';
        const std::string path = "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
        DBusMessage* reply = dbus_message_new_method_return(m);
        const char* p = path.c_str();
        dbus_message_append_args(reply, DBUS_TYPE_OBJECT_PATH, &p, DBUS_TYPE_INVALID);
        // Sent before the signal on the same connection, so the caller receives the request's
        // handle ahead of the Response.
        dbus_connection_send(c, reply, nullptr);
        dbus_message_unref(reply);
        if (!answer) return;
        DBusMessage* signal = dbus_message_new_signal(path.c_str(), "org.freedesktop.portal.Request", "Response");
        DBusMessageIter args, results, entry, variant, list;
        dbus_message_iter_init_append(signal, &args);
        // The body is the response code, then a dictionary whose "uris" entry holds a variant with
        // a string array. Containers are closed in the reverse order of opening.
        dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &response);
        dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &results);
        dbus_message_iter_open_container(&results, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
        const char* key = "uris";
        dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
        dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "as", &variant);
        dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "s", &list);
        for (const std::string& u : uris) {
            const char* text = u.c_str();
            dbus_message_iter_append_basic(&list, DBUS_TYPE_STRING, &text);
        }
        dbus_message_iter_close_container(&variant, &list);
        dbus_message_iter_close_container(&entry, &variant);
        dbus_message_iter_close_container(&results, &entry);
        dbus_message_iter_close_container(&args, &results);
        dbus_connection_send(c, signal, nullptr);
        dbus_connection_flush(c);
        dbus_message_unref(signal);
    }
};

TEST(X11Portal, TheChooserAnswersThroughThePortal) {
    struct Case {
        const char* why;
        bool portal;
        u32 response;
        std::vector<std::string> uris;
        u8 result;
        std::vector<std::string> paths;
    };
    // Of the first case's eight URIs three survive: "a%20b.txt" becomes "a b.txt", localhost
    // counts as local, and %C3%A9 becomes two UTF-8 bytes. The cancelled case still sends a URI,
    // to show that the response code decides.
    const Case cases[] = {
        {"chosen: only local file URIs, decoded strictly",
         true,
         0,
         {"file:///tmp/a%20b.txt", "file://localhost/tmp/c.txt", "https://example.org/x.txt", "file:///tmp/bad%zz",
          "file:///tmp/zero%00byte", "file://elsewhere/tmp/d.txt", "file:///tmp/line\nbreak", "file:///tmp/%C3%A9.txt"},
         X11_CHOOSER_CHOSEN,
         {"/tmp/a b.txt", "/tmp/c.txt", "/tmp/\xC3\xA9.txt"}},
        {"cancelled by the user", true, 1, {"file:///tmp/a.txt"}, X11_CHOOSER_CANCELLED, {}},
        {"ended otherwise", true, 2, {}, X11_CHOOSER_CANCELLED, {}},
        {"no portal on the bus", false, 0, {}, X11_CHOOSER_NO_ANSWER, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A new daemon for each case; in the last one it runs with nobody owning the portal's
        // name.
        PrivateBus bus;
        ASSERT_FALSE(bus.address.empty()) << "dbus-daemon did not start";
        FakePortal portal;
        portal.response = c.response;
        portal.uris = c.uris;
        if (c.portal) portal.start(bus.address);
        X11PathList out = {nullptr, 0, 0};
        EXPECT_EQ(x11_portal_open_files("x11:1a00007", "Add files to rename", &out, nullptr), c.result);
        EXPECT_EQ(paths_of(out), c.paths);
        EXPECT_EQ(out.count, (i32)c.paths.size());
        if (c.portal) {
            EXPECT_EQ(portal.parent, "x11:1a00007");
            EXPECT_EQ(portal.title, "Add files to rename");
            EXPECT_TRUE(portal.multiple) << "many files at once";
        }
        // The caller owns the returned block; it may still be null when no path was chosen.
        if (out.paths) os_free(out.paths);
    }
}

// A portal that never gives the user's answer: the caller's stop ends the wait.
TEST(X11Portal, TheWaitForTheUserEndsWhenStopped) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address.empty());
    FakePortal portal;
    portal.answer = false;
    portal.start(bus.address);
    // Written by the stopper thread while the chooser call blocks on this one.
    volatile u8 stop = 0;
    std::thread stopper([&] {
        usleep(300 * 1000);
        stop = 1;
    });
    X11PathList out = {nullptr, 0, 0};
    EXPECT_EQ(x11_portal_open_files("", "t", &out, &stop), X11_CHOOSER_CANCELLED) << "the portal had the request";
    // The thread refers to the local stop flag, so it must end before the test returns.
    stopper.join();
    EXPECT_EQ(out.count, 0);
}

TEST(X11Portal, TheDialogProgramsAnswerIsSplitIntoPaths) {
    struct Case {
        const char* text;
        const char* separator;
        std::vector<std::string> paths;
    };
    // In "/a/b.txt///c/d e.txt" the first two slashes are the separator and the third begins the
    // next absolute path. A newline inside a name stays when the separator is "//"; only the final
    // one is dropped. Text that is not an absolute path yields nothing.
    const Case cases[] = {
        {"/a/b.txt\n", "//", {"/a/b.txt"}},
        {"/a/b.txt///c/d e.txt\n", "//", {"/a/b.txt", "/c/d e.txt"}},
        {"/a/with|bar and\nnewline.txt///c.txt\n", "//", {"/a/with|bar and\nnewline.txt", "/c.txt"}},
        {"/a.txt\n/b.txt\n", "\n", {"/a.txt", "/b.txt"}},
        {"relative.txt\n", "\n", {}},
        {"\n", "//", {}},
        {"", "//", {}},
    };
    for (const Case& c : cases) {
        X11PathList out = x11_split_dialog_answer(c.text, (i64)strlen(c.text), c.separator);
        EXPECT_EQ(paths_of(out), c.paths) << c.text;
        EXPECT_EQ(out.count, (i32)c.paths.size());
        if (out.paths) os_free(out.paths);
    }
}

}  // namespace
