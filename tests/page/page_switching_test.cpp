// The market page between held markup and the web engine, in process: the
// held page is fetched, shown, discarded and shown again while a real server
// comes and goes. What the user sees must never tell that the page was held.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTest>
#include <QWebEngineProfile>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "market/http_fetch.h"
#include "page/page_server.h"
#include "window/qt/deferred_web_page.h"
#include "window/qt/local_engine_link.h"
#include "window/qt/web_page.h"

namespace pricelet {
namespace {

using namespace std::chrono_literals;

constexpr const char* kMarketPath = "/software/pricelet/market.php";

// A market page whose second calculator box is made by its own script, with
// the script's default amount: the held markup does not have it.
constexpr const char* kMarketPage = R"(<!DOCTYPE html>
<html><body>
<input type="hidden" id="ini_index" value="test_market">
<span id="last_currency"></span>
<input type="text" id="served_box" value="1">
<div id="boxes"></div>
<div id="news"></div>
<script>
var box = document.createElement('input');
box.type = 'text';
box.id = 'script_box';
box.value = '10';
document.getElementById('boxes').appendChild(box);
</script>
</body></html>)";

// Long enough for a page to load on a busy machine; a test that passes never waits it.
constexpr int kWaitMs = 30000;

class PageSwitching : public ::testing::Test {
  protected:
    PageSwitching() {
        server.Serve(kMarketPath, kMarketPage);
        deferred.SetHoldAfter(200ms);
        QObject::connect(&deferred, &PageSignals::documentComplete, [this](const QString& url) {
            ++completions;
            lastCompleted = url.toStdString();
        });
        QObject::connect(&deferred, &DeferredWebPage::restored, [this] { ++restores; });
    }

    WebPage* MakeEngine() {
        profile = std::make_unique<QWebEngineProfile>();
        page = std::make_unique<NavigatingPage>(profile.get(), nullptr);
        QObject::connect(page.get(), &QWebEnginePage::loadFinished,
                         [this](bool ok) { (ok ? loads : failedLoads)++; });
        link = std::make_unique<LocalEngineLink>(page.get());
        engine = std::make_unique<WebPage>(link.get(), QUrl("about:blank"));
        return engine.get();
    }

    static bool WaitFor(const std::function<bool()>& condition, int ms = kWaitMs) {
        return QTest::qWaitFor(condition, ms);
    }

    // A start at login: the market page held, never shown.
    void StartHeld() {
        deferred.Navigate(MarketUrl());
        ASSERT_TRUE(WaitFor([this] { return completions == 1; }));
        ASSERT_EQ(lastCompleted, MarketUrl());
        ASSERT_EQ(page, nullptr) << "no engine while only held";
    }
    void ShowAndWaitForRestore() {
        const int before = restores;
        deferred.ShowInEngine();
        ASSERT_TRUE(WaitFor([&] { return restores > before; })) << "the page did not come back";
    }
    void HideAndWaitForDiscard() {
        deferred.WindowHidden();
        ASSERT_TRUE(WaitFor([this] { return Discarded(); })) << "the hidden page was kept";
    }
    bool Discarded() const {
        return page != nullptr &&
               page->lifecycleState() == QWebEnginePage::LifecycleState::Discarded;
    }

    // What the engine's document shows, as a JSON text.
    std::string Shown(const std::string& expression) {
        std::string result = "<no answer>";
        bool answered = false;
        page->runJavaScript(QString::fromStdString(expression), [&](const QVariant& value) {
            result = QJsonDocument::fromVariant(QVariantList{value})
                         .toJson(QJsonDocument::Compact)
                         .toStdString();
            answered = true;
        });
        WaitFor([&] { return answered; }, 5000);
        return result;
    }
    // The program's writes reach the document once the handler that made them
    // has returned: what it shows is waited for, a little while.
    std::string Showing(const std::string& expression, const std::string& expected) {
        std::string now = Shown(expression);
        for (int i = 0; i < 50 && now != expected; ++i) {
            QTest::qWait(100);
            now = Shown(expression);
        }
        return now;
    }
    std::string ShownValue(const std::string& id, const std::string& expected) {
        return Showing(
            "(function(e){return e ? e.value : null;})(document.getElementById('" + id + "'))",
            expected);
    }
    std::string ShownText(const std::string& id, const std::string& expected) {
        return Showing("document.getElementById('" + id + "').textContent", expected);
    }
    // The user types into a box of the shown page.
    void Type(const std::string& id, const std::string& text) {
        Shown("(function(e){e.value='" + text +
              "';e.dispatchEvent(new Event('input',{bubbles:true}));return 1;})"
              "(document.getElementById('" +
              id + "'))");
        ASSERT_TRUE(WaitFor([&] {
            std::string value;
            return deferred.GetInputValue(id, value) && value == text;
        }));
    }
    std::string Read(const std::string& id) const {
        std::string value = "<none>";
        deferred.GetInputValue(id, value);
        return value;
    }
    std::string MarketUrl() const { return server.Url(kMarketPath); }

    testing::PageServer server;
    CurlHttpClient http;
    std::unique_ptr<QWebEngineProfile> profile;
    std::unique_ptr<NavigatingPage> page;
    std::unique_ptr<LocalEngineLink> link;
    std::unique_ptr<WebPage> engine;
    DeferredWebPage deferred{[this] { return MakeEngine(); }, http};
    int completions = 0;
    int restores = 0;
    int loads = 0;
    int failedLoads = 0;
    std::string lastCompleted;
};

// The program writes the user's amount from the settings file while the page is
// held; the box it belongs in is made by the page's script only once shown.
TEST_F(PageSwitching, AScriptMadeBoxGetsTheAmountWrittenWhileHeld) {
    StartHeld();
    deferred.SetInputValue("script_box", "300");
    deferred.SetElementText("last_currency", "123.45");
    EXPECT_EQ(Read("script_box"), "<none>") << "no such box in the held markup";

    ShowAndWaitForRestore();
    EXPECT_EQ(ShownValue("script_box", R"(["300"])"), R"(["300"])");
    EXPECT_EQ(ShownText("last_currency", R"(["123.45"])"), R"(["123.45"])");
    EXPECT_EQ(Read("script_box"), "300");

    // Typed into, discarded and shown again, the box keeps what the user typed.
    Type("script_box", "555");
    HideAndWaitForDiscard();
    EXPECT_EQ(Read("script_box"), "555") << "read while held again";
    ShowAndWaitForRestore();
    EXPECT_EQ(ShownValue("script_box", R"(["555"])"), R"(["555"])");
    EXPECT_EQ(completions, 1) << "shown and restored, the page completed only once";
}

// The window appears fitted to the page it shows: when the held page comes back,
// the size the program reads is that of the page with the writes made while it
// was held, not of the markup the engine loaded before them.
TEST_F(PageSwitching, TheRestoredPageIsMeasuredWithTheWritesMadeWhileHeld) {
    StartHeld();
    deferred.SetElementHtml("news", R"(<div style="height:400px;width:900px">news</div>)");
    int heightAtRestore = 0;
    int widthAtRestore = 0;
    QObject::connect(&deferred, &DeferredWebPage::restored, [&] {
        heightAtRestore = deferred.ScrollHeight();
        widthAtRestore = deferred.ScrollWidth();
    });
    ShowAndWaitForRestore();
    EXPECT_GE(heightAtRestore, 400);
    EXPECT_GE(widthAtRestore, 900);
    EXPECT_EQ(Shown("Math.ceil(document.documentElement.getBoundingClientRect().height)"),
              "[" + std::to_string(heightAtRestore) + "]");
}

struct OutageCase {
    const char* label;
    bool discardedFirst;  // shown, then hidden long enough to be discarded
};

class PageSwitchingOutage : public PageSwitching,
                            public ::testing::WithParamInterface<OutageCase> {};

// The vendor does not answer just as the window comes back: the program keeps
// its market page (a close then hides, the price stays readable), and the page
// is shown again with the program's writes once the server is back.
TEST_P(PageSwitchingOutage, AShowTheVendorDoesNotAnswerKeepsTheMarketPage) {
    StartHeld();
    if (GetParam().discardedFirst) {
        ShowAndWaitForRestore();
        HideAndWaitForDiscard();
    }
    deferred.SetElementText("last_currency", "123.45");
    server.Stop();
    const int failedBefore = failedLoads;
    deferred.ShowInEngine();
    ASSERT_TRUE(WaitFor([&] { return failedLoads > failedBefore; }));
    // Tried again a while later, still without an answer.
    ASSERT_TRUE(WaitFor([&] { return failedLoads > failedBefore + 1; }));
    EXPECT_EQ(deferred.CurrentUrl(), MarketUrl());
    EXPECT_EQ(Read("served_box"), "1");
    EXPECT_EQ(completions, 1) << "no error page reached the program, last: " << lastCompleted;

    const int restoresBefore = restores;
    server.Start();
    ASSERT_TRUE(WaitFor([&] { return restores > restoresBefore; }))
        << "the page did not come back with the server";
    EXPECT_EQ(deferred.CurrentUrl(), MarketUrl());
    EXPECT_EQ(ShownText("last_currency", R"(["123.45"])"), R"(["123.45"])");
    EXPECT_EQ(ShownValue("served_box", R"(["1"])"), R"(["1"])");
    EXPECT_EQ(completions, 1);
}

INSTANTIATE_TEST_SUITE_P(Transitions, PageSwitchingOutage,
                         ::testing::Values(OutageCase{"first show", false},
                                           OutageCase{"show after a discard", true}),
                         [](const auto& info) {
                             return std::string(info.param.discardedFirst ? "AfterDiscard"
                                                                          : "FirstShow");
                         });

// Hidden again before the page came back: it is discarded all the same, and
// shown later it comes back as any held page does.
TEST_F(PageSwitching, APageHiddenDuringItsRestoreIsStillDiscarded) {
    StartHeld();
    deferred.SetInputValue("served_box", "42");
    deferred.ShowInEngine();
    deferred.WindowHidden();
    ASSERT_TRUE(WaitFor([this] { return Discarded(); })) << "the hidden page was kept";
    ShowAndWaitForRestore();
    EXPECT_EQ(ShownValue("served_box", R"(["42"])"), R"(["42"])");
    EXPECT_EQ(completions, 1);
}

// Hidden while the vendor is away: the page is discarded and no longer asked
// for; shown again once the vendor is back, it comes back at once.
TEST_F(PageSwitching, APageHiddenDuringAnOutageStopsAskingAndComesBackWhenShown) {
    StartHeld();
    server.Stop();
    deferred.ShowInEngine();
    ASSERT_TRUE(WaitFor([this] { return failedLoads > 0; }));
    deferred.WindowHidden();
    ASSERT_TRUE(WaitFor([this] { return Discarded(); })) << "the hidden page was kept";
    server.Start();
    const int asked = server.Requests(kMarketPath);
    QTest::qWait(5000);
    EXPECT_EQ(server.Requests(kMarketPath), asked) << "a discarded page was asked for";
    ShowAndWaitForRestore();
    EXPECT_EQ(deferred.CurrentUrl(), MarketUrl());
    EXPECT_EQ(completions, 1);
}

}  // namespace
}  // namespace pricelet
