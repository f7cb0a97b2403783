// An Apply of thousands of files killed (SIGKILL) while it runs.
//
// A forked child runs the real apply_changes on 5,000 files whose new names
// shift every file onto its neighbour's name, so that the second pass depends
// on the first. The parent watches the folder and kills the child as soon as a
// row chosen at random has reached (or, in the second pass, left) its
// temporary name, then checks the folder: every file must still be there
// exactly once, with its contents, under its old name, its temporary name or
// its new name, and nothing else may be in the folder.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <random>
#include <set>

#include "rename/apply.h"
#include "tests/test_support.h"

namespace {

const int FILE_COUNT = 5000;

std::string old_name(int k) {
    char buf[32];
    snprintf(buf, sizeof buf, "f%05d", k);
    return buf;
}
std::string new_name(int k) { return old_name(k + 1); }  // f00000 -> f00001, ..., f04999 -> f05000
std::string temp_name(int row) { return "__TWK__TEMP__" + std::to_string(row); }
std::string contents(int k) { return "contents of " + old_name(k); }

// Creates the files, drops them and sets every new name. Row k holds file k.
void prepare(const std::string& dir) {
    reset_entry_list();
    std::vector<std::string> paths;
    for (int k = 0; k < FILE_COUNT; k++) {
        write_file(dir + old_name(k), contents(k));
        paths.push_back(dir + old_name(k));
    }
    drop_files(paths);
    ASSERT_EQ(entry_list.count, FILE_COUNT);
    for (int k = 0; k < FILE_COUNT; k++) set_new_name(k, new_name(k));
}

struct Outcome {
    bool killed = false;  // the kill arrived before the child finished
    int at_old = 0, at_temp = 0, at_new = 0;
};

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Runs apply_changes in a child and kills it once row `row` has reached its
// temporary name (first pass), or once it has left it again (second pass).
Outcome run_killed_apply(const std::string& dir, int row, bool in_second_pass) {
    Outcome out;
    std::string watched = dir + temp_name(row);
    pid_t pid = fork();
    if (pid == 0) {
        apply_changes();
        _exit(0);
    }
    EXPECT_GT(pid, 0);
    int status = 0;
    pid_t ended = 0;
    // Watch the folder while the child runs; the kill follows the sighting at once.
    bool seen = false;
    while ((ended = waitpid(pid, &status, WNOHANG)) == 0) {
        bool now = exists(watched);
        if (now) seen = true;
        if (seen && (!in_second_pass || !now)) {
            kill(pid, SIGKILL);
            ended = waitpid(pid, &status, 0);
            break;
        }
    }
    EXPECT_EQ(ended, pid);
    if (WIFSIGNALED(status)) {
        EXPECT_EQ(WTERMSIG(status), SIGKILL);
        out.killed = true;
    } else {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the Apply child failed";
    }
    return out;
}

// Every file once, with its contents, under one of its three names.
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
        else FAIL() << old_name(k) << " ended up as " << name;
    }
    EXPECT_EQ((int)seen.size(), FILE_COUNT) << "files are missing";
}

TEST(InterruptedApply, KillDuringApplyOfThousandsOfFilesLosesNothing) {
    unsigned seed = (unsigned)time(nullptr);
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    // Two kills in each pass, at rows chosen at random.
    int inside = 0;
    for (int trial = 0; trial < 4; trial++) {
        TempDir d;
        prepare(d.path);
        int row = std::uniform_int_distribution<int>(0, FILE_COUNT - 50)(random);
        bool second = trial >= 2;
        Outcome o = run_killed_apply(d.path, row, second);
        check_folder(d.path, &o);
        if (HasFatalFailure()) return;
        printf("killed in the %s pass at row %d: %d files under the old name, %d under the temporary name, "
               "%d under the new name\n",
               second ? "second" : "first", row, o.at_old, o.at_temp, o.at_new);
        if (o.killed && o.at_new < FILE_COUNT) inside++;
        // What the kill interrupted is visible in the folder.
        if (o.killed && !second) EXPECT_GT(o.at_temp, 0);
        if (o.killed && second) EXPECT_GT(o.at_new, 0);
    }
    // A child that finished before the kill tells nothing; it may happen once.
    EXPECT_GE(inside, 3);
    reset_entry_list();
}

}  // namespace
