// An Apply of thousands of files killed (SIGKILL; TerminateProcess on
// Windows) while it runs.
//
// A child process (forked on POSIX; on Windows this program started again)
// runs the real apply_changes on 10,000 files (1,000 on Windows) whose new
// names either shift every file onto its neighbour's name (one long chain:
// each move waits for the one before) or rotate all names by one (one cycle:
// one file trades names round it, or where names cannot be traded it is
// broken with a temporary name). The parent kills the child at a random
// moment of the Apply, then checks the folder: every file must still be there
// exactly once, with its contents, under its old name, its temporary name or
// its new name (in a rotation one file may be on its way, under another
// file's old name), and nothing else may be in the folder. Then the program
// "starts again": the journal brings the batch back as rows, and "Apply
// changes" must end with every file under its new name, or, after "Restore
// original names", under its old name, with no temporary name left.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#ifdef _WIN32
#include "os/win32_layer.h"
#else
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <random>
#include <set>

#include "rename/apply.h"
#include "rename/companions.h"
#include "rename/journal.h"
#include "tests/test_support.h"

namespace {

#ifdef _WIN32
// Under Wine every look-up of a name that is not there reads the whole folder
// (names are matched without case), so the run grows with the square of the
// count: 5,000 files take minutes there.
const int FILE_COUNT = 1000;
#else
const int FILE_COUNT = 10000;
#endif

// The shift (f00000 -> f00001, ..., f04999 -> f05000) or the rotation
// (..., f04999 -> f00000). Set before each run; the Windows child reads it
// from its environment.
bool rotate = false;

std::string old_name(int k) {
    char buf[32];
    snprintf(buf, sizeof buf, "f%05d", k);
    return buf;
}
std::string new_name(int k) { return old_name(rotate ? (k + 1) % FILE_COUNT : k + 1); }
std::string temp_name(int row) { return "__TWK__TEMP__" + std::to_string(row); }
std::string contents(int k) { return "contents of " + old_name(k); }

// Drops the files and sets every new name. Row k holds file k.
bool drop_and_name(const std::string& dir) {
    reset_entry_list();
    std::vector<std::string> paths;
    for (int k = 0; k < FILE_COUNT; k++) paths.push_back(dir + old_name(k));
    drop_files(paths);
    if (entry_list.count != FILE_COUNT) return false;
    for (int k = 0; k < FILE_COUNT; k++) set_new_name(k, new_name(k));
    return true;
}

void prepare(const std::string& dir) {
    for (int k = 0; k < FILE_COUNT; k++) write_file(dir + old_name(k), contents(k));
    ASSERT_TRUE(drop_and_name(dir));
}

// The rotation of three rows a.JPG -> b.JPG -> c.JPG -> a.JPG, each with two
// companions (a.xmp, a.JPG.xmp), whose child ends itself before its move
// number kill_after: every moment between two moves can be tried.
const char* const LEADERS[] = {"a", "b", "c"};
const char* const SUFFIXES[] = {".JPG", ".xmp", ".JPG.xmp"};
int kill_after = -1;  // -1: the child runs to its end
bool trades = true;   // whether names may be traded (else cycles take temporary names)
int steps_taken = 0;
void end_child_now();

void step_or_die() {
    if (steps_taken++ == kill_after) end_child_now();
}
i32 counting_mover(void* context, i32 row, Str from, Str to) {
    step_or_die();
    return apply_move_checked(context, row, from, to);
}
i32 counting_swapper(void* context, i32 row, Str name, i32 other, Str other_name) {
    if (!trades) return OS_MOVE_UNSUPPORTED;
    step_or_die();
    return apply_swap_checked(context, row, name, other, other_name);
}

bool drop_rotation(const std::string& dir) {
    reset_entry_list();
    companions_enabled = 1;
    add_dropped_paths(drop_list({dir + "a.JPG", dir + "b.JPG", dir + "c.JPG"}).data(), 0);
    if (entry_list.count != 3) return false;
    for (i32 i = 0; i < 3; i++) set_new_name(i, std::string(LEADERS[(i + 1) % 3]) + ".JPG");
    apply_mover = counting_mover;
    apply_swapper = counting_swapper;
    steps_taken = 0;
    return true;
}

void prepare_rotation(const std::string& dir) {
    for (const char* l : LEADERS)
        for (const char* x : SUFFIXES) write_file(dir + l + x, std::string(l) + x);
    ASSERT_TRUE(drop_rotation(dir));
}

#ifdef _WIN32
// Windows has no fork: the child is this program started again with the
// folder in its environment. It runs the Apply here, during start-up and
// before the test framework, and ends.
const wchar_t* const CHILD_FOLDER = L"TARNWICK_INTERRUPTED_APPLY_FOLDER";
const wchar_t* const CHILD_ROTATE = L"TARNWICK_INTERRUPTED_APPLY_ROTATE";
const wchar_t* const CHILD_JOURNAL = L"TARNWICK_INTERRUPTED_APPLY_JOURNAL";
const wchar_t* const CHILD_COMPANIONS = L"TARNWICK_INTERRUPTED_APPLY_COMPANIONS";  // "<kill_after> <trades>"
const DWORD KILLED = 0xdead;
bool companions_child = false;  // the next child runs the rotation with companions
void end_child_now() { TerminateProcess(GetCurrentProcess(), KILLED); }

int run_apply_child_if_asked() {
    const wchar_t* dir = _wgetenv(CHILD_FOLDER);
    if (!dir) return 0;
    rotate = _wgetenv(CHILD_ROTATE) != nullptr;
    const wchar_t* journal = _wgetenv(CHILD_JOURNAL);
    std::string journal_dir = journal ? std::filesystem::path(journal).u8string() : std::string();
    journal_set_folder(to_str(journal_dir));
    if (const wchar_t* c = _wgetenv(CHILD_COMPANIONS)) {
        int t = 1;
        if (swscanf(c, L"%d %d", &kill_after, &t) != 2) ExitProcess(3);
        trades = t != 0;
        if (!drop_rotation(std::filesystem::path(dir).u8string())) ExitProcess(3);
    } else if (!drop_and_name(std::filesystem::path(dir).u8string())) ExitProcess(3);
    apply_changes();
    ExitProcess(0);
}
const int apply_child = run_apply_child_if_asked();

struct Child {
    HANDLE process = nullptr;
};
bool child_start(const std::string& dir, Child* c) {
    static wchar_t exe[32768];
    DWORD n = GetModuleFileNameW(nullptr, exe, 32768);
    if (n == 0 || n >= 32768) return false;
    SetEnvironmentVariableW(CHILD_FOLDER, std::filesystem::u8path(dir).wstring().c_str());
    SetEnvironmentVariableW(CHILD_ROTATE, rotate ? L"1" : nullptr);
    SetEnvironmentVariableW(CHILD_JOURNAL, std::filesystem::u8path(from_str(journal_folder())).wstring().c_str());
    const std::wstring companions = std::to_wstring(kill_after) + L" " + (trades ? L"1" : L"0");
    SetEnvironmentVariableW(CHILD_COMPANIONS, companions_child ? companions.c_str() : nullptr);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    BOOL ok = CreateProcessW(exe, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    SetEnvironmentVariableW(CHILD_FOLDER, nullptr);
    if (!ok) return false;
    CloseHandle(pi.hThread);
    c->process = pi.hProcess;
    return true;
}
bool child_running(Child* c) { return WaitForSingleObject(c->process, 0) == WAIT_TIMEOUT; }
void child_kill(Child* c) { TerminateProcess(c->process, KILLED); }
// Waits for the end; killed tells whether the kill ended it, ok whether it ran to the end.
void child_wait(Child* c, bool* killed, bool* ok) {
    WaitForSingleObject(c->process, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(c->process, &code);
    CloseHandle(c->process);
    *killed = code == KILLED;
    *ok = code == 0;
}
#else
bool companions_child = false;  // (a forked child has the parent's list as it is)
void end_child_now() { kill(getpid(), SIGKILL); }

struct Child {
    pid_t pid = 0;
    int status = 0;
    bool ended = false;
};
bool child_start(const std::string&, Child* c) {
    c->pid = fork();
    if (c->pid == 0) {
        apply_changes();
        _exit(0);
    }
    return c->pid > 0;
}
bool child_running(Child* c) {
    if (!c->ended && waitpid(c->pid, &c->status, WNOHANG) == c->pid) c->ended = true;
    return !c->ended;
}
void child_kill(Child* c) { kill(c->pid, SIGKILL); }
void child_wait(Child* c, bool* killed, bool* ok) {
    if (!c->ended && waitpid(c->pid, &c->status, 0) == c->pid) c->ended = true;
    *killed = c->ended && WIFSIGNALED(c->status) && WTERMSIG(c->status) == SIGKILL;
    *ok = c->ended && WIFEXITED(c->status) && WEXITSTATUS(c->status) == 0;
}
#endif

struct Outcome {
    bool killed = false;  // the kill arrived before the child finished
    int at_old = 0, at_temp = 0, at_new = 0, on_its_way = 0;
};

double seconds_now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Runs apply_changes in a child with its journal in `state` and kills it
// `delay` seconds after its journal appeared, that is after the moves began
// (never, for a negative delay). Returns how long the moves ran (from the
// journal's appearance to the child's end; the whole run when no journal
// was seen).
double run_killed_apply(const std::string& dir, const TempDir& state, double delay, Outcome* out) {
    journal_reset_memory();
    journal_set_folder(to_str(state.path));
    const std::string journal = state.file("batch-0.journal");
    Child child;
    double start = seconds_now();
    if (!child_start(dir, &child)) {
        ADD_FAILURE() << "cannot start the Apply child";
        return 0;
    }
    double moving = -1;  // when the journal was first seen
    while (child_running(&child)) {
        if (moving < 0 && path_exists(journal)) moving = seconds_now();
        if (delay >= 0 && moving >= 0 && seconds_now() - moving >= delay) {
            child_kill(&child);
            break;
        }
    }
    bool ok = false;
    child_wait(&child, &out->killed, &ok);
    if (!out->killed) {
        EXPECT_TRUE(ok) << "the Apply child failed";
    }
    return seconds_now() - (moving >= 0 ? moving : start);
}

// Every file once, with its contents, under one of its three names, or on its
// way round the cycle under another file's old name.
void check_folder(const std::string& dir, Outcome* out) {
    std::set<int> seen;
    for (const std::string& name : list_dir(dir)) {
        std::string text = read_file(dir + name);
        int k = -1;
        if (text.rfind("contents of f", 0) == 0) k = atoi(text.c_str() + 13);
        ASSERT_TRUE(k >= 0 && k < FILE_COUNT && text == contents(k)) << name << " holds '" << text << "'";
        ASSERT_TRUE(seen.insert(k).second) << "two files hold the contents of " << old_name(k);
        if (name == old_name(k)) out->at_old++;
        else if (name == temp_name(k)) out->at_temp++;
        else if (name == new_name(k)) out->at_new++;
        else if (rotate && name.size() == 6 && name[0] == 'f' && atoi(name.c_str() + 1) < FILE_COUNT) out->on_its_way++;
        else FAIL() << old_name(k) << " ended up as " << name;
    }
    EXPECT_EQ((int)seen.size(), FILE_COUNT) << "files are missing";
}

TEST(InterruptedApply, KillDuringApplyOfThousandsOfFilesLosesNothing) {
    unsigned seed = (unsigned)time(nullptr);
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    for (bool rotation : {false, true}) {
        rotate = rotation;
        // One whole run first, to know how long the child takes.
        double full;
        {
            TempDir d;
            prepare(d.path);
            Outcome o;
            TempDir state;
            full = run_killed_apply(d.path, state, -1, &o);
            check_folder(d.path, &o);
            if (HasFatalFailure()) return;
            EXPECT_EQ(o.at_new, FILE_COUNT);
        }
        // Then kills at random moments of it. The moves are a part of the
        // child's run only (start-up, the drop and the journal come first):
        // a kill that came before them or after them narrows where the next
        // one falls, until three came while files moved.
        int inside = 0;
        double early = 0.02 * full, late = full;
        for (int trial = 0; trial < 10 && inside < 3; trial++) {
            TempDir d;
            prepare(d.path);
            double delay = std::uniform_real_distribution<double>(early, late)(random);
            Outcome o;
            TempDir state;
            run_killed_apply(d.path, state, delay, &o);
            check_folder(d.path, &o);
            if (HasFatalFailure()) return;
            printf(
                "%s killed after %.0f of %.0f ms: %d files under the old name, %d under the temporary name, "
                "%d under the new name, %d on the way\n",
                rotation ? "rotation" : "shift", delay * 1e3, full * 1e3, o.at_old, o.at_temp, o.at_new, o.on_its_way);
            if (o.killed && o.at_new < FILE_COUNT && o.at_new + o.at_temp > 0) inside++;
            else if (o.at_new == FILE_COUNT) late = delay;
            else early = delay;
            // One move per file: a shift never uses a temporary name, a
            // rotation at most one, or has one file on its way.
            EXPECT_LE(o.at_temp + o.on_its_way, rotation ? 1 : 0);

            // The next start: the batch comes back; Apply finishes it, or
            // Restore then Apply takes it back.
            bool take_back = trial % 2 == 1;
            reset_entry_list();
            journal_reset_memory();
            testing::internal::CaptureStdout();
            i32 recovered = journal_recover();
            testing::internal::GetCapturedStdout();
            if (o.killed && o.at_new < FILE_COUNT && o.at_old < FILE_COUNT) {
                EXPECT_EQ(recovered, FILE_COUNT);
            }
            if (recovered == 0) {
                // Killed before its journal was on disk: then before any move.
                EXPECT_TRUE(o.at_new == FILE_COUNT || o.at_old == FILE_COUNT) << "files moved without a journal";
                continue;
            }
            if (take_back) restore_original_names();
            testing::internal::CaptureStdout();
            apply_changes();
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(apply_last_failed, 0);
            Outcome after;
            check_folder(d.path, &after);
            if (HasFatalFailure()) return;
            EXPECT_EQ(take_back ? after.at_old : after.at_new, FILE_COUNT)
                << (take_back ? "Restore and Apply" : "Apply") << " after the kill";
        }
        // A child that finished before the kill, or was killed before its
        // first move, tells nothing; the narrowing finds the moves.
        EXPECT_EQ(inside, 3) << (rotation ? "rotation" : "shift");
    }
    journal_set_folder(Str{0, ""});
    journal_reset_memory();
    reset_entry_list();
}

// Every file of the rotation once, holding its first name's bytes, under a
// name of its own kind (a.xmp's under some *.xmp) or a temporary name; with
// at_shift 0 or 1, all under their first or their new names.
void check_rotation(const std::string& dir, int at_shift) {
    std::set<std::string> seen;
    for (const std::string& name : list_dir(dir)) {
        const std::string text = read_file(dir + name);
        ASSERT_TRUE(seen.insert(text).second) << "two files hold " << text;
        const std::string kind = text.substr(1);
        const bool temp = name.rfind("__TWK__TEMP__", 0) == 0;
        ASSERT_TRUE(temp || (name.size() == text.size() && name.substr(1) == kind && name[0] >= 'a' && name[0] <= 'c'))
            << text << " ended up as " << name;
        if (at_shift >= 0) {
            const int k = text[0] - 'a';
            EXPECT_EQ(name, LEADERS[(k + at_shift) % 3] + kind);
        }
    }
    EXPECT_EQ(seen.size(), 9u) << "files are missing";
}

// The rotation with its companions, ended at every moment between two of its
// moves (with trades, and with temporary names), then started again: the
// journal brings all nine files back as rows, and Apply finishes the
// rotation, or Restore then Apply takes it back, leaving no temporary name.
TEST(InterruptedApply, ARotationWithCompanionsKilledBetweenAnyTwoMovesIsRecovered) {
    for (bool trading : {true, false}) {
        trades = trading;
        // The moves of a whole run.
        int steps = 0;
        {
            TempDir d, state;
            journal_reset_memory();
            journal_set_folder(to_str(state.path));
            prepare_rotation(d.path);
            kill_after = -1;
            testing::internal::CaptureStdout();
            apply_changes();
            testing::internal::GetCapturedStdout();
            steps = steps_taken;
            check_rotation(d.path, 1);
            if (HasFatalFailure()) break;
            EXPECT_GE(steps, trading ? 6 : 12) << "three cycles of three files";
        }
        for (kill_after = 0; kill_after <= steps; kill_after++) {
            SCOPED_TRACE(std::string(trading ? "trades" : "temporary names") + ", killed before move " +
                         std::to_string(kill_after));
            TempDir d, state;
            prepare_rotation(d.path);
            if (HasFatalFailure()) break;
            journal_reset_memory();
            journal_set_folder(to_str(state.path));
            companions_child = true;
            Child child;
            ASSERT_TRUE(child_start(d.path, &child));
            bool killed = false, ok = false;
            child_wait(&child, &killed, &ok);
            companions_child = false;
            EXPECT_EQ(killed, kill_after < steps);
            check_rotation(d.path, kill_after == steps ? 1 : -1);
            if (HasFatalFailure()) break;

            reset_entry_list();
            journal_reset_memory();
            apply_mover = apply_move_checked;
            apply_swapper = apply_swap_checked;
            testing::internal::CaptureStdout();
            const i32 recovered = journal_recover();
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(recovered, kill_after < steps ? 9 : 0);
            if (recovered == 0) continue;
            const bool take_back = kill_after % 2 == 1;
            if (take_back) restore_original_names();
            testing::internal::CaptureStdout();
            apply_changes();
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(apply_last_failed, 0);
            check_rotation(d.path, take_back ? 0 : 1);
            if (HasFatalFailure()) break;
        }
    }
    kill_after = -1;
    apply_mover = apply_move_checked;
    apply_swapper = apply_swap_checked;
    journal_set_folder(Str{0, ""});
    journal_reset_memory();
    reset_entry_list();
}

}  // namespace
