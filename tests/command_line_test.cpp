// The command line: options from the table, files that become rows exactly as
// a drop makes them, paths on standard input, and the early exits.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "app/command_line.h"
#include "rename/messages.h"
#include "rename/sort.h"
#include "tests/session_support.h"

namespace {

// The list is one block of names, each ended by a 0 byte, with an empty name marking the end:
// "/a", 0, "/b", 0, 0 gives two paths. An empty path could not be stored this way, since the walk
// would stop there. A null list counts as no paths.
std::vector<std::string> paths_of(const CommandLine& line) {
    std::vector<std::string> out;
    if (!line.paths) return out;
    for (const char* p = line.paths; *p; p += strlen(p) + 1) out.push_back(p);
    return out;
}

std::string current_folder() {
    char buf[OS_PATH_CAPACITY];
    i32 n = os_absolute_path(str_make("x", 1), buf, sizeof buf);
    return n > 0 ? std::string(buf, (size_t)n - 1) : std::string("<none>");
}

// "/" on Linux, the current drive's root ("C:/") on Windows.
std::string root() {
    char buf[OS_PATH_CAPACITY];
    i32 n = os_absolute_path(str_make("/", 1), buf, sizeof buf);
    // Nothing is cut here, unlike in current_folder: the root is the folder itself and already
    // ends in its slash.
    return n > 0 ? std::string(buf, (size_t)n) : std::string("<none>");
}

// One line per row, the full old path, a bar and the new name, so a single string comparison
// covers the number of rows, their order and both names.
std::string rows_dump() {
    std::string s;
    for (i32 i = 0; i < entry_list.count; i++) {
        const FileEntry& e = entry_list.items[i];
        s += from_buf(entry_folder(e).path) + from_buf(e.current_name) + "|" + from_buf(e.new_name) + "\n";
    }
    return s;
}

}  // namespace

// Each case is parsed alone and checked on four results: the options seen, the paths in order,
// their count and the option that was refused. Unknown options do not stop the parse: "--nope x
// -q" still yields the file x, and of the two bad options the first is the one kept.
TEST(CommandLine, OptionsFilesAndTheEndOfOptions) {
    const std::string here = current_folder();
    // Built from root() so that the path is absolute on both systems and has to come back
    // unchanged.
    const std::string abs = root() + "abs/b.txt";
    struct Case {
        std::vector<const char*> args;
        std::vector<u8> given;
        std::vector<std::string> paths;
        const char* bad;
    } cases[] = {
        {{}, {}, {}, nullptr},
        {{"--help"}, {CLI_HELP}, {}, nullptr},
        {{"-h", "-V"}, {CLI_HELP, CLI_VERSION}, {}, nullptr},
        {{"a.txt", "--version", abs.c_str()}, {CLI_VERSION}, {here + "a.txt", abs}, nullptr},
        {{"--", "--help", "-0"}, {}, {here + "--help", here + "-0"}, nullptr},
        {{"-", "./c"}, {}, {here + "-", here + "c"}, nullptr},
        {{"--nope", "x", "-q"}, {}, {here + "x"}, "--nope"},
        {{"-0x"}, {}, {}, "-0x"},
        {{"--undo", "f"}, {CLI_UNDO}, {here + "f"}, nullptr},
        {{"-u"}, {}, {}, "-u"},  // --undo has no short name
        {{"", "a"}, {}, {here + "a"}, nullptr},
    };
    for (const Case& c : cases) {
        // The program's own name takes the first place, as in main, and must not turn up among the
        // paths.
        std::vector<const char*> argv = {"tarnwick"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string trace;
        for (const char* a : c.args) trace += std::string(a) + " ";
        SCOPED_TRACE(trace);
        CommandLine line;
        command_line_parse(&line, (i32)argv.size(), argv.data());
        // Goes through all the codes, not just the expected ones, so an option that sets a second
        // flag by mistake fails too. Code 0 is left out.
        for (u8 code = 1; code < CLI_CODE_COUNT; code++) {
            bool want = false;
            for (u8 g : c.given) want = want || g == code;
            EXPECT_EQ(line.given[code], want ? 1 : 0) << (int)code;
        }
        EXPECT_EQ(paths_of(line), c.paths);
        EXPECT_EQ(line.path_count, (i32)c.paths.size());
        if (c.bad) EXPECT_STREQ(line.bad_option, c.bad);
        else EXPECT_EQ(line.bad_option, nullptr);
        // paths_of has copied the names by now; the list inside the line must not be read after
        // this.
        command_line_free(&line);
    }
}

TEST(CommandLine, EveryOptionInTheTableIsFoundByBothNames) {
    for (i32 i = 0; i < cli_option_count; i++) {
        const CliOption& o = cli_options[i];
        // The code is used as an index into given below, so a table entry out of range has to end
        // the test before that read.
        ASSERT_LT(o.code, CLI_CODE_COUNT);
        for (const char* name : {o.short_name, o.long_name}) {
            // An option may have only one name, as --undo does.
            if (!name) continue;
            if (o.code == CLI_NULL) continue;  // reads standard input
            const char* argv[] = {"tarnwick", name};
            CommandLine line;
            command_line_parse(&line, 2, argv);
            EXPECT_EQ(line.given[o.code], 1) << name;
            EXPECT_EQ(line.bad_option, nullptr) << name;
            command_line_free(&line);
        }
    }
}

// --scale takes its factor as the next argument or after '='; anything but a
// whole factor from 1 to 4 is refused, and the factor is never a file.
TEST(CommandLine, ScaleTakesAFactor) {
    const std::string here = current_folder();
    struct Case {
        std::vector<const char*> args;
        // 0 means that no factor was accepted. That happens both for a refused one and when the
        // option was not given at all, so the next field tells the two apart.
        i32 scale;
        u8 bad;
        // A refused factor is used up as well: "--scale 5" leaves no file named 5. After "--" both
        // words are plain files.
        std::vector<std::string> paths;
    } cases[] = {
        {{"--scale", "2", "a"}, 2, 0, {here + "a"}},
        {{"--scale=3"}, 3, 0, {}},
        {{"a", "--scale", "1"}, 1, 0, {here + "a"}},
        {{"--scale", "4"}, 4, 0, {}},
        {{"--scale", "5"}, 0, 1, {}},
        {{"--scale", "0"}, 0, 1, {}},
        {{"--scale", "2x"}, 0, 1, {}},
        {{"--scale=1.5"}, 0, 1, {}},
        {{"--scale"}, 0, 1, {}},
        {{"--", "--scale", "2"}, 0, 0, {here + "--scale", here + "2"}},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"tarnwick"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string trace;
        for (const char* a : c.args) trace += std::string(a) + " ";
        SCOPED_TRACE(trace);
        CommandLine line;
        command_line_parse(&line, (i32)argv.size(), argv.data());
        EXPECT_EQ(line.scale, c.scale);
        EXPECT_EQ(line.bad_scale, c.bad);
        EXPECT_EQ(paths_of(line), c.paths);
        command_line_free(&line);
    }
}

// File managers' bulk-rename hooks hand over URIs; they name the same files.
TEST(CommandLine, FileUrisNameLocalFiles) {
    // A Windows root such as "C:/" has no slash in front, so the third slash of the URI is added;
    // the Linux root brings its own.
    const std::string r = root();
    const std::string uri_root = r == "/" ? "file:///" : "file:///" + r;  // file:///C:/ on Windows
    struct Case {
        std::string arg;
        std::string path;  // "" when the argument is unusable
    } cases[] = {
        {uri_root + "home/u/a%20b.txt", r + "home/u/a b.txt"},
        {"file://localhost/" + uri_root.substr(8) + "x/%C3%A9t%c3%a9.jpg", r + "x/\xC3\xA9t\xC3\xA9.jpg"},
        {uri_root + "100%25.txt", r + "100%.txt"},
        {"file://elsewhere/a.txt", ""},  // another machine's file
        {uri_root + "bad%2", ""},        // a broken escape
        {uri_root + "zero%00byte", ""},  // no path holds a 0 byte
        {uri_root + "bad%zz", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        const char* argv[] = {"tarnwick", c.arg.c_str()};
        CommandLine line;
        command_line_parse(&line, 2, argv);
        if (c.path.empty()) {
            EXPECT_EQ(paths_of(line), std::vector<std::string>{});
            // A URI that cannot be used is counted, so it does not vanish without a trace.
            EXPECT_EQ(line.unusable, 1);
        } else {
            EXPECT_EQ(paths_of(line), std::vector<std::string>{c.path});
            EXPECT_EQ(line.unusable, 0);
        }
        command_line_free(&line);
    }
}

TEST(CommandLine, APathTooLongIsCountedNotCut) {
    // The x's alone fill the whole capacity, so the path is too long whatever the root is. The
    // good path after it must still arrive.
    std::string long_path = root() + std::string(OS_PATH_CAPACITY, 'x');
    std::string ok = root() + "ok";
    const char* argv[] = {"tarnwick", long_path.c_str(), ok.c_str()};
    CommandLine line;
    command_line_parse(&line, 3, argv);
    EXPECT_EQ(paths_of(line), (std::vector<std::string>{ok}));
    EXPECT_EQ(line.unusable, 1);
    EXPECT_EQ(line.too_long, 1);  // said as too long, not as "not a regular file"
    command_line_free(&line);
}

TEST(CommandLine, ManyPathsGrowTheList) {
    std::vector<std::string> names;
    std::vector<const char*> argv = {"tarnwick"};
    for (int i = 0; i < 3000; i++) names.push_back(root() + "folder/file-with-a-long-name-" + std::to_string(i));
    // The pointers are taken only once names is complete: adding to the vector can move its
    // strings and leave earlier pointers dangling.
    for (const std::string& n : names) argv.push_back(n.c_str());
    CommandLine line;
    command_line_parse(&line, (i32)argv.size(), argv.data());
    EXPECT_EQ(paths_of(line), names);
    command_line_free(&line);
}

#ifndef _WIN32
// Standard input replaced by a pipe holding these bytes, for one parse.
static std::vector<std::string> parse_with_stdin(const std::string& bytes, std::vector<const char*> args,
                                                 i32* unusable) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    // Nobody reads yet, so the input has to fit into the pipe's buffer or this write would block.
    EXPECT_EQ(write(fds[1], bytes.data(), bytes.size()), (ssize_t)bytes.size());
    // With the write end closed, the reader meets the end of input after the last byte instead of
    // waiting for more.
    close(fds[1]);
    // Keeps the real standard input under another descriptor, so it can be put back after the
    // parse.
    int saved = dup(0);
    dup2(fds[0], 0);
    close(fds[0]);
    args.insert(args.begin(), "tarnwick");
    CommandLine line;
    command_line_parse(&line, (i32)args.size(), args.data());
    // Putting the old input back also closes the last read end of the pipe. Bytes the parse left
    // unread go with it and cannot reach the next case.
    dup2(saved, 0);
    close(saved);
    std::vector<std::string> out = paths_of(line);
    *unusable = line.unusable;
    command_line_free(&line);
    return out;
}

TEST(CommandLine, NullSeparatedPathsFromStandardInput) {
    const std::string here = current_folder();
    // The 0 is added as a character of its own, because a string built from a literal without a
    // length ends at its first 0.
    std::string with_newline = std::string("/d/line\nbreak") + '\0';
    struct Case {
        // Inputs with 0 bytes inside are given with their length for the same reason. In "/a", 0,
        // 0, "/b" the empty name between the zeros is skipped, and paths from the arguments come
        // before those read.
        std::string input;
        std::vector<const char*> args;
        std::vector<std::string> paths;
        i32 unusable;
    } cases[] = {
        {std::string("/a\0b\0", 5), {"-0"}, {"/a", here + "b"}, 0},
        {std::string("/a\0\0/b", 6), {"--null", "/first"}, {"/first", "/a", "/b"}, 0},  // the last may lack its 0
        {with_newline + "/x y", {"-0"}, {"/d/line\nbreak", "/x y"}, 0},
        {"/" + std::string(OS_PATH_CAPACITY + 10, 'z') + std::string("\0/c", 3), {"-0"}, {"/c"}, 1},
        {std::string("/never\0", 7), {"/only"}, {"/only"}, 0},  // without -0 the input stays unread
        {std::string("/never\0", 7), {"-0", "--help"}, {}, 0},  // nor when the program only prints
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.substr(0, 20));
        // No count is negative, so -1 shows up if the helper fails to set it.
        i32 unusable = -1;
        EXPECT_EQ(parse_with_stdin(c.input, c.args, &unusable), c.paths);
        EXPECT_EQ(unusable, c.unusable);
    }
}
#endif

// The files of the command line make the same rows as the same paths dropped
// on the window: same checks, same order, same sort.
TEST(CommandLineSession, FilesBecomeRowsExactlyAsADropMakesThem) {
    for (u8 sort : {SORT_ADDED, SORT_OLD_NAME, SORT_EXTENSION}) {
        SCOPED_TRACE((int)sort);
        std::string dropped, given;
        for (int way = 0; way < 2; way++) {
            AppRun app;
            for (const char* n : {"b.txt", "a.jpg", "c.txt", "A.txt"}) write_file(app.dir.file(n), n);
            make_dir(app.dir.file("folder"));
            write_file(app.settings_path(), settings_bytes(Rect{10, 10, 750, 500}, 0, sort, 0, 0.4f, 1));
            // Seven paths make four rows: the empty folder, the missing file and the second b.txt
            // add none.
            std::vector<std::string> paths = {app.dir.file("b.txt"),   app.dir.file("a.jpg"), app.dir.file("folder"),
                                              app.dir.file("missing"), app.dir.file("c.txt"), app.dir.file("b.txt"),
                                              app.dir.file("A.txt")};
            std::string line = way == 0 ? "drop" : "args";
            for (const std::string& p : paths) line += " \"" + p + "\"";
            app.run(line);
            app.start();
            // Names without the folder, so the two runs' folders compare.
            std::string rows;
            for (i32 i = 0; i < entry_list.count; i++) rows += from_buf(entry_list.items[i].current_name) + " ";
            (way == 0 ? dropped : given) = rows;
            EXPECT_EQ(entry_list.count, 4);
        }
        // The names were joined in list order, so equal strings also mean the same sort.
        EXPECT_EQ(given, dropped);
    }
}

TEST(CommandLineSession, RelativePathsNameFilesOfTheCurrentFolder) {
    AppRun app;
    const std::string here = current_folder();
    // The test's own folder holds no such file; one made under it is found.
    std::string name = "tarnwick-relative-" + std::to_string((long long)os_get_ticks()) + ".txt";
    write_file(here + name, "x");
    app.run("args ./" + name);
    app.start();
    EXPECT_EQ(rows_dump(), here + name + "|" + name + "\n");
    // This file lies in the current folder, outside the run's own one, so it is removed by hand.
    remove_tree(here + name);
}

// A command line near Windows' limit (Explorer's "Send to" with many files)
// is said in the window: a larger one would not have started the program.
TEST(CommandLineSession, NearTheCommandLineLimitIsSaid) {
    // The two middle values pin the border: one below the limit is silent, the limit itself is
    // said.
    for (i64 length : {(i64)0, (i64)COMMAND_LINE_NEAR_LIMIT - 1, (i64)COMMAND_LINE_NEAR_LIMIT, (i64)32766}) {
        SCOPED_TRACE(length);
        AppRun app;
        write_file(app.dir.file("a.txt"), "a");
        command_line_system_length = length;
        app.run("args " + app.dir.file("a.txt"));
        app.start();
        // The length is a global, so it is reset before the checks and later tests do not inherit
        // it.
        command_line_system_length = 0;
        const Message* m = message_current();
        const bool said = m && std::string(m->text, (size_t)m->len).find("command-line limit") != std::string::npos;
        EXPECT_EQ(said, length >= COMMAND_LINE_NEAR_LIMIT);
        // The message is only a notice; the file still becomes a row.
        EXPECT_EQ(entry_list.count, 1);
    }
}

TEST(CommandLineSession, EarlyExitsStartNoWindow) {
    struct Case {
        const char* args;
        // The expected exit status: 0 after printing, 2 for a refused option or factor. -1 means
        // no early exit, so the window must open and the state line must print.
        i32 status;
    } cases[] = {{"args --help", 0},       {"args -V", 0},        {"args --what", 2},
                 {"args a -- --what", -1}, {"args --scale 7", 2}, {"args --scale 2 a", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        AppRun app;
        app.run(c.args);
        app.run("state");
        if (c.status < 0) {
            EXPECT_NE(ui.main_window, nullptr);
            EXPECT_FALSE(app.out.empty());
            continue;
        }
        EXPECT_EQ(ui.main_window, nullptr);
        EXPECT_TRUE(app.out.empty());  // the state line ran nothing: the program had ended
        EXPECT_EQ(session_finish(&app.s), c.status);
    }
}

TEST(SessionLines, DropsAndTextOfAnyLength) {
    AppRun app;
    std::string line = "drop";
    for (int i = 0; i < 300; i++) {
        std::string name = "f" + std::to_string(i) + ".txt";
        write_file(app.dir.file(name), "x");
        line += " " + app.dir.file(name);
    }
    app.run(line);
    EXPECT_EQ(entry_list.count, 300);

    // A caret at the end of the first row only, then 10,000 characters typed.
    app.run("click " + AppRun::at(SLOT_EDIT_RIGHT));
    std::string text(10000, 'q');
    // The doubled backslash puts the escape itself into the session line, which turns it into the
    // two bytes C3 A9. Found right after the last q, they show that the end of the text was not
    // cut.
    text += "\\u{E9}";
    app.run("type " + text);
    // Looks through all the rows instead of assuming where the clicked one is. No file name here
    // has a q, so if the typing was lost this stays empty and the check fails.
    std::string typed;
    for (i32 i = 0; i < entry_list.count; i++) {
        std::string n = from_buf(entry_list.items[i].new_name);
        if (n.find("qqq") != std::string::npos) typed = n;
    }
    EXPECT_NE(typed.find(std::string(10000, 'q') + "\xC3\xA9"), std::string::npos);

    app.run("clipboard " + std::string(20000, 'c') + "\\n");
    app.run("state");
    EXPECT_NE(app.out.find("clipboard=" + std::string(20000, 'c')), std::string::npos);
}
