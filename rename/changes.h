// changes.h - which rows "Apply changes" would rename.
#pragma once

#include "rename/entries.h"

// True when the row's new name differs from the name its file has on disk.
bool entry_changed(const FileEntry* entry);
// The rows of the list whose new name differs (on the worker threads when
// the list is long).
i32 count_changed_rows(const EntryList* list);
