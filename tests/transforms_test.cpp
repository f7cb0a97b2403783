// Case buttons, numbering, the extension lock, "Select extensions", search and
// the shared replace-every-selection edit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "app/settings.h"
#include "os/input_state.h"
#include "rename/entries.h"
#include "rename/history.h"
#include "rename/transforms.h"
#include "rename/validate.h"
#include "test_support.h"
#include "ui/actions.h"
#include "ui/elements.h"
#include "ui/ui_state.h"

namespace {

std::string name(i32 row) { return from_buf(entry_list.items[row].new_name); }

std::vector<std::string> names() {
    std::vector<std::string> out;
    for (i32 i = 0; i < entry_list.count; i++) out.push_back(name(i));
    return out;
}

// A click on a button: the release over it that the frame cycle sends.
void click(u16 slot) {
    ui.hovered_element = slot;
    element_action(slot, ELEMENT_RELEASE);
}

class Transforms : public ::testing::Test {
protected:
    void SetUp() override {
        app_state_reset();
        search_state_init();
        init_element_tree();
        // The rectangles of a 750 x 500 window, so that repaint requests show.
        element_table[SLOT_INPUT_SEARCH].rect = Rect{300, 60, 200, 26};
        element_table[SLOT_EDITOR].rect = Rect{8, 150, 734, 342};
        element_table[SLOT_EDIT_RIGHT].rect = Rect{308, 150, 410, 342};
        ui.window_rect = Rect{0, 0, 750, 500};
        reset_entry_list();
        if (!input_state) input_state_create();
        input_button_up(OS_KEY_CONTROL, 0, 0);
    }
    void TearDown() override {
        input_button_up(OS_KEY_CONTROL, 0, 0);
        reset_entry_list();
    }
};

TEST_F(Transforms, ReplaceSelectionsKeepsEveryCaretOnItsCharacters) {
    struct Case {
        const char* name;
        Sels sels;
        const char* text;  // null deletes
        const char* want;
        Sels want_sels;  // sorted
    } cases[] = {
        {"abcdef", {{1, 1}, {3, 3}, {5, 5}}, "X", "aXbcXdeXf", {{2, 2}, {5, 5}, {8, 8}}},
        {"abcdef", {{4, 6}, {1, 3}}, "XY", "aXYdXY", {{3, 3}, {6, 6}}},
        {"abcdef", {{1, 3}, {4, 5}}, nullptr, "adf", {{1, 1}, {2, 2}}},
        {"abcdef", {{5, 2}}, "Q", "abQf", {{3, 3}}},
        {"abcdef", {{0, 0}}, "longer", "longerabcdef", {{6, 6}}},
        {"abcdef", {{6, 6}}, "!", "abcdef!", {{7, 7}}},
        {"abcdef", {{0, 6}}, "", "", {{0, 0}}},            // empty text: only deletes
        {"abcdef", {{-3, 2}}, "Z", "Zcdef", {{1, 1}}},     // a negative start counts from 0
        {"abcdef", {{-3, -3}}, "Z", "Zabcdef", {{1, 1}}},  // a caret below 0 inserts at the front
        {"abcdef", {{-5, -2}}, "Z", "Zabcdef", {{1, 1}}},
        {"abcdef", {{9, 9}}, "Z", "abcdefZ", {{7, 7}}},  // beyond the end appends
        {"abcdef", {{8, 12}}, "Z", "abcdefZ", {{7, 7}}},
        {"a\xC3\xA9z", {{1, 3}}, "e", "aez", {{2, 2}}},
        // Overlapping or touching selections edit their union once.
        {"abcdef", {{1, 3}, {2, 4}}, nullptr, "aef", {{1, 1}}},
        {"abcdef", {{2, 4}, {1, 3}}, "X", "aXef", {{2, 2}}},
        {"abcdef", {{1, 3}, {3, 5}}, "X", "aXf", {{2, 2}}},
        {"abcdef", {{2, 2}, {2, 2}}, "X", "abXcdef", {{3, 3}}},
        {"abcdef", {{0, 6}, {2, 3}, {5, 5}}, "Z", "Z", {{1, 1}}},
        {"abcdef", {{5, 5}, {3, 3}, {1, 1}}, "--", "a--bc--de--f", {{3, 3}, {7, 7}, {11, 11}}},
    };
    for (const Case& c : cases) {
        make_rows({c.name});
        set_sels(0, c.sels);
        entry_replace_selections(&entry_list.items[0], c.text ? (i64)strlen(c.text) : 0, c.text);
        EXPECT_EQ(name(0), c.want) << c.name;
        EXPECT_EQ(sorted_sels(entry_list.items[0]), c.want_sels) << c.want;
    }
}

// One row with a selection on every other byte of a long name: a search, a
// keystroke and a deletion each come out as if done one selection at a time.
TEST_F(Transforms, ManySelectionsInOneLongName) {
    std::string name0;
    for (int i = 0; i < 50000; i++) name0 += i % 5 ? "ab" : "ac";
    make_rows({name0});
    search_select(Str{1, "a"}, 0);
    ASSERT_EQ(entry_list.items[0].selections.count, 50000);
    entry_replace_selections(&entry_list.items[0], 2, "XY");
    std::string want;
    for (int i = 0; i < 50000; i++) want += i % 5 ? "XYb" : "XYc";
    EXPECT_EQ(name(0), want);
    Sels carets = sorted_sels(entry_list.items[0]);
    ASSERT_EQ(carets.size(), 50000u);
    EXPECT_EQ(carets[0], (std::pair<int, int>{2, 2}));
    EXPECT_EQ(carets[49999], (std::pair<int, int>{149999, 149999}));
    // Every caret takes the byte before it (Y): one pass over the name.
    for (i32 i = 0; i < 50000; i++) {
        Selection* s = &entry_list.items[0].selections.items[i];
        s->anchor -= 1;
    }
    entry_replace_selections(&entry_list.items[0], 0, nullptr);
    want.clear();
    for (int i = 0; i < 50000; i++) want += i % 5 ? "Xb" : "Xc";
    EXPECT_EQ(name(0), want);
    // A second search over a list given in reverse order sorts it.
    SelectionList* sl = &entry_list.items[0].selections;
    for (i32 i = 0; i < sl->count / 2; i++) std::swap(sl->items[i], sl->items[sl->count - 1 - i]);
    // Each "c" touches the caret in front of it and merges with it.
    search_select(Str{1, "c"}, 1);
    Sels all = sels_of(entry_list.items[0]);
    ASSERT_EQ(all.size(), 50000u);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    size_t ranges = 0;
    for (size_t i = 0; i < all.size(); i++) {
        const bool c = i % 5 == 0;
        EXPECT_EQ(all[i], (std::pair<int, int>{(int)(2 * i + 1), (int)(2 * i + (c ? 2 : 1))})) << i;
        if (all[i].first != all[i].second) ranges++;
        if (HasFailure()) break;
    }
    EXPECT_EQ(ranges, 10000u);
}

TEST_F(Transforms, ReplaceSelectionsGrowsPastTheFirstBlock) {
    make_rows({"a"});
    set_sels(0, {{1, 1}});
    std::string big(100, 'x');
    for (int i = 0; i < 5; i++) entry_replace_selections(&entry_list.items[0], (i64)big.size(), big.data());
    EXPECT_EQ(name(0), "a" + std::string(500, 'x'));
    EXPECT_EQ(sels_of(entry_list.items[0]), (Sels{{501, 501}}));
    EXPECT_EQ(entry_list.items[0].new_name.data[501], 0);
}

TEST_F(Transforms, TitleCase) {
    const char* cases[][2] = {
        {"the QUICK brown_fox", "The Quick Brown_Fox"},
        {"don't", "Don't"},
        {"2ND", "2nd"},
        {"x.TXT", "X.Txt"},
        {"mary-jane o'neil", "Mary-Jane O'neil"},
        {"(a)[b]+c,d;e!f\tg", "(A)[B]+C,D;E!F\tG"},
        {"\xC3\xA9LAN vital", "\xC3\x89lan Vital"},  // the first cased letter of the word
        {"a#b $c", "A#b $C"},                        // "#" and "$" leave the word-start flag as it was
        {"äpfel über", "Äpfel Über"},
        {"ÉCOLE ANGLO-NÉERLANDAISE", "École Anglo-Néerlandaise"},
    };
    for (auto& c : cases) {
        make_rows({c[0]});
        set_sels(0, {{0, (i32)strlen(c[0])}});
        transform_titlecase();
        EXPECT_EQ(name(0), c[1]);
    }
}

TEST_F(Transforms, CaseButtonsMapSelectedTextByUnicode) {
    make_rows(
        {"stra\xC3\x9F"
         "e.txt",
         "Mixed Case", "untouched"});
    set_sels(0, {{0, 7}});
    set_sels(1, {{10, 0}});
    ui.dirty_rect = Rect{0, 0, 0, 0};
    click(SLOT_BUTTON_UPPERCASE);
    EXPECT_EQ(names(), (std::vector<std::string>{"STRASSE.txt", "MIXED CASE", "untouched"}));
    // The selection grew with its text: "ß" became "SS".
    EXPECT_EQ(sels_of(entry_list.items[0]), (Sels{{0, 7}}));
    click(SLOT_BUTTON_LOWERCASE);
    EXPECT_EQ(names(), (std::vector<std::string>{"strasse.txt", "mixed case", "untouched"}));
    click(SLOT_BUTTON_TITLECASE);
    EXPECT_EQ(names(), (std::vector<std::string>{"Strasse.txt", "Mixed Case", "untouched"}));
    EXPECT_EQ(sels_of(entry_list.items[1]), (Sels{{10, 0}}));
    EXPECT_EQ(ui.dirty_rect.x, element_table[SLOT_EDIT_RIGHT].rect.x);
    EXPECT_EQ(ui.dirty_rect.w, element_table[SLOT_EDIT_RIGHT].rect.w);

    // A run is title-cased on its own: its first letter starts a word.
    set_sels(1, {{7, 10}});
    transform_titlecase();
    EXPECT_EQ(name(1), "Mixed CAse");
}

TEST_F(Transforms, CaseButtonsPerScript) {
    struct Case {
        const char* name;
        const char* upper;
        const char* lower;
        const char* title;
    } cases[] = {
        {"café crème.txt", "CAFÉ CRÈME.TXT", "café crème.txt", "Café Crème.Txt"},
        {"straße.txt", "STRASSE.TXT", "straße.txt", "Straße.Txt"},
        {"ΟΔΟΣ", "ΟΔΟΣ", "οδος", "Οδος"},
        {"ŉ", "\u02BCN", "ŉ", "\u02BCN"},
        {"москва", "МОСКВА", "москва", "Москва"},
        {"ǆemal", "ǄEMAL", "ǆemal", "ǅemal"},
        {"İzmir ılık", "İZMIR ILIK", "i\u0307zmir ılık", "İzmir Ilık"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const i32 n = (i32)strlen(c.name);
        const struct {
            void (*button)();
            const char* want;
        } steps[] = {{transform_uppercase, c.upper}, {transform_lowercase, c.lower}, {transform_titlecase, c.title}};
        for (const auto& step : steps) {
            make_rows({c.name});
            set_sels(0, {{n, 0}});  // the whole name, caret at the front
            step.button();
            EXPECT_EQ(name(0), step.want);
            EXPECT_EQ(sels_of(entry_list.items[0]), (Sels{{(i32)strlen(step.want), 0}}));
        }
    }
}

TEST_F(Transforms, SelectionsStayOnTheirTextWhenLengthsChange) {
    // "ΐ" and "ŉ" grow when upper-cased: every later selection and caret
    // moves with its text, each selection keeps its direction.
    make_rows({"ΐb ŉc d"});  // ΐ(2) b ' ' ŉ(2) c ' ' d
    set_sels(0, {{0, 2}, {3, 3}, {6, 4}, {8, 9}});
    transform_uppercase();
    EXPECT_EQ(name(0), "\u0399\u0308\u0301b \u02BCNc D");
    EXPECT_EQ(sels_of(entry_list.items[0]), (Sels{{0, 6}, {7, 7}, {11, 8}, {13, 14}}));
    // And shrink back: "İ" lowers to i + a combining dot, "SS" stays two letters.
    make_rows({"xİy"});
    set_sels(0, {{1, 3}, {4, 4}});
    transform_lowercase();
    EXPECT_EQ(name(0), "xi\u0307y");
    EXPECT_EQ(sels_of(entry_list.items[0]), (Sels{{1, 4}, {5, 5}}));
}

TEST_F(Transforms, CaseButtonsWithOnlyCaretsTakeTheWholeName) {
    // Carets only: the whole stem while the extensions are locked, the whole
    // name when they are not; the carets stay before their characters.
    make_rows({"straße.TXT", "plain", "selected part"});
    set_sels(0, {{2, 2}, {7, 7}});  // before "r" and after "ß"
    set_sels(1, {{0, 0}});
    set_sels(2, {{0, 8}});  // a row with a selection acts on it alone
    lock_extensions = 1;
    transform_uppercase();
    EXPECT_EQ(names(), (std::vector<std::string>{"STRASSE.TXT", "PLAIN", "SELECTED part"}));
    EXPECT_EQ(sels_of(entry_list.items[0]), (Sels{{2, 2}, {7, 7}}));
    transform_lowercase();
    EXPECT_EQ(name(0), "strasse.TXT");
    lock_extensions = 0;
    transform_lowercase();
    EXPECT_EQ(name(0), "strasse.txt");
    transform_titlecase();
    EXPECT_EQ(name(0), "Strasse.Txt");
    lock_extensions = 1;
}

TEST_F(Transforms, CaseButtonOnCaretRowsIsUndoneWhole) {
    history_clear();
    make_rows({"straße ΐ.txt", "other"});
    set_sels(0, {{3, 3}});
    set_sels(1, {{5, 5}});
    click(SLOT_BUTTON_UPPERCASE);
    EXPECT_EQ(names(), (std::vector<std::string>{"STRASSE \u0399\u0308\u0301.txt", "OTHER"}));
    ASSERT_EQ(history_undo(), HISTORY_CHANGED_ROWS);
    EXPECT_EQ(names(), (std::vector<std::string>{"straße ΐ.txt", "other"}));
    EXPECT_EQ(sels_of(entry_list.items[0]), (Sels{{3, 3}}));
    ASSERT_EQ(history_redo(), HISTORY_CHANGED_ROWS);
    EXPECT_EQ(name(0), "STRASSE \u0399\u0308\u0301.txt");
    history_clear();
}

TEST_F(Transforms, CaseButtonsMarkNewClashes) {
    // Names that become equal by the folder's rule turn red at once.
    make_rows({"Äpfel.txt", "äPFEL.txt"});
    for (i32 i = 0; i < 2; i++) set_row_case(&entry_list.items[i], 1, entry_folder(entry_list.items[i]).fold_rule);
    check_duplicate_names();
    EXPECT_EQ(any_duplicate_name, 0);
    set_sels(1, {{0, 0}});
    click(SLOT_BUTTON_TITLECASE);
    EXPECT_EQ(name(1), "Äpfel.txt");
    EXPECT_EQ(any_duplicate_name, 1);
    EXPECT_TRUE(entry_list.items[0].flags & ENTRY_DUPLICATE_NAME);
}

TEST_F(Transforms, NumberingButtons) {
    struct Case {
        u8 incremental;
        i32 base;
        std::vector<std::string> want;
    } cases[] = {
        {1, 1, {"r0", "r11", "r2", "r32", "r43"}},
        {0, 0, {"r0", "r11", "r2", "r33", "r44"}},
        {1, 0, {"r0", "r10", "r2", "r31", "r42"}},
        {0, 1, {"r0", "r12", "r2", "r34", "r45"}},
    };
    for (const Case& c : cases) {
        make_rows({"r0", "r1", "r2", "r3", "r4"});
        for (i32 row : {1, 3, 4}) set_sels(row, {{2, 2}});
        insert_numbers(c.incremental, c.base);
        EXPECT_EQ(names(), c.want) << int(c.incremental) << " " << c.base;
    }
}

TEST_F(Transforms, NumberingWidthComesFromTheSelectedRows) {
    std::vector<std::string> twelve(12, "n");
    make_rows(twelve);
    for (i32 i = 0; i < 12; i++) set_sels(i, {{0, 1}});  // replaces the whole name
    insert_numbers(1, 0);
    EXPECT_EQ(name(0), "00");
    EXPECT_EQ(name(9), "09");
    EXPECT_EQ(name(11), "11");

    // One selected row gives width 1, and an index is never cut to it.
    make_rows(std::vector<std::string>(10, "x"));
    set_sels(9, {{1, 1}});
    insert_numbers(0, 1);
    EXPECT_EQ(name(9), "x10");
    EXPECT_EQ(name(8), "x");

    // Two selections in one row get the same number twice.
    make_rows({"a-b", "c"});
    set_sels(0, {{0, 0}, {3, 3}});
    set_sels(1, {{1, 1}});
    insert_numbers(1, 1);
    EXPECT_EQ(names(), (std::vector<std::string>{"1a-b1", "c2"}));
}

TEST_F(Transforms, NumberingWithoutSelectedRowsStillChecksDuplicates) {
    make_rows({"same", "same"});
    EXPECT_EQ(entry_list.items[0].flags & ENTRY_DUPLICATE_NAME, 0u);
    click(SLOT_BUTTON_INCREMENTAL_0);  // the button's edit runs the check, as every edit of the rows does
    EXPECT_EQ(names(), (std::vector<std::string>{"same", "same"}));
    EXPECT_NE(entry_list.items[0].flags & ENTRY_DUPLICATE_NAME, 0u);
    EXPECT_NE(entry_list.items[1].flags & ENTRY_DUPLICATE_NAME, 0u);
}

TEST_F(Transforms, LockClampsSelectionsToTheExtension) {
    lock_extensions = 0;
    portable_mode = 1;  // keeps the settings file out of this test
    make_rows({"ab.cdefgh", "x.tar.gz", "noext", ".bashrc"});
    set_sels(0, {{2, 9}});
    set_sels(1, {{1, 8}, {6, 7}});
    set_sels(2, {{5, 1}});
    set_sels(3, {{1, 7}});
    toggle_lock_extensions();
    EXPECT_EQ(lock_extensions, 1);
    EXPECT_EQ(sels_of(entry_list.items[0]), (Sels{{2, 2}}));
    EXPECT_EQ(sels_of(entry_list.items[1]), (Sels{{1, 5}}));  // both clamped, then merged
    EXPECT_EQ(sels_of(entry_list.items[2]), (Sels{{5, 1}}));
    EXPECT_EQ(sels_of(entry_list.items[3]), (Sels{{1, 7}}));  // a hidden file's name has no extension
    toggle_lock_extensions();                                 // turning it off moves nothing
    EXPECT_EQ(lock_extensions, 0);
    EXPECT_EQ(sels_of(entry_list.items[1]), (Sels{{1, 5}}));
    EXPECT_EQ(names(), (std::vector<std::string>{"ab.cdefgh", "x.tar.gz", "noext", ".bashrc"}));
}

TEST_F(Transforms, LockIsSavedUnlessPortable) {
    TempDir dir;
    std::string exe = dir.file("tarnwick");
    os_set_executable_path(to_str(exe));
    ConfigHome home;
    std::string state = home.settings();

    // The check box records the change; the file is written once the event is handled.
    portable_mode = 1;
    lock_checkbox_clicked();
    settings_save_if_changed();
    EXPECT_FALSE(path_exists(state));

    portable_mode = 0;
    lock_checkbox_clicked();  // back on
    settings_save_if_changed();
    std::string bytes = read_file(state);
    ASSERT_EQ(bytes.size(), 26u);
    EXPECT_EQ(bytes[25], 1);
    lock_checkbox_clicked();
    settings_save_if_changed();
    EXPECT_EQ(read_file(state)[25], 0);
    restore_executable_path();
}

TEST_F(Transforms, SelectExtensions) {
    make_rows({"photo.jpg", ".bashrc", "README", "a.b.c", "dot."});
    set_sels(0, {{0, 2}, {3, 4}});
    select_extensions();  // locked: nothing happens
    EXPECT_EQ(sels_of(entry_list.items[0]), (Sels{{0, 2}, {3, 4}}));
    EXPECT_EQ(entry_list.items[1].selections.count, 0);

    lock_extensions = 0;
    select_extensions();
    EXPECT_EQ(sels_of(entry_list.items[0]), (Sels{{6, 9}}));
    EXPECT_EQ(sels_of(entry_list.items[1]), (Sels{{7, 7}}));  // a hidden file without an extension
    EXPECT_EQ(sels_of(entry_list.items[2]), (Sels{{6, 6}}));
    EXPECT_EQ(sels_of(entry_list.items[3]), (Sels{{4, 5}}));
    EXPECT_EQ(sels_of(entry_list.items[4]), (Sels{{4, 4}}));

    const char png[] = "png";
    for (i32 i = 0; i < entry_list.count; i++) entry_replace_selections(&entry_list.items[i], 3, png);
    EXPECT_EQ(names(), (std::vector<std::string>{"photo.png", ".bashrcpng", "READMEpng", "a.b.png", "dot.png"}));
}

TEST_F(Transforms, SearchSelectsEveryOccurrence) {
    lock_extensions = 0;  // matches in extensions too
    make_rows({"IMG_IMG_1.jpg", "a.jpg", "img_2.IMG", "IMG", "xIMGIMGx"});
    set_sels(1, {{0, 1}});
    ui.text_focus = SLOT_INPUT_SEARCH;
    search_select(Str{3, "IMG"}, 0);
    EXPECT_EQ(sorted_sels(entry_list.items[0]), (Sels{{0, 3}, {4, 7}}));
    EXPECT_EQ(entry_list.items[1].selections.count, 0);  // emptied without a match
    // A match that ends at the very end of the name is found, and so is a
    // search text as long as the name.
    EXPECT_EQ(sorted_sels(entry_list.items[2]), (Sels{{6, 9}}));
    EXPECT_EQ(sorted_sels(entry_list.items[3]), (Sels{{0, 3}}));
    EXPECT_EQ(sorted_sels(entry_list.items[4]), (Sels{{1, 7}}));  // neighbours merge
    EXPECT_EQ(ui.text_focus, SLOT_EDIT_RIGHT);

    for (i32 i = 0; i < entry_list.count; i++) entry_replace_selections(&entry_list.items[i], 5, "Photo");
    EXPECT_EQ(name(0), "Photo_Photo_1.jpg");
    EXPECT_EQ(name(2), "img_2.Photo");
    EXPECT_EQ(name(3), "Photo");
    EXPECT_EQ(name(4), "xPhotox");
}

TEST_F(Transforms, SearchFindsMatchesAtBothEndsOfTheName) {
    struct Case {
        const char* name;
        const char* text;
        Sels want;
    } cases[] = {
        {"a.jpg", "jpg", {{2, 5}}}, {"a.jpg", "a.jpg", {{0, 5}}},
        {"a.jpg", "a.jpgx", {}},    {"jpg.jpg", "jpg", {{0, 3}, {4, 7}}},
        {"aaa", "aa", {{0, 2}}},   // matches do not overlap
        {"abab", "ab", {{0, 4}}},  // touching matches merge
        {"x", "x", {{0, 1}}},       {"xy", "y", {{1, 2}}},
    };
    lock_extensions = 0;  // matches in extensions too
    for (const Case& c : cases) {
        make_rows({c.name});
        search_select(Str{(i64)strlen(c.text), c.text}, 0);
        EXPECT_EQ(sorted_sels(entry_list.items[0]), c.want) << c.name << " / " << c.text;
    }
}

TEST_F(Transforms, SearchWithAddKeepsAndMerges) {
    make_rows({"abcabcabc.txt"});
    set_sels(0, {{0, 2}, {12, 12}});
    lock_extensions = 0;
    search_select(Str{2, "bc"}, 1);
    EXPECT_EQ(sorted_sels(entry_list.items[0]), (Sels{{0, 3}, {4, 6}, {7, 9}, {12, 12}}));
    search_select(Str{2, "tx"}, 1);  // inside the extension while it is not locked
    EXPECT_EQ(sorted_sels(entry_list.items[0]), (Sels{{0, 3}, {4, 6}, {7, 9}, {10, 12}}));
    search_select(Str{1, "B"}, 0);  // case matters
    EXPECT_EQ(entry_list.items[0].selections.count, 0);
}

// With the lock on, only matches that end in front of the extension are
// selected: typing over them must not change it.
TEST_F(Transforms, LockedSearchSelectsOnlyInTheStem) {
    struct Case {
        const char* name;
        const char* text;
        Sels want;
    } cases[] = {
        {"abc.txt.txt", "txt", {{4, 7}}},      // the stem's own ".txt" is found
        {"photo.jpg", "o.j", {}},              // runs into the extension
        {"photo.jpg", "jp", {}},               // inside it
        {"photo.jpg", "o", {{2, 3}, {4, 5}}},  // the last one ends at the dot
        {".hidden", "hid", {{1, 4}}},          // a hidden file's name has no extension
        {".hidden.x", "hid", {{1, 4}}},
        {"noext", "ex", {{2, 4}}},
    };
    ASSERT_EQ(lock_extensions, 1);
    for (const Case& c : cases) {
        make_rows({c.name});
        search_select(Str{(i64)strlen(c.text), c.text}, 0);
        EXPECT_EQ(sorted_sels(entry_list.items[0]), c.want) << c.name << " / " << c.text;
    }
}

TEST_F(Transforms, EmptySearchOnlyGivesTheFocusBack) {
    make_rows({"abc"});
    set_sels(0, {{1, 2}});
    search_field_press();
    EXPECT_EQ(ui.text_focus, SLOT_INPUT_SEARCH);
    EXPECT_EQ(search_selections.count, 1);
    search_apply();
    EXPECT_EQ(sels_of(entry_list.items[0]), (Sels{{1, 2}}));
    EXPECT_EQ(search_selections.count, 0);
    EXPECT_EQ(ui.text_focus, SLOT_EDIT_RIGHT);
}

TEST_F(Transforms, SearchApplyAddsWhileCtrlIsHeld) {
    make_rows({"one two one"});
    set_sels(0, {{4, 4}});
    strbuf_append(&search_text, 3, "one");
    input_button_down(OS_KEY_CONTROL, 0, 0);
    search_apply();
    EXPECT_EQ(sorted_sels(entry_list.items[0]), (Sels{{0, 3}, {4, 4}, {8, 11}}));  // the last "one" ends the name
    input_button_up(OS_KEY_CONTROL, 0, 0);
    search_apply();
    EXPECT_EQ(sorted_sels(entry_list.items[0]), (Sels{{0, 3}, {8, 11}}));
}

TEST_F(Transforms, SearchFieldPressSelectsTheWholeSearchText) {
    strbuf_append(&search_text, 4, "term");
    Selection old = {1, 1};
    selection_list_push(&search_selections, old);
    ui.dirty_rect = Rect{0, 0, 0, 0};
    search_field_press();
    EXPECT_EQ(ui.text_focus, SLOT_INPUT_SEARCH);
    EXPECT_EQ(sels_of(ui.search_entry), (Sels{{0, 4}}));
    EXPECT_EQ(ui.dirty_rect.x, element_table[SLOT_INPUT_SEARCH].rect.x);
    EXPECT_EQ(ui.dirty_rect.w, element_table[SLOT_INPUT_SEARCH].rect.w);
}

TEST_F(Transforms, TextMapsForTemplates) {
    const struct {
        const char* text;
        u8 kind;
        const char* want;
    } cases[] = {
        {"crème brûlée.pdf", TEXT_NO_ACCENTS, "creme brulee.pdf"},
        {"Søren Łukasz Straße Æsir", TEXT_NO_ACCENTS, "Soren Lukasz Strasse AEsir"},
        {"Cafe\u0301", TEXT_NFC, "Café"},
        {"Café", TEXT_NFD, "Cafe\u0301"},
        {"straße", TEXT_UPPER, "STRASSE"},
        {"ΟΔΟΣ", TEXT_LOWER, "οδος"},
        {"ǆemal o'neil", TEXT_TITLE, "ǅemal O'neil"},
        {"", TEXT_UPPER, ""},
    };
    for (const auto& c : cases) {
        StrBuf out = strbuf_from_bytes(3, "x: ");
        EXPECT_TRUE(text_append_mapped(&out, Str{(i64)strlen(c.text), c.text}, c.kind));
        EXPECT_EQ(from_buf(out), std::string("x: ") + c.want) << c.text;
        EXPECT_EQ(out.data[out.len], 0);
        strbuf_free(&out);
    }
}

}  // namespace
