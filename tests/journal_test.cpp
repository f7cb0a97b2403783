// The Apply journal: a batch cut short comes back as rows that finish it or
// take it back; finished batches can be taken back one after another, across
// sessions; the number of batches kept.
#include <gtest/gtest.h>

#include "rename/apply.h"
#include "rename/journal.h"
#include "rename/validate.h"
#include "tests/test_support.h"

namespace {

using Names = std::vector<std::string>;

class Journal : public ::testing::Test {
protected:
    void SetUp() override {
        reset_entry_list();
        journal_reset_memory();
        journal_set_folder(to_str(state.path));
    }
    void TearDown() override {
        journal_set_folder(Str{0, ""});
        journal_reset_memory();
        reset_entry_list();
    }
    // A new session: nothing in memory but what is on disk.
    void restart() {
        reset_entry_list();
        journal_reset_memory();
    }
    void files(const Names& names) {
        for (const std::string& n : names) {
            write_file(d.file(n), n + "!");
            drop_files({d.file(n)});
        }
    }
    Names column(StrBuf FileEntry::*field) const {
        Names v;
        for (i32 i = 0; i < entry_list.count; i++) v.push_back(from_buf(entry_list.items[i].*field));
        return v;
    }
    void move(const std::string& from, const std::string& to) {
        ASSERT_EQ(os_move_file(to_str(d.file(from)), to_str(d.file(to))), OS_MOVE_OK);
    }
    TempDir d, state;
};

// A crash after two of the four moves of a rotation and one plain rename:
// the rows come back with every file where it is now.
TEST_F(Journal, InterruptedBatchComesBackToBeFinishedOrTakenBack) {
    for (bool take_back : {false, true}) {
        SCOPED_TRACE(take_back ? "Restore, then Apply" : "Apply");
        restart();
        for (const std::string& n : list_dir(d.path)) remove_tree(d.file(n));
        for (const std::string& n : list_dir(state.path)) remove_tree(state.file(n));
        files({"a", "b", "c", "d"});
        const Names wanted = {"b", "c", "a", "e"};
        for (i32 i = 0; i < 4; i++) set_new_name(i, wanted[(size_t)i]);
        u8 moves[4] = {1, 1, 1, 1};
        ASSERT_EQ(journal_begin(moves, 4), JOURNAL_WRITTEN);
        // What the plan would have done first: d straight to e, then a steps
        // aside and c takes a's name. Then the program dies.
        move("d", "e");
        move("a", "__TWK__TEMP__0");
        move("c", "a");

        restart();
        testing::internal::CaptureStdout();
        ASSERT_EQ(journal_recover(), 4);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("An Apply of 4 files was interrupted; 2 of them are not under their new names yet."),
                  std::string::npos)
            << out;
        EXPECT_EQ(column(&FileEntry::current_name), (Names{"__TWK__TEMP__0", "b", "a", "e"}));
        EXPECT_EQ(column(&FileEntry::original_name), (Names{"a", "b", "c", "d"}));
        EXPECT_EQ(column(&FileEntry::new_name), wanted);
        // The rows not yet renamed are marked in the window.
        for (i32 i = 0; i < 4; i++) EXPECT_EQ((entry_list.items[i].flags & ENTRY_MOVE_FAILED) != 0, i < 2) << i;

        if (take_back) restore_original_names();
        apply_changes();
        EXPECT_EQ(apply_last_failed, 0);
        if (take_back) {
            EXPECT_EQ(list_dir(d.path), (Names{"a", "b", "c", "d"}));
            for (const char* n : {"a", "b", "c", "d"}) EXPECT_EQ(read_file(d.file(n)), std::string(n) + "!");
        } else {
            EXPECT_EQ(list_dir(d.path), (Names{"a", "b", "c", "e"}));
            EXPECT_EQ(read_file(d.file("b")), "a!");
            EXPECT_EQ(read_file(d.file("c")), "b!");
            EXPECT_EQ(read_file(d.file("a")), "c!");
            EXPECT_EQ(read_file(d.file("e")), "d!");
        }
        // That Apply covered the batch: the next start finds nothing to recover.
        restart();
        EXPECT_EQ(journal_recover(), 0);
    }
}

// A batch built beforehand (while Apply looks at its files) is written as
// journal_begin would have built it then, numbered and sealed; one that is
// forgotten (Apply refused) is not written.
TEST_F(Journal, APreparedBatchIsTheBatchJournalBeginWrites) {
    files({"a", "b", "c"});
    const Names wanted = {"b", "a", "c2"};
    for (i32 i = 0; i < 3; i++) set_new_name(i, wanted[(size_t)i]);
    u8 moves[3] = {1, 1, 0};
    std::string written[2];
    for (bool prepare : {false, true}) {
        SCOPED_TRACE(prepare ? "prepared" : "built by journal_begin");
        for (const std::string& n : list_dir(state.path)) remove_tree(state.file(n));
        journal_reset_memory();
        if (prepare) {
            journal_prepare(moves, 3);
            set_new_name(2, "not in the batch");  // a file the batch leaves out
        }
        ASSERT_EQ(journal_begin(moves, 3), JOURNAL_WRITTEN);
        written[prepare] = read_file(state.file("batch-0.journal"));
        EXPECT_EQ(journal_check_batch((const u8*)written[prepare].data(), (i64)written[prepare].size()),
                  JOURNAL_BATCH_OK);
    }
    EXPECT_EQ(written[0], written[1]);

    for (const std::string& n : list_dir(state.path)) remove_tree(state.file(n));
    journal_reset_memory();
    journal_prepare(moves, 3);
    journal_forget_prepared();
    set_new_name(0, "z");  // journal_begin builds its own batch now
    ASSERT_EQ(journal_begin(moves, 3), JOURNAL_WRITTEN);
    const std::string own = read_file(state.file("batch-0.journal"));
    EXPECT_EQ(own.size(), written[0].size());
    EXPECT_NE(own, written[0]);
}

// A file that is under none of its batch's names (rescued, deleted) comes
// back marked and is never touched; a file that another took the place of
// is not taken for it.
TEST_F(Journal, FilesFoundNowhereAreMarkedAndLeftAlone) {
    files({"a", "b"});
    set_new_name(0, "a2");
    set_new_name(1, "b2");
    u8 moves[2] = {1, 1};
    ASSERT_EQ(journal_begin(moves, 2), JOURNAL_WRITTEN);
    move("a", "elsewhere");
    write_file(d.file("a"), "stranger");  // another file under a's old name
    restart();
    testing::internal::CaptureStdout();
    ASSERT_EQ(journal_recover(), 2);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(entry_failure(entry_list.items[0]), APPLY_NOT_FOUND);
    apply_changes();
    EXPECT_EQ(list_dir(d.path), (Names{"a", "b2", "elsewhere"}));
    EXPECT_EQ(read_file(d.file("a")), "stranger");
    EXPECT_EQ(read_file(d.file("elsewhere")), "a!");
    EXPECT_EQ(entry_failure(entry_list.items[0]), APPLY_FILE_CHANGED);
}

// Undo across sessions: each undo takes back the batch before the last one
// taken back, and a file that changed since is marked, never renamed.
TEST_F(Journal, UndoReachesEachEarlierBatchInTurn) {
    files({"x", "keep"});
    set_new_name(0, "y");
    apply_changes();  // batch 1: x -> y
    restart();
    drop_files({d.file("y"), d.file("keep")});
    set_new_name(0, "z");
    set_new_name(1, "kept");
    apply_changes();  // batch 2: y -> z, keep -> kept
    ASSERT_EQ(list_dir(d.path), (Names{"kept", "z"}));

    restart();
    testing::internal::CaptureStdout();
    ASSERT_EQ(journal_load_undo(), 2);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(column(&FileEntry::current_name), (Names{"z", "kept"}));
    EXPECT_EQ(column(&FileEntry::new_name), (Names{"y", "keep"}));
    apply_changes();
    EXPECT_EQ(list_dir(d.path), (Names{"keep", "y"}));

    restart();
    testing::internal::CaptureStdout();
    ASSERT_EQ(journal_load_undo(), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(column(&FileEntry::new_name), (Names{"x"}));
    apply_changes();
    EXPECT_EQ(list_dir(d.path), (Names{"keep", "x"}));
    EXPECT_EQ(read_file(d.file("x")), "x!");

    // Both batches are taken back: nothing left.
    restart();
    EXPECT_EQ(journal_load_undo(), 0);

    // A batch whose file was replaced since: the row is marked, and Apply
    // leaves the stranger alone.
    restart();
    drop_files({d.file("x")});
    set_new_name(0, "w");
    apply_changes();
    // (Moved away rather than deleted: a new file could get a deleted one's
    // inode number, and pass for it.)
    move("w", "rescued");
    write_file(d.file("w"), "stranger");
    restart();
    testing::internal::CaptureStdout();
    ASSERT_EQ(journal_load_undo(), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(entry_failure(entry_list.items[0]), APPLY_NOT_FOUND);
    apply_changes();
    EXPECT_EQ(read_file(d.file("w")), "stranger");
    EXPECT_EQ(read_file(d.file("rescued")), "x!");
    EXPECT_FALSE(path_exists(d.file("x")));
}

// In the window the undo updates rows that are already listed.
TEST_F(Journal, UndoInTheSameSessionUpdatesTheListedRows) {
    files({"p", "q"});
    set_new_name(0, "p2");
    apply_changes();
    testing::internal::CaptureStdout();
    EXPECT_EQ(journal_load_undo(), 1);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(entry_list.count, 2);
    EXPECT_EQ(column(&FileEntry::new_name), (Names{"p", "q"}));
    apply_changes();
    EXPECT_EQ(list_dir(d.path), (Names{"p", "q"}));
}

// The last JOURNAL_SLOTS batches are kept, the oldest written over.
TEST_F(Journal, KeepsTheLastTenBatches) {
    files({"n0"});
    for (int k = 1; k <= 12; k++) {
        set_new_name(0, "n" + std::to_string(k));
        apply_changes();
    }
    size_t batches = 0;
    for (const std::string& n : list_dir(state.path)) batches += n.rfind("batch-", 0) == 0;
    EXPECT_EQ(batches, (size_t)JOURNAL_SLOTS);
    restart();
    // Ten undos reach back to n2 and no further.
    for (int k = 12; k > 2; k--) {
        restart();
        testing::internal::CaptureStdout();
        ASSERT_EQ(journal_load_undo(), 1) << k;
        testing::internal::GetCapturedStdout();
        apply_changes();
        ASSERT_EQ(list_dir(d.path), (Names{"n" + std::to_string(k - 1)}));
    }
    restart();
    EXPECT_EQ(journal_load_undo(), 0);
}

// A batch file that is cut short or not ours is left alone: nothing is
// loaded from it, nothing breaks.
TEST_F(Journal, DamagedBatchesAreIgnored) {
    files({"a", "b"});
    set_new_name(0, "a2");
    set_new_name(1, "b2");
    u8 moves[2] = {1, 1};
    ASSERT_EQ(journal_begin(moves, 2), JOURNAL_WRITTEN);
    const std::string whole = read_file(state.file("batch-0.journal"));
    ASSERT_GT(whole.size(), 40u);
    const std::string damaged[] = {whole.substr(0, whole.size() - 1), whole.substr(0, 39), "TWKJ", "not a batch",
                                   std::string(64, '\xff')};
    for (const std::string& bytes : damaged) {
        remove_tree(state.file("batch-0.journal"));
        write_file(state.file("batch-0.journal"), bytes);
        restart();
        EXPECT_EQ(journal_recover(), 0) << bytes.size();
        EXPECT_EQ(journal_load_undo(), 0) << bytes.size();
        EXPECT_EQ(entry_list.count, 0);
    }
    EXPECT_EQ(list_dir(d.path), (Names{"a", "b"}));
}

}  // namespace
