// name_rules.cpp - Windows' rules for names, on the rows of folders that keep
// them (every folder on Windows; vfat, exFAT, NTFS and SMB mounts on Linux).
#include "rename/name_rules.h"

#include <string.h>

#include "rename/apply.h"
#include "rename/format.h"
#include "rename/messages.h"

u8 any_bad_name;

static char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? (char)(c + 32) : c; }

// The name before its first dot, spaces at its end left out ("nul .txt" is NUL too).
static bool is_device_name(Str name) {
    i64 stem = 0;
    while (stem < name.len && name.data[stem] != '.') stem++;
    while (stem > 0 && name.data[stem - 1] == ' ') stem--;
    char low[6] = {};
    if (stem < 3 || stem > 5) return false;
    for (i64 i = 0; i < stem; i++) low[i] = lower_ascii(name.data[i]);
    if (stem == 3)
        return memcmp(low, "con", 3) == 0 || memcmp(low, "prn", 3) == 0 || memcmp(low, "aux", 3) == 0 ||
               memcmp(low, "nul", 3) == 0;
    if (memcmp(low, "com", 3) != 0 && memcmp(low, "lpt", 3) != 0) return false;
    if (stem == 4) return low[3] >= '1' && low[3] <= '9';
    // Superscript one, two and three: U+00B9, U+00B2, U+00B3.
    return (u8)low[3] == 0xC2 && ((u8)low[4] == 0xB9 || (u8)low[4] == 0xB2 || (u8)low[4] == 0xB3);
}

u8 windows_name_rule(Str name) {
    if (name.len <= 0) return NAME_RULE_OK;  // an empty name is refused elsewhere
    i64 units = 0;
    for (i64 i = 0; i < name.len; i++) {
        u8 c = (u8)name.data[i];
        // '/' is no character of a name anywhere: the move itself refuses it.
        if (c < 32 || c == '<' || c == '>' || c == ':' || c == '"' || c == '\\' || c == '|' || c == '?' || c == '*')
            return NAME_RULE_CHARACTER;
        // A four-byte character is a surrogate pair; every other character one unit.
        if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
    }
    char last = name.data[name.len - 1];
    if (last == '.') return NAME_RULE_ENDS_IN_DOT;
    if (last == ' ') return NAME_RULE_ENDS_IN_SPACE;
    if (is_device_name(name)) return NAME_RULE_DEVICE;
    if (units > OS_WINDOWS_NAME_LIMIT) return NAME_RULE_TOO_LONG;
    return NAME_RULE_OK;
}

const char* name_rule_text(u8 rule) {
    switch (rule) {
    case NAME_RULE_ENDS_IN_DOT:
        return "ends in a dot, not allowed on Windows";
    case NAME_RULE_ENDS_IN_SPACE:
        return "ends in a space, not allowed on Windows";
    case NAME_RULE_DEVICE:
        return "a device name on Windows (CON, NUL, COM1...)";
    case NAME_RULE_TOO_LONG:
        return "longer than Windows allows (255 UTF-16 units)";
    case NAME_RULE_CHARACTER:
        return "holds a character Windows refuses (< > : \" \\ | ? *)";
    }
    return "";
}

// The warning last posted (its serial right after the post), and what it was
// about, so that typing on does not post it again for every key.
static u32 posted_serial;
static i32 posted_row_id, posted_count;
static u8 posted_rule;

// A long list is checked in pieces on the worker threads, each counting its
// own rows' problems and noting its first.
enum { RULE_PIECE = 8192, MAX_RULE_PIECES = 256 };

struct RuleCheck {
    i32 piece_rows;
    i32 count[MAX_RULE_PIECES];
    i32 first[MAX_RULE_PIECES];
};

bool entry_check_name_rule(FileEntry* e) {
    // Written only when it changes: every row written would be every row's memory written back.
    if (e->flags & (ENTRY_BAD_NAME | ENTRY_NAME_RULE_MASK)) e->flags &= ~(ENTRY_BAD_NAME | ENTRY_NAME_RULE_MASK);
    if (!entry_folder(*e).windows_names) return false;
    u8 rule = windows_name_rule(str_of(e->new_name));
    if (rule == NAME_RULE_OK) return false;
    e->flags |= ENTRY_BAD_NAME | (u32)rule << ENTRY_NAME_RULE_SHIFT;
    return true;
}

static void rule_piece(void* context, i32 piece) {
    RuleCheck* job = (RuleCheck*)context;
    const PieceRange rows = os_piece_range(piece, entry_list.count, job->piece_rows);
    i32 count = 0, first = -1;
    for (i32 i = rows.begin; i < rows.end; i++) {
        if (!entry_check_name_rule(&entry_list.items[i])) continue;
        if (first < 0) first = i;
        count++;
    }
    job->count[piece] = count;
    job->first[piece] = first;
}

// The warning for `count` rows whose names break the rules, the first of
// them `first` (-1 when count is 0).
static void post_rule_warning(i32 count, i32 first) {
    if (count == 0) {
        if (posted_serial != 0 && messages.serial == posted_serial) message_dismiss();
        posted_serial = 0;
        posted_row_id = posted_count = 0;
        return;
    }
    any_bad_name = 1;
    const FileEntry& f = entry_list.items[first];
    const u8 rule = entry_name_rule(f);
    if (posted_serial != 0 && f.id == posted_row_id && rule == posted_rule && count == posted_count) return;
    // Replace our own warning rather than stack one per key.
    if (posted_serial != 0 && messages.serial == posted_serial) message_dismiss();
    i32 name_len = f.new_name.len > 80 ? 80 : (i32)f.new_name.len;
    while (name_len > 0 && name_len < f.new_name.len && ((u8)f.new_name.data[name_len] & 0xC0) == 0x80) name_len--;
    if (count == 1) message_postf(MESSAGE_WARNING, "\"%.*s\": %s.", name_len, f.new_name.data, name_rule_text(rule));
    else
        message_postf(MESSAGE_WARNING, "%i new names break their folder's rules; \"%.*s\": %s.", count, name_len,
                      f.new_name.data, name_rule_text(rule));
    posted_serial = messages.serial;
    posted_row_id = f.id;
    posted_rule = rule;
    posted_count = count;
}

void check_name_rules() {
    any_bad_name = 0;
    RuleCheck job;
    job.piece_rows = RULE_PIECE;
    while (os_piece_count(entry_list.count, job.piece_rows) > MAX_RULE_PIECES) job.piece_rows *= 2;
    const i32 pieces = os_piece_count(entry_list.count, job.piece_rows);
    os_parallel_run(pieces, rule_piece, &job);
    i32 count = 0, first = -1;
    for (i32 p = 0; p < pieces; p++) {
        if (first < 0) first = job.first[p];
        count += job.count[p];
    }
    post_rule_warning(count, first);
}

void name_rules_counted(i32 count) {
    any_bad_name = 0;
    i32 first = -1;
    for (i32 i = 0; count > 0 && i < entry_list.count && first < 0; i++)
        if (entry_list.items[i].flags & ENTRY_BAD_NAME) first = i;
    post_rule_warning(first >= 0 ? count : 0, first);
}

i32 entry_reason_text(const FileEntry& entry, char* buf, i32 cap) {
    if (!buf || cap < 1) return 0;
    buf[0] = 0;
    if (entry.flags & ENTRY_BAD_NAME) return format_bounded(buf, cap, "%s", name_rule_text(entry_name_rule(entry)));
    if (entry.flags & ENTRY_MOVE_FAILED)
        return format_bounded(buf, cap, "%s", apply_failure_text(entry_failure(entry)));
    return 0;
}
