#include "window/qt/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QWheelEvent>
#include <QWindow>

#include "window/main_dialog.h"
#include "window/qt/icon_library.h"
#include "window/qt/local_engine_link.h"
#include "window/qt/window_activation.h"

namespace pricelet {

namespace {
constexpr int kTickMs = 1000;
// The longest a click on the tray waits for its page before the window appears.
constexpr int kPendingShowMs = 3000;
// The window's and the message boxes' caption.
const QString kCaption = QStringLiteral("Pricelet");

bool IsInside(const QObject* object, const QWidget* window) {
    for (; object != nullptr; object = object->parent()) {
        if (object == window) {
            return true;
        }
    }
    return false;
}
}  // namespace

MainWindow::MainWindow() {
    // A fixed dialog: a caption and a close button, no minimise or maximise. Its
    // size is fixed too (the program sizes it to its page).
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(kCaption);
    setWindowIcon(LoadIcon(kIconApp));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setFixedSize(480, 320);

    pendingShow.setSingleShot(true);
    pendingShow.setInterval(kPendingShowMs);
    connect(&pendingShow, &QTimer::timeout, this, &MainWindow::PageReady);
    timer.setInterval(kTickMs);
    connect(&timer, &QTimer::timeout, this, [this] {
        if (dialog != nullptr && !ending) {
            dialog->OnTimer();
        }
    });
    // The web view creates its input widgets as it pleases, so the filter watches
    // the whole application and picks out events inside this window.
    qApp->installEventFilter(this);
}

void MainWindow::ShowPage(NavigatingPage* page) {
    if (view == nullptr) {
        view = new QWebEngineView(this);
        view->setContextMenuPolicy(Qt::NoContextMenu);
        layout()->addWidget(view);
        // A page loaded before the window first appears is laid out, and
        // measured, at the window's size, not at a new widget's default one.
        layout()->activate();
    }
    view->setPage(page);
    view->setZoomFactor(1.0);
}

bool MainWindow::IsVisible() const {
    const QWindow* handle = windowHandle();
    return isVisible() && !isMinimized() && handle != nullptr && handle->isExposed();
}

void MainWindow::Show() {
    if (isVisible()) {
        Appear();
        return;
    }
    if (showPending) {
        return;
    }
    if (beforeShow && !beforeShow()) {
        // Shown now, the window would show an empty page at its first size, with
        // scroll bars, until the page arrives.
        showPending = true;
        pendingShow.start();
        return;
    }
    if (dialog != nullptr) {
        // Sized to its page before it appears: the page cannot be measured in a
        // window that is not shown, so this fit is forced.
        dialog->OnShowWindow();
    }
    Appear();
}

void MainWindow::PageReady() {
    if (!showPending) {
        return;
    }
    showPending = false;
    pendingShow.stop();
    if (ending) {
        return;
    }
    if (dialog != nullptr) {
        dialog->OnShowWindow();
    }
    Appear();
    if (frontWhenShown) {
        frontWhenShown = false;
        BringToFront();
    }
}

void MainWindow::Appear() {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
}

void MainWindow::Hide() {
    showPending = false;
    pendingShow.stop();
    frontWhenShown = false;
    hide();
    if (afterHide) {
        afterHide();
    }
}

void MainWindow::BringToFront() {
    if (showPending) {
        frontWhenShown = true;
        return;
    }
    raise();
    activateWindow();
    // A window the window manager has taken away (minimised, or hidden to show
    // the desktop) comes back, where it was, only when the manager is asked.
    RequestActivation(*this);
}

void MainWindow::EndProgram() {
    if (ending) {
        return;
    }
    ending = true;
    timer.stop();
    if (dialog != nullptr) {
        dialog->OnDestroy();
    }
    hide();
    // Leaves the event loop once the current event has been handled; the caller
    // may be deep inside a page callback.
    QCoreApplication::exit(0);
}

void MainWindow::ShowMessage(const std::string& text) {
    QMessageBox::information(nullptr, kCaption, QString::fromStdString(text), QMessageBox::Ok);
}

bool MainWindow::AskYesNo(const std::string& question) {
    return QMessageBox::question(nullptr, kCaption, QString::fromStdString(question),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (ending) {
        event->accept();
        return;
    }
    // The title-bar button or Alt+F4: the dialog decides between hiding and ending.
    event->ignore();
    if (dialog != nullptr) {
        dialog->OnUserClose();
    }
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    // Neither Escape nor Enter closes the window.
    event->accept();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if ((mouse->button() == Qt::RightButton) && IsInside(watched, this)) {
                return true;
            }
            break;
        }
        case QEvent::ContextMenu:
            if (IsInside(watched, this)) {
                return true;
            }
            break;
        case QEvent::Wheel: {
            const auto* wheel = static_cast<QWheelEvent*>(event);
            if ((wheel->modifiers() & Qt::ControlModifier) && IsInside(watched, this)) {
                return true;
            }
            break;
        }
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace pricelet
