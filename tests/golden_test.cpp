// Whole windows painted from typical states and compared pixel for pixel with
// the PNG files in tests/golden/. TARNWICK_UPDATE_GOLDEN=1 rewrites them.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "os/headless.h"
#include "paint/painters.h"
#include "rename/companions.h"
#include "rename/entries.h"
#include "rename/filter.h"
#include "rename/messages.h"
#include "rename/sort.h"
#include "rename/transforms.h"
#include "rename/name_rules.h"
#include "rename/validate.h"
#include "render/font.h"
#include "render/glyphs.h"
#include "rename/apply.h"
#include "rename/file_data.h"
#include "rename/fill.h"
#include "rename/journal.h"
#include "rename/pattern.h"
#include "rename/progress.h"
#include "tests/golden_support.h"
#include "tests/test_support.h"
#include "tests/unifont_file.h"
#include "ui/chrome.h"
#include "ui/commands.h"
#include "ui/editor.h"
#include "ui/elements.h"
#include "ui/fill_line.h"
#include "ui/layout.h"
#include "ui/text_field.h"
#include "ui/ui_state.h"
#include "ui/work.h"

namespace {

class Golden : public ::testing::Test {
protected:
    OsWindow* window = nullptr;
    TempDir dir;

    void SetUp() override { reset_for_painting(); }
    void TearDown() override {
        match_table_clear();
        fill_reset();
        file_data_clear();
        reset_entry_list();
        headless_reset();
    }
    void type_into(StrBuf* text, SelectionList* sels, const std::string& bytes) {
        strbuf_clear(text);
        strbuf_append(text, (i64)bytes.size(), bytes.data());
        sels->count = 0;
        Selection caret = {(i32)bytes.size(), (i32)bytes.size()};
        selection_list_push(sels, caret);
    }

    void open_window(i32 w, i32 h) {
        window = os_window_create(w, h, Str{0, ""}, OS_WINDOW_BORDERLESS | OS_WINDOW_BACKBUFFER);
        ASSERT_NE(window, nullptr);
        ui.window_rect = Rect{100, 80, w, h};
        layout_all(w, h);
    }
    // Real files in the temporary folder, dropped in this order.
    void drop(const std::vector<std::string>& names) {
        std::vector<std::string> paths;
        for (const std::string& n : names) {
            write_file(dir.file(n), "x");
            paths.push_back(dir.file(n));
        }
        drop_files(paths);
    }
    void select(i32 row, i32 anchor, i32 caret) {
        Selection s = {anchor, caret};
        entry_add_selection(&entry_list.items[row], s);
    }
    void check(const std::string& name) {
        editor_update_folder_labels();  // as the door does when rows come
        filter_refresh();               // ... and the lines of the view
        update_message_line();          // as the frame does before it paints: the top bar's room
        dirty_all();
        update_rename_count();
        paint_window(window);
        std::string diff = compare_with_golden(&window->backbuffer, name);
        EXPECT_TRUE(diff.empty()) << diff;
    }
};

std::vector<std::string> photo_names(i32 n) {
    std::vector<std::string> names;
    const char* kinds[] = {"IMG_%04d.jpg", "notes_%d.txt", "Scan %d.pdf", "track-%02d.mp3"};
    for (i32 i = 0; i < n; i++) {
        char name[64];
        snprintf(name, sizeof name, kinds[i % 4], i + 1);
        names.push_back(name);
    }
    return names;
}

TEST_F(Golden, EmptyWindow) {
    open_window(750, 500);
    check("empty_window");
}

TEST_F(Golden, RowsWithSelectionsConflictsAndHover) {
    open_window(750, 500);
    drop(photo_names(30));
    // Two new names that clash paint both rows red.
    set_new_name(4, "holiday.jpg");
    set_new_name(6, "holiday.jpg");
    set_new_name(1, "notes_2 (final).txt");
    check_duplicate_names();
    ASSERT_TRUE(entry_list.items[4].flags & ENTRY_DUPLICATE_NAME);
    select(0, 4, 4);  // carets
    select(1, 19, 19);
    select(2, 0, 6);  // a range, caret at the right end
    select(3, 9, 3);  // a range, caret at the left end
    select(3, 12, 12);
    // A block selection being dragged from row 8, column 2 to row 11, column 7.
    view.press_row = 8;
    view.press_column = 2;
    view.hover_row = 11;
    view.hover_column = 7;
    ui.hovered_element = SLOT_EDIT_RIGHT;
    ui.active_element = SLOT_EDIT_RIGHT;
    strbuf_append(&search_text, 3, "IMG");
    Selection caret = {3, 3};
    selection_list_push(&search_selections, caret);
    check("rows_selections");
}

TEST_F(Golden, ScrolledListWithTheThumbMidTrack) {
    open_window(750, 500);
    drop(photo_names(60));
    view.scroll_y = 400;
    lock_extensions = 0;
    sort_mode = SORT_EXTENSION;
    ui.hovered_element = SLOT_EDIT_SCROLLBAR;
    check("scrolled");
}

TEST_F(Golden, RowDeleteMarkingDuringADrag) {
    open_window(750, 500);
    drop(photo_names(12));
    view.press_row = 3;
    view.hover_row = 6;
    ui.hovered_element = SLOT_EDIT_DELETE;
    ui.active_element = SLOT_EDIT_DELETE;
    check("delete_drag");
}

TEST_F(Golden, FullscreenHasNoTitleAndNoHandleOverlays) {
    open_window(750, 500);
    drop(photo_names(5));
    ui.window_mode = WINDOW_MODE_FULLSCREEN;
    ui.hovered_element = SLOT_SCALE_RIGHT;  // the right scale handle
    check("fullscreen");
}

TEST_F(Golden, NarrowWindowWrapsTheBoxes) {
    open_window(250, 500);
    drop(photo_names(4));
    check("narrow");
}

TEST_F(Golden, MaximizedOnTopWithTheCloseButtonHovered) {
    open_window(750, 500);
    ui.window_mode = WINDOW_MODE_MAXIMIZED;
    ui.always_on_top = 1;
    ui.hovered_element = SLOT_CLOSE;
    check("maximized_on_top");
}

TEST_F(Golden, HoveredTitleAndPinAndTheResizer) {
    open_window(750, 500);
    drop(photo_names(3));
    ui.hovered_element = SLOT_ALWAYS_ON_TOP;
    check("hover_pin");
    ui.hovered_element = SLOT_WINDOW_MOVE;
    check("hover_title");
    ui.hovered_element = SLOT_EDIT_RESIZER;
    check("hover_resizer");
}

// Long names scrolled 12 columns sideways: both name columns move together, and
// the carets, a range, a block selection being dragged and the column guide
// stay on their characters. Two rows were renamed: their marks and the count.
TEST_F(Golden, NamesScrolledSideways) {
    open_window(750, 500);
    std::vector<std::string> names;
    for (i32 i = 0; i < 14; i++) {
        char name[96];
        snprintf(name, sizeof name, "2023-07-%02d holiday in the mountains, day %d, lake and village %04d.jpg", i + 1,
                 i + 1, i * 37);
        names.push_back(name);
    }
    drop(names);
    set_new_name(2, "2023-07-03 holiday in the mountains, day 3, the old bridge 0074.jpg");
    set_new_name(5, "short.jpg");
    view.scroll_column = 12;
    select(0, 40, 40);   // a caret
    select(1, 20, 31);   // a range
    select(5, 5, 5);     // a caret in a short name, scrolled out on the left
    view.press_row = 7;  // a block selection from row 7, column 24 to row 10, column 30
    view.press_column = 24;
    view.hover_row = 10;
    view.hover_column = 30;
    ui.hovered_element = SLOT_EDIT_RIGHT;
    ui.active_element = SLOT_EDIT_RIGHT;
    check("scrolled_sideways");
}

// The top bar shows the full path of the row under the pointer: rows of the
// same name from different folders differ there. A path too long for the bar
// keeps its end. One row was renamed: the count says "1 row".
TEST_F(Golden, PathOfTheRowUnderThePointer) {
    open_window(750, 500);
    std::string deep = "/srv/archive";
    for (i32 i = 0; i < 12; i++) deep += "/level-" + std::to_string(i) + "-of-the-folder-tree";
    add_entry("/home/ana/Music/2019/", "track-01.mp3");
    add_entry("/home/ana/Music/2021/", "track-01.mp3");
    add_entry("/media/usb/Music/", "track-01.mp3");
    add_entry(deep + "/", "track-01.mp3");
    set_new_name(2, "track-02.mp3");
    check_duplicate_names();
    ui.hovered_element = SLOT_EDIT_LEFT;
    view.path_row = 1;
    check("hover_path");
    view.path_row = 3;
    check("hover_path_long");
    // A row whose last move failed says why after its path; the front of a
    // long path gives way to it.
    entry_list.items[2].flags |= ENTRY_MOVE_FAILED | ((u32)OS_MOVE_UNSUPPORTED << ENTRY_FAILURE_SHIFT);
    entry_list.items[3].flags |= ENTRY_MOVE_FAILED | ((u32)APPLY_FILE_CHANGED << ENTRY_FAILURE_SHIFT);
    view.path_row = 2;
    check("hover_path_failed");
    view.path_row = 3;
    check("hover_path_failed_long");
}

// Rows from several folders: three cover.jpg of three albums and the songs
// beside them. Each old name has its folder's last part in front of it (a
// long one cut), the names aligned after it; the full path of the row under
// the pointer is in the top bar. Rows of one folder have no label.
TEST_F(Golden, FolderLabelsWhenRowsComeFromSeveralFolders) {
    open_window(750, 500);
    const char* albums[] = {"/home/ana/Music/Blue Train/", "/home/ana/Music/Kind of Blue/",
                            "/home/ana/Music/A Love Supreme (Deluxe Edition, Remastered)/"};
    for (const char* a : albums) {
        add_entry(a, "cover.jpg");
        add_entry(a, "01 - first track.flac");
        add_entry(a, "02 - second track.flac");
    }
    set_new_name(3, "Kind of Blue.jpg");
    ui.hovered_element = SLOT_EDIT_LEFT;
    view.path_row = 6;
    check("folder_labels");
    // One folder: no label, the window as before.
    reset_entry_list();
    for (const char* n : {"cover.jpg", "01 - first track.flac"}) add_entry(albums[0], n);
    view.path_row = -1;
    ui.hovered_element = 0;
    check("folder_labels_one_folder");
}

// Companion files under their rows, indented and dimmed, each with the name it
// will have: the sidecars and the RAW of a renamed photo, the subtitles of a
// film. A companion whose new name is taken turns its row red.
TEST_F(Golden, CompanionsUnderTheirRows) {
    open_window(750, 500);
    const std::vector<std::string> names = {"IMG_0001.JPG", "IMG_0001.CR2",   "IMG_0001.JPG.xmp", "IMG_0002.JPG",
                                            "IMG_0002.xmp", "Holiday 02.xmp", "movie.mkv",        "movie.en.srt",
                                            "movie.de.srt", "notes.txt"};
    for (const std::string& n : names) write_file(dir.file(n), n);
    std::string list;
    for (const char* n : {"IMG_0001.JPG", "IMG_0002.JPG", "movie.mkv", "notes.txt"})
        list += dir.file(n) + std::string(1, '\0');
    list += std::string(1, '\0');
    add_dropped_paths(list.data(), 0);
    ASSERT_EQ(entry_list.count, 4);
    set_new_name(0, "Holiday 01.jpg");
    set_new_name(1, "Holiday 02.jpg");  // its sidecar's new name is a file that stays
    set_new_name(2, "Film (1999).mkv");
    check_duplicate_names();
    check_companion_names();
    check("companions");
    // The view of the red rows: the row and its companion, the count of rows shown.
    filter_set(FILTER_RED);
    check("filter_red_rows");
    filter_reset();
}

// A new name Windows' rules refuse: the row is red and the top bar gives the
// rule after the path.
TEST_F(Golden, PathAndReasonOfABadName) {
    open_window(750, 500);
    add_entry("/media/usb/Music/", "track-01.mp3");
    add_entry("/media/usb/Music/", "track-02.mp3");
    for (i32 i = 0; i < entry_list.count; i++) set_row_windows_names(&entry_list.items[i], 1);
    set_new_name(1, "track-02.");
    check_duplicate_names();
    ASSERT_TRUE(entry_list.items[1].flags & ENTRY_BAD_NAME);
    ui.hovered_element = SLOT_EDIT_RIGHT;
    view.path_row = 1;
    check("hover_path_bad_name");
    // The warning it posted is for the message line, not for the next picture.
    messages_reset();
    update_message_line();
}

// At a scale of 2 the program paints its 1x picture and the window shows each
// pixel as a 2 x 2 block: the screen is the 1x back buffer blown up, exactly.
TEST_F(Golden, TwiceTheScale) {
    os_set_scale(2);
    messages_reset();
    update_message_line();
    open_window(750, 500);
    for (const std::string& n : photo_names(12)) add_entry("/home/ana/Pictures/", n);  // a path the same every run
    set_new_name(4, "holiday.jpg");
    set_new_name(6, "holiday.jpg");
    check_duplicate_names();
    select(0, 4, 4);
    select(2, 0, 6);
    ui.hovered_element = SLOT_EDIT_LEFT;
    view.path_row = 3;
    dirty_all();
    update_rename_count();
    paint_window(window);
    os_backbuffer_present(window, Rect{0, 0, 750, 500});
    const Bitmap& b = window->backbuffer;
    const Bitmap& screen = headless.screen;
    ASSERT_EQ(b.width, 750);
    ASSERT_EQ(screen.width, 1500);
    ASSERT_EQ(screen.height, 1000);
    i64 wrong = 0;
    for (i32 y = 0; y < screen.height; y++)
        for (i32 x = 0; x < screen.width; x++)
            wrong += screen.pixels[(i64)y * screen.width + x] != b.pixels[(i64)(y / 2) * b.width + x / 2];
    EXPECT_EQ(wrong, 0);
    std::string diff = compare_with_golden(&screen, "scale2_rows");
    EXPECT_TRUE(diff.empty()) << diff;
    os_set_scale(1);
}

// The newest message sits in the top bar after the count, behind a mark of
// its kind's colour, with a dismiss button before the window buttons; a long
// one loses its end. Hovering a row shows its path instead.
TEST_F(Golden, MessagesInTheTopBar) {
    open_window(750, 500);
    drop(photo_names(6));
    set_new_name(0, "renamed.jpg");
    messages_reset();
    message_post(
        MESSAGE_WARNING,
        to_str("3,204 files of an interrupted Apply are listed; Apply finishes it, Restore + Apply takes it back"));
    update_message_line();
    check("message_warning");
    message_post(MESSAGE_ERROR, to_str("Renamed 4 of 6 files; 2 failed"));
    update_message_line();
    ui.hovered_element = SLOT_MESSAGE_DISMISS;
    check("message_error_dismiss_hovered");
    messages_reset();
    update_message_line();
    ui.hovered_element = 0;
    check_duplicate_names();
}

// Long work in the top bar: the count with thousands grouped, the bar filled
// to match and the Cancel button; after a stop, the message with its offers.
TEST_F(Golden, ProgressOfAnApplyAndItsStop) {
    open_window(750, 500);
    drop(photo_names(6));
    messages_reset();
    progress_begin(100000);
    os_atomic_store(&work_progress.done, 31200);
    work.kind = WORK_APPLY;  // as while the moves run on their thread (none runs here)
    update_message_line();
    check("progress_apply");
    work.stopping = 1;
    check("progress_apply_stopping");
    work = WorkState{};
    journal_set_folder(to_str(dir.file("journal") + "/"));  // Take back needs a journal
    message_post(MESSAGE_WARNING, to_str("Stopped at 31,201 of 100,000"));
    message_offer(MESSAGE_OFFER_STOPPED_APPLY);
    update_message_line();
    check("progress_stopped_offers");
    journal_set_folder(Str{0, ""});
    messages_reset();
    update_message_line();
}

// Two new names that read as one (NFC and NFD of "Café") in a folder that
// tells them apart: violet rows, and the reason after the hovered row's path.
TEST_F(Golden, LookAlikeNames) {
    open_window(750, 500);
    add_entry("/home/ana/Docs/", "a.txt");
    add_entry("/home/ana/Docs/", "b.txt");
    add_entry("/home/ana/Docs/", "c.txt");
    for (i32 i = 0; i < 3; i++) set_row_case(&entry_list.items[i], 1, entry_folder(entry_list.items[i]).fold_rule);
    set_new_name(0, "Caf\xC3\xA9.txt");
    set_new_name(1, "Cafe\xCC\x81.txt");
    check_duplicate_names();
    ui.hovered_element = SLOT_EDIT_LEFT;
    view.path_row = 1;
    check("lookalike_names");
}

// The command palette over the editor: every command with its key, the
// chosen line lit; filtered by a few letters; and with nothing matching.
TEST_F(Golden, CommandPalette) {
    open_window(750, 500);
    drop(photo_names(12));
    palette_open();
    check("palette_open");
    for (char c : std::string("case")) {
        OsEvent ev = {};
        ev.type = OS_EVENT_CHAR;
        ev.character.code = (u8)c;
        text_field_on_event(&ev);
    }
    ASSERT_GT(ui.palette_match_count, 0);
    OsEvent down = {};
    down.type = OS_EVENT_KEY;
    down.key.key = OS_KEY_DOWN;
    down.key.state = 1;
    text_field_on_event(&down);
    check("palette_filtered");
    strbuf_clear(&ui.palette_entry.new_name);
    strbuf_append(&ui.palette_entry.new_name, 3, "qqq");
    ui.palette_entry.selections.items[0] = Selection{3, 3};
    palette_refilter();
    check("palette_no_match");
    palette_close();
}

// Names in French, German, Russian, Greek, Japanese and Korean, full-width
// forms, a combining accent, and a Latin-1 byte that is not UTF-8.
const char* const WORLD_NAMES[] = {
    "caf\xC3\xA9 cr\xC3\xA8me.txt",  // café crème
    "Stra\xC3\x9F"
    "e \xC3\x9C"
    "ber.txt",                                                                        // Straße Über
    "\xD0\x96\xD1\x91\xD0\xBB\xD1\x82\xD1\x8B\xD0\xB9 \xD0\xB4\xD0\xBE\xD0\xBC.txt",  // Жёлтый дом
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB.txt",  // 日本語のファイル
    "\xEF\xBC\xA1\xEF\xBC\xA2\xEF\xBC\xA3 \xE5\x85\xA8\xE8\xA7\x92.txt",  // ＡＢＣ 全角
    "latin1.txt",
    "e\xCC\x81"
    "cole.txt",                                                              // école with a combining accent
    "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC.txt",  // Ελληνικά
    "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4.txt",                              // 한국어
    "plain ascii.txt",
};

// The pixels of row `row`'s glyph at column `column` of a name column, whose
// top-left cell starts at x: the glyph from the font file, white with its
// dark outline, raised by its empty top rows (up to 3), on the row's band colour.
void expect_glyph_at(const Bitmap* b, const Rect& column_rect, i32 row, i32 column, u32 code) {
    const auto& file = unifont_file();
    ASSERT_TRUE(file.count(code)) << std::hex << code;
    const std::vector<u8>& rows = file.at(code);
    const i32 x = column_rect.x + 1 + editor_font.max_width / 2 + column * 9;
    const i32 top = column_rect.y + 1 - view.scroll_y + row * ROW_HEIGHT;
    const i32 w = rows.size() == 32 ? 18 : 10;
    // The band colour, from the far end of the row where no text reaches.
    const u32 band = b->pixels[(size_t)(top + 9) * b->width + column_rect.x + column_rect.w - 4];
    std::vector<u32> want((size_t)w * ROW_HEIGHT, band);
    expected_glyph_into(want, rows, true, 0, -empty_top_rows(rows, 3), w, ROW_HEIGHT);
    // The outlines of neighbouring cells share a column of pixels, as the
    // ASCII glyphs' do: the box's first and last columns may be a neighbour's outline.
    for (i32 py = 0; py < ROW_HEIGHT; py++)
        for (i32 px = 0; px < w; px++) {
            const u32 got = b->pixels[(size_t)(top + py) * b->width + x + px];
            const bool edge = px == 0 || px == w - 1;
            if (edge && got == UNIFONT_TEST_DARK) continue;
            ASSERT_EQ(got, want[(size_t)py * w + px]) << "row " << row << " column " << column << " code " << std::hex
                                                      << code << std::dec << " at " << px << "," << py;
        }
}

TEST_F(Golden, NamesInManyScriptsAndAnInvalidByte) {
    if (unifont_file().empty()) GTEST_SKIP() << "cannot read " << TARNWICK_UNIFONT_HEX;
    open_window(750, 500);
    std::vector<std::string> names(std::begin(WORLD_NAMES), std::end(WORLD_NAMES));
    drop(names);
    ASSERT_EQ(entry_list.count, (i32)names.size());
    // New names: one with a Latin-1 byte before "latin1", others edited.
    set_new_name(5, "caf\xE9latin1.txt");
    set_new_name(2, "\xD0\x96\xD1\x91\xD0\xBB\xD1\x82\xD1\x8B\xD0\xB9.txt");
    select(3, 6, 6);  // a caret after 日本, at column 4
    select(4, 0, 9);  // ＡＢＣ selected: six columns
    select(5, 4, 4);  // a caret after the box of the Latin-1 byte
    select(6, 0, 3);  // e and its combining accent
    select(8, 3, 6);  // 국
    // A block selection dragged from row 1 to row 4 between columns 3 and 5:
    // in the rows of wide characters column 5 is the middle of one.
    view.press_row = 1;
    view.press_column = 3;
    view.hover_row = 4;
    view.hover_column = 5;
    ui.hovered_element = SLOT_EDIT_RIGHT;
    ui.active_element = SLOT_EDIT_RIGHT;
    check("world_names");

    // Probes of the picture: glyphs where their columns are, as the font
    // file draws them, in both name columns, in rows no selection covers.
    const Bitmap* b = &window->backbuffer;
    const Rect left = element_table[SLOT_EDIT_LEFT].rect;
    const Rect right = element_table[SLOT_EDIT_RIGHT].rect;
    expect_glyph_at(b, left, 7, 1, 0x3BB);    // λ of Ελληνικά (ß and é are the font's own)
    expect_glyph_at(b, left, 2, 0, 0x416);    // Ж
    expect_glyph_at(b, right, 2, 1, 0x451);   // ё
    expect_glyph_at(b, left, 3, 0, 0x65E5);   // 日, columns 0 and 1
    expect_glyph_at(b, left, 3, 2, 0x672C);   // 本, columns 2 and 3
    expect_glyph_at(b, left, 3, 14, 0x30EB);  // ル, the last of eight wide characters
    expect_glyph_at(b, left, 7, 7, 0x3AC);    // ά
    expect_glyph_at(b, right, 7, 0, 0x395);   // Ε
    // After the wide characters the ASCII extension starts at column 16.
    const i32 row3 = right.y + 1 + 3 * ROW_HEIGHT;
    const i32 dot_x = left.x + 1 + editor_font.max_width / 2 + 16 * 9;
    bool inked = false;
    for (i32 x = dot_x; x < dot_x + 9; x++)
        for (i32 y = row3; y < row3 + ROW_HEIGHT; y++)
            if (b->pixels[(size_t)y * b->width + x] == UNIFONT_TEST_WHITE) inked = true;
    EXPECT_TRUE(inked) << "the '.' after 日本語のファイル";
    // The Latin-1 byte is one box at column 3 and "latin1" follows from column
    // 4: the row looks as it does with the box's own byte, 0, in its place.
    const i32 row5 = right.y + 1 + 5 * ROW_HEIGHT;
    std::vector<u32> latin1_row;
    for (i32 y = row5; y < row5 + ROW_HEIGHT; y++)
        for (i32 x = right.x + 1; x < right.x + right.w - 1; x++)
            latin1_row.push_back(b->pixels[(size_t)y * b->width + x]);
    set_new_name(5, std::string("caf\0latin1.txt", 14));
    dirty_all();
    paint_window(window);
    std::vector<u32> box_row;
    for (i32 y = row5; y < row5 + ROW_HEIGHT; y++)
        for (i32 x = right.x + 1; x < right.x + right.w - 1; x++)
            box_row.push_back(b->pixels[(size_t)y * b->width + x]);
    EXPECT_TRUE(latin1_row == box_row) << "the Latin-1 byte is not one box followed by latin1";
}

}  // namespace

namespace {

// The search's toggles switched on and hovered: regex and ignore case are lit.
TEST_F(Golden, SearchTogglesOn) {
    open_window(750, 500);
    drop(photo_names(6));
    ui.search_options = SEARCH_REGEX | SEARCH_IGNORE_CASE;
    ui.hovered_element = SLOT_TOGGLE_SEARCH_CASE;
    type_into(&search_text, &search_selections, "^img_(\\d+)");
    ui.text_focus = SLOT_INPUT_SEARCH;
    check("search_toggles_on");
}

// A pattern that does not compile: the field's edge is red and the top bar says why.
TEST_F(Golden, BadPattern) {
    open_window(750, 500);
    drop(photo_names(6));
    ui.search_options = SEARCH_REGEX;
    type_into(&search_text, &search_selections, "IMG_(\\d");
    ui.text_focus = SLOT_INPUT_SEARCH;
    search_text_changed();
    ASSERT_GT(ui.search_error_len, 0);
    check("bad_pattern");
}

// The fill line open with a template that does not parse yet.
TEST_F(Golden, TemplateLineOpenWithABadTemplate) {
    open_window(750, 500);
    drop(photo_names(6));
    template_line_toggle();
    type_into(&template_text, &template_selections, "{n:1:1:3");
    template_changed();
    ASSERT_GT(ui.template_error_len, 0);
    check("template_line_bad");
}

// The preview of a regex search's groups filled in: the new names show the
// filled texts selected; the rows have not changed. Rows whose file gave no
// camera model are marked, and the top bar says why under the pointer.
TEST_F(Golden, TemplatePreview) {
    open_window(750, 500);
    // Rows of a folder that is not there: their files cannot be looked at.
    for (const std::string& n : photo_names(8)) add_entry("/photos/", n);
    ui.search_options = SEARCH_REGEX;
    type_into(&search_text, &search_selections, "^(\\w+?)[_ -](\\d+)");
    search_run(str_of(search_text), 0);
    template_line_toggle();
    type_into(&template_text, &template_selections, "\\U$1\\E-{n:1:1:3}{exif.model}");
    template_changed();
    ASSERT_TRUE(template_preview_active()) << ui.template_error;
    EXPECT_EQ(from_buf(entry_list.items[0].new_name), "IMG_0001.jpg");
    view.path_row = 1;
    view.hover_row = 1;
    ui.hovered_element = SLOT_EDIT_RIGHT;
    check("template_preview");
}

}  // namespace
