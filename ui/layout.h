// layout.h - the flow layout that gives every element its rectangle.
#pragma once

#include "os/os.h"

enum { HANDLE_CORNER = 16, HANDLE_EDGE = 8 };

void layout_all(i32 client_width, i32 client_height);
// Places one element (and a container's subtree) at (x, y) within the available
// size; returns the element's size in *out_w, *out_h.
void layout_element(u16 slot, i32 x, i32 y, i32 avail_w, i32 avail_h, i32* out_w, i32* out_h);
void grow_element(u16 slot);
void layout_editor();
// The search field's three toggles inside its right end (after the flow).
void layout_search_toggles();
// The pixels at the search field's right end that its toggles take.
i32 search_toggles_width();
