// name_rules.h - the rules a folder's file system sets for names, checked
// before Apply: a row whose new name breaks them is red, says why, and is
// never handed to a move (Windows would otherwise change the name on its way,
// "a." landing as "a").
#pragma once

#include "rename/entries.h"

enum : u8 {
    NAME_RULE_OK = 0,
    NAME_RULE_ENDS_IN_DOT = 1,
    NAME_RULE_ENDS_IN_SPACE = 2,
    NAME_RULE_DEVICE = 3,     // CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9 (also ¹²³), any extension
    NAME_RULE_TOO_LONG = 4,   // more UTF-16 units than the volume allows
    NAME_RULE_CHARACTER = 5,  // one of <>:"\|?* or a control character ('/': the move refuses it)
};

// The first of Windows' rules the name breaks, or NAME_RULE_OK.
u8 windows_name_rule(Str name);
// What a NAME_RULE_ code means, for the window ("it ends in a dot").
const char* name_rule_text(u8 rule);

extern u8 any_bad_name;

// Marks the rows whose new names break their folders' rules (ENTRY_BAD_NAME
// and the rule in the flags) and sets any_bad_name. A new problem posts a
// warning to the message line; the warning goes again once every name is
// good, unless a newer message came after it. Called with the duplicate check.
void check_name_rules();
// The same in two parts, for the duplicate check, which looks at each
// changed row while its name is at hand: entry_check_name_rule marks one row
// (true: its name breaks a rule), and name_rules_counted, given how many rows
// are marked now, sets any_bad_name and posts or takes back the warning.
bool entry_check_name_rule(FileEntry* e);
void name_rules_counted(i32 count);

// Why the row is marked, for the top bar beside its path: the failed move's
// reason or the rule its new name breaks. Writes a 0-terminated text into buf,
// returns its length (0: nothing to say).
i32 entry_reason_text(const FileEntry& entry, char* buf, i32 cap);
