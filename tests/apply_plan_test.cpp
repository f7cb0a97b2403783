// The order of Apply's moves, against the two-pass rename it replaced.
//
// The rows live in memory and their files in a simulated folder tree (a map
// from path to file number), reached through Apply's mover and swapper hooks:
// each test round builds a random graph of renames (chains, cycles, unchanged
// rows, names held by foreign files) and injects failures (files that vanish,
// are replaced, refuse every move, one target or every trade of names; a file
// system that cannot trade names at all). Apply runs the real plan on it;
// the two-pass rename, kept here as the reference, runs on a copy of the same
// tree. Wherever the two-pass outcome is sound (no file left under a
// temporary name, no rename blocked by a file that went back too early),
// every row it renamed must be renamed by the plan too. In every round: no
// file is lost, replaced or moved that is not a row's own; each row's current
// name is where its file is; and a file is left under a temporary name only
// when its own rename failed and another row's file took its old name (the
// two passes would have let that other rename fail).
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "rename/apply.h"
#include "rename/validate.h"
#include "tests/test_support.h"

namespace {

using Tree = std::map<std::string, int>;  // path -> file number

// The failures a round injects, by file number.
struct Faults {
    std::map<int, i32> any_move;                    // every move of this file fails with this code
    std::set<std::pair<int, std::string>> to_path;  // this file cannot move to this path
    std::set<int> no_trade;                         // every trade of names with this file fails
    bool cannot_trade = false;                      // the file system cannot trade names at all
};

struct SimDisk {
    Tree tree;
    Faults faults;
    std::vector<int> row_file;  // each row's file number
    int moves = 0;
    int trades = 0;
};

// The path of a name in row's folder, as the hooks get names.
std::string in_folder(i32 row, Str name) { return from_buf(entry_folder(entry_list.items[row]).path) + from_str(name); }

i32 sim_move_path(SimDisk* disk, i32 row, const std::string& from, const std::string& to) {
    auto at = disk->tree.find(from);
    if (at == disk->tree.end()) return OS_MOVE_SOURCE_MISSING;
    int file = at->second;
    if (file != disk->row_file[(size_t)row]) return APPLY_FILE_CHANGED;
    auto refused = disk->faults.any_move.find(file);
    if (refused != disk->faults.any_move.end()) return refused->second;
    if (disk->faults.to_path.count({file, to})) return OS_MOVE_BAD_NAME;
    if (disk->tree.count(to)) return OS_MOVE_TARGET_TAKEN;
    disk->tree.erase(at);
    disk->tree[to] = file;
    disk->moves++;
    return OS_MOVE_OK;
}

i32 sim_move(void* context, i32 row, Str from_name, Str to_name) {
    return sim_move_path((SimDisk*)context, row, in_folder(row, from_name), in_folder(row, to_name));
}

// What the program's swapper does: both identities checked, then the trade.
i32 sim_swap(void* context, i32 row, Str name, i32 other, Str other_name) {
    SimDisk* disk = (SimDisk*)context;
    std::string here = in_folder(row, name), there = in_folder(other, other_name);
    const std::pair<i32, std::string> sides[2] = {{row, here}, {other, there}};
    for (const auto& side : sides) {
        auto at = disk->tree.find(side.second);
        if (at == disk->tree.end()) return OS_MOVE_SOURCE_MISSING;
        if (at->second != disk->row_file[(size_t)side.first]) return APPLY_FILE_CHANGED;
    }
    if (disk->faults.cannot_trade) return OS_MOVE_UNSUPPORTED;
    int a = disk->tree[here], b = disk->tree[there];
    for (int file : {a, b}) {
        auto refused = disk->faults.any_move.find(file);
        if (refused != disk->faults.any_move.end()) return refused->second;
        if (disk->faults.no_trade.count(file)) return OS_MOVE_BUSY;
    }
    if (disk->faults.to_path.count({a, there}) || disk->faults.to_path.count({b, here})) return OS_MOVE_BAD_NAME;
    disk->tree[here] = b;
    disk->tree[there] = a;
    disk->trades++;
    return OS_MOVE_OK;
}

struct Row {
    std::string directory, old_name, new_name;
};

enum Where { AT_OLD, AT_NEW, AT_TEMP, ELSEWHERE, GONE };

std::string temp_of(i32 row) {
    char buf[64];
    apply_temp_name(buf, sizeof buf, row, 0);
    return buf;
}

// The two-pass rename as it was: every row's file to "__TWK__TEMP__<row>",
// then every file that got there to its new name, or straight back to its old
// name when the new one is refused (and left under the temporary name when
// the old one is taken by then). `sound` is cleared when a file is left under
// a temporary name or a rename failed on a name that a file going back had
// just taken.
std::vector<Where> two_pass(const std::vector<Row>& rows, SimDisk* disk, bool* sound) {
    std::vector<Where> where(rows.size(), AT_OLD);
    std::vector<bool> moved(rows.size(), false);
    std::set<std::string> went_back;
    *sound = true;
    for (size_t i = 0; i < rows.size(); i++) {
        const Row& r = rows[i];
        std::string from = r.directory + r.old_name, to = r.directory + temp_of((i32)i);
        moved[i] = sim_move_path(disk, (i32)i, from, to) == OS_MOVE_OK;
    }
    for (size_t i = 0; i < rows.size(); i++) {
        if (!moved[i]) continue;
        const Row& r = rows[i];
        std::string temp = r.directory + temp_of((i32)i);
        std::string target = r.directory + r.new_name, back = r.directory + r.old_name;
        if (sim_move_path(disk, (i32)i, temp, target) == OS_MOVE_OK) {
            where[i] = AT_NEW;
            continue;
        }
        if (went_back.count(target)) *sound = false;
        if (sim_move_path(disk, (i32)i, temp, back) == OS_MOVE_OK) {
            went_back.insert(back);
            continue;
        }
        where[i] = AT_TEMP;
        *sound = false;
    }
    return where;
}

// Where each row's file is in the tree.
std::vector<Where> locate(const std::vector<Row>& rows, const SimDisk& disk) {
    std::vector<Where> where;
    for (size_t i = 0; i < rows.size(); i++) {
        const Row& r = rows[i];
        int file = disk.row_file[i];
        auto holds = [&](const std::string& name) {
            auto at = disk.tree.find(r.directory + name);
            return at != disk.tree.end() && at->second == file;
        };
        if (holds(r.new_name)) where.push_back(AT_NEW);
        else if (holds(r.old_name)) where.push_back(AT_OLD);
        else {
            Where w = GONE;
            for (const auto& kv : disk.tree)
                if (kv.second == file) w = ELSEWHERE;
            for (i32 attempt = 0; attempt < APPLY_TEMP_ATTEMPTS; attempt++) {
                char buf[64];
                apply_temp_name(buf, sizeof buf, (i32)i, attempt);
                if (holds(buf)) w = AT_TEMP;
            }
            where.push_back(w);
        }
    }
    return where;
}

std::vector<std::string> current_names() {
    std::vector<std::string> names;
    for (i32 i = 0; i < entry_list.count; i++) names.push_back(from_buf(entry_list.items[i].current_name));
    return names;
}
using Names = std::vector<std::string>;

class ApplyPlan : public ::testing::Test {
protected:
    void SetUp() override { reset_entry_list(); }
    void TearDown() override {
        apply_mover = apply_move_checked;
        apply_swapper = apply_swap_checked;
        apply_mover_context = nullptr;
        reset_entry_list();
    }

    // Runs the real Apply on the rows over the simulated tree.
    void run_plan(const std::vector<Row>& rows, SimDisk* disk) {
        reset_entry_list();
        for (const Row& r : rows) {
            add_entry(r.directory, r.old_name);
            set_new_name(entry_list.count - 1, r.new_name);
        }
        apply_mover = sim_move;
        apply_swapper = sim_swap;
        apply_mover_context = disk;
        apply_changes();
        apply_mover = apply_move_checked;
        apply_swapper = apply_swap_checked;
        apply_mover_context = nullptr;
    }
};

// A random round: rows in one or two folders with names from a small pool,
// so that chains and cycles are common, plus foreign files and faults.
struct Round {
    std::vector<Row> rows;
    Tree tree;
    Faults faults;
    std::vector<int> row_file;
    int changed_rows = 0;
    bool faulty = false;
};

Round random_round(std::mt19937& rng) {
    Round round;
    const char* folders[] = {"/sim/a/", "/sim/b/"};
    int folder_count = 1 + (int)(rng() % 2);
    int next_foreign = 1000;
    for (int f = 0; f < folder_count; f++) {
        int n = 1 + (int)(rng() % 12);
        int pool = n + (int)(rng() % (n + 2));
        std::vector<int> names(pool);
        for (int k = 0; k < pool; k++) names[k] = k;
        std::shuffle(names.begin(), names.end(), rng);
        std::vector<int> olds(names.begin(), names.begin() + n);
        // New names: a random choice of distinct pool names, often the old
        // names of other rows (chains and cycles), sometimes unchanged.
        std::shuffle(names.begin(), names.end(), rng);
        std::vector<int> news(names.begin(), names.begin() + n);
        for (int i = 0; i < n; i++)
            if (rng() % 5 == 0) {
                // Unchanged: swap so that the new names stay distinct.
                for (int j = 0; j < n; j++)
                    if (news[j] == olds[i]) std::swap(news[j], news[i]);
                news[i] = olds[i];
            }
        std::set<int> used(olds.begin(), olds.end());
        for (int i = 0; i < n; i++) {
            Row r = {folders[f], "n" + std::to_string(olds[i]), "n" + std::to_string(news[i])};
            round.rows.push_back(r);
        }
        // Foreign files on free pool names (a row wanting one fails) and on
        // temporary names.
        for (int k = 0; k < pool; k++)
            if (!used.count(k) && rng() % 4 == 0)
                round.tree[std::string(folders[f]) + "n" + std::to_string(k)] = next_foreign++;
    }
    for (size_t i = 0; i < round.rows.size(); i++) {
        const Row& r = round.rows[i];
        int file = (int)i + 1;
        round.row_file.push_back(file);
        round.tree[r.directory + r.old_name] = file;
        if (r.old_name != r.new_name) round.changed_rows++;
        if (rng() % 6 == 0) round.tree[r.directory + temp_of((i32)i)] = next_foreign++;
    }
    // A foreign file on a row's new name makes that row fail (on disk the
    // existing-file check would have stopped the Apply first).
    for (const Row& r : round.rows) {
        auto at = round.tree.find(r.directory + r.new_name);
        if (at != round.tree.end() && at->second >= 1000) round.faulty = true;
    }
    round.faults.cannot_trade = rng() % 4 == 0;
    // Faults, in about half of the rounds.
    if (rng() % 2) {
        for (size_t i = 0; i < round.rows.size(); i++) {
            const Row& r = round.rows[i];
            int file = round.row_file[i];
            switch (rng() % 12) {
            case 0:  // vanished
                round.tree.erase(r.directory + r.old_name);
                round.faulty = true;
                break;
            case 1:  // replaced by another file
                round.tree[r.directory + r.old_name] = next_foreign++;
                round.faulty = true;
                break;
            case 2:  // every move refused
                round.faults.any_move[file] = OS_MOVE_DENIED;
                round.faulty = true;
                break;
            case 3:  // its new name refused
                round.faults.to_path.insert({file, r.directory + r.new_name});
                round.faulty = true;
                break;
            case 4:  // its temporary name refused
                round.faults.to_path.insert({file, r.directory + temp_of((i32)i)});
                round.faulty = true;
                break;
            case 5:  // every trade of names refused (a plain move works)
                round.faults.no_trade.insert(file);
                break;
            }
        }
    }
    return round;
}

// The round in words, for a failure message.
std::string describe(const Round& round, const std::vector<Where>& want, const std::vector<Where>& got) {
    const char* where[] = {"old", "new", "temp", "elsewhere", "gone"};
    std::string out;
    for (size_t i = 0; i < round.rows.size(); i++) {
        const Row& r = round.rows[i];
        out += "\n  row " + std::to_string(i) + ": " + r.directory + r.old_name + " -> " + r.new_name +
               "  two passes: " + where[want[i]] + ", plan: " + where[got[i]];
        int file = round.row_file[i];
        auto at = round.tree.find(r.directory + r.old_name);
        if (at == round.tree.end()) out += "  (vanished)";
        else if (at->second != file) out += "  (replaced)";
        if (round.faults.any_move.count(file)) out += "  (every move refused)";
        if (round.faults.no_trade.count(file)) out += "  (every trade refused)";
        for (const auto& f : round.faults.to_path)
            if (f.first == file) out += "  (refused: " + f.second + ")";
    }
    for (const auto& kv : round.tree)
        if (kv.second >= 1000) out += "\n  foreign: " + kv.first;
    if (round.faults.cannot_trade) out += "\n  (no trades of names on this file system)";
    return out;
}

TEST_F(ApplyPlan, MatchesTheTwoPassRenameOverRandomGraphsWithFaults) {
    std::mt19937 rng(20261222);
    int sound_rounds = 0, faulty_sound_rounds = 0, plan_better = 0;
    for (int round_number = 0; round_number < 3000; round_number++) {
        SCOPED_TRACE("round " + std::to_string(round_number));
        Round round = random_round(rng);
        const size_t n = round.rows.size();

        SimDisk reference = {round.tree, round.faults, round.row_file, 0, 0};
        bool sound = false;
        std::vector<Where> want = two_pass(round.rows, &reference, &sound);

        SimDisk disk = {round.tree, round.faults, round.row_file, 0, 0};
        run_plan(round.rows, &disk);
        ASSERT_EQ(any_duplicate_name + any_file_exists, 0);
        std::vector<Where> got = locate(round.rows, disk);

        // Nothing lost or doubled, foreign files where they were.
        std::multiset<int> before, after;
        for (const auto& kv : round.tree) before.insert(kv.second);
        for (const auto& kv : disk.tree) after.insert(kv.second);
        ASSERT_EQ(before, after);
        for (const auto& kv : round.tree)
            if (kv.second >= 1000) {
                ASSERT_EQ(disk.tree.at(kv.first), kv.second) << kv.first;
            }

        i32 failed = 0;
        for (size_t i = 0; i < n; i++) {
            const FileEntry& e = entry_list.items[i];
            const Row& r = round.rows[i];
            bool present = round.tree.count(r.directory + r.old_name) &&
                           round.tree.at(r.directory + r.old_name) == round.row_file[i];
            // A file that vanished or was replaced is never touched.
            if (!present) {
                ASSERT_NE(got[i], AT_NEW);
                ASSERT_EQ(from_buf(e.current_name), r.old_name);
            } else {
                ASSERT_NE(got[i], GONE);
                // Under another row's old name only when a trade back failed,
                // which these faults never make happen.
                ASSERT_NE(got[i], ELSEWHERE) << "row " << i << describe(round, want, got);
                // The row knows where its file is.
                auto at = disk.tree.find(r.directory + from_buf(e.current_name));
                ASSERT_TRUE(at != disk.tree.end() && at->second == round.row_file[i]) << "row " << i;
            }
            bool renamed = got[i] == AT_NEW && present;
            bool wanted = r.old_name != r.new_name;
            ASSERT_EQ((e.flags & ENTRY_MOVE_FAILED) != 0, wanted && !renamed) << "row " << i;
            if (wanted && !renamed) failed++;
            if (sound && want[i] == AT_NEW) {
                ASSERT_EQ(got[i], AT_NEW)
                    << "row " << i << " was renamed by the two passes" << describe(round, want, got);
            }
            // A file is left under a temporary name only when its own rename
            // failed and another row's file has taken its old name.
            if (present && got[i] == AT_TEMP) {
                ASSERT_NE(want[i], AT_NEW) << "row " << i << describe(round, want, got);
                auto holder = disk.tree.find(r.directory + r.old_name);
                ASSERT_TRUE(holder != disk.tree.end() && holder->second < 1000)
                    << "row " << i << describe(round, want, got);
                ASSERT_EQ(got[(size_t)holder->second - 1], AT_NEW) << "row " << i << describe(round, want, got);
            }
            if (got[i] == AT_NEW && want[i] != AT_NEW && present) plan_better++;
        }
        ASSERT_EQ(apply_last_failed, failed);
        if (sound) sound_rounds++;
        if (sound && round.faulty) faulty_sound_rounds++;
        // Without faults, every row that changes name is renamed: with one
        // move each and one more per cycle (of two files or more) where names
        // cannot be traded, else with one move per file of a chain and one
        // trade fewer than its files per cycle.
        if (!round.faulty) {
            ASSERT_EQ(failed, 0);
            if (round.faults.cannot_trade) {
                ASSERT_EQ(disk.trades, 0);
                ASSERT_LE(disk.moves, round.changed_rows + round.changed_rows / 2);
                ASSERT_GE(disk.moves, round.changed_rows);
            } else if (round.faults.no_trade.empty()) {
                ASSERT_LE(disk.moves + disk.trades, round.changed_rows);
                ASSERT_GE(disk.moves + 2 * disk.trades, round.changed_rows);
            }
        }
    }
    // The rounds did reach every kind of outcome.
    EXPECT_GT(sound_rounds, 1000);
    EXPECT_GT(faulty_sound_rounds, 100);
    EXPECT_GT(plan_better, 50);
}

// The exact counts: a chain takes one move per file; a cycle one trade fewer
// than its files, or where names cannot be traded one move more than them.
TEST_F(ApplyPlan, OneMovePerFileAndOneMorePerCycle) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> renames;
        int moves, trades;  // where names can be traded
        int moves_without_trades;
    };
    const Case cases[] = {
        {"plain", {{"a", "x"}, {"b", "y"}, {"c", "z"}}, 3, 0, 3},
        {"chain", {{"a", "b"}, {"b", "c"}, {"c", "d"}}, 3, 0, 3},
        {"swap", {{"a", "b"}, {"b", "a"}}, 0, 1, 3},
        {"rotation", {{"a", "b"}, {"b", "c"}, {"c", "d"}, {"d", "a"}}, 0, 3, 5},
        {"two cycles and a chain", {{"a", "b"}, {"b", "a"}, {"c", "d"}, {"d", "c"}, {"e", "f"}, {"f", "g"}}, 2, 2, 8},
        {"unchanged rows stay", {{"a", "a"}, {"b", "c"}}, 1, 0, 1},
    };
    for (const Case& c : cases)
        for (bool cannot_trade : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (cannot_trade ? ", no trades" : ""));
            std::vector<Row> rows;
            SimDisk disk;
            disk.faults.cannot_trade = cannot_trade;
            for (const auto& r : c.renames) {
                rows.push_back({"/sim/", r.first, r.second});
                disk.row_file.push_back((int)rows.size());
                disk.tree["/sim/" + r.first] = (int)rows.size();
            }
            run_plan(rows, &disk);
            EXPECT_EQ(disk.moves, cannot_trade ? c.moves_without_trades : c.moves);
            EXPECT_EQ(disk.trades, cannot_trade ? 0 : c.trades);
            Tree want;
            for (size_t i = 0; i < rows.size(); i++) want["/sim/" + rows[i].new_name] = (int)i + 1;
            EXPECT_EQ(disk.tree, want);
            EXPECT_EQ(apply_last_failed, 0);
        }
}

// A failed move goes back to its old name only after every other move, and
// only when that name is still free: a valid rename into the name of a file
// whose own rename failed goes ahead.
TEST_F(ApplyPlan, FailedMoveGoesBackOnlyAfterTheOthers) {
    // a -> x is refused; b -> a waits for a's name.
    std::vector<Row> rows = {{"/sim/", "a", "x"}, {"/sim/", "b", "a"}, {"/sim/", "c", "d"}};
    SimDisk disk;
    disk.row_file = {1, 2, 3};
    disk.tree = {{"/sim/a", 1}, {"/sim/b", 2}, {"/sim/c", 3}};
    disk.faults.to_path.insert({1, "/sim/x"});
    run_plan(rows, &disk);
    // b got its new name; a's old name is taken by then, so a waits under its
    // temporary name, and the row says so.
    EXPECT_EQ(disk.tree, (Tree{{"/sim/" + temp_of(0), 1}, {"/sim/a", 2}, {"/sim/d", 3}}));
    EXPECT_EQ(from_buf(entry_list.items[0].current_name), temp_of(0));
    EXPECT_EQ(entry_failure(entry_list.items[0]), OS_MOVE_BAD_NAME);
    EXPECT_EQ(apply_last_failed, 1);

    // The same with no row waiting: a stays where it is.
    rows = {{"/sim/", "a", "x"}, {"/sim/", "c", "d"}};
    disk = SimDisk();
    disk.row_file = {1, 3};
    disk.tree = {{"/sim/a", 1}, {"/sim/c", 3}};
    disk.faults.to_path.insert({1, "/sim/x"});
    run_plan(rows, &disk);
    EXPECT_EQ(disk.tree, (Tree{{"/sim/a", 1}, {"/sim/d", 3}}));
    EXPECT_EQ(from_buf(entry_list.items[0].current_name), "a");
}

// Where names cannot be traded, a cycle whose first file cannot step aside is
// broken at the next one.
TEST_F(ApplyPlan, CycleIsBrokenWhereATemporaryNameCanBeHad) {
    std::vector<Row> rows = {{"/sim/", "a", "b"}, {"/sim/", "b", "c"}, {"/sim/", "c", "a"}};
    SimDisk disk;
    disk.faults.cannot_trade = true;
    disk.row_file = {1, 2, 3};
    disk.tree = {{"/sim/a", 1}, {"/sim/b", 2}, {"/sim/c", 3}};
    disk.faults.to_path.insert({1, "/sim/" + temp_of(0)});
    run_plan(rows, &disk);
    EXPECT_EQ(disk.tree, (Tree{{"/sim/b", 1}, {"/sim/c", 2}, {"/sim/a", 3}}));
    EXPECT_EQ(apply_last_failed, 0);
    EXPECT_EQ(disk.moves, 4);

    // No file of the cycle can move at all: nothing moves, every row fails.
    disk = SimDisk();
    disk.faults.cannot_trade = true;
    disk.row_file = {1, 2, 3};
    disk.tree = {{"/sim/a", 1}, {"/sim/b", 2}, {"/sim/c", 3}};
    for (int f : {1, 2, 3}) disk.faults.any_move[f] = OS_MOVE_READ_ONLY;
    run_plan(rows, &disk);
    EXPECT_EQ(disk.tree, (Tree{{"/sim/a", 1}, {"/sim/b", 2}, {"/sim/c", 3}}));
    EXPECT_EQ(apply_last_failed, 3);
    for (i32 i = 0; i < 3; i++) EXPECT_EQ(entry_failure(entry_list.items[i]), OS_MOVE_READ_ONLY);
}

// A trade that fails on the way round a cycle: the file on its way steps aside
// from where it is then, and the rest of the cycle moves as a chain; where it
// cannot step aside, the trades are taken back and another file of the cycle
// steps aside.
TEST_F(ApplyPlan, TradeFailingOnTheWayFinishesWithATemporaryName) {
    // a -> b, b -> c, c -> d, d -> a: a's file trades with d's, then c's...
    const std::vector<Row> rows = {{"/sim/", "a", "b"}, {"/sim/", "b", "c"}, {"/sim/", "c", "d"}, {"/sim/", "d", "a"}};
    struct Case {
        const char* what;
        bool first_cannot_step_aside;
        int moves, trades;
    };
    const Case cases[] = {
        // One trade (with d's file), then a's file from d to its temporary
        // name, c to d, b to c, a's file to b.
        {"the file on its way steps aside", false, 4, 1},
        // One trade and its trade back, then d's file steps aside, c to d,
        // b to c, a to b, d's file to a.
        {"another file steps aside", true, 5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimDisk disk;
        disk.row_file = {1, 2, 3, 4};
        disk.tree = {{"/sim/a", 1}, {"/sim/b", 2}, {"/sim/c", 3}, {"/sim/d", 4}};
        disk.faults.no_trade.insert(3);  // c's file
        if (c.first_cannot_step_aside) disk.faults.to_path.insert({1, "/sim/" + temp_of(0)});
        run_plan(rows, &disk);
        EXPECT_EQ(disk.tree, (Tree{{"/sim/b", 1}, {"/sim/c", 2}, {"/sim/d", 3}, {"/sim/a", 4}}));
        EXPECT_EQ(disk.moves, c.moves);
        EXPECT_EQ(disk.trades, c.trades);
        EXPECT_EQ(apply_last_failed, 0);
        EXPECT_EQ(current_names(), (Names{"b", "c", "d", "a"}));
    }

    // The file on its way can go nowhere, not even back (every move of it
    // refused after its first trade): it stays under d, its row says so, and
    // c's file, which wants d, waits under its temporary name; b still gets c.
    SimDisk disk;
    disk.row_file = {1, 2, 3, 4};
    disk.tree = {{"/sim/a", 1}, {"/sim/b", 2}, {"/sim/c", 3}, {"/sim/d", 4}};
    disk.faults.no_trade.insert(3);
    disk.faults.to_path.insert({1, "/sim/" + temp_of(0)});
    disk.faults.to_path.insert({1, "/sim/b"});
    disk.faults.to_path.insert({1, "/sim/a"});
    run_plan(rows, &disk);
    EXPECT_EQ(disk.tree, (Tree{{"/sim/d", 1}, {"/sim/c", 2}, {"/sim/" + temp_of(2), 3}, {"/sim/a", 4}}));
    EXPECT_EQ(current_names(), (Names{"d", "c", temp_of(2), "a"}));
    EXPECT_EQ(apply_last_failed, 2);
    EXPECT_EQ(entry_failure(entry_list.items[0]), OS_MOVE_BAD_NAME);
}

// In a folder that ignores case, a swap whose new names differ from the old
// ones in case too is made with moves: a trade would keep the old spellings.
TEST_F(ApplyPlan, CaseOfNewNamesIsWrittenWhereTheFolderIgnoresCase) {
    std::vector<Row> rows = {{"/sim/", "a.txt", "B.txt"}, {"/sim/", "b.txt", "A.txt"}};
    SimDisk disk;
    disk.row_file = {1, 2};
    disk.tree = {{"/sim/a.txt", 1}, {"/sim/b.txt", 2}};
    run_plan(rows, &disk);  // the rows' folder ignores case
    EXPECT_EQ(disk.tree, (Tree{{"/sim/B.txt", 1}, {"/sim/A.txt", 2}}));
    EXPECT_EQ(disk.trades, 0);
    EXPECT_EQ(apply_last_failed, 0);
    // The same swap with the old spellings is traded.
    rows = {{"/sim/", "a.txt", "b.txt"}, {"/sim/", "b.txt", "a.txt"}};
    disk = SimDisk();
    disk.row_file = {1, 2};
    disk.tree = {{"/sim/a.txt", 1}, {"/sim/b.txt", 2}};
    run_plan(rows, &disk);
    EXPECT_EQ(disk.tree, (Tree{{"/sim/b.txt", 1}, {"/sim/a.txt", 2}}));
    EXPECT_EQ(disk.trades, 1);
}

}  // namespace
