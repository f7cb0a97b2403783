// An Apply stopped while it runs on its own thread: the moves are held at a
// chosen point through the session's mover gate, Escape or Cancel is pressed,
// and the files, the rows, the journal and the top bar's offers must agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "base/tuning.h"
#include "rename/entries.h"
#include "rename/file_data.h"
#include "rename/history.h"
#include "rename/journal.h"
#include "rename/messages.h"
#include "rename/progress.h"
#include "rename/sort.h"
#include "tests/session_support.h"
#include "ui/editor.h"
#include "ui/ui_state.h"
#include "ui/work.h"

namespace {

std::string name_of(char letter, i32 i) {
    char text[16];
    snprintf(text, sizeof text, "%c%02d.txt", letter, i);
    return text;
}

// `count` files f00.txt... in their own folder, dropped, each to be renamed
// to g00.txt...: every row a chain of its own.
std::string set_up(AppRun& app, i32 count) {
    const std::string dir = app.dir.file("files") + "/";
    make_dir(dir);
    std::string drop = "drop";
    for (i32 i = 0; i < count; i++) {
        write_file(dir + name_of('f', i), name_of('f', i));
        drop += " " + dir + name_of('f', i);
    }
    app.start();
    app.run(drop);
    for (i32 i = 0; i < count; i++) set_new_name(i, name_of('g', i));
    return dir;
}

// The files of the folder are the rows' current names, each with its own
// contents, and no file waits under a temporary name.
void expect_rows_match_disk(const std::string& dir) {
    std::vector<std::string> on_disk = list_dir(dir), in_rows;
    for (i32 r = 0; r < entry_list.count; r++) {
        const std::string current = from_buf(entry_list.items[r].current_name);
        in_rows.push_back(current);
        EXPECT_EQ(read_file(dir + current), from_buf(entry_list.items[r].original_name)) << current;
        EXPECT_EQ(entry_list.items[r].flags & ENTRY_MOVE_FAILED, 0u) << current;
    }
    std::sort(in_rows.begin(), in_rows.end());
    EXPECT_EQ(on_disk, in_rows);
}

// Holds the Apply before move `hold`, stops it (Escape, or the Cancel button)
// and lets the held move finish.
void apply_and_stop(AppRun& app, i32 hold, bool by_button) {
    app.run("mover hold " + std::to_string(hold));
    app.click(SLOT_BUTTON_SAVE);
    ASSERT_TRUE(work_running()) << "held longer than the quiet time: the Apply runs in the background";
    app.run("mover wait");
    EXPECT_GT(element_table[SLOT_BUTTON_CANCEL_WORK].rect.w, 0) << "the bar shows Cancel";
    // Editing waits: typing and a drop reach no row while the files move.
    const std::string before = from_buf(entry_list.items[0].new_name);
    app.run("click " + std::to_string(element_table[SLOT_EDIT_RIGHT].rect.x + 5) + " " +
            std::to_string(element_table[SLOT_EDIT_RIGHT].rect.y + 5));
    app.run("type x");
    EXPECT_EQ(from_buf(entry_list.items[0].new_name), before);
    if (by_button) app.click(SLOT_BUTTON_CANCEL_WORK);
    else app.run("key escape");
    ASSERT_TRUE(work_running()) << "the held move is still in progress";
    app.run("mover release");
    ASSERT_FALSE(work_running());
}

TEST(StoppedApplySession, StopsAfterTheMoveInProgress) {
    const struct {
        i32 hold;
        bool by_button;
    } cases[] = {{0, false}, {7, true}, {18, false}, {19, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE("held before move " + std::to_string(c.hold));
        AppRun app;
        const std::string dir = set_up(app, 20);
        apply_and_stop(app, c.hold, c.by_button);
        const i32 moved = c.hold + 1;  // the held move was in progress: it ends, then the stop
        for (i32 i = 0; i < 20; i++) {
            EXPECT_EQ(from_buf(entry_list.items[i].current_name), name_of(i < moved ? 'g' : 'f', i));
            EXPECT_EQ(from_buf(entry_list.items[i].new_name), name_of('g', i)) << "the rest still wants its name";
        }
        expect_rows_match_disk(dir);
        const Message* m = message_current();
        ASSERT_NE(m, nullptr);
        if (moved < 20) {
            EXPECT_EQ(std::string(m->text), "Stopped at " + std::to_string(moved) + " of 20");
            EXPECT_EQ(m->offer, MESSAGE_OFFER_STOPPED_APPLY);
            EXPECT_GT(element_table[SLOT_MESSAGE_FINISH].rect.w, 0);
            EXPECT_GT(element_table[SLOT_MESSAGE_TAKE_BACK].rect.w, 0);
        } else {
            EXPECT_EQ(std::string(m->text), "Renamed 20 of 20 files") << "stopped after the last move: nothing left";
            EXPECT_EQ(m->offer, MESSAGE_OFFER_NONE);
        }
        EXPECT_EQ(element_table[SLOT_BUTTON_CANCEL_WORK].rect.w, 0);
        // The journal's batch is finished: nothing is taken for an interrupted Apply.
        const i32 rows = entry_list.count;
        EXPECT_EQ(journal_recover(), 0);
        EXPECT_EQ(entry_list.count, rows);
    }
}

// The Cancel button comes under a pointer that rests where it appears: a
// click there without a move cancels.
TEST(StoppedApplySession, CancelUnderAPointerThatDidNotMove) {
    Rect cancel;
    {
        AppRun app;
        set_up(app, 6);
        apply_and_stop(app, 2, true);
        app.run("mover hold 0");
        app.click(SLOT_BUTTON_SAVE);
        cancel = element_table[SLOT_BUTTON_CANCEL_WORK].rect;
        app.run("mover release");
    }
    AppRun app;
    const std::string dir = set_up(app, 6);
    app.run("mover hold 2");
    app.run("move " + std::to_string(cancel.x + cancel.w / 2) + " " + std::to_string(cancel.y + cancel.h / 2));
    app.run("key ctrl+s");
    app.run("mover wait");
    ASSERT_GT(element_table[SLOT_BUTTON_CANCEL_WORK].rect.w, 0);
    app.run("down");
    app.run("up");
    app.run("mover release");
    EXPECT_EQ(from_buf(entry_list.items[3].current_name), name_of('f', 3)) << "stopped after the third move";
    EXPECT_EQ(from_buf(entry_list.items[2].current_name), name_of('g', 2));
    expect_rows_match_disk(dir);
}

// The offers come where Cancel was: a click that follows Cancel's without a
// move of the pointer is no answer to them; after a move it is.
TEST(StoppedApplySession, TheOffersWaitForThePointerToMove) {
    Rect offer;
    {
        AppRun app;
        set_up(app, 6);
        apply_and_stop(app, 2, true);
        offer = element_table[SLOT_MESSAGE_TAKE_BACK].rect;
    }
    AppRun app;
    const std::string dir = set_up(app, 6);
    const std::string centre = std::to_string(offer.x + offer.w / 2) + " " + std::to_string(offer.y + offer.h / 2);
    app.run("mover hold 2");
    app.click(SLOT_BUTTON_SAVE);
    app.run("mover wait");
    app.run("move " + centre);
    app.run("key escape");
    app.run("mover release");
    ASSERT_GT(element_table[SLOT_MESSAGE_TAKE_BACK].rect.w, 0);
    app.run("down");
    app.run("up");
    EXPECT_EQ(from_buf(entry_list.items[0].current_name), name_of('g', 0)) << "nothing taken back";
    EXPECT_TRUE(stopped_apply_offered());
    app.run("click " + centre);
    EXPECT_EQ(from_buf(entry_list.items[0].current_name), name_of('f', 0)) << "taken back after the move";
    expect_rows_match_disk(dir);
}

TEST(StoppedApplySession, FinishRenamesTheRestTakeBackReturnsWhatMoved) {
    for (const bool finish : {true, false}) {
        SCOPED_TRACE(finish ? "finish" : "take back");
        AppRun app;
        const std::string dir = set_up(app, 12);
        apply_and_stop(app, 4, false);
        app.click(finish ? SLOT_MESSAGE_FINISH : SLOT_MESSAGE_TAKE_BACK);
        ASSERT_FALSE(work_running());
        for (i32 i = 0; i < 12; i++) {
            const std::string wanted = name_of(finish ? 'g' : 'f', i);
            EXPECT_EQ(from_buf(entry_list.items[i].current_name), wanted);
            EXPECT_EQ(from_buf(entry_list.items[i].new_name), wanted);
        }
        expect_rows_match_disk(dir);
        ASSERT_NE(message_current(), nullptr);
        EXPECT_EQ(std::string(message_current()->text), finish ? "Renamed 7 of 7 files" : "Renamed 5 of 5 files");
        EXPECT_EQ(element_table[SLOT_MESSAGE_FINISH].rect.w, 0);
    }
}

// A cycle of names is never left half done: stopped during the chain before
// it, it does not start; stopped inside it, it is finished first.
TEST(StoppedApplySession, ACycleIsFinishedOrNotStarted) {
    for (const i32 hold : {0, 2}) {
        SCOPED_TRACE("held before move " + std::to_string(hold));
        AppRun app;
        const std::string dir = app.dir.file("files") + "/";
        make_dir(dir);
        for (const char* n : {"a", "b", "c", "d", "x"}) write_file(dir + n, n);
        app.start();
        app.run("drop " + dir + "x " + dir + "a " + dir + "b " + dir + "c " + dir + "d");
        set_new_name(0, "y");  // x -> y, a chain of one, moves first
        set_new_name(1, "b");  // a -> b -> c -> d -> a
        set_new_name(2, "c");
        set_new_name(3, "d");
        set_new_name(4, "a");
        apply_and_stop(app, hold, false);
        const bool cycle_done = hold > 0;
        EXPECT_EQ(read_file(dir + "y"), "x");
        EXPECT_EQ(read_file(dir + "b"), cycle_done ? "a" : "b");
        EXPECT_EQ(read_file(dir + "a"), cycle_done ? "d" : "a");
        EXPECT_EQ(list_dir(dir), (std::vector<std::string>{"a", "b", "c", "d", "y"})) << "no temporary name";
        for (i32 r = 0; r < entry_list.count; r++)
            EXPECT_EQ(read_file(dir + from_buf(entry_list.items[r].current_name)),
                      from_buf(entry_list.items[r].original_name));
    }
}

}  // namespace

namespace {

// While the files move, the window repaints the count and answers the wheel
// and the pointer; the count only grows, and ends at every file.
TEST(StoppedApplySession, TheWindowAnswersWhileTheFilesMove) {
    AppRun app;
    const std::string dir = set_up(app, 300);
    app.run("mover slow 2");
    app.click(SLOT_BUTTON_SAVE);
    ASSERT_TRUE(work_running());
    const Rect rows = element_table[SLOT_EDIT_RIGHT].rect;
    app.run("move " + std::to_string(rows.x + 20) + " " + std::to_string(rows.y + 30));
    i64 last = -1;
    i32 scrolls = 0;
    for (i32 turn = 0; turn < 200 && work_running(); turn++) {
        app.run(turn % 2 ? "wheel -3" : "wheel 3");
        scrolls++;
        char text[128];
        work_text(text, (i32)sizeof text);
        const i64 done = os_atomic_load(&work_progress.done);
        EXPECT_GE(done, last) << text;
        last = done;
        EXPECT_EQ(std::string(text).rfind("Renaming ", 0), 0u) << text;
        if (turn == 3) {
            EXPECT_NE(view.scroll_y, 0) << "the wheel scrolls the rows while the files move";
        }
    }
    EXPECT_GT(scrolls, 3);
    app.run("mover release");
    ASSERT_FALSE(work_running());
    for (i32 i = 0; i < 300; i++) EXPECT_EQ(from_buf(entry_list.items[i].current_name), name_of('g', i));
    expect_rows_match_disk(dir);
}

}  // namespace

namespace {

// A drop whose folders are walked in the background: stopped, it keeps the
// rows of the files found so far (the dropped file and the first folder's),
// and enters no folder after the stop; let run, it brings them all.
TEST(StoppedDropSession, AStopKeepsTheRowsFoundSoFar) {
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "stopped" : "let run");
        AppRun app;
        std::string drop = "drop " + app.dir.file("loose.txt");
        write_file(app.dir.file("loose.txt"), "l");
        for (const char* folder : {"a", "b", "c"}) {
            make_dir(app.dir.file(folder));
            for (i32 i = 0; i < 5; i++) write_file(app.dir.file(std::string(folder) + "/" + name_of('f', i)), folder);
            drop += " " + app.dir.file(folder);
        }
        app.start();
        app.run("walker hold 1");  // the walk of b waits
        app.run(drop);
        ASSERT_TRUE(work_running());
        EXPECT_EQ(entry_list.count, 0) << "the rows come when the drop ends";
        app.run("walker wait");
        char text[128];
        work_text(text, (i32)sizeof text);
        EXPECT_EQ(std::string(text), "Reading folders: 5 files found");
        if (stop) app.run("key escape");
        app.run("walker release");
        ASSERT_FALSE(work_running());
        std::vector<std::string> rows;
        for (i32 r = 0; r < entry_list.count; r++)
            rows.push_back(from_buf(entry_folder(entry_list.items[r]).path) +
                           from_buf(entry_list.items[r].current_name));
        EXPECT_EQ(rows.size(), stop ? 6u : 16u);
        for (const std::string& row : rows) EXPECT_TRUE(path_exists(row)) << row;
        EXPECT_EQ(
            std::count_if(rows.begin(), rows.end(), [&](const std::string& r) { return r.find("/b/") != r.npos; }),
            stop ? 0 : 5);
        if (stop) {
            ASSERT_NE(message_current(), nullptr);
            EXPECT_EQ(std::string(message_current()->text),
                      "Stopped reading folders: the 5 files found so far were added");
        }
    }
}

// A drop of files looked at in the background, in steps of four paths: a
// photo and its sidecar each, dropped last one first with the rows sorted by
// name. Stopped with the step after the first `hold` in progress, the rows
// are those of the paths of the steps that ran, in order, each photo with its
// sidecar as companion; the look held at its last step has nothing left to stop.
TEST(StoppedDropSession, AStopKeepsTheRowsOfThePathsLookedAt) {
    const struct {
        i32 hold;
        bool stop;
    } cases[] = {{0, true}, {2, true}, {5, true}, {2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("held at step " + std::to_string(c.hold) + (c.stop ? ", stopped" : ", let run"));
        tuning.look_step_paths = 4;
        AppRun app;
        const std::string dir = app.dir.file("photos") + "/";
        make_dir(dir);
        std::string drop = "drop";
        for (i32 i = 11; i >= 0; i--) {
            const std::string stem = (i < 10 ? "p0" : "p") + std::to_string(i);
            write_file(dir + stem + ".jpg", stem);
            write_file(dir + stem + ".xmp", stem);
            drop += " " + dir + stem + ".jpg " + dir + stem + ".xmp";
        }
        app.start();
        app.run("key alt+2");  // sorted by old name
        app.run("looker hold " + std::to_string(c.hold));
        app.run(drop);
        ASSERT_TRUE(work_running());
        app.run("looker wait");
        EXPECT_EQ(entry_list.count, 0) << "the rows come when the drop ends";
        EXPECT_GT(element_table[SLOT_BUTTON_CANCEL_WORK].rect.w, 0) << "the bar shows Cancel";
        char text[128];
        work_text(text, (i32)sizeof text);
        EXPECT_EQ(std::string(text), "Adding files: " + std::to_string(4 * c.hold) + " of 24");
        if (c.stop) app.run("key escape");
        app.run("looker release");
        ASSERT_FALSE(work_running());
        const i32 photos = c.stop ? 2 * (c.hold + 1) : 12;  // the held step ends, then the stop
        ASSERT_EQ(entry_list.count, photos);
        for (i32 r = 0; r < photos; r++) {
            const i32 i = 12 - photos + r;
            const std::string stem = (i < 10 ? "p0" : "p") + std::to_string(i);
            EXPECT_EQ(from_buf(entry_list.items[r].current_name), stem + ".jpg");
            ASSERT_EQ(entry_companion_count(entry_list.items[r]), 1) << stem;
            EXPECT_EQ(from_buf(entry_list.items[r].companions->items[0].name), stem + ".xmp");
        }
        const Message* m = message_current();
        if (photos < 12) {
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(std::string(m->text),
                      "Stopped adding files after " + std::to_string(2 * photos) + " of 24: the rest was not added");
        } else {
            EXPECT_EQ(m, nullptr);
        }
        EXPECT_EQ(element_table[SLOT_BUTTON_CANCEL_WORK].rect.w, 0);
        tuning = Tuning{};
    }
}

// While a drop onto a list is looked at, the rows already there scroll
// under the wheel, typing reaches none of them, and a second drop is refused
// with a message; the held step ends with every path looked at, so the stop
// keeps them all.
TEST(StoppedDropSession, TheWindowAnswersWhileADropIsLookedAt) {
    AppRun app;
    const std::string dir = set_up(app, 80);
    write_file(dir + "late.txt", "late");
    write_file(dir + "later.txt", "later");
    app.run("looker hold 0");
    app.run("drop " + dir + "late.txt");
    ASSERT_TRUE(work_running());
    app.run("looker wait");
    const Rect rows = element_table[SLOT_EDIT_RIGHT].rect;
    app.run("move " + std::to_string(rows.x + 20) + " " + std::to_string(rows.y + 30));
    app.run("wheel -3");
    EXPECT_NE(view.scroll_y, 0) << "the wheel scrolls the rows while the drop is looked at";
    const std::string before = from_buf(entry_list.items[0].new_name);
    app.run("type x");
    EXPECT_EQ(from_buf(entry_list.items[0].new_name), before);
    app.run("drop " + dir + "later.txt");
    ASSERT_NE(message_current(), nullptr);
    EXPECT_EQ(std::string(message_current()->text).rfind("Busy: ", 0), 0u) << message_current()->text;
    app.run("key escape");
    app.run("looker release");
    ASSERT_FALSE(work_running());
    ASSERT_EQ(entry_list.count, 81);
    EXPECT_EQ(from_buf(entry_list.items[80].current_name), "late.txt");
}

// A drop into an empty list shows no "Drop files here" while its paths are
// looked at: the new-name column is blank under the top bar's count until
// the rows come.
TEST(StoppedDropSession, AnEmptyListShowsNoHintWhileADropIsLookedAt) {
    AppRun app;
    const std::string dir = app.dir.file("files") + "/";
    make_dir(dir);
    write_file(dir + "a.txt", "a");
    app.start();
    const Rect column = element_table[SLOT_EDIT_RIGHT].rect;
    auto colours_in_column = [&] {
        std::set<u32> seen;
        for (i32 y = column.y + 2; y < column.y + column.h - 2; y++)
            for (i32 x = column.x + 2; x < column.x + column.w - 2; x++)
                seen.insert(headless.screen.pixels[(size_t)y * headless.screen.width + x]);
        return seen.size();
    };
    ASSERT_GT(colours_in_column(), 1u) << "the hint of the empty list";
    app.run("looker hold 0");
    app.run("drop " + dir + "a.txt");
    ASSERT_TRUE(work_running());
    app.run("looker wait");
    dirty_all();
    app_frame();
    EXPECT_EQ(colours_in_column(), 1u) << "nothing but the column's background";
    app.run("looker release");
    ASSERT_FALSE(work_running());
    ASSERT_EQ(entry_list.count, 1);
    dirty_all();
    app_frame();
    EXPECT_GT(colours_in_column(), 1u) << "the row";
}

// Stopped, the rows that moved have their companions with them, the rows
// not reached keep theirs beside them, and no file waits under a temporary
// name; Finish renames the rest with their companions.
TEST(StoppedApplySession, CompanionsStayWithTheirRows) {
    AppRun app;
    const std::string dir = app.dir.file("files") + "/";
    make_dir(dir);
    std::string drop = "drop";
    for (i32 i = 0; i < 6; i++) {
        write_file(dir + name_of('f', i), name_of('f', i));
        const std::string stem = name_of('f', i).substr(0, 3);
        write_file(dir + stem + ".xmp", stem + ".xmp");
        drop += " " + dir + name_of('f', i);
    }
    app.start();
    app.run(drop);
    ASSERT_EQ(entry_list.count, 6);
    for (i32 i = 0; i < 6; i++) {
        ASSERT_EQ(entry_companion_count(entry_list.items[i]), 1);
        set_new_name(i, name_of('g', i));
    }
    apply_and_stop(app, 2, false);
    auto expect_beside = [&](i32 moved) {
        for (i32 i = 0; i < 6; i++) {
            const char letter = i < moved ? 'g' : 'f';
            const std::string stem = name_of(letter, i).substr(0, 3);
            EXPECT_EQ(read_file(dir + name_of(letter, i)), name_of('f', i));
            EXPECT_EQ(read_file(dir + stem + ".xmp"), name_of('f', i).substr(0, 3) + ".xmp") << stem;
        }
        EXPECT_EQ(list_dir(dir).size(), 12u) << "nothing under a temporary name";
    };
    expect_beside(3);
    EXPECT_EQ(entry_list.count, 6) << "every companion still follows its row";
    app.click(SLOT_MESSAGE_FINISH);
    ASSERT_FALSE(work_running());
    expect_beside(6);
}

}  // namespace

namespace {

// The fill template's file data read in the background, in steps of 16 rows:
// the preview has read only the rows it shows; Enter reads the rest. Stopped
// with the step after the first `hold` in progress, no row is filled and the
// line stays open; the next Enter reads what is left and fills every row.
TEST(StoppedFillSession, AStopFillsNothingAndTheNextEnterReadsTheRest) {
    const struct {
        i32 hold;
        bool stop;
    } cases[] = {{0, true}, {3, true}, {1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("held at step " + std::to_string(c.hold) + (c.stop ? ", stopped" : ", let run"));
        tuning.file_data_step_rows = 16;
        AppRun app;
        const std::string dir = app.dir.file("files") + "/";
        make_dir(dir);
        const i32 n = 300;
        std::string drop = "drop";
        std::vector<std::string> names;
        for (i32 i = 0; i < n; i++) {
            char name[16];
            snprintf(name, sizeof name, "f%03d.txt", i % 1000);
            names.push_back(name);
            write_file(dir + name, std::string((size_t)(1 + i % 7), 'x'));  // sizes 1 to 7
            drop += " " + dir + name;
        }
        app.start();
        app.run(drop);
        app.run("key alt+r");
        app.run("key ctrl+f");
        app.run("type ^");
        app.run("key enter");  // a caret at the start of every row
        app.run("key ctrl+h");
        app.run("type {size}-");
        auto rows_read = [&] {
            i32 read = 0;
            for (i32 r = 0; r < n; r++) read += file_data_of(entry_list.items[r].id) != nullptr;
            return read;
        };
        const i32 shown = rows_read();
        EXPECT_GT(shown, 0) << "the preview reads the rows it shows";
        EXPECT_LT(shown, n - 16 * 4) << "and only those";
        for (i32 r = 0; r < shown; r++) EXPECT_NE(file_data_of(entry_list.items[r].id), nullptr) << r;
        const i32 undo_before = history_undo_count();

        app.run("reader hold " + std::to_string(c.hold));
        app.run("key enter");
        ASSERT_TRUE(work_running());
        app.run("reader wait");
        EXPECT_GT(element_table[SLOT_BUTTON_CANCEL_WORK].rect.w, 0) << "the bar shows Cancel";
        char text[128];
        work_text(text, (i32)sizeof text);
        EXPECT_EQ(std::string(text).rfind("Reading file data: ", 0), 0u) << text;
        EXPECT_NE(std::string(text).find(" of " + std::to_string(n - shown) + " files"), std::string::npos) << text;
        app.run("type z");  // editing waits, the template's too
        EXPECT_EQ(from_buf(template_text), "{size}-");
        if (c.stop) app.run("key escape");
        app.run("reader release");
        ASSERT_FALSE(work_running());
        if (c.stop) {
            for (i32 r = 0; r < n; r++) ASSERT_EQ(from_buf(entry_list.items[r].new_name), names[r]) << "nothing filled";
            EXPECT_EQ(history_undo_count(), undo_before);
            EXPECT_EQ(ui.template_open, 1) << "the line stays open";
            const i32 read = rows_read();
            EXPECT_GT(read, shown);
            EXPECT_LT(read, n);
            ASSERT_NE(message_current(), nullptr);
            EXPECT_EQ(std::string(message_current()->text),
                      "Stopped reading file data after " + std::to_string(read - shown) + " of " +
                          std::to_string(n - shown) + " files: nothing was filled");
            app.run("key enter");  // reads the rest (quickly: in the same event) and fills
            ASSERT_FALSE(work_running());
        }
        EXPECT_EQ(rows_read(), n);
        EXPECT_EQ(ui.template_open, 0);
        for (i32 r = 0; r < n; r++)
            ASSERT_EQ(from_buf(entry_list.items[r].new_name), std::to_string(1 + r % 7) + "-" + names[r]);
        EXPECT_EQ(history_undo_count(), undo_before + 1) << "one step of undo";
        tuning = Tuning{};
    }
}

}  // namespace
