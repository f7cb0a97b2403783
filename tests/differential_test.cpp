// The fast duplicate check, existing-file check, drop and sort against the
// straightforward algorithms they replace (pairwise comparisons, whole-list
// scans, the selection sort), on many random lists full of equal keys, case
// variants, empty names and names longer than 512 bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <random>
#include <string>
#include <vector>

#include "base/tuning.h"
#include "os/input_state.h"
#include "paint/painters.h"
#include "rename/entries.h"
#include "rename/filter.h"
#include "rename/history.h"
#include "rename/sort.h"
#include "rename/transforms.h"
#include "rename/validate.h"
#include "render/bitmap.h"
#include "tests/session_support.h"
#include "tests/test_support.h"
#include "ui/actions.h"
#include "ui/chrome.h"
#include "ui/editor.h"
#include "base/unicode.h"
#include "ui/elements.h"
#include "ui/row_edit.h"
#include "ui/text_field.h"
#include "ui/ui_state.h"

namespace {

// --- the straightforward algorithms -----------------------------------------

std::string fold512(const std::string& s) {
    std::string f = s.substr(0, 512);
    for (char& c : f)
        if (c >= 'A' && c <= 'Z') c = (char)(c + 0x20);
    return f;
}

struct Flags {
    std::vector<u32> bits;
    u8 any;
    bool operator==(const Flags& o) const { return bits == o.bits && any == o.any; }
};

Flags reference_duplicates() {
    Flags r{std::vector<u32>((size_t)entry_list.count, 0), 0};
    for (i32 i = 0; i < entry_list.count; i++)
        for (i32 j = i + 1; j < entry_list.count; j++) {
            const FileEntry& a = entry_list.items[i];
            const FileEntry& b = entry_list.items[j];
            if (from_buf(entry_folder(a).path) == from_buf(entry_folder(b).path) &&
                fold512(from_buf(a.new_name)) == fold512(from_buf(b.new_name))) {
                r.bits[i] = r.bits[j] = ENTRY_DUPLICATE_NAME;
                r.any = 1;
            }
        }
    return r;
}

Flags reference_existing() {
    Flags r{std::vector<u32>((size_t)entry_list.count, 0), 0};
    for (i32 i = 0; i < entry_list.count; i++) {
        const FileEntry& e = entry_list.items[i];
        // These rows were made without looking at the disk, so their files'
        // identities are not known: a change of letter case alone is taken
        // for the row's own file. Anything at all at the path counts.
        if (fold512(from_buf(e.current_name)) == fold512(from_buf(e.new_name))) continue;
        std::string path = from_buf(entry_folder(e).path) + from_buf(e.new_name);
        std::error_code ec;
        if (!std::filesystem::exists(std::filesystem::symlink_status(std::filesystem::u8path(path), ec))) continue;
        bool listed = false;
        for (i32 j = 0; j < entry_list.count; j++)
            listed |= from_buf(entry_folder(entry_list.items[j]).path) == from_buf(entry_folder(e).path) &&
                      from_buf(entry_list.items[j].current_name) == from_buf(e.new_name);
        if (!listed) {
            r.bits[i] = ENTRY_FILE_EXISTS;
            r.any = 1;
        }
    }
    return r;
}

Flags flags_now(u32 bit, u8 any) {
    Flags r{{}, any};
    for (i32 i = 0; i < entry_list.count; i++) r.bits.push_back(entry_list.items[i].flags & bit);
    return r;
}

// Natural order, one comparison at a time (base/unicode.h; its own tests
// hold it to a table): the sorts build keys for all rows at once instead.
int compare_names(const std::string& a, const std::string& b) {
    return utf8_natural_compare(a.data(), (i64)a.size(), b.data(), (i64)b.size());
}

std::string extension(const std::string& name) {
    size_t dot = name.rfind('.');  // a dot at the front starts no extension
    if (dot == std::string::npos || dot == 0 || name.size() - dot - 1 > 32) return "";
    return name.substr(dot + 1);
}

// What the rows are compared by in a sort mode.
struct Row {
    i32 id;
    std::string current, fresh, original;
    bool operator==(const Row& o) const {
        return id == o.id && current == o.current && fresh == o.fresh && original == o.original;
    }
};

int compare_rows(const Row& a, const Row& b, u8 mode) {
    switch (mode) {
    case SORT_ADDED:
        return a.id < b.id ? -1 : (a.id > b.id ? 1 : 0);
    case SORT_OLD_NAME:
        return compare_names(a.current, b.current);
    case SORT_NEW_NAME:
        return compare_names(a.fresh, b.fresh);
    default:
        return compare_names(extension(a.original), extension(b.original));
    }
}

std::vector<Row> reference_sort(std::vector<Row> rows, u8 mode) {
    for (size_t i = 0; i + 1 < rows.size(); i++) {
        size_t min = i;
        for (size_t j = i + 1; j < rows.size(); j++)
            if (compare_rows(rows[j], rows[min], mode) < 0) min = j;
        std::swap(rows[i], rows[min]);
    }
    return rows;
}

std::vector<i32> reference_sort_ids(const std::vector<Row>& unsorted, u8 mode) {
    std::vector<Row> rows = reference_sort(unsorted, mode);
    std::vector<i32> ids;
    for (const Row& r : rows) ids.push_back(r.id);
    return ids;
}

std::vector<Row> rows_now() {
    std::vector<Row> rows;
    for (i32 i = 0; i < entry_list.count; i++) {
        const FileEntry& e = entry_list.items[i];
        rows.push_back({e.id, from_buf(e.current_name), from_buf(e.new_name), from_buf(e.original_name)});
    }
    return rows;
}

std::vector<i32> ids_now() {
    std::vector<i32> ids;
    for (i32 i = 0; i < entry_list.count; i++) ids.push_back(entry_list.items[i].id);
    return ids;
}

// --- random names -----------------------------------------------------------

// Few distinct names, so keys repeat; case variants, non-ASCII bytes, dots,
// long extensions, empty names and names that agree in their first 512 bytes.
std::string random_name(std::mt19937& rng) {
    const char* pieces[] = {"a", "A", "b", "B", ".", "_", "z", "Z", "\xC3\xA9", "\x80", "\xFF", "0", "x.TXT", ".txt"};
    switch (rng() % 12) {
    case 0:
        return "";
    case 1: {
        std::string base(512, 'L');
        return base + pieces[rng() % 14];
    }
    case 2:
        return "e." + std::string(31 + rng() % 3, rng() % 2 ? 'X' : 'x');
    case 3:
        return std::string(rng() % 2 ? "ABCDEFGH" : "abcdefgh") + pieces[rng() % 14];
    default:
        break;
    }
    std::string s;
    size_t n = rng() % 4;
    for (size_t i = 0; i < n; i++) s += pieces[rng() % 14];
    return s;
}

void set_text(StrBuf* s, const std::string& text) {
    strbuf_clear(s);
    strbuf_append(s, (i64)text.size(), text.data());
}

// A key pressed in the text field (with a modifier held, or 0), and a typed character.
void press_key(u16 k, u16 modifier) {
    if (modifier) input_button_down(modifier, 0, 0);
    OsEvent ev = {};
    ev.type = OS_EVENT_KEY;
    ev.key.key = k;
    ev.key.state = 1;
    text_field_on_event(&ev);
    if (modifier) input_button_up(modifier, 0, 0);
}

void type_char(u32 code) {
    OsEvent ev = {};
    ev.type = OS_EVENT_CHAR;
    ev.character.code = code;
    text_field_on_event(&ev);
}

class Differential : public ::testing::Test {
protected:
    void SetUp() override {
        reset_entry_list();
        sort_mode = SORT_ADDED;
    }
    void TearDown() override {
        reset_entry_list();
        sort_mode = SORT_ADDED;
        tuning = Tuning{};
    }
    // A random list in up to three folders, two of which differ only in case.
    void random_list(std::mt19937& rng, const std::vector<std::string>& folders, size_t rows) {
        reset_entry_list();
        for (size_t i = 0; i < rows; i++) {
            add_entry(folders[rng() % folders.size()], random_name(rng));
            FileEntry& e = entry_list.items[entry_list.count - 1];
            if (rng() % 2) set_text(&e.current_name, random_name(rng));
            if (rng() % 3) set_text(&e.new_name, random_name(rng));
            // Ids out of order, some equal, as no drop makes them but the
            // sort must still order them like the selection sort.
            if (rng() % 4 == 0) e.id = (i32)(rng() % 8) - 4;
        }
    }
};

TEST_F(Differential, DuplicateFlagsMatchThePairwiseCheck) {
    std::mt19937 rng(7);
    const std::vector<std::string> folders = {"/tmp/p/", "/tmp/P/", ""};
    for (int round = 0; round < 400; round++) {
        // One table, or the rows split by hash into sets checked side by side.
        const i32 sets[] = {0, 2, 8};
        tuning.duplicate_check_sets = sets[round % 3];
        random_list(rng, folders, 1 + rng() % 60);
        // Flags from an earlier pass must not leak into this one; the other bit stays.
        for (i32 i = 0; i < entry_list.count; i++) entry_list.items[i].flags = rng() % 4;
        std::vector<u32> other;
        for (i32 i = 0; i < entry_list.count; i++) other.push_back(entry_list.items[i].flags & ENTRY_FILE_EXISTS);
        Flags want = reference_duplicates();
        check_duplicate_names();
        ASSERT_EQ(flags_now(ENTRY_DUPLICATE_NAME, any_duplicate_name), want) << "round " << round;
        ASSERT_EQ(flags_now(ENTRY_FILE_EXISTS, 0).bits, other) << "round " << round;
    }
}

// Typing, deleting and cutting change the rows on the worker threads and then
// check them; a sort or removed rows between checks, made without the door of
// row edits, must never leave a stale flag or a stale row hash behind, nor
// must typing into the search field in between. (A name set without the door
// is checked at once: the door's check looks only at the rows an edit
// changed.)
TEST_F(Differential, DuplicateFlagsAfterEditsMatchThePairwiseCheck) {
    std::mt19937 rng(11);
    const std::vector<std::string> folders = {"/tmp/p/", "/tmp/P/", ""};
    if (!input_state) input_state_create();
    search_state_init();
    auto key = [](u16 k, bool ctrl) { press_key(k, ctrl ? OS_KEY_CONTROL : 0); };
    auto chr = type_char;
    const char typed[] = {'a', 'A', 'b', 'B', '.', 'x', 'X'};
    for (int round = 0; round < 60; round++) {
        tuning.duplicate_check_sets = round % 2 ? 4 : 0;
        random_list(rng, folders, 1 + rng() % 40);
        check_duplicate_names();
        for (int step = 0; step < 40; step++) {
            ui.text_focus = rng() % 8 ? SLOT_EDIT_RIGHT : SLOT_INPUT_SEARCH;
            if (rng() % 3 == 0) {  // new selections: carets at either end or whole names
                row_edit_begin(ROW_EDIT_CARETS);
                for (i32 i = 0; i < entry_list.count; i++) {
                    FileEntry& e = entry_list.items[i];
                    e.selections.count = 0;
                    const i32 len = (i32)e.new_name.len;
                    Selection sel = {0, 0};
                    switch (rng() % 4) {
                    case 0:
                        continue;
                    case 1:
                        sel = {len, len};
                        break;
                    case 2:
                        sel = {0, len};
                        break;
                    default:
                        break;
                    }
                    entry_add_selection(&e, sel);
                }
                row_edit_end(ROWS_SELECTIONS);
            }
            switch (rng() % 8) {
            case 0:
            case 1:
            case 2:
                chr((u8)typed[rng() % sizeof typed]);
                break;
            case 3:
                key(OS_KEY_BACKSPACE, rng() % 4 == 0);
                break;
            case 4:
                key(OS_KEY_DELETE, false);
                break;
            case 5:
                key(OS_KEY_A + ('X' - 'A'), true);
                break;
            case 6: {  // a name changed outside the text field, and checked
                FileEntry& e = entry_list.items[rng() % entry_list.count];
                set_text(&e.new_name, random_name(rng));
                check_duplicate_names();
            } break;
            case 7:
                if (rng() % 2 && entry_list.count > 1) {
                    entry_list_remove_rows((i32)(rng() % entry_list.count), 1);
                } else {
                    sort_mode = (u8)(rng() % 4);
                    sort_entries();
                }
                if (rng() % 2) continue;
                check_duplicate_names();
                break;
            }
            // Keys in the search field change no row, so they check nothing: the
            // next edit of the rows does.
            if (ui.text_focus == SLOT_INPUT_SEARCH) continue;
            ASSERT_EQ(flags_now(ENTRY_DUPLICATE_NAME, any_duplicate_name), reference_duplicates())
                << "round " << round << " step " << step;
        }
    }
    ui.text_focus = 0;
}

TEST_F(Differential, ExistingFileFlagsMatchTheWholeListScan) {
    TempDir a, b;
    std::mt19937 rng(11);
    // Files on disk under names the random lists also produce.
    for (std::string n : {"a", "A", "b", "ab", "Ba", "x.TXT", "\xC3\xA9"}) {
        write_file(a.file(n), "1");
        write_file(b.file(n + "b"), "2");
    }
    const std::vector<std::string> folders = {a.path, b.path};
    for (int round = 0; round < 300; round++) {
        reset_entry_list();
        // Now and then a list long enough to be tested in several pieces at once.
        size_t rows = round % 10 == 9 ? 300 + rng() % 700 : 1 + rng() % 30;
        const char* names[] = {"a",
                               "A",
                               "b",
                               "B",
                               "ab",
                               "Ba",
                               "bb",
                               "Bb",
                               "x.TXT",
                               "x.txt",
                               "",
                               "\xC3\xA9",
                               "\xC3\xA9"
                               "b",
                               "c"};
        for (size_t i = 0; i < rows; i++) {
            add_entry(folders[rng() % 2], names[rng() % 14]);
            set_text(&entry_list.items[entry_list.count - 1].new_name, names[rng() % 14]);
        }
        Flags want = reference_existing();
        check_existing_files();
        ASSERT_EQ(flags_now(ENTRY_FILE_EXISTS, any_file_exists), want) << "round " << round;
    }
}

TEST_F(Differential, SortMatchesTheSelectionSortInEveryMode) {
    std::mt19937 rng(3);
    for (int round = 0; round < 300; round++) {
        // In one go, or in pieces of a few rows as a long list is sorted.
        const i32 pieces[] = {4096, 1, 5, 16};
        tuning.sort_piece_rows = pieces[round % 4];
        random_list(rng, {"/d/"}, 1 + rng() % 80);
        for (u8 mode = SORT_ADDED; mode <= SORT_EXTENSION; mode++) {
            std::vector<Row> want = reference_sort(rows_now(), mode);
            sort_mode = mode;
            sort_entries();
            ASSERT_TRUE(rows_now() == want) << "round " << round << " mode " << (int)mode;
        }
    }
    tuning = Tuning{};
    // A list already in order, and one in reverse order with many equal keys.
    for (bool reverse : {false, true}) {
        reset_entry_list();
        for (int i = 0; i < 300; i++) add_entry("/d/", std::string(1, (char)('a' + (reverse ? 25 - i / 12 : i / 12))));
        std::vector<Row> want = reference_sort(rows_now(), SORT_OLD_NAME);
        sort_mode = SORT_OLD_NAME;
        sort_entries();
        EXPECT_TRUE(rows_now() == want) << (reverse ? "reverse" : "in order");
    }
}

// Names for longer lists: mixed scripts and bytes that are no UTF-8, digit
// runs, few values (many equal keys), and starts shared past the 16 key bytes
// a row stands as in the sort, some past 512.
std::string longer_list_name(std::mt19937& rng) {
    const char* stems[] = {"IMG_2024",
                           "\xC3\x9Cn\xC3\xAF"
                           "c\xC3\xB6"
                           "d\xC3\xA9 ",
                           "\xD0\xA4\xD0\xBE\xD1\x82\xD0\xBE_",
                           "\xE5\x86\x99\xE7\x9C\x9F",
                           "\xFF\x80"
                           "bad",
                           "The_Daily_Herald_Section_",
                           ""};
    const char* tails[] = {".jpg", ".JPG", ".tar.gz", "", " (copy)", ".\xD0\x96"};
    std::string s = stems[rng() % 7];
    if (rng() % 16 == 0) s += std::string(600, rng() % 2 ? 'x' : 'X');
    s += std::to_string(rng() % 200);
    if (rng() % 2) s += "_" + std::to_string(rng() % 5);
    return s + tails[rng() % 6];
}

TEST_F(Differential, SortOfLongerListsMatchesTheSelectionSort) {
    // Long enough to be cut into buckets on the workers, with runs of one
    // window that go deeper in cuts of their own; in random order, in reverse
    // order (pairs of rows trade places) and turned by one (one long cycle).
    std::mt19937 rng(5);
    for (int round = 0; round < 6; round++) {
        tuning.sort_piece_rows = round % 2 ? 16 : 60;
        std::vector<std::string> names;
        for (int i = 0; i < 500 + (int)(rng() % 300); i++) names.push_back(longer_list_name(rng));
        if (round % 3 > 0) {
            std::sort(names.begin(), names.end(),
                      [](const std::string& a, const std::string& b) { return compare_names(a, b) < 0; });
            if (round % 3 == 1) std::reverse(names.begin(), names.end());
            else std::rotate(names.begin(), names.begin() + 1, names.end());
        }
        reset_entry_list();
        for (const std::string& name : names) add_entry("/d/", name);
        for (i32 i = 0; i < entry_list.count; i++) set_text(&entry_list.items[i].new_name, longer_list_name(rng));
        for (u8 mode : {SORT_OLD_NAME, SORT_NEW_NAME, SORT_EXTENSION, SORT_ADDED}) {
            std::vector<Row> want = reference_sort(rows_now(), mode);
            sort_mode = mode;
            sort_entries();
            ASSERT_TRUE(rows_now() == want) << "round " << round << " mode " << (int)mode;
        }
    }
}

TEST_F(Differential, LongListSortsInNaturalOrder) {
    // 50,000 rows: the sort's tables take pages of their own, and its
    // pieces and walks are those of a long list. No two keys are equal, so
    // the selection sort's order is the order of the names.
    std::mt19937 rng(9);
    reset_entry_list();
    const int n = 50000;
    for (int i = 0; i < n; i++) add_entry("/d/", longer_list_name(rng) + "#" + std::to_string(i));
    for (i32 i = 0; i < n; i++) set_text(&entry_list.items[i].new_name, std::to_string(rng()) + longer_list_name(rng));
    std::vector<Row> rows = rows_now();
    for (u8 mode : {SORT_NEW_NAME, SORT_OLD_NAME, SORT_ADDED}) {
        std::stable_sort(rows.begin(), rows.end(),
                         [mode](const Row& a, const Row& b) { return compare_rows(a, b, mode) < 0; });
        sort_mode = mode;
        sort_entries();
        ASSERT_TRUE(rows_now() == rows) << (int)mode;
    }
}

// The drop's duplicate test stays right while rows are deleted, renamed by
// Apply and re-sorted between drops.
TEST_F(Differential, DropsMatchTheWholeListScanAcrossEdits) {
    TempDir a, b;
    std::vector<std::string> files;
    for (std::string n : {"a", "A", "b", "c.txt", "C.TXT", "d"}) {
        write_file(a.file(n), "1");
        write_file(b.file(n), "2");
        files.push_back(a.file(n));
        files.push_back(b.file(n));
    }
    files.push_back(a.file("missing"));
    files.push_back(a.path);  // a folder
    // For the large drops: many files of their own, and paths naming none.
    TempDir c;
    std::vector<std::string> many;
    for (int i = 0; i < 900; i++) {
        many.push_back(c.file("m" + std::to_string(i)));
        if (i % 7 != 3) write_file(many.back(), "3");
    }

    // The files never move on disk here, so a row's file is the one at the
    // path it was dropped under; a drop of any path to that file adds nothing.
    struct Model {
        i32 id;
        std::string directory, current;
        OsFileId file;
    };
    std::vector<Model> model;
    i32 counter = 0;
    std::mt19937 rng(5);
    for (int step = 0; step < 400; step++) {
        switch (rng() % 4) {
        case 0: {  // a drop, often naming the same file twice
            std::vector<std::string> paths;
            // Now and then a drop large enough to be tested in several pieces at once.
            const std::vector<std::string>& from = step % 25 == 24 ? many : files;
            size_t count = step % 25 == 24 ? 300 + rng() % 600 : rng() % 6;
            for (size_t k = count; k > 0; k--) paths.push_back(from[rng() % from.size()]);
            for (const std::string& p : paths) {
                if (!os_file_exists(to_str(p))) continue;
                size_t cut = p.rfind('/') + 1;
                std::string dir = p.substr(0, cut), name = p.substr(cut);
                OsFileId file;
                ASSERT_NE(os_path_identity(to_str(p), &file), OS_PATH_MISSING);
                bool known = false;
                for (const Model& m : model) known |= os_file_id_equal(m.file, file);
                if (!known) model.push_back({++counter, dir, name, file});
            }
            drop_files(paths);
        } break;
        case 1:  // row deletion
            if (!model.empty()) {
                i32 at = (i32)(rng() % model.size()), n = 1 + (i32)(rng() % 3);
                entry_list_remove_rows(at, n);
                model.erase(model.begin() + at, model.begin() + std::min(model.size(), (size_t)(at + n)));
            }
            break;
        case 2:  // Apply gave a row another current name
            if (!model.empty()) {
                size_t at = rng() % model.size();
                std::string name = rng() % 2 ? "moved" : "a";
                model[at].current = name;
                set_text(&entry_list.items[at].current_name, name);
            }
            break;
        case 3: {  // a sort moves the records
            sort_mode = (u8)(rng() % 4);
            std::vector<i32> want = reference_sort_ids(rows_now(), sort_mode);
            sort_entries();
            ASSERT_EQ(ids_now(), want);
            std::vector<Model> sorted;
            for (i32 id : want)
                for (const Model& m : model)
                    if (m.id == id) sorted.push_back(m);
            model = sorted;
        } break;
        }
        ASSERT_EQ(entry_list.count, (i32)model.size()) << "step " << step;
        for (i32 i = 0; i < entry_list.count; i++) {
            ASSERT_EQ(entry_list.items[i].id, model[i].id) << "step " << step;
            ASSERT_EQ(from_buf(entry_folder(entry_list.items[i]).path), model[i].directory);
            ASSERT_EQ(from_buf(entry_list.items[i].current_name), model[i].current);
        }
    }
    EXPECT_GT(counter, 10);  // the drops did add rows, not only skip them
}

// The editor's columns start their walk at the first row that can be seen.
// With every row red, no line of the new-name column may show the bare column
// colour at any scroll offset; and a list scrolled by an even number of rows
// paints what the same view painted from a list without those rows gives.
TEST(DifferentialPaint, EditorRowsAboveTheViewAreSkippedWithoutChangingPixels) {
    AppRun app;
    app.start();
    const i32 rows = 300;
    auto fill = [&] {
        for (i32 i = 0; i < entry_list.count; i++) entry_free(&entry_list.items[i]);
        entry_list.count = 0;
        for (i32 i = 0; i < rows; i++) {
            add_entry("/d/", "row " + std::to_string(i) + (i % 5 == 0 ? ".jpeg" : ".txt"));
            FileEntry& e = entry_list.items[entry_list.count - 1];
            Selection caret = {(i32)(i % 7), (i32)(i % 4)};
            if (i % 3 == 0) entry_add_selection(&e, caret);
            e.flags = ENTRY_DUPLICATE_NAME;
        }
    };
    auto pixel = [](i32 x, i32 y) { return headless.screen.pixels[y * headless.screen.width + x]; };
    auto columns = [&] {
        dirty_all();
        paint_window(ui.main_window);
        std::vector<u32> pixels;
        for (u16 slot : {SLOT_EDIT_DELETE, SLOT_EDIT_LEFT, SLOT_EDIT_RIGHT}) {
            const Rect& r = element_table[slot].rect;
            for (i32 y = r.y; y < r.y + r.h; y++)
                for (i32 x = r.x; x < r.x + r.w; x++) pixels.push_back(pixel(x, y));
        }
        return pixels;
    };
    const Rect right = element_table[SLOT_EDIT_RIGHT].rect;
    const u32 column_colour = 0xff373737;
    for (i32 scroll : {1, 17, 18, 19, 35, 36, 37, 1008, 1025, 3617}) {
        fill();
        view.scroll_y = scroll;
        std::vector<u32> walked = columns();
        for (i32 y = right.y + 1; y < right.y + right.h - 1; y++)
            ASSERT_NE(pixel(right.x + 1, y), column_colour) << "scroll " << scroll << " line " << y;
        if (scroll % (2 * ROW_HEIGHT) == 0) {
            i32 removed = scroll / ROW_HEIGHT;
            entry_list_remove_rows(0, removed);
            view.scroll_y = 0;
            EXPECT_TRUE(walked == columns()) << "scroll " << scroll;
        }
    }
    view.scroll_y = 0;
}

// The painting pass skips fills that later opaque fills cover (the background
// under the editor's columns, each column's fill under its row bands). On
// random states it must leave exactly the pixels of the plain order, painted
// over the same random pixels so that a skipped pixel nobody paints shows.
TEST(DifferentialPaint, SkippedFillsLeaveThePixelsOfThePlainOrder) {
    std::mt19937 rng(7);
    // The last screen is large enough for the fills that write past the caches.
    const Rect screens[] = {
        {0, 0, 750, 500}, {0, 0, 1024, 700}, {0, 0, 1700, 950}, {0, 0, 640, 2000}, {0, 0, 2600, 1700}};
    for (const Rect& screen : screens) {
        AppRun app;
        app.s.has_screen = app.s.has_work_area = 1;
        app.s.screen = screen;
        app.s.work = screen;
        app.start();
        if (screen.w != 750) {
            set_window_mode(WINDOW_MODE_FULLSCREEN);
            ASSERT_EQ(ui.main_window->backbuffer.width, screen.w);
            ASSERT_EQ(ui.main_window->backbuffer.height, screen.h);
        }
        const i32 rounds = screen.w * screen.h > 2000000 ? 8 : 25;
        for (i32 round = 0; round < rounds; round++) {
            for (i32 i = 0; i < entry_list.count; i++) entry_free(&entry_list.items[i]);
            entry_list.count = 0;
            const i32 rows = (i32)(rng() % 400);
            for (i32 i = 0; i < rows; i++) {
                add_entry("/d/", std::string(rng() % 30, (char)('a' + rng() % 26)) + ".txt");
                FileEntry& e = entry_list.items[entry_list.count - 1];
                if (rng() % 4 == 0) e.flags |= ENTRY_DUPLICATE_NAME;
                if (rng() % 6 == 0) e.flags |= ENTRY_FILE_EXISTS;
                for (u32 k = rng() % 3; k > 0; k--) {
                    Selection sel = {(i32)(rng() % 30), (i32)(rng() % 30)};
                    entry_add_selection(&e, sel);
                }
            }
            const Rect editor = element_table[SLOT_EDITOR].rect;
            view.scroll_y = (i32)(rng() % (rows * ROW_HEIGHT + 1));
            ui.hovered_element = (u16)(rng() % ELEMENT_COUNT);
            ui.active_element = rng() % 3 == 0 ? ui.hovered_element : (u16)(rng() % ELEMENT_COUNT);
            view.hover_row = (i32)(rng() % (rows + 2)) - 1;
            view.press_row = rng() % 2 ? -1 : (i32)(rng() % (rows + 1));
            view.hover_column = (i32)(rng() % 40) - 1;
            view.press_column = (i32)(rng() % 40);
            lock_extensions = (u8)(rng() % 2);
            ui.always_on_top = (u8)(rng() % 2);
            sort_mode = (u8)(rng() % 4);
            Bitmap* b = &ui.main_window->backbuffer;
            Rect dirty = {0, 0, b->width, b->height};
            if (round % 3 == 1) {
                dirty.x = (i32)(rng() % b->width);
                dirty.y = (i32)(rng() % b->height);
                dirty.w = 1 + (i32)(rng() % (b->width - dirty.x));
                dirty.h = 1 + (i32)(rng() % (b->height - dirty.y));
            } else if (round % 3 == 2) {
                dirty = Rect{editor.x + 3, editor.y + 5, editor.w / 2, editor.h / 3};
            }
            // The search text is drawn to the field's inside even past the dirty rectangle.
            const std::string search = std::string(rng() % 12, (char)('a' + rng() % 26));
            set_text(&search_text, search);
            const u32 seed = rng();
            auto paint = [&](bool every_fill, i32 bands) {
                std::mt19937 noise(seed);
                for (i64 p = 0; p < (i64)b->width * b->height; p++) b->pixels[p] = noise();
                tuning.paint_every_fill = every_fill;
                tuning.paint_band_count = bands;
                ui.dirty_rect = dirty;
                paint_window(ui.main_window);
                tuning = Tuning{};
                return std::vector<u32>(b->pixels, b->pixels + (i64)b->width * b->height);
            };
            // The plain order in one pass; the fast order in one pass, and in
            // bands of lines painted side by side.
            const i32 band_counts[] = {2, 3, 7, 16};
            const i32 bands = band_counts[rng() % 4];
            std::vector<u32> plain = paint(true, 1);
            const std::vector<u32> others[] = {paint(false, 1), paint(false, bands)};
            for (const std::vector<u32>& fast : others) {
                i64 differ = 0;
                while (differ < (i64)plain.size() && plain[differ] == fast[differ]) differ++;
                ASSERT_EQ(differ, (i64)plain.size())
                    << "screen " << screen.w << "x" << screen.h << " round " << round << " pixel " << differ % b->width
                    << "," << differ / b->width << (&fast == &others[1] ? " in bands" : "");
            }
        }
        set_text(&search_text, "");
        ui.hovered_element = ui.active_element = 0;
        view.hover_row = view.press_row = view.hover_column = view.press_column = -1;
        view.scroll_y = 0;
    }
}

// Opaque fills in a bitmap past the caches take another store path; every
// start, width and tail must give exactly the pixels of the plain loop, and
// nothing outside the clipped rectangle may change.
TEST(DifferentialPaint, FillsInALargeBitmapMatchThePlainLoop) {
    const i32 w = 2100, h = 2100;
    std::vector<u32> pixels((size_t)w * h), want((size_t)w * h);
    Bitmap b = {};
    b.width = w;
    b.height = h;
    b.pixels = pixels.data();
    std::mt19937 rng(5);
    for (u32& p : pixels) p = rng();
    want = pixels;
    const i32 widths[] = {1, 3, 255, 256, 257, 258, 259, 260, 1000, 2099, 2100};
    for (int round = 0; round < 200; round++) {
        Rect r = {(i32)(rng() % (w + 40)) - 20, (i32)(rng() % (h + 40)) - 20, widths[rng() % 11] + (i32)(rng() % 3),
                  (i32)(rng() % 40)};
        const i32 cx = (i32)(rng() % 8), cy = (i32)(rng() % 8);
        Rect clip = {cx, cy, w - cx - (i32)(rng() % 8), h - cy - (i32)(rng() % 8)};  // inside the bitmap
        const Color c = 0xff000000u | rng();
        draw_rect(&b, clip, r, c);
        Rect in = rect_intersect(rect_intersect(r, clip), Rect{0, 0, w, h});
        for (i32 y = in.y; y < in.y + in.h; y++)
            for (i32 x = in.x; x < in.x + in.w; x++) want[(size_t)y * w + x] = c;
        ASSERT_TRUE(pixels == want) << "round " << round << " rect " << r.x << "," << r.y << " " << r.w << "x" << r.h;
    }
}

}  // namespace

// The marks an edit leaves (it checks only the rows it changed) against a
// full check and against every pair, after every step of a random session
// through the door of row edits: typing, deleting, cutting, buttons, undo and
// redo, sorting, removing rows, dropping more, hiding rows by the filter;
// and the count of rows to rename that it keeps on the way.
// The rows have the ids a drop gives, in three folders of different rules.
namespace {
struct RowKeys {
    std::string directory, name;  // name: its first 512 bytes
    bool exact, ascii;
    u8 rule;
    std::string upper, fold, nfc, nfc_folded;
};

std::string key_of(const std::string& s, u8 rule) {
    std::string out(64 * s.size() + 1, '\0');
    out.resize((size_t)utf8_match_key(s.data(), (i64)s.size(), rule, &out[0], (i64)out.size()));
    return out;
}

// A row clashes with any other row of its folder that has its name there
// (by its folder's rule, by either rule when the rows disagree or it is not
// known); it looks alike when it does not clash but reads the same after NFC.
std::vector<u32> reference_marks() {
    std::vector<RowKeys> keys;
    for (i32 i = 0; i < entry_list.count; i++) {
        const FileEntry& e = entry_list.items[i];
        RowKeys k;
        k.directory = from_buf(entry_folder(e).path);
        k.name = from_buf(e.new_name).substr(0, 512);
        k.exact = entry_folder(e).case_sensitive != 0;
        k.rule = entry_folder(e).fold_rule;
        k.ascii = true;
        for (char c : k.name) k.ascii = k.ascii && (u8)c < 0x80;
        k.upper = key_of(k.name, UNICODE_MATCH_UPPER);
        k.fold = key_of(k.name, UNICODE_MATCH_FOLD);
        k.nfc.assign(3 * k.name.size() + 1, '\0');
        k.nfc.resize((size_t)utf8_nfc(k.name.data(), (i64)k.name.size(), &k.nfc[0], (i64)k.nfc.size()));
        k.nfc_folded = key_of(k.nfc, UNICODE_MATCH_FOLD);
        keys.push_back(k);
    }
    std::vector<u32> marks(keys.size(), 0);
    for (size_t i = 0; i < keys.size(); i++)
        for (size_t j = i + 1; j < keys.size(); j++) {
            const RowKeys &x = keys[i], &y = keys[j];
            if (x.directory != y.directory) continue;
            const bool exact = x.exact && y.exact;
            const u8 rule = x.rule == y.rule ? x.rule : 0;
            bool clash;
            if (exact) clash = x.name == y.name;
            else if (rule == UNICODE_MATCH_UPPER) clash = x.upper == y.upper;
            else if (rule == UNICODE_MATCH_FOLD) clash = x.fold == y.fold;
            else clash = x.upper == y.upper || x.fold == y.fold;
            u32 mark = 0;
            if (clash) mark = ENTRY_DUPLICATE_NAME;
            else if (!(x.ascii && y.ascii) && (exact ? x.nfc == y.nfc : x.nfc_folded == y.nfc_folded))
                mark = ENTRY_LOOKALIKE_NAME;
            marks[i] |= mark;
            marks[j] |= mark;
        }
    return marks;
}

std::vector<u32> marks_now(u8* any_duplicate, u8* any_lookalike) {
    std::vector<u32> marks;
    for (i32 i = 0; i < entry_list.count; i++)
        marks.push_back(entry_list.items[i].flags & (ENTRY_DUPLICATE_NAME | ENTRY_LOOKALIKE_NAME));
    *any_duplicate = any_duplicate_name;
    *any_lookalike = any_lookalike_name;
    return marks;
}
}  // namespace

TEST_F(Differential, MarksAfterEachEditMatchAFullCheck) {
    std::mt19937 rng(23);
    if (!input_state) input_state_create();
    search_state_init();
    ui.text_focus = SLOT_EDIT_RIGHT;
    lock_extensions = 0;
    // A folder that tells case apart, one that folds fully, one of unknown rule.
    struct Folder {
        const char* path;
        u8 exact, rule;
    };
    const Folder folders[] = {{"/tmp/exact/", 1, 0}, {"/tmp/fold/", 0, UNICODE_MATCH_FOLD}, {"/tmp/any/", 0, 0}};
    // Few stems, so that names meet: case variants, composed and decomposed
    // accents, a byte that is no UTF-8.
    const char* stems[] = {"a", "A", "caf\xC3\xA9", "cafe\xCC\x81", "CAF\xC3\x89", "b", "\xFF", ""};
    auto add_rows = [&](i32 n) {
        for (i32 i = 0; i < n; i++) {
            const Folder& f = folders[rng() % 3];
            add_entry(f.path, std::string(stems[rng() % 8]) + stems[rng() % 8] + ".txt");
            FileEntry& e = entry_list.items[entry_list.count - 1];
            set_row_case(&e, f.exact, f.rule);
        }
    };
    auto key = press_key;
    auto chr = type_char;
    auto click = [](u16 slot) {
        ui.hovered_element = slot;
        element_action(slot, ELEMENT_RELEASE);
        ui.hovered_element = 0;
    };
    const u32 typed[] = {'a', 'A', 'b', 0xE9, 0x301, 0xC9};
    for (int round = 0; round < 6; round++) {
        tuning.duplicate_check_sets = round % 2 ? 4 : 0;
        reset_entry_list();
        history_clear();
        add_rows(150 + (i32)(rng() % 150));
        check_duplicate_names();
        for (int step = 0; step < 150; step++) {
            const u32 op = rng() % 16;
            if (op < 4) {  // carets in some rows, through the door as a click would place them
                row_edit_begin(ROW_EDIT_CARETS);
                const u32 every = 1 + rng() % 12;
                for (i32 i = 0; i < entry_list.count; i++) {
                    FileEntry& e = entry_list.items[i];
                    if (entry_hidden(e)) continue;
                    e.selections.count = 0;
                    const i32 len = (i32)e.new_name.len;
                    if (i % every) continue;
                    Selection sel = rng() % 3 ? Selection{len, len} : Selection{0, (i32)(rng() % (len + 1))};
                    entry_add_selection(&e, sel);
                }
                row_edit_end(ROWS_SELECTIONS);
            }
            switch (op) {
            case 0:
            case 1:
            case 2:
            case 3:
            case 4:
                chr(typed[rng() % 6]);
                break;
            case 5:
                key(OS_KEY_BACKSPACE, rng() % 4 == 0 ? OS_KEY_CONTROL : 0);
                break;
            case 6:
                key(OS_KEY_DELETE, 0);
                break;
            case 7:
                key(OS_KEY_A + ('X' - 'A'), OS_KEY_CONTROL);  // cut
                break;
            case 8:
            case 9:
                key(OS_KEY_A + ('Z' - 'A'), OS_KEY_CONTROL);  // undo
                break;
            case 10:
                key(OS_KEY_A + ('Y' - 'A'), OS_KEY_CONTROL);  // redo
                break;
            case 11:
                sort_toggle_clicked((u8)(rng() % 4));
                break;
            case 12: {  // rows removed, kept for undo
                row_edit_begin(ROW_EDIT_REMOVE);
                history_remove_rows((i32)(rng() % entry_list.count), 1 + (i32)(rng() % 5));
                row_edit_end(ROWS_LIST);
            } break;
            case 13:
                row_edit_begin(ROW_EDIT_ADD);
                add_rows(1 + (i32)(rng() % 20));
                row_edit_end(ROWS_LIST);
                break;
            case 14:
                filter_choose((u8)(rng() % 3));
                break;
            default: {
                const u16 buttons[] = {SLOT_BUTTON_UPPERCASE, SLOT_BUTTON_LOWERCASE, SLOT_BUTTON_REVERT,
                                       SLOT_BUTTON_SELECT_EXTENSIONS};
                click(buttons[rng() % 4]);
            } break;
            }
            u8 any_dup, any_alike;
            const std::vector<u32> kept = marks_now(&any_dup, &any_alike);
            const std::vector<u32> want = reference_marks();
            ASSERT_EQ(kept, want) << "round " << round << " step " << step << " op " << op;
            u8 want_dup = 0, want_alike = 0;
            for (u32 m : want) {
                want_dup |= (m & ENTRY_DUPLICATE_NAME) != 0;
                want_alike |= (m & ENTRY_LOOKALIKE_NAME) != 0;
            }
            ASSERT_EQ(any_dup, want_dup) << "round " << round << " step " << step;
            ASSERT_EQ(any_alike, want_alike) << "round " << round << " step " << step;
            // The count of rows to rename that the check keeps for the top bar.
            i32 renamed = 0;
            for (i32 i = 0; i < entry_list.count; i++)
                renamed += from_buf(entry_list.items[i].new_name) != from_buf(entry_list.items[i].current_name);
            ASSERT_EQ(rows_to_rename_known(), renamed) << "round " << round << " step " << step << " op " << op;
            // Now and then a full check, which starts the kept state afresh
            // (between them the edits build on each other's).
            if (step % 25 == 24) {
                check_duplicate_names();
                u8 full_dup, full_alike;
                ASSERT_EQ(kept, marks_now(&full_dup, &full_alike)) << "round " << round << " step " << step;
                ASSERT_EQ(any_dup, full_dup);
                ASSERT_EQ(any_alike, full_alike);
            }
        }
    }
    filter_choose(FILTER_ALL);
    history_clear();
    ui.text_focus = 0;
}
