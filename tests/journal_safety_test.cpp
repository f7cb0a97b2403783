// What the journal trusts and what it does not: crafted and damaged batches
// are refused whole, slots that are not our files are passed over, one writer
// holds the lock, identities survive inode reuse, every new name is checked
// after the moves, an undo keeps what it could not take back, and names
// reach a terminal escaped.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "base/tuning.h"
#include "base/unicode.h"
#include "rename/apply.h"
#include "rename/format.h"
#include "rename/journal.h"
#include "rename/messages.h"
#include "rename/validate.h"
#include "tests/test_support.h"

namespace {

using Names = std::vector<std::string>;

// A batch as the journal writes it, made by hand so that a test can break
// any field of it.
struct CraftedRow {
    OsFileId id;
    int32_t temp_row;
    std::string folder, old_name, new_name;
};

void put(std::string* out, const void* p, size_t n) { out->append((const char*)p, n); }
template <typename T>
void put_value(std::string* out, T v) {
    put(out, &v, sizeof v);
}

struct Crafted {
    uint32_t version = 2;
    uint8_t state = 0;  // 0 running, 1 done
    uint64_t seq = 1, undoes = 0;
    int64_t size_delta = 0;  // added to the size field
    int64_t rows_delta = 0;  // added to the row count
    std::vector<CraftedRow> rows;
    bool seal = true;

    std::string bytes() const {
        std::string body;
        for (const CraftedRow& r : rows) {
            put_value<uint64_t>(&body, r.id.volume);
            put_value<uint64_t>(&body, (uint64_t)r.id.index_high << 32 | r.id.index_low);
            put_value<uint32_t>(&body, r.id.stamp);
            put_value<int32_t>(&body, r.temp_row);
            put_value<uint32_t>(&body, (uint32_t)r.folder.size());
            put_value<uint32_t>(&body, (uint32_t)r.old_name.size());
            put_value<uint32_t>(&body, (uint32_t)r.new_name.size());
            body += r.folder + r.old_name + r.new_name;
        }
        std::string out = "TWKJ";
        put_value<uint32_t>(&out, version);
        put_value<uint8_t>(&out, state);
        out.append(3, '\0');
        put_value<uint32_t>(&out, (uint32_t)((int64_t)rows.size() + rows_delta));
        put_value<uint64_t>(&out, seq);
        put_value<uint64_t>(&out, undoes);
        put_value<uint64_t>(&out, (uint64_t)((int64_t)(48 + body.size()) + size_delta));
        out.append(8, '\0');  // checksum, spare
        out += body;
        if (seal) journal_seal_batch((u8*)&out[0], (i64)out.size());
        return out;
    }
};

OsFileId identity_of(const std::string& path) {
    OsFileId id = {0, 0, 0, 0};
    os_path_identity(to_str(path), &id);
    return id;
}

// Every message posted, oldest first, one a line.
std::string all_messages() {
    std::string all;
    for (i32 i = 0; i < messages.count; i++) all += std::string(messages.items[i].text) + "\n";
    return all;
}

std::string newest_message() {
    const Message* m = message_current();
    return m ? std::string(m->text, (size_t)m->len) : std::string();
}

class JournalFixture : public ::testing::Test {
protected:
    void SetUp() override {
        reset_entry_list();
        journal_reset_memory();
        messages_reset();
        journal_set_folder(to_str(state.path));
    }
    void TearDown() override {
        apply_mover = apply_move_checked;
        apply_mover_context = nullptr;
        journal_set_folder(Str{0, ""});
        journal_reset_memory();
        reset_entry_list();
        messages_reset();
    }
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
    i32 quiet_recover() {
        testing::internal::CaptureStdout();
        i32 n = journal_recover();
        testing::internal::GetCapturedStdout();
        return n;
    }
    i32 quiet_undo() {
        testing::internal::CaptureStdout();
        i32 n = journal_load_undo();
        testing::internal::GetCapturedStdout();
        return n;
    }
    void quiet_apply() {
        testing::internal::CaptureStdout();
        apply_changes();
        testing::internal::GetCapturedStdout();
    }
    size_t batch_files() const {
        size_t n = 0;
        for (const std::string& f : list_dir(state.path)) n += f.rfind("batch-", 0) == 0;
        return n;
    }
    TempDir d, state;
};

// ---------------------------------------------------------------------------
// Batches

class JournalBatches : public JournalFixture {};

TEST(Crc32c, PublishedTestVectors) {
    // The check value of the algorithm and the vectors of RFC 3720, B.4.
    std::string zeros(32, '\0'), ones(32, '\xff'), up, down;
    for (int i = 0; i < 32; i++) up += (char)i, down += (char)(31 - i);
    struct Case {
        std::string bytes;
        u32 crc;
    } cases[] = {{"123456789", 0xE3069283u}, {"", 0u},          {zeros, 0x8A9136AAu},
                 {ones, 0x62A8AB43u},        {up, 0x46DD794Eu}, {down, 0x113FDB5Cu}};
    // By the processor's instruction where it has one, and by the table.
    for (bool by_table : {false, true}) {
        SCOPED_TRACE(by_table ? "by the table" : "by the instruction where there is one");
        tuning.crc_by_table = by_table;
        for (const Case& c : cases) {
            EXPECT_EQ(crc32c(0, c.bytes.data(), (i64)c.bytes.size()), c.crc) << c.bytes.size();
            // In two pieces, cut anywhere, the same.
            for (size_t cut = 0; cut <= c.bytes.size(); cut += 5) {
                u32 part = crc32c(0, c.bytes.data(), (i64)cut);
                EXPECT_EQ(crc32c(part, c.bytes.data() + cut, (i64)(c.bytes.size() - cut)), c.crc) << cut;
            }
        }
    }
    // Longer runs from every start within a word: both ways agree.
    std::string bytes;
    for (u32 i = 0, v = 1; i < 1000; i++) bytes += (char)((v = v * 1103515245u + 12345u) >> 24);
    for (i64 start = 0; start < 8; start++) {
        const i64 size = (i64)bytes.size() - start - 3;
        tuning.crc_by_table = true;
        const u32 by_table = crc32c(7, bytes.data() + start, size);
        tuning.crc_by_table = false;
        EXPECT_EQ(crc32c(7, bytes.data() + start, size), by_table) << start;
    }
    tuning = Tuning{};
}

// The fixture's encoder writes what the journal reads: a crafted batch that
// breaks nothing is recovered (so the refusals below are the rules at work).
TEST_F(JournalBatches, WellFormedCraftedBatchIsRecovered) {
    files({"a", "b"});
    Crafted c;
    c.rows = {{identity_of(d.file("a")), 0, d.path, "a", "a2"}, {identity_of(d.file("b")), 1, d.path, "b", "b2"}};
    write_file(state.file("batch-0.journal"), c.bytes());
    restart();
    EXPECT_EQ(journal_check_batch((const u8*)c.bytes().data(), (i64)c.bytes().size()), JOURNAL_BATCH_OK);
    ASSERT_EQ(quiet_recover(), 2);
    EXPECT_EQ(from_buf(entry_list.items[0].new_name), "a2");
    EXPECT_NE(newest_message().find("2 files of an interrupted Apply are listed"), std::string::npos)
        << newest_message();
}

TEST_F(JournalBatches, CraftedOrDamagedBatchesAreRefusedWhole) {
    files({"a", "b"});
    make_dir(d.file("out"));
    const OsFileId a = identity_of(d.file("a")), b = identity_of(d.file("b"));
    auto base = [&]() {
        Crafted c;
        c.rows = {{a, 0, d.path, "a", "a2"}, {b, 1, d.path, "b", "b2"}};
        return c;
    };
    struct Case {
        const char* what;
        u8 reason;
        void (*change)(Crafted*, const std::string& dir);
    } cases[] = {
        {"a new name into another folder", JOURNAL_BATCH_NAME,
         [](Crafted* c, const std::string&) { c->rows[0].new_name = "../out/escaped"; }},
        {"a line feed in a new name", JOURNAL_BATCH_NAME,
         [](Crafted* c, const std::string&) { c->rows[0].new_name = "x\ny"; }},
        {"an escape in an old name", JOURNAL_BATCH_NAME,
         [](Crafted* c, const std::string&) { c->rows[1].old_name = "b\x1b"; }},
        {"a C1 control in a new name", JOURNAL_BATCH_NAME,
         [](Crafted* c, const std::string&) { c->rows[1].new_name = "b\xc2\x9b"; }},
        {"'.' as a new name", JOURNAL_BATCH_NAME, [](Crafted* c, const std::string&) { c->rows[0].new_name = "."; }},
        {"'..' as a new name", JOURNAL_BATCH_NAME, [](Crafted* c, const std::string&) { c->rows[0].new_name = ".."; }},
        {"an empty new name", JOURNAL_BATCH_NAME, [](Crafted* c, const std::string&) { c->rows[0].new_name = ""; }},
        {"a name longer than a file system takes", JOURNAL_BATCH_NAME,
         [](Crafted* c, const std::string&) { c->rows[0].new_name = std::string(256, 'n'); }},
        {"a relative folder", JOURNAL_BATCH_FOLDER, [](Crafted* c, const std::string&) { c->rows[0].folder = "rel/"; }},
        {"a '..' step in a folder", JOURNAL_BATCH_FOLDER,
         [](Crafted* c, const std::string& dir) { c->rows[1].folder = dir + "out/../"; }},
        {"a '.' step in a folder", JOURNAL_BATCH_FOLDER,
         [](Crafted* c, const std::string& dir) { c->rows[1].folder = dir + "./"; }},
        {"a folder without its last separator", JOURNAL_BATCH_FOLDER,
         [](Crafted* c, const std::string& dir) { c->rows[0].folder = dir.substr(0, dir.size() - 1); }},
        {"the lowest temporary row", JOURNAL_BATCH_TEMP_ROW,
         [](Crafted* c, const std::string&) { c->rows[1].temp_row = INT32_MIN; }},
        {"a row count of 0x07FFFFFF", JOURNAL_BATCH_ROWS,
         [](Crafted* c, const std::string&) { c->rows_delta = 0x07FFFFFF - 2; }},
        {"one row more than there are", JOURNAL_BATCH_ROWS, [](Crafted* c, const std::string&) { c->rows_delta = 1; }},
        {"one row fewer than there are", JOURNAL_BATCH_ROWS,
         [](Crafted* c, const std::string&) { c->rows_delta = -1; }},
        {"a size one byte short", JOURNAL_BATCH_SIZE, [](Crafted* c, const std::string&) { c->size_delta = -1; }},
        {"a size of 512 MiB", JOURNAL_BATCH_SIZE,
         [](Crafted* c, const std::string&) { c->size_delta = 0x20000000 - 200; }},
        {"no checksum", JOURNAL_BATCH_CHECKSUM, [](Crafted* c, const std::string&) { c->seal = false; }},
        {"version 1", JOURNAL_BATCH_VERSION, [](Crafted* c, const std::string&) { c->version = 1; }},
        {"a state that is neither running nor done", JOURNAL_BATCH_HEADER,
         [](Crafted* c, const std::string&) { c->state = 7; }},
        {"taking back a later batch", JOURNAL_BATCH_HEADER, [](Crafted* c, const std::string&) { c->undoes = 5; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        for (u8 state_byte : {0, 1}) {
            Crafted c = base();
            c.state = state_byte;
            k.change(&c, d.path);
            const std::string bytes = c.bytes();
            EXPECT_EQ(journal_check_batch((const u8*)bytes.data(), (i64)bytes.size()), k.reason);
            remove_tree(state.file("batch-0.journal"));
            write_file(state.file("batch-0.journal"), bytes);
            restart();
            messages_reset();
            if (c.state == 0) EXPECT_EQ(quiet_recover(), 0);
            else EXPECT_EQ(quiet_undo(), 0);
            EXPECT_EQ(entry_list.count, 0);
            // The reason is said in the window.
            if (k.reason != JOURNAL_BATCH_VERSION && k.reason != JOURNAL_BATCH_HEADER &&
                k.reason != JOURNAL_BATCH_SIZE) {
                EXPECT_NE(newest_message().find(journal_batch_text(k.reason)), std::string::npos) << all_messages();
            }
        }
        // A damaged byte anywhere in a sealed batch is caught by the checksum.
        std::string bytes = base().bytes();
        for (size_t at = 12; at < bytes.size(); at += 7) {
            if (at >= 40 && at < 48) continue;
            std::string damaged = bytes;
            damaged[at] ^= 0x20;
            EXPECT_NE(journal_check_batch((const u8*)damaged.data(), (i64)damaged.size()), JOURNAL_BATCH_OK) << at;
        }
    }
    EXPECT_EQ(list_dir(d.path), (Names{"a", "b", "out"}));
    EXPECT_EQ(list_dir(d.file("out")), Names{});
}

// A batch whose header claims a size far beyond its bytes costs no more than
// its bytes: nothing is reserved for what is not there.
TEST_F(JournalBatches, RowCountAndSizeAreBoundedByTheBytes) {
    Crafted c;
    c.rows_delta = 0x07FFFFFF;
    std::string bytes = c.bytes();
    ASSERT_EQ(bytes.size(), 48u);
    EXPECT_EQ(journal_check_batch((const u8*)bytes.data(), (i64)bytes.size()), JOURNAL_BATCH_ROWS);
    OsFileData head = {0, nullptr};
    write_file(state.file("small"), "tiny");
    head = os_read_file_head(to_str(state.file("small")), 0x20000000);
    ASSERT_NE(head.data, nullptr);
    EXPECT_EQ(head.size, 4);
    os_free_file_data(&head);
}

TEST_F(JournalBatches, NameAndFolderRules) {
    struct Case {
        const char* name;
        const char* folder;
        bool ok;
    } cases[] = {
        {"plain.txt", "/home/u/", true},
        {"caf\xc3\xa9", "/home/u/", true},
        {"not \xff utf-8", "/home/u/", true},  // bytes Linux allows and the window shows as boxes
        {"a\\b", "/home/u/", true},            // a backslash is a name byte on Linux...
        {"a\\b", "C:/Users/u/", false},        // ...and a separator on Windows
        {"a:stream", "C:/Users/u/", false},
        {"a/b", "/home/u/", false},
        {"tab\t", "/home/u/", false},
        {"del\x7f", "/home/u/", false},
        {"ok", "/home//u/", false},
        {"ok", "/", true},
        {"ok", "C:/", true},
        {"ok", "//server/share/", true},
        {"ok", "home/u/", false},
        {"ok", "/home/u/../", false},
        {"ok", "/home/u/..x/", true},
    };
    for (const Case& c : cases) {
        Str folder = Str{(i64)strlen(c.folder), c.folder};
        const bool name_ok = journal_name_ok(Str{(i64)strlen(c.name), c.name}, folder);
        EXPECT_EQ(name_ok && journal_folder_ok(folder), c.ok) << c.name << " in " << c.folder;
    }
    // 255 bytes fit a Linux name, and 255 UTF-16 units a Windows one.
    std::string longest(255, 'x'), wide;
    for (int i = 0; i < 255; i++) wide += "\xc3\xa9";
    EXPECT_TRUE(journal_name_ok(to_str(longest), Str{1, "/"}));
    EXPECT_FALSE(journal_name_ok(to_str(longest + "x"), Str{1, "/"}));
    EXPECT_FALSE(journal_name_ok(to_str(wide), Str{1, "/"}));
    EXPECT_TRUE(journal_name_ok(to_str(wide), Str{3, "C:/"}));
}

// Rows whose names a batch may not hold are left out of it; the others are
// journaled, and the window says how many went without.
TEST_F(JournalBatches, RowsWithControlCharactersInTheirNamesAreLeftOut) {
    if (!file_names_are_any_bytes()) GTEST_SKIP() << "the file system refuses control characters in names";
    files({"plain", "bad\nname"});
    set_new_name(0, "plain2");
    set_new_name(1, "good");
    quiet_apply();
    EXPECT_EQ(list_dir(d.path), (Names{"good", "plain2"}));
    EXPECT_EQ(journal_rows_left_out, 1);
    restart();
    EXPECT_EQ(quiet_undo(), 1);
    EXPECT_EQ(from_buf(entry_list.items[0].new_name), "plain");
}

#ifndef _WIN32
// A slot holding something other than a regular file of ours is passed over:
// the next free one is used, and nothing is written through a link.
TEST_F(JournalBatches, SlotsThatAreNotOurFilesArePassedOver) {
    struct Case {
        const char* what;
        bool (*make)(const std::string& slot, const std::string& elsewhere);
    } cases[] = {
        {"a dangling link", [](const std::string& s, const std::string& e) { return make_symlink(e + "none", s); }},
        {"a FIFO", [](const std::string& s, const std::string&) { return make_fifo(s); }},
        {"a folder", [](const std::string& s, const std::string&) { return make_dir(s); }},
        {"a link to a running batch",
         [](const std::string& s, const std::string& e) { return make_symlink(e + "running.journal", s); }},
    };
    TempDir elsewhere;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        restart();
        for (const std::string& n : list_dir(d.path)) remove_tree(d.file(n));
        for (const std::string& n : list_dir(state.path)) remove_tree(state.file(n));
        for (const std::string& n : list_dir(elsewhere.path)) remove_tree(elsewhere.file(n));
        // A running batch elsewhere, for the link to point at.
        write_file(d.file("x"), "x!");
        Crafted running;
        running.rows = {{identity_of(d.file("x")), 0, d.path, "x", "y"}};
        write_file(elsewhere.file("running.journal"), running.bytes());
        const std::string before = read_file(elsewhere.file("running.journal"));
        ASSERT_TRUE(k.make(state.file("batch-0.journal"), elsewhere.path));

        EXPECT_EQ(quiet_recover(), 0);  // never read through the link
        files({"a"});
        set_new_name(entry_list.count - 1, "a2");
        testing::internal::CaptureStdout();
        apply_changes();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.find("without"), std::string::npos) << out;
        EXPECT_TRUE(path_exists(state.file("batch-1.journal")));
        EXPECT_EQ(read_file(elsewhere.file("running.journal")), before);
        // The next start recovers nothing, again and again.
        for (int start = 0; start < 2; start++) {
            restart();
            EXPECT_EQ(quiet_recover(), 0);
        }
        EXPECT_EQ(quiet_undo(), 1);
    }
}
#endif

// ---------------------------------------------------------------------------
// One writer

class JournalLock : public JournalFixture {};

TEST(OwnFileLock, OneHolderAtATime) {
    TempDir dir;
    const std::string path = dir.file("lock");
    i64 first = os_lock_own_file(to_str(path));
    ASSERT_GE(first, 0);
    // Another open of the same file is refused, in this process too.
    EXPECT_EQ(os_lock_own_file(to_str(path)), OS_LOCK_BUSY);
    os_unlock_own_file(first);
    i64 again = os_lock_own_file(to_str(path));
    EXPECT_GE(again, 0);
    os_unlock_own_file(again);
    // Never through a link, never on a folder.
    make_dir(dir.file("folder"));
    EXPECT_EQ(os_lock_own_file(to_str(dir.file("folder"))), OS_LOCK_FAILED);
#ifndef _WIN32
    ASSERT_TRUE(make_symlink(dir.file("target"), dir.file("link")));
    EXPECT_EQ(os_lock_own_file(to_str(dir.file("link"))), OS_LOCK_FAILED);
    EXPECT_FALSE(path_exists(dir.file("target")));
#endif
}

TEST_F(JournalLock, WhileAnotherHoldsTheLockNothingIsWrittenOrRead) {
    files({"a", "b"});
    set_new_name(0, "a2");
    u8 moves[2] = {1, 0};
    ASSERT_EQ(journal_begin(moves, 2), JOURNAL_WRITTEN);  // a running batch, as if killed
    restart();
    const i64 other = os_lock_own_file(to_str(state.file("journal.lock")));
    ASSERT_GE(other, 0);
    // Recovery does not take the other's batch for an interrupted one.
    EXPECT_EQ(quiet_recover(), 0);
    EXPECT_EQ(entry_list.count, 0);
    EXPECT_EQ(quiet_undo(), -1);
    EXPECT_NE(newest_message().find("Another Tarnwick"), std::string::npos) << newest_message();
    // Apply renames nothing and says why.
    drop_files({d.file("a"), d.file("b")});
    set_new_name(0, "a3");
    set_new_name(1, "b3");
    messages_reset();
    quiet_apply();
    EXPECT_EQ(list_dir(d.path), (Names{"a", "b"}));
    EXPECT_EQ(apply_last_failed, 2);
    EXPECT_EQ(entry_failure(entry_list.items[0]), APPLY_JOURNAL_BUSY);
    EXPECT_NE(newest_message().find("Another Tarnwick"), std::string::npos) << newest_message();
    size_t before = batch_files();
    os_unlock_own_file(other);
    EXPECT_EQ(batch_files(), before);
    // Let go: the interrupted batch is found now.
    restart();
    EXPECT_EQ(quiet_recover(), 1);
}

#ifndef _WIN32
// Two processes that Apply at the same moment with one journal: each either
// renames with its own batch or is refused and renames nothing; no batch is
// written over, so both can be taken back afterwards, in turn.
TEST_F(JournalLock, TwoInstancesStartedTogetherLoseNoBatch) {
    const int FILES = 2000, ROUNDS = 20;
    TempDir folders[2];
    for (TempDir& f : folders)
        for (int k = 0; k < FILES; k++) write_file(f.file("f" + std::to_string(k)), std::to_string(k));
    int both_ran = 0;
    for (int round = 0; round < ROUNDS; round++) {
        SCOPED_TRACE(round);
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        pid_t children[2];
        for (int c = 0; c < 2; c++) {
            children[c] = fork();
            ASSERT_GE(children[c], 0);
            if (children[c] == 0) {
                close(go[1]);
                restart();
                std::vector<std::string> paths;
                for (int k = 0; k < FILES; k++) paths.push_back(folders[c].file("f" + std::to_string(k)));
                drop_files(paths);
                for (int k = 0; k < FILES; k++) set_new_name(k, "g" + std::to_string(k));
                char byte;
                if (read(go[0], &byte, 1) != 0) _exit(9);  // both start when the pipe closes
                if (!freopen("/dev/null", "w", stdout)) _exit(8);
                apply_changes();
                const bool refused = entry_failure(entry_list.items[0]) == APPLY_JOURNAL_BUSY;
                _exit(refused ? 3 : apply_last_failed == 0 ? 0 : 1);
            }
        }
        close(go[0]);
        close(go[1]);
        int codes[2];
        for (int c = 0; c < 2; c++) {
            int status = 0;
            waitpid(children[c], &status, 0);
            ASSERT_TRUE(WIFEXITED(status));
            codes[c] = WEXITSTATUS(status);
            ASSERT_TRUE(codes[c] == 0 || codes[c] == 3) << codes[c];
            // Refused: nothing moved.
            EXPECT_EQ(list_dir(folders[c].path)[0][0], codes[c] == 0 ? 'g' : 'f');
        }
        both_ran += codes[0] == 0 && codes[1] == 0;
        // Every batch that ran is whole and finished: the undos take back
        // each in turn, and the files are as they were for the next round.
        restart();
        EXPECT_EQ(quiet_recover(), 0);
        for (int c = 0; c < 2; c++) {
            if (codes[c] != 0) continue;
            restart();
            ASSERT_EQ(quiet_undo(), FILES);
            quiet_apply();
            ASSERT_EQ(apply_last_failed, 0);
        }
        for (int c = 0; c < 2; c++) ASSERT_EQ(list_dir(folders[c].path)[0][0], 'f');
    }
    // How often both ran (one after the other, or one refused) depends on the
    // machine; either way, nothing was lost.
    RecordProperty("both_ran", both_ran);
}
#endif

// ---------------------------------------------------------------------------
// Identities that survive inode reuse

class InodeReuse : public JournalFixture {
protected:
    // On a small ext4 of its own where the machine allows it (root): there
    // nothing else takes the freed inode numbers, which tests running at the
    // same time on the shared /tmp do.
    void SetUp() override {
        JournalFixture::SetUp();
        folder = d.path;
#ifndef _WIN32
        const std::string image = d.file("ext4.img"), point = d.file("mnt");
        if (geteuid() == 0 && make_dir(point) &&
            system(("truncate -s 8M '" + image + "' && mkfs.ext4 -q -F '" + image +
                    "' >/dev/null 2>&1 && mount -o loop '" + image + "' '" + point + "' 2>/dev/null")
                       .c_str()) == 0) {
            mounted = point;
            folder = point + "/files/";
            make_dir(folder);
        }
#endif
    }
    void TearDown() override {
        JournalFixture::TearDown();
        if (!mounted.empty()) (void)!system(("umount '" + mounted + "'").c_str());
    }
    std::string at(const std::string& name) const { return folder + name; }
    void files_here(const Names& names) {
        for (const std::string& n : names) {
            write_file(at(n), n + "!");
            drop_files({at(n)});
        }
    }
    // Makes a new file at `path` until it gets inode `wanted` (file systems
    // hand out a freed number again soon, ext4 at once). False when it never did.
    static bool make_with_inode(const std::string& path, OsFileId wanted, const std::string& bytes) {
        for (int attempt = 0; attempt < 50; attempt++) {
            write_file(path, bytes);
            OsFileId id = identity_of(path);
            if (id.index_low == wanted.index_low && id.index_high == wanted.index_high) return true;
            remove_tree(path);
        }
        return false;
    }
    std::string folder, mounted;
};

TEST_F(InodeReuse, UndoLeavesANewFileWithTheOldInodeAlone) {
    files_here({"a"});
    if (identity_of(at("a")).stamp == 0) GTEST_SKIP() << "no birth time nor generation here";
    set_new_name(0, "b");
    quiet_apply();
    const OsFileId old_b = identity_of(at("b"));
    remove_tree(at("b"));
    if (!make_with_inode(at("b"), old_b, "unrelated")) GTEST_SKIP() << "the file system did not reuse the inode";
    restart();
    ASSERT_EQ(quiet_undo(), 1);
    EXPECT_EQ(entry_failure(entry_list.items[0]), APPLY_NOT_FOUND);
    quiet_apply();
    EXPECT_EQ(list_dir(folder), Names{"b"});
    EXPECT_EQ(read_file(at("b")), "unrelated");
}

TEST_F(InodeReuse, RecoveryDoesNotTakeANewFileForAMissingOne) {
    files_here({"a", "c"});
    if (identity_of(at("a")).stamp == 0) GTEST_SKIP() << "no birth time nor generation here";
    set_new_name(0, "b");
    set_new_name(1, "d");
    u8 moves[2] = {1, 1};
    ASSERT_EQ(journal_begin(moves, 2), JOURNAL_WRITTEN);
    ASSERT_EQ(os_move_file(to_str(at("c")), to_str(at("d"))), OS_MOVE_OK);  // then the program died
    const OsFileId a = identity_of(at("a"));
    remove_tree(at("a"));  // the user deleted a
    // A new file under c's old name, with a's inode number.
    if (!make_with_inode(at("c"), a, "unrelated")) GTEST_SKIP() << "the file system did not reuse the inode";
    restart();
    ASSERT_EQ(quiet_recover(), 2);
    EXPECT_EQ(entry_failure(entry_list.items[0]), APPLY_NOT_FOUND);
    EXPECT_EQ(from_buf(entry_list.items[0].current_name), "a");
    quiet_apply();
    EXPECT_EQ(list_dir(folder), (Names{"c", "d"}));
    EXPECT_EQ(read_file(at("c")), "unrelated");
}

// ---------------------------------------------------------------------------
// Every move checked afterwards

class AfterMoveCheck : public JournalFixture {};

struct SwapIn {
    i32 row;          // the row whose move another program races
    std::string dir;  // the rows' folder
    bool done;
    bool own_mover;  // the move then goes through the program's own mover
};

// The program's own check has just passed for `row` when another program
// renames a file of its own over the old name; then the move happens: as
// the system makes it, or through the program's own mover, which looked at
// every file before the first move.
i32 racing_mover(void* context, i32 row, Str from, Str to) {
    SwapIn* s = (SwapIn*)context;
    if (row == s->row && !s->done) {
        s->done = true;
        const std::string old_path = s->dir + from_str(from);
        rename(old_path.c_str(), (s->dir + "rescued").c_str());  // the row's file goes elsewhere
        write_file(s->dir + "stranger.tmp", "stranger");
        rename((s->dir + "stranger.tmp").c_str(), old_path.c_str());
    }
    if (s->own_mover) return apply_move_checked(nullptr, row, from, to);
    return os_move_file(to_str(s->dir + from_str(from)), to_str(s->dir + from_str(to)));
}

TEST_F(AfterMoveCheck, AFileSwappedInBeforeTheMoveIsPutBackOrReported) {
    struct Case {
        const char* what;
        Names names, wanted;
        i32 raced;
        u8 reason;
        Names after;
    } cases[] = {
        // a -> x: the stranger got x, goes back to a.
        {"a plain rename", {"a", "k"}, {"x", "k2"}, 0, APPLY_SWAPPED_BACK, {"a", "k2", "rescued"}},
        // b -> c moves first, then a -> b takes b: the stranger cannot go back.
        {"a chain", {"a", "b"}, {"b", "c"}, 1, APPLY_SWAPPED_STAYS, {"b", "c", "rescued"}},
    };
    for (const Case& k : cases)
        for (bool own_mover : {false, true}) {
            SCOPED_TRACE(std::string(k.what) + (own_mover ? ", the program's mover" : ", a plain move"));
            restart();
            for (const std::string& n : list_dir(d.path)) remove_tree(d.file(n));
            files(k.names);
            for (size_t i = 0; i < k.wanted.size(); i++) set_new_name((i32)i, k.wanted[i]);
            SwapIn swap = {k.raced, d.path, false, own_mover};
            apply_mover = racing_mover;
            apply_mover_context = &swap;
            messages_reset();
            testing::internal::CaptureStdout();
            apply_changes();
            const std::string out = testing::internal::GetCapturedStdout();
            apply_mover = apply_move_checked;
            apply_mover_context = nullptr;
            ASSERT_TRUE(swap.done);
#ifdef _WIN32
            if (own_mover) {
                // Windows renames the file it checked through one handle: the stranger never moves.
                const size_t raced = (size_t)k.raced;
                EXPECT_EQ(read_file(d.file(k.names[raced])), "stranger");
                EXPECT_NE(read_file(d.file(k.wanted[raced])), "stranger");
                EXPECT_EQ(entry_failure(entry_list.items[k.raced]), APPLY_FILE_CHANGED);
                EXPECT_EQ(read_file(d.file("rescued")), k.names[raced] + "!");
                continue;
            }
#endif
            EXPECT_EQ(list_dir(d.path), k.after);
            EXPECT_EQ(entry_failure(entry_list.items[k.raced]), k.reason);
            EXPECT_EQ(apply_last_failed, 1);
            EXPECT_NE(out.find(apply_failure_text(k.reason)), std::string::npos) << out;
            EXPECT_NE(newest_message().find("1 failed"), std::string::npos) << newest_message();
            EXPECT_EQ(read_file(d.file("rescued")), k.names[(size_t)k.raced] + "!");
            // The stranger's name in the row is not the row's new name: the
            // row keeps it to try again.
            EXPECT_EQ(from_buf(entry_list.items[k.raced].new_name), k.wanted[(size_t)k.raced]);
        }
}

// ---------------------------------------------------------------------------
// A partial undo keeps the rest

class PartialUndo : public JournalFixture {};

TEST_F(PartialUndo, RowsNotTakenBackAreOfferedAgain) {
    files({"p", "q", "r"});
    set_new_name(0, "p2");
    set_new_name(1, "q2");
    set_new_name(2, "r2");
    quiet_apply();
    ASSERT_EQ(list_dir(d.path), (Names{"p2", "q2", "r2"}));
    ASSERT_EQ(os_move_file(to_str(d.file("q2")), to_str(d.file("away"))), OS_MOVE_OK);

    restart();
    ASSERT_EQ(quiet_undo(), 3);
    quiet_apply();
    EXPECT_EQ(apply_last_failed, 1);
    EXPECT_EQ(list_dir(d.path), (Names{"away", "p", "r"}));

    // The missing file comes back; the next undo offers it, and only it.
    ASSERT_EQ(os_move_file(to_str(d.file("away")), to_str(d.file("q2"))), OS_MOVE_OK);
    restart();
    ASSERT_EQ(quiet_undo(), 1);
    EXPECT_EQ(from_buf(entry_list.items[0].current_name), "q2");
    EXPECT_EQ(from_buf(entry_list.items[0].new_name), "q");
    quiet_apply();
    EXPECT_EQ(apply_last_failed, 0);
    EXPECT_EQ(list_dir(d.path), (Names{"p", "q", "r"}));
    restart();
    EXPECT_EQ(quiet_undo(), 0);
}

// ---------------------------------------------------------------------------
// What reaches the window and the terminal

class ApplyMessages : public JournalFixture {};

TEST(EscapedOutput, ControlBytesAreEscaped) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"a\x1b]0;title\x07"
         "b",
         "a\\x1b]0;title\\x07b"},
        {"line\nfeed\ttab", "line\\nfeed\\ttab"},
        {"back\\slash", "back\\\\slash"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
        {"csi\xc2\x9b"
         "2J",
         "csi\\xc2\\x9b2J"},
        {"bad\xff", "bad\\xff"},
        {"del\x7f", "del\\x7f"},
    };
    for (const Case& c : cases) {
        char buf[128];
        i32 n = format_escaped(buf, sizeof buf, to_str(c.in));
        EXPECT_EQ(std::string(buf, (size_t)n), c.out);
    }
    // Cut only between whole escapes.
    for (i32 capacity = 1; capacity <= 7; capacity++) {
        char small[8];
        i32 n = format_escaped(small, capacity,
                               Str{3,
                                   "a\x1b"
                                   "b"});
        EXPECT_EQ(std::string(small, (size_t)n), capacity < 2   ? ""
                                                 : capacity < 6 ? "a"
                                                 : capacity < 7 ? "a\\x1b"
                                                                : "a\\x1bb");
    }
}

TEST_F(ApplyMessages, RedRowsStopApplyAndSaySo) {
    files({"a", "b", "c"});
    set_new_name(0, "same");
    set_new_name(1, "same");
    set_new_name(2, "c2");
    testing::internal::CaptureStdout();
    apply_changes();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(list_dir(d.path), (Names{"a", "b", "c"}));
    EXPECT_NE(out.find("Nothing renamed: 2 red rows"), std::string::npos) << out;
    EXPECT_NE(newest_message().find("Nothing renamed: 2 red rows"), std::string::npos) << newest_message();
    ASSERT_NE(apply_row_problem(entry_list.items[0]), nullptr);
    EXPECT_STREQ(apply_row_problem(entry_list.items[0]), "another row has this new name");
    EXPECT_EQ(apply_row_problem(entry_list.items[2]), nullptr);
    write_file(d.file("taken"), "x");
    set_new_name(0, "taken");
    set_new_name(1, "b");
    check_duplicate_names();
    check_existing_files();
    ASSERT_NE(apply_row_problem(entry_list.items[0]), nullptr);
    EXPECT_STREQ(apply_row_problem(entry_list.items[0]), "a file with this new name exists");
}

TEST_F(ApplyMessages, FailedNamesArePrintedEscaped) {
    if (!file_names_are_any_bytes()) GTEST_SKIP() << "the file system refuses control characters in names";
    files({"x\x1b]0;pwned\x07", "taken"});
    set_new_name(0, "y");
    set_new_name(1, "z");
    // The first row's file goes away, so its move fails and is reported.
    remove_tree(d.file("x\x1b]0;pwned\x07"));
    testing::internal::CaptureStdout();
    apply_changes();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
    EXPECT_EQ(out.find('\x07'), std::string::npos) << out;
    EXPECT_NE(out.find("x\\x1b]0;pwned\\x07"), std::string::npos) << out;
    EXPECT_NE(newest_message().find("Renamed 1 of 2 files; 1 failed"), std::string::npos) << newest_message();
    EXPECT_EQ(newest_message().find('\x1b'), std::string::npos);
}

// A drop's skipped paths keep their true reasons: too long is not "not a
// regular file".
TEST_F(ApplyMessages, SkippedPathsKeepTheirReason) {
    write_file(d.file("real"), "r");
    const std::string long_path = d.path + std::string(4460 - d.path.size(), 'p');
    ASSERT_EQ(long_path.size(), 4460u);
    EXPECT_EQ(add_dropped_files(drop_list({long_path, d.file("real"), d.file("missing")}).data()), 2);
    EXPECT_EQ(drop_too_long, 1);
    EXPECT_EQ(entry_list.count, 1);
}

// ---------------------------------------------------------------------------
// Case-only renames where the folder ignores case (FAT, exFAT, NTFS)

class CaseOnlyRename : public JournalFixture {};

// The new name leads to the row's own entry there: not red, and Apply moves
// the file through a temporary name. Should the folder tell case apart
// after all, the file under the new spelling is never replaced.
TEST_F(CaseOnlyRename, IsNotRedAndGoesThroughATemporaryName) {
    for (bool other_file : {false, true}) {
        SCOPED_TRACE(other_file ? "a second file under the new spelling" : "one file");
        restart();
        for (const std::string& n : list_dir(d.path)) remove_tree(d.file(n));
        files({"abc"});
        if (other_file) write_file(d.file("ABC"), "other");
        if (file_names_differ_in_case(d.path) == false && other_file) GTEST_SKIP() << "the folder ignores case";
        set_row_case(&entry_list.items[0], 0,
                     entry_folder(entry_list.items[0]).fold_rule);  // as os_folder_folds_case answers on FAT
        set_new_name(0, "ABC");
        check_existing_files();
        EXPECT_EQ(entry_list.items[0].flags & ENTRY_FILE_EXISTS, 0u);
        quiet_apply();
        if (other_file) {
            EXPECT_EQ(entry_failure(entry_list.items[0]), OS_MOVE_TARGET_TAKEN);
            EXPECT_EQ(read_file(d.file("ABC")), "other");
            EXPECT_EQ(read_file(d.file("abc")), "abc!");
        } else {
            EXPECT_EQ(apply_last_failed, 0);
            EXPECT_EQ(list_dir(d.path), Names{"ABC"});
            EXPECT_EQ(read_file(d.file("ABC")), "abc!");
        }
    }
}

#ifndef _WIN32
// A FAT image mounted through FUSE (fusefat): each spelling of a name gets an
// inode number of its own, so only the folder's listing tells that it folds
// case. It has neither a no-replace rename nor links, so Apply must refuse
// to move rather than risk replacing a file.
TEST_F(CaseOnlyRename, OnAFuseFatMountIsNotRedAndNothingIsReplaced) {
    if (geteuid() != 0 || access("/dev/fuse", R_OK | W_OK) != 0 || system("command -v fusefat mkfs.vfat >/dev/null"))
        GTEST_SKIP() << "needs root, /dev/fuse, fusefat and mkfs.vfat";
    TempDir image_dir;
    const std::string image = image_dir.file("fat.img"), mount = image_dir.file("mnt");
    ASSERT_TRUE(make_dir(mount));
    const std::string make = "truncate -s 16M '" + image + "' && mkfs.vfat '" + image + "' >/dev/null 2>&1";
    ASSERT_EQ(system(make.c_str()), 0);
    if (system(("fusefat -o rw+ '" + image + "' '" + mount + "' >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "fusefat could not mount here";
    struct Unmount {
        std::string at;
        ~Unmount() { (void)!system(("umount '" + at + "' 2>/dev/null || fusermount -u '" + at + "'").c_str()); }
    } unmount{mount};
    const std::string folder = mount + "/";
    write_file(folder + "photo.JPG", "jpeg");
    write_file(folder + "Other.txt", "text");
    EXPECT_EQ(os_folder_folds_case(to_str(folder), to_str(std::string("photo.JPG"))), UNICODE_MATCH_UPPER);
    drop_files({folder + "photo.JPG", folder + "Other.txt"});
    ASSERT_EQ(entry_list.count, 2);
    EXPECT_EQ(entry_folder(entry_list.items[0]).case_sensitive, 0);
    // Two new names that differ only in letter case are one name here.
    set_new_name(0, "PHOTO.JPG");  // case only: the row's own entry
    set_new_name(1, "photo.jpg");
    check_duplicate_names();
    EXPECT_NE(entry_list.items[0].flags & ENTRY_DUPLICATE_NAME, 0u);
    EXPECT_NE(entry_list.items[1].flags & ENTRY_DUPLICATE_NAME, 0u);
    set_new_name(1, "Other.md");
    check_duplicate_names();
    check_existing_files();
    EXPECT_EQ(entry_list.items[0].flags & ENTRY_FILE_EXISTS, 0u);
    quiet_apply();
    EXPECT_EQ(list_dir(folder), (Names{"Other.txt", "photo.JPG"}));
    EXPECT_EQ(read_file(folder + "photo.JPG"), "jpeg");
    EXPECT_EQ(read_file(folder + "Other.txt"), "text");
    EXPECT_EQ(entry_failure(entry_list.items[0]), OS_MOVE_UNSUPPORTED);
}
#endif

}  // namespace
