// The floor that Qt's web engine costs a tray utility: a tray icon and a web view
// loading one page, nothing else. bench/footprint runs it beside the program and
// compares the two.
//
//   footprint_reference URL [--show] [--tick]
//
// The window stays hidden, as the program keeps it at a start at login; with
// --show it appears while the page loads and hides once it has loaded. --tick
// adds a one-second timer that does nothing, to tell what waking up once a
// second costs on its own. When the
// page has loaded, the tray icon appears and one line goes to standard output:
// "loaded <ok> <wall-clock seconds>".
#include <QApplication>
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <chrono>
#include <cstdio>
#include <cstring>

int main(int argc, char* argv[]) {
    if (argc < 2 || argv[1][0] == '-') {
        std::fputs("usage: footprint_reference URL [--show] [--tick]\n", stderr);
        return 2;
    }
    const QUrl url(QString::fromLocal8Bit(argv[1]));
    bool show = false;
    bool tick = false;
    for (int i = 2; i < argc; ++i) {
        show = show || std::strcmp(argv[i], "--show") == 0;
        tick = tick || std::strcmp(argv[i], "--tick") == 0;
    }

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    QPixmap picture(16, 16);
    picture.fill(QColor(0x1e, 0x88, 0xe5));
    QSystemTrayIcon tray{QIcon(picture)};
    tray.setToolTip(QStringLiteral("footprint reference"));

    // Kept off disk, as the program keeps its own.
    QWebEngineProfile profile;
    QWebEngineView view;
    auto* page = new QWebEnginePage(&profile, &view);
    view.setPage(page);
    view.resize(480, 320);

    bool reported = false;
    QObject::connect(page, &QWebEnginePage::loadFinished, &view, [&](bool ok) {
        if (reported) {
            return;
        }
        reported = true;
        view.hide();
        tray.show();
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        std::printf("loaded %d %.6f\n", ok ? 1 : 0, std::chrono::duration<double>(now).count());
        std::fflush(stdout);
    });
    QTimer idleTick;
    if (tick) {
        QObject::connect(&idleTick, &QTimer::timeout, &view, [] {});
        idleTick.start(1000);
    }
    page->load(url);
    if (show) {
        view.show();
    }
    return QApplication::exec();
}
