// Renders a page of a running feed with the web engine the program uses and
// saves it as PNG, so that a person can look at what the program will show.
//   feed_page_screenshot URL OUT.png [--fill]
// --fill writes sample figures into the cells the program fills, as the
// program would after its first update.
#include <QApplication>
#include <QTimer>
#include <QWebEngineView>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s URL OUT.png [--fill]\n", argv[0]);
        return 2;
    }
    const QUrl url(QString::fromUtf8(argv[1]));
    const QString out = QString::fromUtf8(argv[2]);
    const bool fill = argc > 3 && QString::fromUtf8(argv[3]) == "--fill";
    QApplication app(argc, argv);
    QWebEngineView view;
    view.resize(560, 520);
    view.show();
    int status = 1;
    QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool ok) {
        if (!ok) {
            std::fprintf(stderr, "page did not load\n");
            app.exit(1);
            return;
        }
        if (fill) {
            view.page()->runJavaScript(QStringLiteral(R"(
                function put(id, text) { var e = document.getElementById(id); if (e) e.innerText = text; }
                put('last_currency', '98,981.02');
                put('last_home_currency', '14,845,153.00');
                document.getElementById('update_date').innerHTML = '2026/12/16<br />18:50.58';
                ['currencybtc_btc1','currencybtc_btc2','currencybtc_btc3','currencybtc_btc4','currencybtc_btc5']
                    .forEach(function (id, i) { put(id, (([10,50,100,500,1000])[i] / 98981.02).toFixed(6)); });
                put('currencybtc_exchange_btc', (100 / 98981.02).toFixed(6));
            )"));
        }
        // Give the chart script time to fetch its history and draw.
        QTimer::singleShot(3000, [&] {
            status = view.grab().save(out) ? 0 : 1;
            app.exit(status);
        });
    });
    QTimer::singleShot(30000, [&] { app.exit(3); });
    view.load(url);
    return app.exec();
}
