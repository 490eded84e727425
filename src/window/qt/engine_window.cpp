#include "window/qt/engine_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QWheelEvent>

#include "window/qt/icon_library.h"
#include "window/qt/window_activation.h"
#include "window/tray_backend.h"

namespace pricelet {

namespace {
bool IsInside(const QObject* object, const QWidget* window) {
    for (; object != nullptr; object = object->parent()) {
        if (object == window) {
            return true;
        }
    }
    return false;
}
}  // namespace

EngineWindow::EngineWindow() {
    // A fixed dialog: a caption and a close button, no minimise or maximise. Its
    // size is fixed too (the program sizes it to its page).
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Pricelet"));
    setWindowIcon(LoadIcon(kIconApp));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setFixedSize(480, 320);
    // The web view creates its input widgets as it pleases, so the filter watches
    // the whole application and picks out events inside this window.
    qApp->installEventFilter(this);
}

void EngineWindow::ShowPage(QWebEnginePage* page) {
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

void EngineWindow::BringToFront() {
    raise();
    activateWindow();
    // A window the window manager has taken away (minimised, or hidden to show
    // the desktop) comes back, where it was, only when the manager is asked.
    RequestActivation(*this);
}

void EngineWindow::closeEvent(QCloseEvent* event) {
    if (closing) {
        event->accept();
        return;
    }
    event->ignore();
    emit closeAsked();
}

void EngineWindow::keyPressEvent(QKeyEvent* event) {
    // Neither Escape nor Enter closes the window.
    event->accept();
}

bool EngineWindow::eventFilter(QObject* watched, QEvent* event) {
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
