// elements.cpp - the interface elements' table and its tree links.
//
// The static table holds kind, flags, placement, depth, margins and paddings;
// init_element_tree copies it into element_table and derives the links, so a
// call always starts from the same clean table.
#include <string.h>

#include "ui/elements.h"

#include "ui/ui_state.h"

#include "rename/filter.h"
#include "rename/journal.h"
#include "rename/messages.h"
#include "rename/sort.h"
#include "ui/work.h"

enum : u8 {
    NHR = ELEMENT_NO_HOVER_REPAINT,
    GX = ELEMENT_GROW_X,
    GY = ELEMENT_GROW_Y,
    FILL = ELEMENT_FILL_LINE,
    CENTER = ELEMENT_CENTER_IN_LINE,
    BRB = ELEMENT_BREAK_BEFORE,
    BRA = ELEMENT_BREAK_AFTER,
    CODE = ELEMENT_PLACED_BY_CODE,
};

#define ELEMENT_ROW(name, kind, label, flags, placement, depth, mt, mb, ml, mr, pt, pb, pl, pr) \
    Element{kind, flags, placement, depth, 0, 0, 0, 0, Rect{0, 0, 0, 0}, {mt, mb, ml, mr}, {pt, pb, pl, pr}},
static const Element static_table[ELEMENT_COUNT] = {ELEMENT_TABLE(ELEMENT_ROW)};
#undef ELEMENT_ROW

#define ELEMENT_LABEL(name, kind, label, ...) Str{(i64)sizeof(label) - 1, label},
static const Str labels[ELEMENT_COUNT] = {ELEMENT_TABLE(ELEMENT_LABEL)};
#undef ELEMENT_LABEL

#define ELEMENT_NAME(name, ...) #name,
static const char* const slot_names[ELEMENT_COUNT] = {ELEMENT_TABLE(ELEMENT_NAME)};
#undef ELEMENT_NAME

const char* element_slot_name(u16 slot) { return slot < ELEMENT_COUNT ? slot_names[slot] : "?"; }

Element element_table[ELEMENT_COUNT];

Str element_label(u16 slot) {
    if (slot >= ELEMENT_COUNT || labels[slot].len == 0) return Str{0, nullptr};
    return labels[slot];
}

Str filter_label(u8 mode) {
    static const char* const labels[FILTER_COUNT] = {"All rows", "To rename", "Red rows", "Failed rows"};
    const char* text = labels[mode < FILTER_COUNT ? mode : (u8)FILTER_ALL];
    return Str{(i64)strlen(text), text};
}

bool filter_toggle_wanted() { return entry_list.count > 0 || filtering(); }

u8 sort_mode_of_toggle(u16 slot) {
    switch (slot) {
    case SLOT_TOGGLE_SORT_OLD_NAME:
        return SORT_OLD_NAME;
    case SLOT_TOGGLE_SORT_NEW_NAME:
        return SORT_NEW_NAME;
    case SLOT_TOGGLE_SORT_EXTENSION:
        return SORT_EXTENSION;
    default:
        return SORT_ADDED;
    }
}

// Links the children of slot e (the slots after it at depth + 1, up to the
// first slot that is not deeper than e) and recurses into each of them.
static void link_children(u16 e) {
    u8 depth = element_table[e].depth;
    // 0 can mean "no sibling" because slot 0 is the root, which has none.
    u16 prev = 0;
    for (u16 s = e + 1; s < ELEMENT_COUNT && element_table[s].depth > depth; s++) {
        // Deeper slots were already linked by the recursive call for their own parent: at the
        // root, slots 10 to 16 are skipped because the call for slot 9 handled them.
        if (element_table[s].depth != depth + 1) continue;
        // The root's own parent also stays 0, so a walk upwards has to stop at slot 0 itself.
        element_table[s].parent = e;
        element_table[s].prev = prev;
        // A sibling's next is filled in only once the following one is found, so the last child
        // keeps the 0 copied from the static table.
        if (prev) element_table[prev].next = s;
        element_table[e].flags |= ELEMENT_HAS_CHILDREN;
        prev = s;
        link_children(s);
    }
}

void init_element_tree() {
    // This also wipes the rectangles, so layout_all must run again before positions are used.
    memcpy(element_table, static_table, sizeof element_table);
    // One call reaches the whole table, since every row after the root has a depth of at least 1.
    link_children(0);
}

bool stopped_apply_offered() {
    const Message* m = message_current();
    return !work_running() && m && m->offer == MESSAGE_OFFER_STOPPED_APPLY;
}

bool element_hidden(u16 slot) {
    switch (slot) {
    case SLOT_TEXT_TEMPLATE:
    case SLOT_INPUT_TEMPLATE:
    case SLOT_BUTTON_TEMPLATE_APPLY:
        return !ui.template_open;
    case SLOT_BUTTON_CANCEL_WORK:
        return !work_running();
    case SLOT_BUTTON_ADD_FILES:
    case SLOT_TOGGLE_FILTER:
        // They wait while the rows do, and give their room to the progress
        // or to the stopped Apply's message and offers.
        return work_running() || stopped_apply_offered();
    case SLOT_MESSAGE_FINISH:
        return !stopped_apply_offered();
    case SLOT_MESSAGE_TAKE_BACK:
        // Taking back goes through the journal: without one only Finish is offered.
        return !stopped_apply_offered() || journal_folder().len == 0;
    default:
        return false;
    }
}
