/*
 * Tests NotificationSequence, which decides which balloon request to send to the notification
 * service and which shown notification it replaces. Show sends a request at once unless an earlier
 * one still waits for its answer; while one waits, only the newest held request is kept. OnAnswer
 * records the id the service gave, or none when the request was refused, and releases the held
 * request to replace that id. OnClosed forgets the shown id when it matches, and IsClick accepts
 * only the default action on that id. NotificationBody escapes text only for a service that reads
 * markup.
 */
#include <gtest/gtest.h>

#include "window/notification_sequence.h"

namespace pricelet {
namespace {

// Requests differ only by title, so each test can tell which one was sent.
NotificationRequest Balloon(const std::string& title) {
    NotificationRequest request;
    request.title = title;
    request.text = "text";
    request.timeoutMs = 15000;
    return request;
}

TEST(NotificationSequence, TwoBalloonsInOneTickBecomeOneNotification) {
    NotificationSequence sequence;
    const auto price = sequence.Show(Balloon("price"));
    ASSERT_TRUE(price);
    // A replacesId of zero means nothing is replaced.
    EXPECT_EQ(price->replacesId, 0u);
    EXPECT_FALSE(sequence.Show(Balloon("news"))) << "sent before the price balloon's id is known";

    const auto news = sequence.OnAnswer(7);
    ASSERT_TRUE(news);
    EXPECT_EQ(news->title, "news");
    EXPECT_EQ(news->replacesId, 7u);
    // The answer for the released news balloon finds no held request.
    EXPECT_FALSE(sequence.OnAnswer(7)) << "nothing else waits";
    EXPECT_TRUE(sequence.IsClick(7, "default"));
}

TEST(NotificationSequence, OfSeveralWaitingBalloonsOnlyTheNewestIsSent) {
    NotificationSequence sequence;
    ASSERT_TRUE(sequence.Show(Balloon("first")));
    EXPECT_FALSE(sequence.Show(Balloon("second")));
    EXPECT_FALSE(sequence.Show(Balloon("third")));
    const auto next = sequence.OnAnswer(3);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->title, "third");
    EXPECT_EQ(next->replacesId, 3u);
}

TEST(NotificationSequence, LaterBalloonsReplaceTheShownOneUntilItIsClosed) {
    NotificationSequence sequence;
    ASSERT_TRUE(sequence.Show(Balloon("a")));
    // No balloon waits, so this answer only records id 5.
    EXPECT_FALSE(sequence.OnAnswer(5));
    const auto b = sequence.Show(Balloon("b"));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->replacesId, 5u);
    EXPECT_FALSE(sequence.OnAnswer(5));

    sequence.OnClosed(4);
    EXPECT_TRUE(sequence.IsClick(5, "default")) << "another notification's close";
    sequence.OnClosed(5);
    EXPECT_FALSE(sequence.IsClick(5, "default"));
    // With the shown notification closed, the next balloon replaces nothing.
    const auto c = sequence.Show(Balloon("c"));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->replacesId, 0u);
}

TEST(NotificationSequence, ARefusedRequestDoesNotHoldUpTheNext) {
    NotificationSequence sequence;
    ASSERT_TRUE(sequence.Show(Balloon("a")));
    EXPECT_FALSE(sequence.Show(Balloon("b")));
    // A refused request leaves no shown id, so the held balloon replaces nothing.
    const auto b = sequence.OnAnswer(std::nullopt);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->replacesId, 0u);
    EXPECT_FALSE(sequence.OnAnswer(9));
    EXPECT_TRUE(sequence.Show(Balloon("c")));
}

TEST(NotificationSequence, OnlyTheDefaultActionOnTheShownNotificationIsAClick) {
    NotificationSequence sequence;
    EXPECT_FALSE(sequence.IsClick(0, "default")) << "nothing shown yet";
    ASSERT_TRUE(sequence.Show(Balloon("a")));
    sequence.OnAnswer(2);
    EXPECT_TRUE(sequence.IsClick(2, "default"));
    EXPECT_FALSE(sequence.IsClick(1, "default"));
    EXPECT_FALSE(sequence.IsClick(2, "other"));
}

TEST(NotificationBody, EscapedOnlyWhereTheServiceReadsMarkup) {
    struct Case {
        const char* text;
        bool markup;
        const char* body;
    };
    const Case cases[] = {
        {"S&P 500 <急伸> A&B", true, "S&amp;P 500 &lt;急伸&gt; A&amp;B"},
        {"S&P 500 <急伸> A&B", false, "S&P 500 <急伸> A&B"},
        {"&amp; stays as typed", true, "&amp;amp; stays as typed"},
        {"2026/12/16 10:00\n上昇\r\n", true, "2026/12/16 10:00\n上昇\r\n"},
        {"", true, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NotificationBody(c.text, c.markup), c.body) << c.text << " markup " << c.markup;
    }
}

}  // namespace
}  // namespace pricelet
