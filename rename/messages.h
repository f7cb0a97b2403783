// messages.h - what the program must tell the user in the window: a recovered
// batch, a journal that could not be written, an Apply that could not start,
// the Apply summary. A program started from a file manager has no console, so
// whatever goes to standard output that the user must know is posted here too.
//
// The window shows the newest message in its top bar until it is dismissed.
// Lower layers post; the interface reads message_serial to know when to repaint.
#pragma once

#include "os/os.h"

enum : u8 {
    MESSAGE_INFO = 0,     // a summary, a finished undo
    MESSAGE_WARNING = 1,  // something the user should act on (recovered batch, red rows)
    MESSAGE_ERROR = 2,    // something failed (no journal, refused batch, failed rows)
};

enum { MESSAGE_CAPACITY = 8, MESSAGE_TEXT_CAPACITY = 256 };

// What the top bar offers to do beside a message, as buttons of its own.
enum : u8 {
    MESSAGE_OFFER_NONE = 0,
    MESSAGE_OFFER_STOPPED_APPLY = 1,  // "Finish" the rest, or "Take back" what moved
};

struct Message {
    u8 kind;
    u8 offer;  // MESSAGE_OFFER_
    i32 len;
    char text[MESSAGE_TEXT_CAPACITY];  // UTF-8, terminated, never cut inside a character
};

struct MessageState {
    Message items[MESSAGE_CAPACITY];  // oldest first
    i32 count;
    u32 serial;  // changes with every post and dismissal
};

extern MessageState messages;

// Posts a message; the oldest goes when the list is full. A text that does not
// fit is cut before a whole character.
void message_post(u8 kind, Str text);
void message_postf(u8 kind, const char* format, ...);
// Gives the newest message an offer (MESSAGE_OFFER_).
void message_offer(u8 offer);
// The newest message, or null when there is none.
const Message* message_current();
// Takes the newest message away (the user closed it).
void message_dismiss();
void messages_reset();
