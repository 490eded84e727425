// Loads a market page of a running feed in the web engine the program uses,
// then reports what the page's own scripts made of it: the ids jQuery UI gave
// the tab handles, whether the chart was drawn, whether a tab click switches
// panels. Optionally saves a screenshot for a person to look at.
//   feed_page_in_web_engine URL [--check] [--fill] [--screenshot OUT.png]
// --check: exit 1 unless the page works as the program needs it.
// --fill:  write sample figures into the cells the program fills, as the
//          program does after its first update (for the screenshot only).
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWebEngineView>
#include <cstdio>

#include "market/page_ids.h"

namespace {

const char* const kInspect = R"(JSON.stringify((function () {
    var r = {};
    var tabs = document.querySelectorAll('#tabs > ul > li > a');
    r.tabIds = Array.prototype.map.call(tabs, function (a) { return a.id; });
    r.chartCanvases = document.querySelectorAll('#price_chart canvas.jqplot-series-canvas').length;
    r.allLinksReturnFalse = Array.prototype.every.call(document.querySelectorAll('a'),
        function (a) { return a.getAttribute('onclick') === 'return false;'; });
    r.priceCellEmpty = document.getElementById('last_currency').innerText === '';
    r.font = getComputedStyle(document.body).fontFamily;
    if (tabs.length > 1) {
        var active = $('#tabs').tabs('option', 'active');
        tabs[1].click();
        r.secondTabShown = $('#' + tabs[1].getAttribute('href').substring(1)).is(':visible');
        $('#tabs').tabs('option', 'active', active);
    }
    return r;
})()))";

const char* const kFill = R"(
    function put(id, text) { var e = document.getElementById(id); if (e) { e.innerText = text; } }
    put('last_currency', '98,981.02');
    put('last_home_currency', '14,845,153.00');
    document.getElementById('update_date').innerHTML = '2026/12/16<br />18:50.58';
)";

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s URL [--check] [--fill] [--screenshot OUT.png]\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QUrl url(args.at(1));
    const bool check = args.contains("--check");
    const bool fill = args.contains("--fill");
    const int shotAt = args.indexOf("--screenshot");
    const QString screenshot = shotAt > 0 && shotAt + 1 < args.size() ? args.at(shotAt + 1) : "";

    QWebEngineView view;
    view.resize(560, 460);
    view.show();
    QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool ok) {
        if (!ok) {
            std::fprintf(stderr, "the page did not load\n");
            app.exit(1);
            return;
        }
        // Give the chart script time to fetch its history and draw.
        QTimer::singleShot(3000, [&] {
            view.page()->runJavaScript(kInspect, [&](const QVariant& result) {
                const QByteArray json = result.toString().toUtf8();
                std::printf("%s\n", json.constData());
                const QJsonObject r = QJsonDocument::fromJson(json).object();
                bool good = r.value("chartCanvases").toInt() > 0 &&
                            r.value("allLinksReturnFalse").toBool() &&
                            r.value("priceCellEmpty").toBool() &&
                            r.value("secondTabShown").toBool();
                const auto ids = r.value("tabIds").toArray();
                good = good && ids.size() >= 3;
                for (const auto& id : ids) {
                    good =
                        good &&
                        id.toString().startsWith(QLatin1String(
                            pricelet::page_ids::kTabHandlePrefix.data(),
                            static_cast<qsizetype>(pricelet::page_ids::kTabHandlePrefix.size())));
                }
                if (fill) {
                    view.page()->runJavaScript(kFill);
                }
                QTimer::singleShot(300, [&, good] {
                    if (!screenshot.isEmpty() && !view.grab().save(screenshot)) {
                        std::fprintf(stderr, "cannot save %s\n", qPrintable(screenshot));
                        app.exit(1);
                        return;
                    }
                    app.exit(check && !good ? 1 : 0);
                });
            });
        });
    });
    QTimer::singleShot(60000, [&] {
        std::fprintf(stderr, "timed out\n");
        app.exit(3);
    });
    view.load(url);
    return app.exec();
}
