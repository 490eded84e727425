// The floor that Qt's web engine costs a tray utility: a tray icon and a web view
// loading one page, nothing else. bench/footprint runs it beside the program and
// compares the two.
//
//   footprint_reference URL [--show] [--tick] [--lifecycle frozen|discarded]
//
// The window stays hidden, as the program keeps it at a start at login; with
// --show it appears while the page loads and hides once it has loaded. --tick
// adds a one-second timer that does nothing, to tell what waking up once a
// second costs on its own. --lifecycle puts the hidden page into that state a
// second after it has loaded, to tell what the web engine gives back. When the
// page has loaded, the tray icon appears and one line goes to standard output:
// "loaded <ok> <wall-clock seconds>". With PRICELET_START_TIMELINE naming a file,
// it appends the phases of its start there as the program does ("phase
// wall-clock-seconds main-thread-CPU-seconds").
#include <time.h>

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
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

double EpochSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Each phase once, flushed at once: the benchmark reads the file while this runs.
class Timeline {
  public:
    explicit Timeline(const char* path)
        : file(path != nullptr && *path != '\0' ? std::fopen(path, "a") : nullptr) {}
    ~Timeline() {
        if (file != nullptr) {
            std::fclose(file);
        }
    }
    Timeline(const Timeline&) = delete;
    Timeline& operator=(const Timeline&) = delete;
    void Note(const char* phase) {
        if (file != nullptr) {
            timespec work{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &work);
            std::fprintf(
                file, "%s %.6f %.6f\n", phase, EpochSeconds(),
                static_cast<double>(work.tv_sec) + static_cast<double>(work.tv_nsec) / 1e9);
            std::fflush(file);
        }
    }

  private:
    std::FILE* file;
};

}  // namespace

int main(int argc, char* argv[]) {
    Timeline timeline(std::getenv("PRICELET_START_TIMELINE"));
    timeline.Note("main entered");
    if (argc < 2 || argv[1][0] == '-') {
        std::fputs(
            "usage: footprint_reference URL [--show] [--tick] [--lifecycle frozen|discarded]\n",
            stderr);
        return 2;
    }
    const QUrl url(QString::fromLocal8Bit(argv[1]));
    bool show = false;
    bool tick = false;
    std::optional<QWebEnginePage::LifecycleState> lifecycle;
    for (int i = 2; i < argc; ++i) {
        show = show || std::strcmp(argv[i], "--show") == 0;
        tick = tick || std::strcmp(argv[i], "--tick") == 0;
        if (std::strcmp(argv[i], "--lifecycle") == 0 && i + 1 < argc) {
            ++i;
            if (std::strcmp(argv[i], "frozen") == 0) {
                lifecycle = QWebEnginePage::LifecycleState::Frozen;
            } else if (std::strcmp(argv[i], "discarded") == 0) {
                lifecycle = QWebEnginePage::LifecycleState::Discarded;
            }
        }
    }

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    timeline.Note("Qt application");

    QPixmap picture(16, 16);
    picture.fill(QColor(0x1e, 0x88, 0xe5));
    QSystemTrayIcon tray{QIcon(picture)};
    tray.setToolTip(QStringLiteral("footprint reference"));

    // Kept off disk, as the program keeps its own.
    QWebEngineProfile profile;
    timeline.Note("web engine profile");
    QWebEngineView view;
    auto* page = new QWebEnginePage(&profile, &view);
    view.setPage(page);
    view.resize(480, 320);
    timeline.Note("web engine created");
    QObject::connect(page, &QWebEnginePage::loadStarted, &view,
                     [&timeline] { timeline.Note("load started"); });

    bool reported = false;
    QObject::connect(page, &QWebEnginePage::loadFinished, &view, [&](bool ok) {
        if (reported) {
            return;
        }
        reported = true;
        timeline.Note("load end");
        view.hide();
        tray.show();
        std::printf("loaded %d %.6f\n", ok ? 1 : 0, EpochSeconds());
        std::fflush(stdout);
        if (lifecycle) {
            QTimer::singleShot(1000, page, [page, &lifecycle] {
                page->setLifecycleState(*lifecycle);
                std::printf("lifecycle %d\n", static_cast<int>(page->lifecycleState()));
                std::fflush(stdout);
            });
        }
    });
    QTimer idleTick;
    if (tick) {
        QObject::connect(&idleTick, &QTimer::timeout, &view, [] {});
        idleTick.start(1000);
    }
    page->load(url);
    timeline.Note("navigation asked");
    if (show) {
        view.show();
    }
    return QApplication::exec();
}
