#include "window/qt/remote_window.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <cstdio>

#include "window/main_dialog.h"
#include "window/qt/window_link.h"

namespace pricelet {

namespace protocol = window_protocol;

namespace {
// The longest a click on the tray waits for its page before the window appears.
constexpr int kPendingShowMs = 3000;
// The message boxes' caption.
const QString kCaption = QStringLiteral("Pricelet");

QRect RectFrom(const protocol::Rectangle& rect) {
    return {rect.left, rect.top, rect.width, rect.height};
}
}  // namespace

RemoteWindow::RemoteWindow(WindowLink& link) : link(link) {
    pendingShow.setSingleShot(true);
    pendingShow.setInterval(kPendingShowMs);
    connect(&pendingShow, &QTimer::timeout, this, &RemoteWindow::PageReady);
    connect(&timer, &DueTimer::timeout, this, [this] {
        if (dialog != nullptr && !ending) {
            dialog->OnTimer();
            WakeWhenDue();
        }
    });
    connect(&link, &WindowLink::received, this, &RemoteWindow::OnMessage);
    connect(&link, &WindowLink::started, this, &RemoteWindow::OnStarted);
    connect(&link, &WindowLink::ended, this, &RemoteWindow::OnEnded);
}

void RemoteWindow::StartTimer() {
    timerStarted = true;
    WakeWhenDue();
}

void RemoteWindow::StopTimer() {
    timerStarted = false;
    timer.Stop();
}

void RemoteWindow::DueTimeChanged() {
    WakeWhenDue();
}

void RemoteWindow::WakeWhenDue() {
    // Asleep between jobs: a program that spends the day in the notification
    // area wakes for its work, not every second.
    if (timerStarted && dialog != nullptr && !ending) {
        timer.Start(dialog->MsUntilDue());
    }
}

bool RemoteWindow::IsVisible() const {
    return view && view->visible && !view->minimized && view->exposed;
}

void RemoteWindow::Show() {
    if (!link.Running() && !link.Start()) {
        emit windowProgramMissing();
        return;
    }
    if (shown) {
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

void RemoteWindow::PageReady() {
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

void RemoteWindow::Appear() {
    shown = true;
    link.Send(protocol::Show{});
}

void RemoteWindow::Hide() {
    showPending = false;
    pendingShow.stop();
    frontWhenShown = false;
    shown = false;
    link.Send(protocol::Hide{});
    if (afterHide) {
        afterHide();
    }
}

void RemoteWindow::BringToFront() {
    if (showPending) {
        frontWhenShown = true;
        return;
    }
    link.Send(protocol::Front{});
}

void RemoteWindow::EndProgram() {
    if (ending) {
        return;
    }
    ending = true;
    StopTimer();
    if (dialog != nullptr) {
        dialog->OnDestroy();
    }
    shown = false;
    link.Stop();
    // Leaves the event loop once the current event has been handled; the caller
    // may be deep inside a page callback.
    QCoreApplication::exit(0);
}

void RemoteWindow::SetFrame(const Rect& frame) {
    // The frame's share is whatever the window manager adds around the client.
    int extraWidth = 0;
    int extraHeight = 0;
    if (view && view->frame.isValid()) {
        extraWidth = view->frame.width() - view->client.width();
        extraHeight = view->frame.height() - view->client.height();
    }
    protocol::Placement place;
    place.width = frame.Width() - extraWidth;
    place.height = frame.Height() - extraHeight;
    // Until the desktop has put the window on screen, its frame is its client
    // at wherever it was made: moved there, the client would stand where the
    // title bar belongs. It keeps the place it was given or the desktop gives.
    if (view && view->exposed) {
        place.position = protocol::Placement::Position{frame.left, frame.top};
    }
    link.Send(protocol::Place{place});
}

void RemoteWindow::ShowMessage(const std::string& text) {
    QMessageBox::information(nullptr, kCaption, QString::fromStdString(text), QMessageBox::Ok);
}

bool RemoteWindow::AskYesNo(const std::string& question) {
    return QMessageBox::question(nullptr, kCaption, QString::fromStdString(question),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void RemoteWindow::OnMessage(const protocol::ToProgram& message) {
    std::visit(protocol::Handlers{
                   [this](const protocol::State& state) {
                       WindowView told;
                       told.visible = state.visible;
                       told.minimized = state.minimized;
                       told.exposed = state.exposed;
                       told.frame = RectFrom(state.frame);
                       told.client = RectFrom(state.client);
                       if (state.screen) {
                           told.screen = RectFrom(state.screen->screen);
                           told.workArea = RectFrom(state.screen->workArea);
                           told.screenName = QString::fromStdString(state.screen->name);
                           told.dpiX = state.screen->dpiX;
                           told.dpiY = state.screen->dpiY;
                       }
                       view = told;
                   },
                   [this](const protocol::Close&) {
                       // The title-bar button or Alt+F4: the dialog decides between
                       // hiding and ending.
                       if (dialog != nullptr && !ending) {
                           dialog->OnUserClose();
                       }
                   },
                   [this](const protocol::Foreign& foreign) {
                       emit foreignListener(foreign.port, QString::fromStdString(foreign.address),
                                            foreign.uid);
                   },
                   [this](const protocol::Mismatch& mismatch) {
                       // The file was changed in place under the running program: the
                       // window it would show is another build's.
                       std::fprintf(stderr,
                                    "pricelet: the window program is version %d, build %s; this "
                                    "program speaks %d, build %s\n",
                                    mismatch.version, mismatch.build.c_str(), protocol::kVersion,
                                    std::string(protocol::BuildIdentity()).c_str());
                       link.Stop();
                       emit windowProgramReplaced();
                   },
                   // The page's business (RemoteEngineLink).
                   [](const protocol::Navigation&) {},
                   [](const protocol::Loaded&) {},
                   [](const protocol::Report&) {},
               },
               message);
}

void RemoteWindow::OnStarted() {
    // A new window stands where the last one was, as the user left it, and
    // shows nothing yet.
    protocol::Begin begin{protocol::kVersion, std::string(protocol::BuildIdentity()), {}};
    if (view && view->frame.isValid()) {
        begin.place = protocol::Placement{
            view->client.width(), view->client.height(),
            protocol::Placement::Position{view->client.left(), view->client.top()}, true};
    }
    link.Send(begin);
}

void RemoteWindow::OnEnded() {
    if (view) {
        view->visible = false;
        view->exposed = false;
    }
    shown = false;
    showPending = false;
    pendingShow.stop();
    frontWhenShown = false;
}

}  // namespace pricelet
