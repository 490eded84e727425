// A click on the tray while the window's page is still on its way: the window
// waits for the page, at most a few seconds, and appears sized to it. These are
// the transitions a user sees as a window that pops up empty, twice, or after
// it was hidden again; here on a real X server, with the window's real widget
// and the window side's logic over fakes.
#include <gtest/gtest.h>

#include <QTest>
#include <vector>

#include "support/capturing_browser_opener.h"
#include "support/fake_clock.h"
#include "support/fake_desktop_services.h"
#include "support/fake_page.h"
#include "support/fake_tray_backend.h"
#include "window/main_dialog.h"
#include "window/qt/main_window.h"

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
        desktop.whileSettingWindowRect = [this] { shownWhenFitted.push_back(window.isVisible()); };
    }

    FakePage page;
    FakeTrayBackend tray;
    FakeClock clock;
    NoNetwork http;
    CapturingBrowserOpener browser;
    FakeDesktopServices desktop;
    Endpoints endpoints;
    MainWindow window;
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
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(shownWhenFitted, std::vector<bool>{false});
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(window.IsVisible());
}

TEST_F(PendingShow, AWindowWaitingForItsPageAppearsOnceWhenThePageIsReadyFittedToIt) {
    window.Show();
    EXPECT_FALSE(window.isVisible()) << "an empty window at its first size";
    // A second click while waiting neither asks again nor shows the empty window.
    window.Show();
    EXPECT_EQ(pageLooks, 1);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(shownWhenFitted.empty());

    window.PageReady();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(shownWhenFitted, std::vector<bool>{false});
    // A late second report of the same page changes nothing.
    window.PageReady();
    EXPECT_EQ(shownWhenFitted, std::vector<bool>{false});
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
}

TEST_F(PendingShow, AWindowAskedToTheFrontWhileWaitingComesToTheFrontWhenItAppears) {
    window.Show();
    window.BringToFront();
    EXPECT_FALSE(window.isVisible());
    window.PageReady();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
}

TEST_F(PendingShow, AWindowHiddenWhileWaitingStaysHiddenWhenItsPageComes) {
    window.Show();
    window.BringToFront();
    window.Hide();
    EXPECT_EQ(hides, 1);
    window.PageReady();
    QTest::qWait(50);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(shownWhenFitted.empty());

    // The next click waits again, for the page as it is then.
    window.Show();
    EXPECT_EQ(pageLooks, 2);
    EXPECT_FALSE(window.isVisible());
    window.PageReady();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(shownWhenFitted, std::vector<bool>{false});
}

TEST_F(PendingShow, APageThatDoesNotComeLetsTheWindowAppearAfterABoundedWait) {
    window.Show();
    EXPECT_FALSE(window.isVisible());
    // The wait is three seconds; the check allows a loaded machine more.
    EXPECT_TRUE(QTest::qWaitFor([this] { return window.isVisible(); }, 10000));
    EXPECT_EQ(shownWhenFitted, std::vector<bool>{false});
}

TEST_F(PendingShow, AProgramEndingWhileItsWindowWaitsShowsNoWindow) {
    window.Show();
    window.EndProgram();
    window.PageReady();
    QTest::qWait(50);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(shownWhenFitted.empty());
    EXPECT_TRUE(window.Ending());
}

}  // namespace
}  // namespace pricelet
