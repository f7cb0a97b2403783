// text_field.h - keyboard editing of every selection of every row at once.
#pragma once

#include "os/os.h"

void text_field_reset();  // forgets a half-received surrogate pair (start-up and tests)
void text_field_on_event(OsEvent* event);
// Writes the UTF-8 form of a code up to 0x1FFFFF (1 to 4 bytes) to out and
// returns the number of bytes.
i32 utf8_encode(u32 code, char* out);
