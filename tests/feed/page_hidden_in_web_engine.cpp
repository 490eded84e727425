// A market page in a window that is hidden and shown again, as the program keeps
// it all day: while hidden the page fetches nothing, and once shown it brings its
// chart and quote age up to date at once and goes on refreshing them. The page's
// periods (15 s and 60 s) are shortened tenfold for the test by a script
// that runs before the page's own.
//   feed_page_hidden_in_web_engine URL
// Exits 1 with the failed expectation on standard error.
#include <QApplication>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <cstdio>
#include <functional>

namespace {

class RequestCounter final : public QWebEngineUrlRequestInterceptor {
  public:
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeXhr) {
            ++fetches;
        }
    }
    int fetches = 0;
};

const char* const kFastTimers = R"(
    (function () {
        var original = window.setInterval;
        window.setInterval = function (work, periodMs) {
            return original.call(window, work, Math.max(10, Math.floor(periodMs / 10)));
        };
    })();
)";

constexpr int kSettleMs = 1500;
constexpr int kHiddenMs = 2000;
// Longer than the shortened quote-age period (1.5 s), and the check at showing
// shorter than it, so that only a refresh made at once counts there.
constexpr int kShownMs = 1800;
constexpr int kAtShowMs = 500;

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s URL\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    QWebEngineProfile profile;
    RequestCounter counter;
    profile.setUrlRequestInterceptor(&counter);
    auto* page = new QWebEnginePage(&profile);
    QWebEngineScript fast;
    fast.setSourceCode(QString::fromLatin1(kFastTimers));
    fast.setInjectionPoint(QWebEngineScript::DocumentCreation);
    fast.setWorldId(QWebEngineScript::MainWorld);
    page->scripts().insert(fast);
    QWebEngineView view;
    view.setPage(page);
    page->setParent(&view);
    view.resize(560, 460);
    view.show();

    int status = 0;
    const auto expect = [&](bool good, const char* what, int seen) {
        std::printf("%s: %s (%d fetches)\n", good ? "ok" : "FAILED", what, seen);
        if (!good) {
            status = 1;
        }
    };
    const auto later = [](int ms, std::function<void()> then) {
        QTimer::singleShot(ms, std::move(then));
    };

    bool loaded = false;
    QObject::connect(page, &QWebEnginePage::loadFinished, [&](bool ok) {
        if (loaded) {
            return;
        }
        loaded = true;
        if (!ok) {
            std::fprintf(stderr, "the page did not load\n");
            app.exit(1);
            return;
        }
        later(kSettleMs, [&] {
            expect(counter.fetches >= 2, "the shown page fetches its figures", counter.fetches);
            view.hide();
            later(300, [&] {
                page->runJavaScript(
                    QStringLiteral("document.visibilityState"), [&](const QVariant& state) {
                        if (state.toString() != QStringLiteral("hidden")) {
                            std::fprintf(stderr, "the hidden window's page is %s, not hidden\n",
                                         qPrintable(state.toString()));
                            app.exit(1);
                            return;
                        }
                        const int before = counter.fetches;
                        later(kHiddenMs, [&, before] {
                            const int hiddenFetches = counter.fetches - before;
                            expect(hiddenFetches == 0, "the hidden page fetches nothing",
                                   hiddenFetches);
                            const int beforeShow = counter.fetches;
                            view.show();
                            later(kAtShowMs, [&, beforeShow] {
                                const int atShow = counter.fetches - beforeShow;
                                expect(atShow >= 2,
                                       "shown again, chart and quote age are fetched at once",
                                       atShow);
                                const int afterShow = counter.fetches;
                                later(kShownMs, [&, afterShow] {
                                    const int onward = counter.fetches - afterShow;
                                    expect(onward >= 1, "and refreshed again while shown", onward);
                                    app.exit(status);
                                });
                            });
                        });
                    });
            });
        });
    });
    QTimer::singleShot(60000, [&] {
        std::fprintf(stderr, "timed out\n");
        app.exit(3);
    });
    page->load(QUrl(QString::fromLocal8Bit(argv[1])));
    return app.exec();
}
