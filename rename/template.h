// template.h - the fill template: a line of text that every selection and
// caret becomes, with the values of its own row.
//
//   literal text            \\ \$ \{ \} for the characters themselves
//   $0 .. $99, ${N}, ${name} the groups of the regex match that made the
//                           selection; a selection no regex made has only $0
//   \U \L \E                upper or lower case until \E; \u \l the next character
//   {n} {n:START:STEP:WIDTH} a counter over the selections in row order;
//                           {n/...} starts again in each folder
//   {i} {i:START:WIDTH}     the row's index
//   {name} {ext} {old} {folder}
//                           the new name without its extension, the extension
//                           without its dot, the original name, the folder's name
//   {mtime:FORMAT} {exif.date:FORMAT} {size} {exif.model}
//                           file data; FORMAT is %Y %y %m %d %H %M %S %j %%
//
// Parsing and evaluating are pure: the evaluator gets every value it may use
// in a TemplateValues record.
#pragma once

#include "rename/entries.h"

enum : u8 {
    TOKEN_TEXT = 1,     // bytes of the template's own text
    TOKEN_GROUP = 2,    // group `number`, or the named group (text)
    TOKEN_CASE = 3,     // `number`: one of the TEMPLATE_CASE_ codes
    TOKEN_COUNTER = 4,  // start, step, width; TOKEN_PER_FOLDER
    TOKEN_INDEX = 5,    // start, width
    TOKEN_NAME = 6,
    TOKEN_EXT = 7,
    TOKEN_OLD = 8,
    TOKEN_FOLDER = 9,
    TOKEN_MTIME = 10,  // format in text
    TOKEN_SIZE = 11,
    TOKEN_EXIF_DATE = 12,  // format in text
    TOKEN_EXIF_MODEL = 13,
};

enum : u8 {
    TEMPLATE_CASE_UPPER = 1,       // \U
    TEMPLATE_CASE_LOWER = 2,       // \L
    TEMPLATE_CASE_END = 3,         // \E
    TEMPLATE_CASE_UPPER_NEXT = 4,  // \u
    TEMPLATE_CASE_LOWER_NEXT = 5,  // \l
};

enum : u8 { TOKEN_PER_FOLDER = 0x01 };

// What a template reads beyond the selection (bits of Template::uses).
enum : u8 {
    TEMPLATE_USES_COUNTER = 0x01,
    TEMPLATE_USES_FOLDER_COUNTER = 0x02,
    TEMPLATE_USES_FILE_STAT = 0x04,  // {mtime} {size}
    TEMPLATE_USES_EXIF = 0x08,       // {exif.date} {exif.model}
    TEMPLATE_USES_GROUPS = 0x10,
};

// Why a value was left out (bits returned by template_fill).
enum : u8 {
    TEMPLATE_MISSING_GROUP = 0x01,  // a group the pattern does not have
    TEMPLATE_MISSING_FILE = 0x02,   // the file could not be looked at
    TEMPLATE_MISSING_EXIF_DATE = 0x04,
    TEMPLATE_MISSING_EXIF_MODEL = 0x08,
    TEMPLATE_MISSING_MATCH = 0x10,  // a group of a selection that no single regex match made
};

struct TemplateToken {
    u8 kind;
    u8 flags;
    i32 number;      // group number (-1: named), case code
    i32 text_start;  // into Template::text: literal bytes, a format, a group name
    i32 text_len;
    i64 start, step;
    i32 width;
};

enum { TEMPLATE_ERROR_CAPACITY = 128, TEMPLATE_WIDTH_LIMIT = 32 };

struct Template {
    StrBuf text;
    TemplateToken* tokens;
    i32 count;
    i32 capacity;
    u8 uses;
    i32 error_offset;  // byte of the source where parsing stopped
    i32 error_len;
    char error[TEMPLATE_ERROR_CAPACITY];
};

// A date and time as the calendar shows it (no time zone).
struct CivilTime {
    i32 year;
    u8 month, day, hour, minute, second;
};

// What a row's file says, read once (rename/file_data.h fills it).
struct FileFacts {
    u8 known;     // the file was looked at
    u8 has_stat;  // size and mtime
    u8 has_exif_date;
    u8 has_model;
    u8 exif_reason;  // an EXIF_ code: why there is no EXIF date
    i64 size;
    i64 modified;     // seconds since 1970 UTC, to tell when the file changed
    CivilTime mtime;  // local time of the modification
    CivilTime exif_date;
    char model[64];
    i32 model_len;
};

struct TemplateValues {
    Str subject;          // the new name before the fill: groups point into it
    Selection selection;  // $0
    const i32* groups;    // group_count pairs (start, end), -1 unset; null: only $0
    i32 group_count;
    i32 (*group_by_name)(Str name);  // the number of a named group, -1; may be null
    i64 ordinal;                     // the selection's place among all selections, from 0
    i64 folder_ordinal;              // ... among those of its folder
    i64 row_index;                   // the row's index, from 0
    Str old_name;
    Str folder;             // the folder's own name
    const FileFacts* file;  // null: the file was not looked at
};

// Parses source into *t (which it frees first). False: t->error says why, at t->error_offset.
bool template_parse(Str source, Template* t);
void template_free(Template* t);
// Appends what the template gives for these values to out. Returns the
// TEMPLATE_MISSING_ bits of the values it had to leave out.
u8 template_fill(const Template* t, const TemplateValues* v, StrBuf* out);

// The case rule of the escapes: the letters of text in upper (upper != 0) or
// lower case, appended to out. One function, so that the escapes follow the
// case buttons' rule.
void template_case(Str text, u8 upper, StrBuf* out);
