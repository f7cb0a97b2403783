// x11_portal.cpp - the file chooser of the desktop over D-Bus (libdbus), and
// the dialog programs where no portal answers.
//
// The portal's conversation: subscribe to the Response signal of the request
// object the call will create (its path is known before the call from our
// unique name and a token we choose, so no answer can be missed), call
// OpenFile, then wait for Response (0 chosen, 1 cancelled, 2 ended otherwise)
// and read "uris" from its results.
#include "os/x11_portal.h"

#include <dbus/dbus.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

static const char PORTAL_NAME[] = "org.freedesktop.portal.Desktop";
static const char PORTAL_PATH[] = "/org/freedesktop/portal/desktop";
static const char CHOOSER_INTERFACE[] = "org.freedesktop.portal.FileChooser";
static const char REQUEST_INTERFACE[] = "org.freedesktop.portal.Request";

// Appends {key: variant} to an a{sv} being written.
static void add_option(DBusMessageIter* dict, const char* key, int type, const void* value) {
    DBusMessageIter entry, variant;
    const char signature[2] = {(char)type, 0};
    dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &variant);
    dbus_message_iter_append_basic(&variant, type, value);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(dict, &entry);
}

static bool is_hex(char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }

// A portal's URI is a well-formed one: every '%' starts an escape of two hex
// digits, and no line break could make it pass for two lines.
static bool uri_is_strict(const char* uri) {
    for (const char* c = uri; *c; c++) {
        if (*c == '\r' || *c == '\n') return false;
        if (*c == '%' && !(is_hex(c[1]) && is_hex(c[2]))) return false;
    }
    return true;
}

// The URIs of the Response's results that are strict, as one text/uri-list
// (one per line), for the decoder every drop goes through.
static void read_uris(DBusMessageIter* results, char** text, i64* size) {
    i64 cap = 0;
    *text = nullptr;
    *size = 0;
    if (dbus_message_iter_get_arg_type(results) != DBUS_TYPE_ARRAY) return;
    DBusMessageIter dict;
    dbus_message_iter_recurse(results, &dict);
    for (; dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&dict)) {
        DBusMessageIter entry, variant, uris;
        dbus_message_iter_recurse(&dict, &entry);
        const char* key = nullptr;
        if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_STRING) continue;
        dbus_message_iter_get_basic(&entry, &key);
        if (strcmp(key, "uris") != 0 || !dbus_message_iter_next(&entry)) continue;
        if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_VARIANT) continue;
        dbus_message_iter_recurse(&entry, &variant);
        if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_ARRAY) continue;
        dbus_message_iter_recurse(&variant, &uris);
        for (; dbus_message_iter_get_arg_type(&uris) == DBUS_TYPE_STRING; dbus_message_iter_next(&uris)) {
            const char* uri = nullptr;
            dbus_message_iter_get_basic(&uris, &uri);
            const i64 n = (i64)strlen(uri);
            if (!uri_is_strict(uri)) continue;
            if (*size + n + 2 > cap) {
                i64 grown = cap < 4096 ? 4096 : cap;
                while (grown < *size + n + 2) grown *= 2;
                if (grown > 0x7FFFFFF0) return;
                char* block = *text ? (char*)os_realloc(*text, (u32)grown) : (char*)os_alloc((u32)grown);
                if (!block) return;
                *text = block;
                cap = grown;
            }
            memcpy(*text + *size, uri, (size_t)n);
            (*text)[*size + n] = '\n';
            *size += n + 1;
        }
    }
}

u8 x11_portal_open_files(const char* parent, const char* title, X11PathList* out, const volatile u8* stop) {
    *out = X11PathList{nullptr, 0, 0};
    DBusError error;
    dbus_error_init(&error);
    // The bus the environment names now (libdbus would keep the first it read).
    const char* address = getenv("DBUS_SESSION_BUS_ADDRESS");
    DBusConnection* bus = nullptr;
    if (address && *address) {
        bus = dbus_connection_open_private(address, &error);
        if (bus && !dbus_bus_register(bus, &error)) {
            dbus_connection_close(bus);
            dbus_connection_unref(bus);
            bus = nullptr;
        }
    } else {
        bus = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
    }
    if (!bus) {
        dbus_error_free(&error);
        return X11_CHOOSER_NO_ANSWER;
    }
    dbus_connection_set_exit_on_disconnect(bus, FALSE);
    // The request's path: our unique name without its ':' and with '_' for
    // '.', and a token of our own.
    char token[48], path[256], rule[512];
    snprintf(token, sizeof token, "tarnwick%d_%llu", (int)getpid(), (unsigned long long)os_get_ticks());
    const char* unique = dbus_bus_get_unique_name(bus);
    i32 n = snprintf(path, sizeof path, "%s/request/", PORTAL_PATH);
    for (const char* c = unique && unique[0] == ':' ? unique + 1 : ""; *c && n < (i32)sizeof path - 1; c++)
        path[n++] = *c == '.' ? '_' : *c;
    snprintf(path + n, sizeof path - (size_t)n, "/%s", token);
    snprintf(rule, sizeof rule, "type='signal',interface='%s',member='Response',path='%s'", REQUEST_INTERFACE, path);
    dbus_bus_add_match(bus, rule, &error);

    u8 result = X11_CHOOSER_NO_ANSWER;
    char handle[256];
    handle[0] = 0;
    DBusMessage* call = dbus_message_new_method_call(PORTAL_NAME, PORTAL_PATH, CHOOSER_INTERFACE, "OpenFile");
    if (call && !dbus_error_is_set(&error)) {
        DBusMessageIter args, options;
        dbus_message_iter_init_append(call, &args);
        dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &parent);
        dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &title);
        dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &options);
        const char* token_text = token;
        const dbus_bool_t yes = TRUE;
        add_option(&options, "handle_token", DBUS_TYPE_STRING, &token_text);
        add_option(&options, "multiple", DBUS_TYPE_BOOLEAN, &yes);
        dbus_message_iter_close_container(&args, &options);
        // A portal starts on demand; a few seconds for it to answer the call
        // (not the user: that answer comes as the signal).
        DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, 25000, &error);
        const char* got = nullptr;
        if (reply && dbus_message_get_args(reply, &error, DBUS_TYPE_OBJECT_PATH, &got, DBUS_TYPE_INVALID) && got &&
            strlen(got) < sizeof handle) {
            strcpy(handle, got);
            // The portal has the request: from here an end without its answer
            // (stopped, the portal gone) is no choice, and no other dialog opens.
            result = X11_CHOOSER_CANCELLED;
            // An older portal makes a path of its own: listen there too.
            if (strcmp(handle, path) != 0) {
                snprintf(rule, sizeof rule, "type='signal',interface='%s',member='Response',path='%s'",
                         REQUEST_INTERFACE, handle);
                dbus_bus_add_match(bus, rule, nullptr);
            }
        }
        if (reply) dbus_message_unref(reply);
    }
    if (call) dbus_message_unref(call);
    dbus_error_free(&error);

    // The user's answer, however long it takes; the connection's end or the
    // caller's stop ends the wait.
    while (handle[0] && !(stop && *stop) && dbus_connection_read_write(bus, 200)) {
        bool done = false;
        while (DBusMessage* m = dbus_connection_pop_message(bus)) {
            if (!done && dbus_message_is_signal(m, REQUEST_INTERFACE, "Response") && dbus_message_get_path(m) &&
                (strcmp(dbus_message_get_path(m), handle) == 0 || strcmp(dbus_message_get_path(m), path) == 0)) {
                DBusMessageIter it;
                dbus_uint32_t response = 2;
                if (dbus_message_iter_init(m, &it) && dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_UINT32) {
                    dbus_message_iter_get_basic(&it, &response);
                    dbus_message_iter_next(&it);
                }
                if (response == 0) {
                    char* text = nullptr;
                    i64 size = 0;
                    read_uris(&it, &text, &size);
                    *out = x11_decode_uri_list(text ? text : "", size, Str{0, nullptr});
                    if (text) os_free(text);
                    result = X11_CHOOSER_CHOSEN;
                } else {
                    result = X11_CHOOSER_CANCELLED;
                }
                done = true;
            }
            dbus_message_unref(m);
        }
        if (done) break;
    }
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    return result;
}

// ---------------------------------------------------------------------------
// The dialog programs

X11PathList x11_split_dialog_answer(const char* text, i64 size, const char* separator) {
    X11PathList out = {nullptr, 0, 0};
    // One path per piece: text with the final newline taken off, cut at each separator.
    if (size > 0 && text[size - 1] == '\n') size--;
    out.paths = (char*)os_alloc((u32)(size + 2));
    if (!out.paths) return out;
    const i64 sep = (i64)strlen(separator);
    i64 at = 0, start = 0;
    for (i64 i = 0; i <= size; i++) {
        const bool end = i == size || (i + sep <= size && memcmp(text + i, separator, (size_t)sep) == 0);
        if (!end) continue;
        const i64 n = i - start;
        // Only absolute paths without a 0 byte: anything else is not a file we were given.
        if (n > 0 && text[start] == '/' && !memchr(text + start, 0, (size_t)n)) {
            memcpy(out.paths + at, text + start, (size_t)n);
            at += n;
            out.paths[at++] = 0;
            out.count++;
        }
        start = i + sep;
        i = start - 1;
    }
    out.paths[at++] = 0;
    out.size = at;
    return out;
}

// Runs argv[0] from PATH without a shell and reads its standard output.
// Returns its exit status, -1 when it could not start.
static int run_dialog(char* const argv[], char** text, i64* size) {
    *text = nullptr;
    *size = 0;
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    pid_t pid = -1;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    if (started != 0) {
        close(pipe_fds[0]);
        return -1;
    }
    i64 cap = 0;
    char chunk[4096];
    for (;;) {
        ssize_t got = read(pipe_fds[0], chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        if (*size + got + 1 > cap) {
            i64 grown = cap < 8192 ? 8192 : cap * 2;
            while (grown < *size + got + 1) grown *= 2;
            char* block = grown <= 0x7FFFFFF0
                              ? (*text ? (char*)os_realloc(*text, (u32)grown) : (char*)os_alloc((u32)grown))
                              : nullptr;
            if (!block) break;
            *text = block;
            cap = grown;
        }
        memcpy(*text + *size, chunk, (size_t)got);
        *size += got;
    }
    close(pipe_fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

u8 x11_dialog_open_files(const char* title, X11PathList* out) {
    *out = X11PathList{nullptr, 0, 0};
    char zenity[] = "zenity", file_selection[] = "--file-selection", multiple[] = "--multiple";
    char separator[] = "--separator=//";
    char title_option[300];
    snprintf(title_option, sizeof title_option, "--title=%s", title);
    char* zenity_argv[] = {zenity, file_selection, multiple, separator, title_option, nullptr};
    char kdialog[] = "kdialog", get[] = "--getopenfilename", separate[] = "--separate-output", home[] = ".";
    char kdialog_title[] = "--title";
    char title_copy[256];
    snprintf(title_copy, sizeof title_copy, "%s", title);
    char* kdialog_argv[] = {kdialog, kdialog_title, title_copy, get, home, multiple, separate, nullptr};
    struct Program {
        char* const* argv;
        const char* separator;
    } programs[] = {{zenity_argv, "//"}, {kdialog_argv, "\n"}};
    for (const Program& p : programs) {
        char* text = nullptr;
        i64 size = 0;
        const int status = run_dialog(p.argv, &text, &size);
        // 0: chosen, 1: cancelled (both programs); anything else (not there,
        // no display for it) leaves it to the next.
        if (status == 0) *out = x11_split_dialog_answer(text ? text : "", size, p.separator);
        if (text) os_free(text);
        if (status == 0) return X11_CHOOSER_CHOSEN;
        if (status == 1) return X11_CHOOSER_CANCELLED;
    }
    return X11_CHOOSER_NO_ANSWER;
}
