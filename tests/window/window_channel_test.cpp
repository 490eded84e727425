// The channel between the program and its window process, over a real socket
// pair: a long line read in many pieces, a flood while a handler waits for the
// user in a loop of its own, and a close told meanwhile.
#include "window/qt/window_channel.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

namespace pricelet {
namespace {

// Bounds every wait for something that must come.
constexpr int kWaitMs = 30000;

// The peer's end of a socket pair whose other end a channel takes.
struct SocketPair {
    SocketPair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0); }
    ~SocketPair() {
        if (ends[1] >= 0) {
            close(ends[1]);
        }
    }
    // Writes everything, blocking as a peer that does not care would.
    bool Write(const std::string& bytes) const {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t written =
                send(ends[1], bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (written <= 0) {
                return false;
            }
            sent += static_cast<std::size_t>(written);
        }
        return true;
    }
    int ends[2] = {-1, -1};
};

TEST(WindowChannel, ALineInManyPiecesIsScannedOnce) {
    SocketPair pair;
    WindowChannel channel(pair.ends[0]);
    ASSERT_TRUE(channel.Open());
    std::string received;
    QObject::connect(&channel, &WindowChannel::lineReceived,
                     [&received](const std::string& line) { received = line; });
    // 16 MiB in pieces of 1 KiB, each let in before the next is written: the
    // channel sees thousands of reads of one line.
    const std::size_t length = 16 * 1024 * 1024;
    const std::string piece(1024, 'x');
    std::thread writer([&pair, &piece, length] {
        for (std::size_t sent = 0; sent < length; sent += piece.size()) {
            pair.Write(piece);
        }
        pair.Write("\n");
    });
    const bool arrived =
        QTest::qWaitFor([&received, length] { return received.size() == length; }, kWaitMs);
    writer.join();
    ASSERT_TRUE(arrived);
    EXPECT_LE(channel.BytesScanned(), length + 1) << "the line was looked at more than once";
}

// A handler that asks the user (a message box's own loop) while the window
// process floods the channel: the lines after it still come, at once, and the
// channel holds no more than one read's worth meanwhile.
TEST(WindowChannel, AFloodWhileAHandlerWaitsIsHandedOnAndACloseComesAtOnce) {
    SocketPair pair;
    WindowChannel channel(pair.ends[0]);
    ASSERT_TRUE(channel.Open());
    const std::string report = "{\"op\":\"report\",\"message\":\"" + std::string(1000, 'r') + "\"}";
    const std::size_t floodLines = 64 * 1024;  // 64 MiB of reports
    std::size_t reports = 0;
    std::size_t mostHeld = 0;
    bool closeDuringQuestion = false;
    bool questionOpen = false;
    std::atomic<bool> stop = false;
    QEventLoop* question = nullptr;
    QObject::connect(&channel, &WindowChannel::lineReceived, [&](const std::string& line) {
        mostHeld = std::max(mostHeld, channel.BytesHeld());
        if (line == "ask") {
            QEventLoop box;
            question = &box;
            questionOpen = true;
            QTimer::singleShot(kWaitMs, &box, &QEventLoop::quit);
            box.exec();
            questionOpen = false;
            question = nullptr;
        } else if (line == "close") {
            closeDuringQuestion = questionOpen;
            stop = true;
            if (question != nullptr) {
                question->quit();
            }
        } else {
            ++reports;
        }
    });
    std::thread writer([&] {
        pair.Write("ask\n");
        for (std::size_t i = 0; i < floodLines && !stop; ++i) {
            pair.Write(report + "\n");
        }
        pair.Write("close\n");
    });
    const bool closed = QTest::qWaitFor([&stop] { return stop.load(); }, 2 * kWaitMs);
    stop = true;
    writer.join();
    ASSERT_TRUE(closed);
    EXPECT_TRUE(closeDuringQuestion) << "the close waited for the question";
    EXPECT_EQ(reports, floodLines);
    EXPECT_LE(mostHeld, std::size_t{64 * 1024}) << "the channel piled the flood up";
}

TEST(WindowChannel, APeerIsCutOffForALineLongerThanAnyMessage) {
    SocketPair pair;
    WindowChannel channel(pair.ends[0]);
    bool closed = false;
    int lines = 0;
    QObject::connect(&channel, &WindowChannel::closed, [&closed] { closed = true; });
    QObject::connect(&channel, &WindowChannel::lineReceived, [&lines] { ++lines; });
    std::thread writer([&pair] {
        pair.Write("{}\n");
        const std::string piece(1024 * 1024, 'x');
        for (std::size_t sent = 0; sent <= window_protocol::kMaxLineBytes; sent += piece.size()) {
            if (!pair.Write(piece)) {
                return;
            }
        }
    });
    const bool cut = QTest::qWaitFor([&closed] { return closed; }, kWaitMs);
    shutdown(pair.ends[1], SHUT_RDWR);
    writer.join();
    ASSERT_TRUE(cut);
    EXPECT_EQ(lines, 1);
    EXPECT_LE(channel.BytesHeld(), window_protocol::kMaxLineBytes + 1);
}

TEST(WindowChannel, TheEndOfThePeerClosesTheChannelAfterItsLastLines) {
    SocketPair pair;
    WindowChannel channel(pair.ends[0]);
    std::vector<std::string> seen;
    QObject::connect(&channel, &WindowChannel::lineReceived,
                     [&seen](const std::string& line) { seen.push_back(line); });
    QObject::connect(&channel, &WindowChannel::closed, [&seen] { seen.emplace_back("(closed)"); });
    ASSERT_TRUE(pair.Write("a\nb\n"));
    close(pair.ends[1]);
    pair.ends[1] = -1;
    ASSERT_TRUE(QTest::qWaitFor([&seen] { return seen.size() == 3; }, kWaitMs));
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "(closed)"}));
    EXPECT_FALSE(channel.Open());
}

TEST(WindowChannel, WhatIsNoSocketIsNoChannel) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    WindowChannel fromPipe(pipeEnds[0]);
    WindowChannel fromNothing(-1);
    EXPECT_FALSE(fromPipe.Open());
    EXPECT_FALSE(fromNothing.Open());
    close(pipeEnds[0]);
    close(pipeEnds[1]);
}

}  // namespace
}  // namespace pricelet
