// ascii.h - the ASCII letter-case fold: 'A'-'Z' as 'a'-'z', every other byte
// as itself.
//
// Names are compared by Unicode's rules (base/unicode.h: the folder's case
// rule, natural order); this fold is for what is ASCII by nature (Windows'
// wildcard patterns, the ASCII fast paths of the checks) and is the rule the
// row hashes fold by eight bytes at once (rename/row_index.cpp).
#pragma once

#include "base/types.h"

inline char fold_byte(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c + 0x20) : c; }
