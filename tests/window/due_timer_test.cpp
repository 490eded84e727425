// The window's timer: one wake, at the time set last, and none once stopped.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <thread>

#include "window/qt/due_timer.h"

namespace pricelet {
namespace {

// Far beyond any test's wait: a wake set this far never comes here.
constexpr std::uint32_t kNever = 600000;
// Bounds the wait for a wake that must come.
constexpr int kWakeWaitMs = 5000;

TEST(DueTimer, WakesOnceAtTheTimeSet) {
    DueTimer timer;
    QSignalSpy wakes(&timer, &DueTimer::timeout);
    timer.Start(20);
    ASSERT_TRUE(QTest::qWaitFor([&wakes] { return !wakes.isEmpty(); }, kWakeWaitMs));
    QTest::qWait(100);
    EXPECT_EQ(wakes.count(), 1);
}

TEST(DueTimer, NothingDueWakesAtOnce) {
    DueTimer timer;
    QSignalSpy wakes(&timer, &DueTimer::timeout);
    timer.Start(0);
    ASSERT_TRUE(QTest::qWaitFor([&wakes] { return !wakes.isEmpty(); }, kWakeWaitMs));
    EXPECT_EQ(wakes.count(), 1);
}

TEST(DueTimer, TheLastTimeSetReplacesTheOneBefore) {
    DueTimer timer;
    QSignalSpy wakes(&timer, &DueTimer::timeout);
    timer.Start(kNever);
    timer.Start(20);
    ASSERT_TRUE(QTest::qWaitFor([&wakes] { return !wakes.isEmpty(); }, kWakeWaitMs))
        << "a sooner time takes the place of a later one";

    timer.Start(20);
    timer.Start(kNever);
    QTest::qWait(200);
    EXPECT_EQ(wakes.count(), 1) << "and a later one of a sooner one";
}

// The time ran out while the program was busy, and the program set a new one
// before the event loop came to the expiry: only the new time counts.
TEST(DueTimer, AnExpiryReplacedBeforeItWasSeenWakesNothing) {
    DueTimer timer;
    QSignalSpy wakes(&timer, &DueTimer::timeout);
    timer.Start(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    timer.Start(kNever);
    QTest::qWait(200);
    EXPECT_EQ(wakes.count(), 0);
}

TEST(DueTimer, StoppedItWakesNothing) {
    DueTimer timer;
    QSignalSpy wakes(&timer, &DueTimer::timeout);
    timer.Start(20);
    timer.Stop();
    QTest::qWait(200);
    EXPECT_EQ(wakes.count(), 0);

    timer.Start(20);
    EXPECT_TRUE(QTest::qWaitFor([&wakes] { return !wakes.isEmpty(); }, kWakeWaitMs))
        << "and starts again when asked";
}

}  // namespace
}  // namespace pricelet
