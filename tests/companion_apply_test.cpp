// Companions in Apply: they follow their rows through chains and cycles, the
// journal takes them back, and a taken name is never written over.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "rename/apply.h"
#include "rename/companions.h"
#include "rename/journal.h"
#include "rename/messages.h"
#include "tests/test_support.h"

namespace {

using Names = std::vector<std::string>;

// The rotation a.JPG -> b.JPG -> c.JPG -> a.JPG, each with two companions.
const char* const LEADERS[] = {"a", "b", "c"};
const char* const SUFFIXES[] = {".JPG", ".xmp", ".JPG.xmp"};

// A move of the test's own may put a stranger under a name just before the
// program's mover looks (what another program could do at that moment).
std::string stranger_at;  // the full path; empty: none
i32 put_stranger_first(void* context, i32 row, Str from, Str to) {
    const std::string dir = from_buf(entry_folder(plan_row(row)).path);
    if (!stranger_at.empty() && dir + from_str(to) == stranger_at) {
        write_file(stranger_at, "stranger");
        stranger_at.clear();
    }
    return apply_move_checked(context, row, from, to);
}
i32 no_trades(void*, i32, Str, i32, Str) { return OS_MOVE_UNSUPPORTED; }

struct CompanionApply : ::testing::Test {
    TempDir d, state;
    void SetUp() override {
        reset_entry_list();
        journal_reset_memory();
        journal_set_folder(to_str(state.path));
        companions_enabled = 1;
        messages_reset();
    }
    void TearDown() override {
        apply_mover = apply_move_checked;
        apply_swapper = apply_swap_checked;
        stranger_at.clear();
        journal_set_folder(Str{0, ""});
        journal_reset_memory();
        reset_entry_list();
    }
    void drop(const Names& names) {
        Names paths;
        for (const std::string& n : names) paths.push_back(d.file(n));
        add_dropped_paths(drop_list(paths).data(), 0);
    }
    void rotation() {
        for (const char* l : LEADERS)
            for (const char* s : SUFFIXES) write_file(d.file(std::string(l) + s), std::string(l) + s);
        drop({"a.JPG", "b.JPG", "c.JPG"});
        ASSERT_EQ(entry_list.count, 3);
        for (i32 i = 0; i < 3; i++) set_new_name(i, std::string(LEADERS[(i + 1) % 3]) + ".JPG");
    }
    // Every file of the rotation once, holding its first name's bytes, under
    // its first name (shift 0) or the next leader's (shift 1).
    void expect_rotated(int shift) {
        Names want;
        for (const char* l : LEADERS)
            for (const char* s : SUFFIXES) want.push_back(std::string(l) + s);
        std::sort(want.begin(), want.end());
        EXPECT_EQ(list_dir(d.path), want);
        for (int k = 0; k < 3; k++)
            for (const char* s : SUFFIXES)
                EXPECT_EQ(read_file(d.file(LEADERS[(k + shift) % 3] + std::string(s))), LEADERS[k] + std::string(s));
    }
    Names companions_of(i32 row) const {
        Names out;
        for (i32 k = 0; k < entry_companion_count(entry_list.items[row]); k++)
            out.push_back(from_buf(entry_list.items[row].companions->items[k].name));
        return out;
    }
};

// The companions of a rotation form rotations of their own, by trades where
// names can be traded and by temporary names where not. Their lines show the
// names they have now, and the undo (in the same session, where they follow
// their rows, or at the next start, where the journal lists them as rows)
// puts every file back.
TEST_F(CompanionApply, ARotationCarriesItsCompanionsAndTheUndoTakesThemBack) {
    for (bool trades : {true, false})
        for (bool next_start : {false, true}) {
            SCOPED_TRACE(std::string(trades ? "trades" : "temporary names") + (next_start ? ", next start" : ""));
            TearDown();
            SetUp();
            for (const std::string& n : list_dir(d.path)) remove_tree(d.file(n));
            for (const std::string& n : list_dir(state.path)) remove_tree(state.file(n));
            apply_swapper = trades ? apply_swap_checked : no_trades;
            rotation();
            testing::internal::CaptureStdout();
            apply_changes();
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(apply_last_wanted, 9);
            EXPECT_EQ(apply_last_failed, 0);
            expect_rotated(1);
            ASSERT_EQ(entry_list.count, 3);
            EXPECT_EQ(companions_of(0), (Names{"b.JPG.xmp", "b.xmp"}));
            EXPECT_EQ(companions_of(2), (Names{"a.JPG.xmp", "a.xmp"}));

            if (next_start) {
                reset_entry_list();
                journal_reset_memory();
            }
            testing::internal::CaptureStdout();
            EXPECT_EQ(journal_load_undo(), 9);
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(entry_list.count, next_start ? 9 : 3);
            testing::internal::CaptureStdout();
            apply_changes();
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(apply_last_failed, 0);
            expect_rotated(0);
        }
}

// A companion's new name that another file holds: Apply does not start
// while the check sees it; a file put there after the check is left alone,
// and the companion, no longer following its renamed row, becomes a row of
// its own marked with the reason. A row that fails keeps its companions.
TEST_F(CompanionApply, ATakenNameIsNeverWrittenOver) {
    struct Case {
        const char* why;
        const char* taken_before;  // a file there before Apply
        const char* taken_during;  // put there just before the move to it
        Names disk;                // the folder after Apply
        Names rows;                // the rows' current names
        const char* failed_row;    // the row marked failed, or null
    };
    const Case cases[] = {
        {"taken before Apply", "b.xmp", nullptr, {"a.JPG", "a.xmp", "b.xmp"}, {"a.JPG"}, nullptr},
        {"taken during Apply", nullptr, "b.xmp", {"a.xmp", "b.JPG", "b.xmp"}, {"b.JPG", "a.xmp"}, "a.xmp"},
        {"the row's own name taken during Apply", nullptr, "b.JPG", {"a.JPG", "a.xmp", "b.JPG"}, {"a.JPG"}, "a.JPG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TearDown();
        SetUp();
        for (const std::string& n : list_dir(d.path)) remove_tree(d.file(n));
        write_file(d.file("a.JPG"), "a.JPG");
        write_file(d.file("a.xmp"), "a.xmp");
        if (c.taken_before) write_file(d.file(c.taken_before), "stranger");
        drop({"a.JPG"});
        ASSERT_EQ(companions_of(0), (Names{"a.xmp"}));
        set_new_name(0, "b.JPG");
        if (c.taken_during) stranger_at = d.file(c.taken_during);
        apply_mover = put_stranger_first;
        testing::internal::CaptureStdout();
        apply_changes();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(list_dir(d.path), c.disk);
        const char* stranger = c.taken_before ? c.taken_before : c.taken_during;
        EXPECT_EQ(read_file(d.file(stranger)), "stranger") << "written over";
        for (const std::string& n : c.disk)
            if (n != stranger) {
                EXPECT_EQ(read_file(d.file(n)).substr(0, 1), "a") << n;
            }
        Names rows;
        for (i32 i = 0; i < entry_list.count; i++) rows.push_back(from_buf(entry_list.items[i].current_name));
        EXPECT_EQ(rows, c.rows);
        ASSERT_NE(message_current(), nullptr);
        if (!c.failed_row) {
            EXPECT_TRUE(entry_list.items[0].flags & ENTRY_COMPANION_CLASH);
            EXPECT_EQ(message_current()->kind, MESSAGE_WARNING);
            continue;
        }
        for (i32 i = 0; i < entry_list.count; i++) {
            const FileEntry& e = entry_list.items[i];
            const bool marked = from_buf(e.current_name) == c.failed_row;
            EXPECT_EQ((e.flags & ENTRY_MOVE_FAILED) != 0, marked) << from_buf(e.current_name);
            if (marked) {
                EXPECT_STREQ(apply_row_problem(e), "the new name is taken");
            }
        }
        // The companion's row keeps the name it had; a companion of a row
        // that stayed stays under it.
        if (entry_list.count > 1) {
            EXPECT_EQ(from_buf(entry_list.items[1].original_name), "a.xmp");
        } else {
            EXPECT_EQ(companions_of(0), (Names{"a.xmp"}));
        }
        EXPECT_EQ(message_current()->kind, MESSAGE_ERROR);
        const std::string message = message_current()->text;
        EXPECT_NE(message.find(std::string(c.failed_row) + ": the new name is taken"), std::string::npos) << message;
        EXPECT_NE(out.find("Not renamed: " + d.file(c.failed_row)), std::string::npos) << out;
    }
}

// A row of the rotation whose file refuses every move: the others move as
// far as they can, and every companion ends beside the file it follows (its
// stem's name, or a temporary name while that file waits under one), never
// beside another row's file. Once the file lets go, Apply finishes all.
i32 refuse_row_0(void* context, i32 row, Str from, Str to) {
    return row == 0 ? (i32)OS_MOVE_DENIED : apply_move_checked(context, row, from, to);
}
i32 refuse_trades_of_row_0(void* context, i32 row, Str name, i32 other, Str other_name) {
    return row == 0 || other == 0 ? (i32)OS_MOVE_DENIED : apply_swap_checked(context, row, name, other, other_name);
}

TEST_F(CompanionApply, ARowThatCannotMoveKeepsItsCompanionsAndNoneJoinsAnotherRow) {
    for (bool trades : {true, false}) {
        SCOPED_TRACE(trades ? "trades" : "temporary names");
        TearDown();
        SetUp();
        for (const std::string& n : list_dir(d.path)) remove_tree(d.file(n));
        rotation();
        apply_mover = refuse_row_0;
        apply_swapper = trades ? refuse_trades_of_row_0 : no_trades;
        testing::internal::CaptureStdout();
        apply_changes();
        testing::internal::GetCapturedStdout();
        EXPECT_GT(apply_last_failed, 0);
        // Where each leader's bytes are ("a" for a.JPG, "" for a temporary
        // name), and where its companions' are.
        std::map<char, std::string> stem;
        std::map<char, Names> companions;
        for (const std::string& n : list_dir(d.path)) {
            const std::string text = read_file(d.file(n));
            const std::string at = n.rfind("__TWK__TEMP__", 0) == 0 ? "" : n.substr(0, 1);
            if (text.substr(1) == ".JPG") stem[text[0]] = at;
            else companions[text[0]].push_back(at);
        }
        EXPECT_EQ(stem['a'], "a") << "the refused file stays";
        for (char k : {'a', 'b', 'c'}) {
            EXPECT_EQ(companions[k], (Names{stem[k], stem[k]})) << "where " << k << "'s companions are";
        }
        apply_mover = apply_move_checked;
        apply_swapper = apply_swap_checked;
        apply_changes();
        EXPECT_EQ(apply_last_failed, 0);
        expect_rotated(1);
    }
}

// Random lists of rows whose new names make chains and cycles, each row with
// none, one or two companions, where the file system refuses a random set of
// new names: whatever could not move, no companion ends beside another row's
// file under that row's stem, nothing is lost, and an Apply without the
// refusals then puts every file under its new name.
std::set<std::string> refused;  // new names the file system refuses
i32 refuse_names(void* context, i32 row, Str from, Str to) {
    return refused.count(from_str(to)) ? (i32)OS_MOVE_BAD_NAME : apply_move_checked(context, row, from, to);
}
i32 refuse_name_trades(void* context, i32 row, Str name, i32 other, Str other_name) {
    if (refused.count(from_str(name)) || refused.count(from_str(other_name))) return OS_MOVE_BAD_NAME;
    return apply_swap_checked(context, row, name, other, other_name);
}

TEST_F(CompanionApply, RefusedNamesNeverLeaveACompanionBesideAnotherRowsFile) {
    const unsigned seed = (unsigned)time(nullptr);
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const char* const KINDS[] = {".xmp", ".JPG.xmp"};
    for (int trial = 0; trial < 150; trial++) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        TearDown();
        SetUp();
        for (const std::string& n : list_dir(d.path)) remove_tree(d.file(n));
        std::vector<std::string> pool = {"s0", "s1", "s2", "s3", "s4", "s5"};
        std::shuffle(pool.begin(), pool.end(), random);
        std::vector<std::string> from(pool.begin(), pool.begin() + 4), to = from;
        std::shuffle(pool.begin(), pool.end(), random);
        if (random() % 2) to.assign(pool.begin(), pool.begin() + 4);  // chains into free names
        else std::shuffle(to.begin(), to.end(), random);              // cycles only
        std::map<std::string, std::string> target;                    // every file's new name
        Names leaders;
        for (int k = 0; k < 4; k++) {
            write_file(d.file(from[k] + ".JPG"), from[k] + ".JPG");
            leaders.push_back(from[k] + ".JPG");
            target[from[k] + ".JPG"] = to[k] + ".JPG";
            for (const char* kind : KINDS)
                if (random() % 3) {
                    write_file(d.file(from[k] + kind), from[k] + kind);
                    target[from[k] + kind] = to[k] + kind;
                }
        }
        drop(leaders);
        ASSERT_EQ(entry_list.count, 4);
        for (i32 i = 0; i < 4; i++) set_new_name(i, target[from_buf(entry_list.items[i].current_name)]);
        refused.clear();
        for (const auto& t : target)
            if (random() % 4 == 0) refused.insert(t.second);
        apply_mover = refuse_names;
        apply_swapper = random() % 2 ? refuse_name_trades : no_trades;
        testing::internal::CaptureStdout();
        apply_changes();
        testing::internal::GetCapturedStdout();

        std::set<std::string> seen;
        for (const std::string& n : list_dir(d.path)) {
            const std::string text = read_file(d.file(n));
            ASSERT_TRUE(target.count(text) && seen.insert(text).second) << n << " holds " << text;
            const size_t dot = text.find('.');
            const std::string kind = text.substr(dot);
            if (kind == ".JPG" || n.rfind("__TWK__TEMP__", 0) == 0) continue;
            ASSERT_TRUE(n.size() > kind.size() && n.compare(n.size() - kind.size(), kind.size(), kind) == 0)
                << text << " is under " << n;
            const std::string beside = n.substr(0, n.size() - kind.size()) + ".JPG";
            if (path_exists(d.file(beside))) {
                EXPECT_EQ(read_file(d.file(beside)), text.substr(0, dot) + ".JPG")
                    << text << " is under " << n << ", beside another row's file";
            }
        }
        EXPECT_EQ(seen.size(), target.size()) << "files are missing";

        apply_mover = apply_move_checked;
        apply_swapper = apply_swap_checked;
        testing::internal::CaptureStdout();
        apply_changes();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(apply_last_failed, 0) << out;
        for (const auto& t : target) EXPECT_EQ(read_file(d.file(t.second)), t.first) << "after the second Apply";
        if (HasFailure()) break;
    }
}

}  // namespace
