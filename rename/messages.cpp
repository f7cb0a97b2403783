// messages.cpp - the list of messages the window shows in its top bar.
#include "rename/messages.h"

#include <stdarg.h>
#include <string.h>

#include "rename/format.h"

// Keeps a bounded stack of messages: a post goes on the end, and reading, offering and dismissing
// act on that end, so a dismissal uncovers the message before it.
MessageState messages;

void message_post(u8 kind, Str text) {
    if (messages.count == MESSAGE_CAPACITY) {
        memmove(&messages.items[0], &messages.items[1], sizeof(Message) * (MESSAGE_CAPACITY - 1));
        messages.count--;
    }
    Message* m = &messages.items[messages.count++];
    // One byte is kept for the terminator: 300 bytes give n = 255, or 254 when a two-byte
    // character starts at 254.
    i64 n = text.len < MESSAGE_TEXT_CAPACITY - 1 ? text.len : MESSAGE_TEXT_CAPACITY - 1;
    // Cut before a continuation byte, so the text ends on a whole character.
    if (n < text.len)
        while (n > 0 && ((u8)text.data[n] & 0xC0) == 0x80) n--;
    if (n > 0) memcpy(m->text, text.data, (size_t)n);
    m->text[n] = 0;
    m->len = (i32)n;
    m->kind = kind;
    m->offer = MESSAGE_OFFER_NONE;
    // post_rule_warning compares this value to tell whether its own warning is still the newest.
    messages.serial++;
}

void message_offer(u8 offer) {
    if (messages.count == 0) return;
    messages.items[messages.count - 1].offer = offer;
    messages.serial++;
}

void message_postf(u8 kind, const char* format, ...) {
    char text[MESSAGE_TEXT_CAPACITY * 2];
    va_list args;
    va_start(args, format);
    i32 n = format_bounded_v(text, sizeof text, format, args);
    va_end(args);
    message_post(kind, Str{n, text});
}

// Use the pointer only until the next post or dismissal, since slots are shifted and reused.
const Message* message_current() { return messages.count > 0 ? &messages.items[messages.count - 1] : nullptr; }

void message_dismiss() {
    if (messages.count == 0) return;
    messages.count--;
    messages.serial++;
}

void messages_reset() { memset(&messages, 0, sizeof messages); }
