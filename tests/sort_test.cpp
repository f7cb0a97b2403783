// The four row orders, with the exact results of the selection sort.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/settings.h"
#include "rename/sort.h"
#include "tests/test_support.h"
#include "ui/actions.h"
#include "ui/elements.h"
#include "ui/ui_state.h"

class Sort : public ::testing::Test {
protected:
    void SetUp() override {
        reset_entry_list();
        app_state_reset();
        sort_mode = SORT_ADDED;
        os_set_executable_path(to_str(dir.file("tarnwick")));
    }
    void TearDown() override {
        reset_entry_list();
        app_state_reset();
        sort_mode = SORT_ADDED;
        restore_executable_path();
    }
    // Entries (no files needed) named as given; new names equal the names.
    void names(std::vector<std::string> list) {
        for (auto& n : list) add_entry(dir.path, n);
    }
    std::vector<std::string> order() {
        std::vector<std::string> v;
        for (i32 i = 0; i < entry_list.count; i++) v.push_back(from_buf(entry_list.items[i].current_name));
        return v;
    }
    std::vector<i32> ids() {
        std::vector<i32> v;
        for (i32 i = 0; i < entry_list.count; i++) v.push_back(entry_list.items[i].id);
        return v;
    }
    using Names = std::vector<std::string>;
    TempDir dir;
};

TEST_F(Sort, NaturalNameOrder) {
    struct Case {
        Names in;
        Names out;
    };
    const Case cases[] = {
        {{"b.txt", "A.txt", "c.txt"}, {"A.txt", "b.txt", "c.txt"}},
        {{"abc", "ab"}, {"ab", "abc"}},
        {{"Zebra", "_zebra"}, {"_zebra", "Zebra"}},
        {{"Zebra", "apple"}, {"apple", "Zebra"}},
        {{"file10", "file2", "file1"}, {"file1", "file2", "file10"}},
        {{"IMG_010.jpg", "img_9.jpg", "IMG_0100.jpg"}, {"img_9.jpg", "IMG_010.jpg", "IMG_0100.jpg"}},
        {{"a", "\xC3\xA9t\xC3\xA9"}, {"a", "\xC3\xA9t\xC3\xA9"}},  // by code: é after the ASCII letters
        {{"École", "école2", "école"}, {"École", "école", "école2"}},
        {{"b", "B", "b"}, {"B", "b", "b"}},  // equal when folded: the bytes decide
    };
    for (const Case& c : cases) {
        for (u8 mode : {SORT_OLD_NAME, SORT_NEW_NAME}) {
            reset_entry_list();
            names(c.in);
            sort_mode = mode;
            sort_entries();
            EXPECT_EQ(order(), c.out) << int(mode);
        }
    }
}

TEST_F(Sort, SelectionSortIsUnstableExactly) {
    // The two B rows have equal keys; A is swapped to the front, past them: A, B', B.
    names({"B", "B", "A"});
    sort_mode = SORT_OLD_NAME;
    sort_entries();
    EXPECT_EQ(order(), (Names{"A", "B", "B"}));
    EXPECT_EQ(ids(), (std::vector<i32>{3, 2, 1}));

    sort_mode = SORT_ADDED;
    sort_entries();
    EXPECT_EQ(ids(), (std::vector<i32>{1, 2, 3}));
}

TEST_F(Sort, FileTypeUsesTheOriginalExtension) {
    std::string ext33(33, 'x'), ext32(32, 'x');
    names({"r.txt", "n.", "q", "p." + ext33, "a.TXT", "m." + ext32, "b.pdf"});
    set_new_name(0, "r.pdf");  // new and current names do not count
    StrBuf* cur = &entry_list.items[0].current_name;
    strbuf_clear(cur);
    strbuf_append(cur, 5, "r.pdf");
    sort_mode = SORT_EXTENSION;
    sort_entries();
    // Empty extensions first ("n.", "q", a 33-byte one), then pdf, then txt
    // ("TXT" and "txt" fold alike: the bytes put "TXT" first), then the
    // 32-byte one, which still counts.
    EXPECT_EQ(order(), (Names{"n.", "q", "p." + ext33, "b.pdf", "a.TXT", "r.pdf", "m." + ext32}));
}

TEST_F(Sort, NewNameOrderAndOutOfRangeModes) {
    names({"1", "2", "3"});
    set_new_name(0, "c");
    set_new_name(1, "a");
    set_new_name(2, "b");
    sort_mode = SORT_NEW_NAME;
    sort_entries();
    EXPECT_EQ(order(), (Names{"2", "3", "1"}));

    sort_mode = 7;
    sort_entries();  // does nothing
    EXPECT_EQ(order(), (Names{"2", "3", "1"}));
    reset_entry_list();
    names({"z"});
    sort_mode = SORT_OLD_NAME;
    sort_entries();
    EXPECT_EQ(order(), (Names{"z"}));
}

TEST_F(Sort, SetSortModeSavesSortsAndRepaintsOnlyOnChange) {
    init_element_tree();
    element_table[SLOT_EDITOR].rect = Rect{4, 100, 300, 200};
    ui.window_rect = Rect{0, 0, 750, 500};
    names({"b", "a"});
    ConfigHome home;
    std::string state = home.settings();

    // A toggle's click, then the save that follows every handled event.
    sort_toggle_clicked(SORT_ADDED);  // the active mode: nothing at all
    settings_save_if_changed();
    EXPECT_FALSE(path_exists(state));
    EXPECT_EQ(ui.dirty_rect.w, 0);

    sort_toggle_clicked(SORT_OLD_NAME);
    settings_save_if_changed();
    EXPECT_EQ(order(), (Names{"a", "b"}));
    std::string saved = read_file(state);
    ASSERT_EQ(saved.size(), 26u);
    EXPECT_EQ(saved[19], SORT_OLD_NAME);
    EXPECT_EQ(ui.dirty_rect.y, 100);
    EXPECT_EQ(ui.dirty_rect.h, 200);

    // Pressing the active toggle again neither sorts nor writes.
    set_new_name(0, "zz");
    StrBuf* cur = &entry_list.items[0].current_name;
    strbuf_clear(cur);
    strbuf_append(cur, 2, "zz");
    remove_tree(state);
    sort_toggle_clicked(SORT_OLD_NAME);
    settings_save_if_changed();
    EXPECT_EQ(order(), (Names{"zz", "b"}));
    EXPECT_FALSE(path_exists(state));
    init_element_tree();
}
