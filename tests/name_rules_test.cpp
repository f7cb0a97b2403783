// Windows' rules for names: which names break them, the red rows and their
// reasons, and an Apply that renames nothing for a batch that holds one.
#include <gtest/gtest.h>

#include <string.h>

#include "rename/apply.h"
#include "rename/messages.h"
#include "rename/name_rules.h"
#include "rename/validate.h"
#include "tests/test_support.h"

TEST(NameRules, WindowsRulesName) {
    const std::string long_ascii(255, 'a');
    std::string long_pairs;  // 128 emoji: 256 UTF-16 units in 512 bytes
    for (int i = 0; i < 128; i++) long_pairs += "\xF0\x9F\x98\x80";
    std::string long_greek;  // 255 Greek letters: 255 units in 510 bytes, allowed
    for (int i = 0; i < 255; i++) long_greek += "\xCE\xB1";
    struct Case {
        std::string name;
        u8 rule;
    } cases[] = {
        {"a.txt", NAME_RULE_OK},
        {"trail.", NAME_RULE_ENDS_IN_DOT},
        {"a..", NAME_RULE_ENDS_IN_DOT},
        {"space ", NAME_RULE_ENDS_IN_SPACE},
        {".hidden", NAME_RULE_OK},
        {" lead", NAME_RULE_OK},
        {"CON", NAME_RULE_DEVICE},
        {"con", NAME_RULE_DEVICE},
        {"Nul.txt", NAME_RULE_DEVICE},
        {"AUX.tar.gz", NAME_RULE_DEVICE},
        {"prn .txt", NAME_RULE_DEVICE},
        {"COM1", NAME_RULE_DEVICE},
        {"lpt9.log", NAME_RULE_DEVICE},
        {"COM\xC2\xB9", NAME_RULE_DEVICE},      // COM and superscript one
        {"lpt\xC2\xB2.txt", NAME_RULE_DEVICE},  // superscript two
        {"COM\xC2\xB3", NAME_RULE_DEVICE},      // superscript three
        {"COM\xC2\xB4", NAME_RULE_OK},          // an acute accent is no digit
        {"COM0", NAME_RULE_OK},
        {"COM10", NAME_RULE_OK},
        {"LPT", NAME_RULE_OK},
        {"CONSOLE", NAME_RULE_OK},
        {"console.txt", NAME_RULE_OK},
        {"xCON", NAME_RULE_OK},
        {"a.con", NAME_RULE_OK},
        {long_ascii, NAME_RULE_OK},
        {long_ascii + "a", NAME_RULE_TOO_LONG},
        {long_greek, NAME_RULE_OK},
        {long_pairs, NAME_RULE_TOO_LONG},
        {"a:b", NAME_RULE_CHARACTER},
        {"a?", NAME_RULE_CHARACTER},
        {"tab\there", NAME_RULE_CHARACTER},
        {"pipe|", NAME_RULE_CHARACTER},
        {"back\\slash", NAME_RULE_CHARACTER},
        {"no/such/folder", NAME_RULE_OK},  // left to the move, which refuses it everywhere
        {"caf\xC3\xA9.txt", NAME_RULE_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(windows_name_rule(to_str(c.name)), c.rule);
    }
}

class NameRulesRows : public ::testing::Test {
protected:
    void SetUp() override {
        reset_entry_list();
        messages_reset();
    }
    void TearDown() override {
        reset_entry_list();
        check_name_rules();
        messages_reset();
    }
    // Rows of real files in a folder that keeps Windows' rules (on Linux the
    // test folder does not, so the rows are told it does).
    void files(const std::vector<std::string>& names) {
        for (const std::string& n : names) {
            write_file(dir.file(n), n + "!");
            drop_files({dir.file(n)});
        }
        for (i32 i = 0; i < entry_list.count; i++) set_row_windows_names(&entry_list.items[i], 1);
    }
    std::string reason(i32 row) {
        char buf[256];
        i32 n = entry_reason_text(entry_list.items[row], buf, (i32)sizeof buf);
        return std::string(buf, (size_t)n);
    }
    std::string message() {
        const Message* m = message_current();
        return m ? std::string(m->text, (size_t)m->len) : std::string();
    }
    TempDir dir;
};

// A batch with one name Windows would change or refuse: the row is red with
// its reason, the message line says it, and nothing at all is renamed, the
// good rows included, and no temporary name is left in the folder.
TEST_F(NameRulesRows, BadNameStopsTheWholeBatch) {
    files({"a.txt", "b.txt", "c.txt"});
    set_new_name(0, "trail.");
    set_new_name(1, "b2.txt");
    set_new_name(2, "con.txt");
    check_duplicate_names();
    ASSERT_TRUE(any_bad_name);
    EXPECT_TRUE(entry_list.items[0].flags & ENTRY_BAD_NAME);
    EXPECT_FALSE(entry_list.items[1].flags & ENTRY_BAD_NAME);
    EXPECT_TRUE(entry_list.items[2].flags & ENTRY_BAD_NAME);
    EXPECT_EQ(reason(0), name_rule_text(NAME_RULE_ENDS_IN_DOT));
    EXPECT_EQ(reason(1), "");
    EXPECT_EQ(reason(2), name_rule_text(NAME_RULE_DEVICE));
    EXPECT_NE(message().find("trail."), std::string::npos) << message();

    apply_changes();
    EXPECT_EQ(list_dir(dir.path), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
    EXPECT_EQ(read_file(dir.file("a.txt")), "a.txt!");
    EXPECT_EQ(from_buf(entry_list.items[1].current_name), "b.txt");
    EXPECT_NE(message().find("Nothing renamed"), std::string::npos) << message();
    ASSERT_NE(message_current(), nullptr);
    EXPECT_EQ(message_current()->kind, MESSAGE_ERROR);

    // Mended, the batch goes through.
    set_new_name(0, "trail");
    set_new_name(2, "con2.txt");
    check_duplicate_names();
    EXPECT_FALSE(any_bad_name);
    apply_changes();
    EXPECT_EQ(list_dir(dir.path), (std::vector<std::string>{"b2.txt", "con2.txt", "trail"}));
}

// Folders without Windows' rules (ext4 on Linux) keep such names as they are.
TEST_F(NameRulesRows, OnlyFoldersWithWindowsRules) {
    files({"a.txt", "b.txt"});
    set_row_windows_names(&entry_list.items[1], 0);
    set_new_name(0, "x ");
    set_new_name(1, "y ");
    check_duplicate_names();
    EXPECT_TRUE(entry_list.items[0].flags & ENTRY_BAD_NAME);
    EXPECT_FALSE(entry_list.items[1].flags & ENTRY_BAD_NAME);
}

// The warning is posted once for a problem, not once per key, replaced when
// the problem changes, and taken away when every name is good again.
TEST_F(NameRulesRows, WarningFollowsTheProblem) {
    files({"a.txt", "b.txt"});
    set_new_name(0, "a.");
    check_duplicate_names();
    const u32 first = messages.serial;
    EXPECT_EQ(messages.count, 1);
    check_duplicate_names();  // another key that leaves the same problem
    EXPECT_EQ(messages.serial, first);
    set_new_name(1, "b ");
    check_duplicate_names();
    EXPECT_EQ(messages.count, 1);  // replaced, not stacked
    EXPECT_NE(message().find("2 new names"), std::string::npos) << message();
    set_new_name(0, "a");
    set_new_name(1, "b");
    check_duplicate_names();
    EXPECT_EQ(messages.count, 0);

    // A newer message of someone else's stays.
    set_new_name(0, "a.");
    check_duplicate_names();
    message_post(MESSAGE_INFO, to_str(std::string("other")));
    set_new_name(0, "a");
    check_duplicate_names();
    EXPECT_EQ(message(), "other");
}
