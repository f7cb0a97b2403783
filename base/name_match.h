// name_match.h - command-line wildcards and the order a file manager lists
// names in, for the platforms where the program expands its own arguments.
// Pure functions over UTF-8; nothing allocates.
#pragma once

#include "base/types.h"

// Whether the name matches the pattern: '*' any run of characters (none
// included), '?' exactly one character, anything else itself with 'A'-'Z'
// folded (as Windows compares names). A character is a whole UTF-8 sequence
// (an invalid byte is one).
bool wildcard_match(Str pattern, Str name);
// 1 when the text holds '*' or '?'.
bool has_wildcard(Str text);
// < 0, 0, > 0 in the order Explorer lists names: letters without case, runs
// of digits by their value ("file2" before "file10"), a value with fewer
// leading zeros first, and bytes as unsigned numbers otherwise.
int natural_compare(Str a, Str b);
// Sorts names into natural_compare order (stable), with scratch room for n.
void sort_names_natural(Str* names, Str* scratch, i32 n);
