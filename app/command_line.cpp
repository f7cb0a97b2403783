// command_line.cpp - the options table, reading the arguments and the paths of
// standard input, and the files dropped at start-up.
#include "app/command_line.h"

#include <string.h>

#include "rename/entries.h"
#include "rename/messages.h"
#include "rename/format.h"
#include "rename/sort.h"
#include "ui/actions.h"
#include "ui/ui_state.h"

// One line per option. The code says what it does (see command_line_before_start).
const CliOption cli_options[] = {
    {"-0", "--null", CLI_NULL, "read more FILE paths from standard input, each ended by a NUL byte"},
    {"-r", "--recursive", CLI_RECURSIVE, "a FOLDER brings the files of its whole tree, not only its own"},
    {"-h", "--help", CLI_HELP, "show this help and exit"},
    {"-V", "--version", CLI_VERSION, "show the version and exit"},
    {nullptr, "--undo", CLI_UNDO, "open with the last Apply loaded to be taken back (again: the one before)"},
    {nullptr, "--scale", CLI_SCALE, "N: draw every pixel as N x N (1 to 4; by default from the screen's DPI)"},
};
const i32 cli_option_count = (i32)(sizeof cli_options / sizeof cli_options[0]);

CommandLine startup_command_line = {};
i64 command_line_system_length = 0;

// ---------------------------------------------------------------------------
// The path list

static i32 hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A file manager may hand over file:// URIs (a bulk-rename hook does) instead
// of paths: the path they name, percent-decoded, into out. The host may be
// empty or localhost; another machine's file is not ours to rename. Returns
// the length, 0 when text is no file URI, -1 when it is one we cannot use.
static i64 path_of_file_uri(Str text, char* out, i64 cap) {
    static const char scheme[] = "file://";
    if (text.len < 7 || memcmp(text.data, scheme, 7) != 0) return 0;
    i64 at = 7;
    if (text.len - at >= 9 && memcmp(text.data + at, "localhost", 9) == 0) at += 9;
    if (at >= text.len || text.data[at] != '/') return -1;
    // "file:///C:/a.txt" names C:/a.txt on Windows.
    if (text.len - at >= 4 && text.data[at + 2] == ':' && text.data[at + 3] == '/' &&
        ((text.data[at + 1] | 0x20) >= 'a' && (text.data[at + 1] | 0x20) <= 'z'))
        at++;
    i64 n = 0;
    for (; at < text.len; at++) {
        char c = text.data[at];
        if (c == '%') {
            i32 hi = at + 2 < text.len ? hex_value(text.data[at + 1]) : -1;
            i32 lo = hi >= 0 ? hex_value(text.data[at + 2]) : -1;
            if (lo < 0 || (hi == 0 && lo == 0)) return -1;  // a broken escape, or a 0 byte
            c = (char)(hi * 16 + lo);
            at += 2;
        }
        if (n + 1 >= cap) return -1;
        out[n++] = c;
    }
    return n;
}

static bool list_add(CommandLine* line, Str path) {
    if (path.len <= 0) return true;  // an empty piece names nothing: not a path
    static char decoded[OS_PATH_CAPACITY];
    i64 from_uri = path_of_file_uri(path, decoded, sizeof decoded);
    if (from_uri < 0) {
        line->unusable++;
        return true;
    }
    if (from_uri > 0) path = Str{from_uri, decoded};
    char absolute[OS_PATH_CAPACITY];
    i32 n = os_absolute_path(path, absolute, sizeof absolute);
    if (n <= 0) {
        line->unusable++;
        line->too_long += path.len > 0;  // the only way a path cannot be made absolute
        return true;
    }
    i64 need = line->paths_size + n + 1;
    if (!line->paths) need += 1;
    if (need > 0x7FFFFFF0) return false;
    if (!line->paths || need > line->paths_capacity) {
        i64 cap = line->paths_capacity < 4096 ? 4096 : line->paths_capacity;
        while (cap < need) cap *= 2;
        if (cap > 0x7FFFFFF0) cap = 0x7FFFFFF0;
        char* grown = line->paths ? (char*)os_realloc(line->paths, (u32)cap) : (char*)os_alloc((u32)cap);
        if (!grown) return false;
        if (!line->paths) {
            grown[0] = 0;
            line->paths_size = 1;
        }
        line->paths = grown;
        line->paths_capacity = cap;
    }
    // The list ends in one empty string: write over it and end it again.
    char* at = line->paths + line->paths_size - 1;
    memcpy(at, absolute, (size_t)n);
    at[n] = 0;
    at[n + 1] = 0;
    line->paths_size += n + 1;
    line->path_count++;
    return true;
}

// An argument may stand for many files (a pattern on Windows); a
// pattern that matches nothing counts as one path skipped.
static void add_argument(CommandLine* line, Str arg) {
    char* paths = nullptr;
    i32 count = 0;
    // A folder stays a folder: the drop walks it (add_dropped_paths) as it
    // walks a dropped one, its whole tree with -r, its companions kept under
    // their rows; patterns are still the expansion's.
    {
        char buf[OS_PATH_CAPACITY + 1];
        if (arg.len > 0 && arg.len < OS_PATH_CAPACITY) {
            memcpy(buf, arg.data, (size_t)arg.len);
            buf[arg.len] = '/';  // the separator follows a link to a folder
            if (os_path_identity(Str{arg.len + 1, buf}, nullptr) == OS_PATH_FOLDER) {
                if (!list_add(line, arg)) line->unusable++;
                return;
            }
        }
    }
    if (!os_expand_argument(arg, &paths, &count)) {
        if (!list_add(line, arg)) line->unusable++;
        return;
    }
    if (count == 0) line->unusable++;
    for (const char* p = paths; p && *p; p += strlen(p) + 1)
        if (!list_add(line, str_make(p, (i64)strlen(p)))) line->unusable++;
    if (paths) os_free(paths);
}

// Paths on standard input, each ended by a 0 byte (the last one may lack it).
static void read_null_separated(CommandLine* line) {
    static char piece[OS_PATH_CAPACITY + 1];
    i64 piece_len = 0;
    bool too_long = false;
    char chunk[65536];
    for (;;) {
        i64 got = os_read_stdin(chunk, sizeof chunk);
        if (got <= 0) break;
        for (i64 i = 0; i < got; i++) {
            if (chunk[i] != 0) {
                if (piece_len < OS_PATH_CAPACITY) piece[piece_len++] = chunk[i];
                else too_long = true;
                continue;
            }
            // A path longer than any path buffer is never cut to fit.
            if (too_long) line->unusable++, line->too_long++;
            else if (!list_add(line, Str{piece_len, piece})) line->unusable++;
            piece_len = 0;
            too_long = false;
        }
    }
    if (too_long) line->unusable++, line->too_long++;
    else if (piece_len > 0 && !list_add(line, Str{piece_len, piece})) line->unusable++;
}

// ---------------------------------------------------------------------------
// Parsing

static const CliOption* find_option(const char* arg) {
    for (i32 i = 0; i < cli_option_count; i++) {
        const CliOption& o = cli_options[i];
        if ((o.short_name && strcmp(arg, o.short_name) == 0) || strcmp(arg, o.long_name) == 0) return &o;
    }
    return nullptr;
}

void command_line_parse(CommandLine* line, i32 argc, const char* const* argv) {
    memset(line, 0, sizeof *line);
    bool options_end = false;
    for (i32 i = 1; i < argc; i++) {
        const char* arg = argv[i];
        if (!arg) continue;
        // "-" alone is a file name, as for most tools that take files.
        if (!options_end && arg[0] == '-' && arg[1] != 0) {
            if (strcmp(arg, "--") == 0) {
                options_end = true;
                continue;
            }
            // "--scale N" and "--scale=N": the one option with a value.
            if (strncmp(arg, "--scale=", 8) == 0 || strcmp(arg, "--scale") == 0) {
                const char* value = arg[7] == '=' ? arg + 8 : i + 1 < argc ? argv[++i] : "";
                line->given[CLI_SCALE] = 1;
                line->scale =
                    value && value[0] >= '1' && value[0] <= '0' + OS_SCALE_MAX && value[1] == 0 ? value[0] - '0' : 0;
                if (line->scale == 0) line->bad_scale = 1;
                continue;
            }
            const CliOption* o = find_option(arg);
            if (!o) {
                if (!line->bad_option) line->bad_option = arg;
                continue;
            }
            line->given[o->code] = 1;
            continue;
        }
        add_argument(line, str_make(arg, (i64)strlen(arg)));
    }
    // Standard input is read only when the program is going to use the paths.
    if (line->given[CLI_NULL] && !line->bad_option && !line->bad_scale && !line->given[CLI_HELP] &&
        !line->given[CLI_VERSION])
        read_null_separated(line);
}

void command_line_free(CommandLine* line) {
    if (line->paths) os_free(line->paths);
    memset(line, 0, sizeof *line);
}

// ---------------------------------------------------------------------------
// Start-up

static void print_help() {
    os_print(
        "Usage: tarnwick [OPTION]... [FILE]...\n"
        "Rename many files at once. Each FILE becomes a row, as if dropped on the window.\n\n");
    for (i32 i = 0; i < cli_option_count; i++) {
        const CliOption& o = cli_options[i];
        if (o.short_name) os_print("  %s, %-12s %s\n", o.short_name, o.long_name, o.help);
        else os_print("      %-12s %s\n", o.long_name, o.help);
    }
    os_print("  %-16s %s\n\n", "--", "end of the options: every later argument is a FILE");
    os_print("Example: find . -name '*.jpg' -print0 | tarnwick -0\n");
}

i32 command_line_before_start(i32 argc, const char* const* argv) {
    command_line_free(&startup_command_line);
    CommandLine* line = &startup_command_line;
    command_line_parse(line, argc, argv);
    if (line->bad_option) {
        const char* bad = line->bad_option;
        i64 len = (i64)strlen(bad);
        if (len > 200) len = 200;
        static const char before[] = "tarnwick: unknown option ";
        static const char after[] = " (see tarnwick --help)\n";
        // Escaped: an argument must not drive the terminal.
        char escaped[200 * 4 + 1];
        i32 shown = format_escaped(escaped, sizeof escaped, Str{len, bad});
        os_write_stderr((i64)sizeof before - 1, before);
        os_write_stderr(shown, escaped);
        os_write_stderr((i64)sizeof after - 1, after);
        command_line_free(line);
        return 2;
    }
    if (line->bad_scale) {
        static const char text[] = "tarnwick: --scale takes a factor from 1 to 4 (see tarnwick --help)\n";
        os_write_stderr((i64)sizeof text - 1, text);
        command_line_free(line);
        return 2;
    }
    for (u8 code = 1; code < CLI_CODE_COUNT; code++) {
        if (!line->given[code]) continue;
        switch (code) {
        case CLI_HELP:
            print_help();
            command_line_free(line);
            return 0;
        case CLI_VERSION:
            os_print("tarnwick %s\n", TARNWICK_VERSION);
            command_line_free(line);
            return 0;
        case CLI_SCALE:
            os_set_scale(line->scale);  // before the window exists
            break;
        default:
            break;  // CLI_NULL was read with the arguments, CLI_RECURSIVE is read by the drop
        }
    }
    return -1;
}

void command_line_drop_files() {
    CommandLine* line = &startup_command_line;
    i64 skipped = line->unusable, too_long = line->too_long;
    if (line->paths) {
        skipped += drop_files(line->paths, line->given[CLI_RECURSIVE]).skipped;
        too_long += drop_too_long;
    }
    // The true reason for each: too long a path is not "not a regular file".
    char text[160];
    i32 len = 0;
    if (too_long > 0)
        len += format_bounded(text + len, (i32)sizeof text - len, "skipped %lld %s longer than %i bytes",
                              (long long)too_long, too_long == 1 ? "path" : "paths", OS_PATH_CAPACITY - 1);
    if (skipped > too_long)
        len += format_bounded(
            text + len, (i32)sizeof text - len, "%sskipped %lld %s", len ? "; " : "", (long long)(skipped - too_long),
            skipped - too_long == 1 ? "path that is not a regular file" : "paths that are not regular files");
    if (len > 0) {
        os_print("tarnwick: %s\n", text);
        message_postf(MESSAGE_WARNING, "S%s", text + 1);
    }
    if (command_line_system_length >= COMMAND_LINE_NEAR_LIMIT) {
        static const char near_limit[] = "Near Windows' command-line limit: drop further files here";
        message_post(MESSAGE_WARNING, str_make(near_limit, (i64)sizeof near_limit - 1));
    }
    command_line_free(line);
}
