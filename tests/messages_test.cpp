// The message list of the top bar: newest first, bounded, cut on whole characters.
#include <gtest/gtest.h>

#include <string>

#include "rename/messages.h"

// Posts to the one shared message list and reads it back through message_current, which gives the
// newest entry, or null once the list is empty. The list outlives a test, so each test here resets
// it first.
TEST(Messages, NewestIsShownAndDismissedFirst) {
    messages_reset();
    EXPECT_EQ(message_current(), nullptr);
    message_post(MESSAGE_INFO, Str{3, "one"});
    message_postf(MESSAGE_ERROR, "%d failed", 3);
    ASSERT_NE(message_current(), nullptr);
    EXPECT_STREQ(message_current()->text, "3 failed");
    EXPECT_EQ(message_current()->kind, MESSAGE_ERROR);
    message_dismiss();
    EXPECT_STREQ(message_current()->text, "one");
    message_dismiss();
    EXPECT_EQ(message_current(), nullptr);
    message_dismiss();  // nothing left: no harm
    EXPECT_EQ(messages.count, 0);
}

TEST(Messages, FullListDropsTheOldestAndLongTextIsCutOnACharacter) {
    messages_reset();
    for (i32 i = 0; i < MESSAGE_CAPACITY + 3; i++) message_postf(MESSAGE_INFO, "m%d", i);
    EXPECT_EQ(messages.count, MESSAGE_CAPACITY);
    // Three posts past the capacity push out m0, m1 and m2, so items[0], the oldest one kept, is
    // m3.
    EXPECT_STREQ(messages.items[0].text, "m3");
    std::string long_text;
    while (long_text.size() < MESSAGE_TEXT_CAPACITY + 10) long_text += "\xC3\xA9";  // é
    message_post(MESSAGE_INFO, Str{(i64)long_text.size(), long_text.data()});
    const Message* m = message_current();
    EXPECT_LT(m->len, MESSAGE_TEXT_CAPACITY);
    // Each é takes two bytes, so an odd length would mean half a character was kept.
    EXPECT_EQ(m->len % 2, 0) << "cut inside a character";
    EXPECT_EQ(m->text[m->len], 0);
    messages_reset();
}
