// fill.h - the fill template applied to the rows: what every selection and
// caret of a row becomes (for the preview, which only draws it, and for the
// fill itself, which the interface wraps in one row edit).
//
// fill_prepare parses the template and counts the selections before each row
// (in all rows and in the row's folder), so a row's text can be made on its
// own, in any order and on any thread, while the rows do not change.
#pragma once

#include "rename/entries.h"
#include "rename/template.h"

struct FillState {
    Template parsed = {};
    bool ready = false;            // parsed without an error, counts made for the rows now
    i32 row_count = 0;             // rows the counts were made for
    i32* before = nullptr;         // per row: selections in the rows above it
    i32* folder_before = nullptr;  // per row: ... in the rows above it of its folder
};

extern FillState fill;

// Whether the parsed template needs data read from the files (file_data.h),
// and the EXIF block among it. Reading it is the caller's: fill_prepare
// reads no file.
inline bool fill_reads_files() { return (fill.parsed.uses & (TEMPLATE_USES_FILE_STAT | TEMPLATE_USES_EXIF)) != 0; }
inline bool fill_reads_exif() { return (fill.parsed.uses & TEMPLATE_USES_EXIF) != 0; }

// Parses source and counts the selections. False: fill.parsed.error says why
// (the rows are left alone either way).
bool fill_prepare(Str source);
void fill_reset();

// The new name row `row` would get and, in *selections, the ranges of the
// filled texts (a selection per filled text). Returns the TEMPLATE_MISSING_
// bits of the values left out. A row without selections gives its name as it
// is. Reads the rows and the match table only.
u8 fill_row_text(i32 row, StrBuf* name, SelectionList* selections);
// Fills every row: the new names, with the filled texts selected. Returns
// whether a name changed. The caller wraps it in one row edit.
bool fill_rows();
