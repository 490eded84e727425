// A click on the tray while the window's page is still on its way: the window
// waits for the page, at most a few seconds, and appears sized to it. These are
// the transitions a user sees as a window that pops up empty, twice, or after
// it was hidden again; here with the program's side of the window and the
// window side's logic over fakes, the window process played by a fake link
// that keeps what it was sent.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <algorithm>
#include <vector>

#include "support/capturing_browser_opener.h"
#include "support/fake_clock.h"
#include "support/fake_desktop_services.h"
#include "support/fake_page.h"
#include "support/fake_tray_backend.h"
#include "window/main_dialog.h"
#include "window/qt/remote_window.h"
#include "window/qt/window_link.h"
#include "window/window_protocol.h"

namespace pricelet {
namespace {

using namespace pricelet::testing;

// The window's show needs no download.
class NoNetwork final : public HttpClient {
  public:
    FetchResult Fetch(const std::string&, long) override {
        return {{}, FetchOutcome::kUnreachable};
    }
    FetchedPage FetchPage(const std::string&, long) override { return {}; }
};

// The window process as the program's side sees it: what was sent to it.
class FakeWindowLink final : public WindowLink {
  public:
    bool Start() override {
        if (cannotStart) {
            return false;
        }
        if (!running) {
            running = true;
            emit started();
        }
        return true;
    }
    void Stop() override {
        if (running) {
            running = false;
            emit ended(true);
        }
    }
    bool Running() const override { return running; }
    // Kept as the window process would read it off the wire.
    void Send(const window_protocol::ToWindow& message) override {
        sent.emplace_back(window_protocol::OpOf(message));
        messages.push_back(
            QJsonDocument::fromJson(QByteArray::fromStdString(window_protocol::Encode(message)))
                .object());
    }
    // What the window process tells, as it would: through the decoder.
    void Tell(const QJsonObject& message) {
        const auto decoded = window_protocol::DecodeToProgram(
            QJsonDocument(message).toJson(QJsonDocument::Compact).toStdString());
        if (!decoded.message) {
            ADD_FAILURE() << "refused: " << decoded.refusal;
            return;
        }
        emit received(*decoded.message);
    }

    bool running = false;
    bool cannotStart = false;
    std::vector<std::string> sent;  // the messages' names, in order
    std::vector<QJsonObject> messages;
};

class PendingShow : public ::testing::Test {
  protected:
    PendingShow() {
        page.url = endpoints.MainPagePrefix() + "cdbpi_btcusd_1501.php";
        window.SetDialog(&dialog);
        window.SetVisibilityHooks(
            [this] {
                ++pageLooks;
                return pageHere;
            },
            [this] { ++hides; });
        desktop.whileSettingWindowRect = [this] {
            shownWhenFitted.push_back(window.ShownOrShowing());
        };
        link.Start();
        // The window process tells where its window stands, as it does at once.
        link.Tell(QJsonDocument::fromJson(R"({"op":"state","visible":false,"minimized":false,
            "exposed":false,"frame":[0,0,480,320],"client":[0,0,480,320],
            "screen":[0,0,1280,800],"workArea":[0,0,1280,770],"dpiX":96,"dpiY":96})")
                      .object());
    }
    int Count(const std::string& op) const {
        return static_cast<int>(std::count(link.sent.begin(), link.sent.end(), op));
    }
    int Shows() const { return Count("show"); }

    FakePage page;
    FakeTrayBackend tray;
    FakeClock clock;
    NoNetwork http;
    CapturingBrowserOpener browser;
    FakeDesktopServices desktop;
    Endpoints endpoints;
    FakeWindowLink link;
    RemoteWindow window{link};
    MainDialog dialog{{page, tray, window, clock, http, browser, desktop}, endpoints};

    // Whether the page can be measured when the window is asked to show.
    bool pageHere = false;
    int pageLooks = 0;
    int hides = 0;
    // At each fit, whether the window was already on screen.
    std::vector<bool> shownWhenFitted;
};

TEST_F(PendingShow, AWindowWhosePageIsHereIsFittedThenAppearsAtOnce) {
    pageHere = true;
    window.Show();
    EXPECT_TRUE(window.ShownOrShowing());
    EXPECT_EQ(Shows(), 1);
    EXPECT_EQ(shownWhenFitted, std::vector<bool>{false});
    EXPECT_EQ(link.sent, (std::vector<std::string>{"begin", "show"}));
    // Visible for a tray click once the desktop shows it, not before.
    EXPECT_FALSE(window.IsVisible());
    link.Tell(QJsonDocument::fromJson(R"({"op":"state","visible":true,"minimized":false,
        "exposed":true,"frame":[0,0,310,210],"client":[5,10,300,200],
        "screen":[0,0,1280,800],"workArea":[0,0,1280,770],"dpiX":96,"dpiY":96})")
                  .object());
    EXPECT_TRUE(window.IsVisible());
}

TEST_F(PendingShow, AWindowWaitingForItsPageAppearsOnceWhenThePageIsReadyFittedToIt) {
    window.Show();
    EXPECT_FALSE(window.ShownOrShowing()) << "an empty window at its first size";
    // A second click while waiting neither asks again nor shows the empty window.
    window.Show();
    EXPECT_EQ(pageLooks, 1);
    EXPECT_EQ(Shows(), 0);
    EXPECT_TRUE(shownWhenFitted.empty());

    window.PageReady();
    EXPECT_EQ(Shows(), 1);
    EXPECT_EQ(shownWhenFitted, std::vector<bool>{false});
    // A late second report of the same page changes nothing.
    window.PageReady();
    EXPECT_EQ(Shows(), 1);
    EXPECT_EQ(shownWhenFitted, std::vector<bool>{false});
}

TEST_F(PendingShow, AWindowAskedToTheFrontWhileWaitingComesToTheFrontWhenItAppears) {
    window.Show();
    window.BringToFront();
    EXPECT_EQ(Count("front"), 0);
    window.PageReady();
    EXPECT_EQ(link.sent, (std::vector<std::string>{"begin", "show", "front"}));
}

TEST_F(PendingShow, AWindowHiddenWhileWaitingStaysHiddenWhenItsPageComes) {
    window.Show();
    window.BringToFront();
    window.Hide();
    EXPECT_EQ(hides, 1);
    window.PageReady();
    QTest::qWait(50);
    EXPECT_EQ(Shows(), 0);
    EXPECT_EQ(Count("front"), 0);
    EXPECT_TRUE(shownWhenFitted.empty());

    // The next click waits again, for the page as it is then.
    window.Show();
    EXPECT_EQ(pageLooks, 2);
    EXPECT_EQ(Shows(), 0);
    window.PageReady();
    EXPECT_EQ(Shows(), 1);
    EXPECT_EQ(Count("front"), 0);
    EXPECT_EQ(shownWhenFitted, std::vector<bool>{false});
}

TEST_F(PendingShow, APageThatDoesNotComeLetsTheWindowAppearAfterABoundedWait) {
    window.Show();
    EXPECT_EQ(Shows(), 0);
    // The wait is three seconds; the check allows a loaded machine more.
    EXPECT_TRUE(QTest::qWaitFor([this] { return Shows() == 1; }, 10000));
    EXPECT_EQ(shownWhenFitted, std::vector<bool>{false});
}

TEST_F(PendingShow, AProgramEndingWhileItsWindowWaitsShowsNoWindow) {
    window.Show();
    window.EndProgram();
    window.PageReady();
    QTest::qWait(50);
    EXPECT_EQ(Shows(), 0);
    EXPECT_TRUE(shownWhenFitted.empty());
    EXPECT_TRUE(window.Ending());
    EXPECT_FALSE(link.running) << "the window process ends with the program";
}

// A window process that died takes its window with it: the program shows it
// again, in a new window process, standing where the old one stood.
TEST_F(PendingShow, AWindowWhoseProcessDiedIsShownAgainWhereItStood) {
    pageHere = true;
    window.Show();
    link.Tell(QJsonDocument::fromJson(R"({"op":"state","visible":true,"minimized":false,
        "exposed":true,"frame":[200,100,310,230],"client":[205,125,300,200],
        "screen":[0,0,1280,800],"workArea":[0,0,1280,770],"dpiX":96,"dpiY":96})")
                  .object());
    ASSERT_TRUE(window.IsVisible());
    link.running = false;
    emit link.ended(false);
    EXPECT_FALSE(window.IsVisible());
    EXPECT_FALSE(window.ShownOrShowing());

    link.sent.clear();
    link.messages.clear();
    link.Start();
    window.Show();
    ASSERT_FALSE(link.messages.empty());
    EXPECT_EQ(link.sent.front(), "begin");
    const QJsonObject place = link.messages.front().value("place").toObject();
    EXPECT_EQ(place.value("left").toInt(), 205);
    EXPECT_EQ(place.value("top").toInt(), 125);
    EXPECT_TRUE(place.value("client").toBool());
    EXPECT_EQ(place.value("width").toInt(), 300);
    EXPECT_EQ(place.value("height").toInt(), 200);
    EXPECT_EQ(Shows(), 1);
}

// Before the desktop has put the window on screen, its frame is only its client
// at a place no one chose: moving it there would put the client where the
// title bar belongs. The fit then sizes the window and leaves its place to the
// desktop (or to where it stood); once on screen, the fit places the frame.
TEST_F(PendingShow, AWindowIsPlacedByItsFrameOnlyOnceTheDesktopHasFramedIt) {
    const auto lastPlace = [this] {
        return link.sent.back() == "place" ? link.messages.back() : QJsonObject{};
    };
    window.SetFrame({0, 0, 480, 320});
    QJsonObject place = lastPlace();
    EXPECT_EQ(place.value("width").toInt(), 480);
    EXPECT_EQ(place.value("height").toInt(), 320);
    EXPECT_FALSE(place.contains("left"));
    EXPECT_FALSE(place.contains("top"));

    link.Tell(QJsonDocument::fromJson(R"({"op":"state","visible":true,"minimized":false,
        "exposed":true,"frame":[-1,-20,482,341],"client":[0,0,480,320],
        "screen":[0,0,1280,800],"workArea":[0,0,1280,770],"dpiX":96,"dpiY":96})")
                  .object());
    window.SetFrame({-1, 0, 481, 361});
    place = lastPlace();
    EXPECT_EQ(place.value("left").toInt(-100), -1);
    EXPECT_EQ(place.value("top").toInt(-100), 0);
    EXPECT_EQ(place.value("width").toInt(), 480);
    EXPECT_EQ(place.value("height").toInt(), 340);
}

// Without a window program there is no window to show: the user is told, each
// time they ask, and nothing waits for a page that cannot come.
TEST_F(PendingShow, AWindowThatCannotBeMadeIsToldOfAtEachShow) {
    int told = 0;
    QObject::connect(&window, &RemoteWindow::windowProgramMissing, [&told] { ++told; });
    link.Stop();
    link.cannotStart = true;
    window.Show();
    window.Show();
    EXPECT_EQ(told, 2);
    EXPECT_EQ(pageLooks, 0);
    EXPECT_EQ(Shows(), 0);
    EXPECT_FALSE(window.ShownOrShowing());
}

// A window process of another build (its file was changed in place under the
// running program) is not shown as a broken window: it ends, and the user is
// told to restart Pricelet.
TEST_F(PendingShow, AWindowProgramOfAnotherBuildEndsAndIsToldOf) {
    int told = 0;
    QObject::connect(&window, &RemoteWindow::windowProgramReplaced, [&told] { ++told; });
    pageHere = true;
    window.Show();
    link.Tell(
        QJsonDocument::fromJson(R"({"op":"mismatch","version":2,"build":"9.9.9.9"})").object());
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(link.running);
    EXPECT_FALSE(window.ShownOrShowing());
}

}  // namespace
}  // namespace pricelet
