// journal.cpp - fuzzes reading Apply journal batches back: any bytes, any length.
//
// The input is checked as it is, then with its checksum made right (so that
// the fuzzer reaches the checks of the header's fields and of every row),
// and that batch becomes the journal's first slot: once as an interrupted
// batch for recovery, once as a finished one for undo. A batch that does not
// hold adds no row; one that does adds at most its row count, each row with
// an absolute folder and names a file can be given. Recovery and undo only
// look at the disk: nothing is moved.
#include <stdint.h>
#include <string.h>

#include <string>

#include "fuzz/fuzz_support.h"
#include "rename/entries.h"
#include "rename/journal.h"
#include "rename/messages.h"

static std::string state_dir, slot_path;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    state_dir = fuzz_temp_dir() + "state/";
    mkdir(state_dir.c_str(), 0700);
    slot_path = state_dir + "batch-0.journal";
    journal_set_folder(Str{(i64)state_dir.size(), state_dir.data()});
    entry_list_init();
    return 0;
}

static void clear_rows() {
    for (i32 i = 0; i < entry_list.count; i++) entry_free(&entry_list.items[i]);
    entry_list.count = 0;
}

static void check_rows(u32 most) {
    FUZZ_CHECK((u32)entry_list.count <= most);
    for (i32 i = 0; i < entry_list.count; i++) {
        const FileEntry& e = entry_list.items[i];
        const Str folder = entry_directory(e);
        FUZZ_CHECK(journal_folder_ok(folder));
        FUZZ_CHECK(journal_name_ok(str_of(e.current_name), folder));
        FUZZ_CHECK(journal_name_ok(str_of(e.original_name), folder));
        FUZZ_CHECK(journal_name_ok(str_of(e.new_name), folder));
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    journal_check_batch(data, (i64)size);
    std::string batch((const char*)data, size);
    journal_seal_batch((u8*)&batch[0], (i64)batch.size());
    u32 rows = 0;
    if (batch.size() >= 16) memcpy(&rows, batch.data() + 12, 4);
    for (u8 state : {0, 1}) {
        if (batch.size() > 8) batch[8] = (char)state;  // the state byte is outside the checksum
        const u8 reason = journal_check_batch((const u8*)batch.data(), (i64)batch.size());
        fuzz_write_file(slot_path, batch.data(), batch.size());
        clear_rows();
        journal_reset_memory();
        messages_reset();
        const i32 added = state == 0 ? journal_recover() : journal_load_undo();
        if (reason != JOURNAL_BATCH_OK) FUZZ_CHECK(added <= 0 && entry_list.count == 0);
        else check_rows(rows);
    }
    clear_rows();
    return 0;
}
