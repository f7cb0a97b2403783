// text_field.h - keyboard editing of every selection of every row at once.
#pragma once

#include "os/os.h"

void text_field_reset();  // forgets a half-received surrogate pair (start-up and tests)
void text_field_on_event(OsEvent* event);
