// command_line.h - tarnwick [OPTION]... [FILE]...: the options, and the files
// that become rows at start-up exactly as if they were dropped on the window.
//
// Every option is one line of the table in command_line.cpp (names, code,
// help text); what an option does is a case of the switch on its code.
#pragma once

#include "os/os.h"

enum : u8 {
    CLI_HELP = 1,     // -h, --help: print the usage and exit 0
    CLI_VERSION = 2,  // -V, --version: print the version and exit 0
    CLI_NULL = 3,     // -0, --null: more paths on standard input, each ended by a 0 byte
    CLI_UNDO = 4,     // --undo: open with the last Apply loaded as rows that take it back
    CLI_SCALE = 5,    // --scale N: every pixel drawn as N x N, whatever the screen's DPI
    CLI_RECURSIVE = 6,  // -r, --recursive: a folder brings its whole tree
    CLI_CODE_COUNT = 8,
};

struct CliOption {
    const char* short_name;  // "-0", or null
    const char* long_name;   // "--null"
    u8 code;
    const char* help;  // one line for --help
};

extern const CliOption cli_options[];
extern const i32 cli_option_count;

struct CommandLine {
    u8 given[CLI_CODE_COUNT];  // 1 for every option code that was on the line
    char* paths;               // absolute paths (file:// URIs decoded), each ended by a 0 byte, then ""; null for none
    i64 paths_size;            // bytes in paths, the final "" included
    i64 paths_capacity;        // bytes behind paths
    i32 path_count;
    i32 unusable;            // paths too long to make absolute, URIs of no local file
    i32 too_long;            // of those, the paths longer than a path buffer
    const char* bad_option;  // the first argument that is no option we know, or null
    i32 scale;               // --scale's factor (0: not given)
    u8 bad_scale;            // --scale without a factor from 1 to OS_SCALE_MAX
};

// Reads the arguments (argv[0], the program, is not one of them). The paths of
// standard input are read too when -0 is given. Owns the paths block
// (release with command_line_free).
void command_line_parse(CommandLine* line, i32 argc, const char* const* argv);
void command_line_free(CommandLine* line);

// The paths the program drops at start-up (owned here; app_reset frees them),
// and the count of those it could not use, for the message at start-up.
extern CommandLine startup_command_line;

// Reads the command line before start-up. Prints --help, --version or the
// error for an unknown option and returns the exit status (0 or 2); returns -1
// when the program should start, with the files kept in startup_command_line.
i32 command_line_before_start(i32 argc, const char* const* argv);
// The length of the command line as the system handed it over (set by the
// Windows entry, 0 elsewhere). Windows keeps it below 32,767 characters, and a
// larger selection sent from Explorer starts no program at all: near the
// limit, start-up says so in the window.
extern i64 command_line_system_length;
enum { COMMAND_LINE_SYSTEM_LIMIT = 32767, COMMAND_LINE_NEAR_LIMIT = 30000 };

// Drops the start-up files onto the list (sorted as a drop is) and prints how
// many paths were skipped, if any. Called by start-up once the list exists.
void command_line_drop_files();
