#include "window/qt/remote_window.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QMessageBox>

#include "window/main_dialog.h"
#include "window/qt/window_link.h"
#include "window/qt/window_messages.h"

namespace pricelet {

namespace messages = window_messages;

namespace {
// The longest a click on the tray waits for its page before the window appears.
constexpr int kPendingShowMs = 3000;
// The message boxes' caption.
const QString kCaption = QStringLiteral("Pricelet");

QRect RectFrom(const QJsonValue& value) {
    const QJsonArray array = value.toArray();
    return {array.at(0).toInt(), array.at(1).toInt(), array.at(2).toInt(), array.at(3).toInt()};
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
    link.Send({{messages::kOp, messages::kShow}});
}

void RemoteWindow::Hide() {
    showPending = false;
    pendingShow.stop();
    frontWhenShown = false;
    shown = false;
    link.Send({{messages::kOp, messages::kHide}});
    if (afterHide) {
        afterHide();
    }
}

void RemoteWindow::BringToFront() {
    if (showPending) {
        frontWhenShown = true;
        return;
    }
    link.Send({{messages::kOp, messages::kFront}});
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
    QJsonObject place{{messages::kOp, messages::kPlace},
                      {"width", frame.Width() - extraWidth},
                      {"height", frame.Height() - extraHeight}};
    // Until the desktop has put the window on screen, its frame is its client
    // at wherever it was made: moved there, the client would stand where the
    // title bar belongs. It keeps the place it was given or the desktop gives.
    if (view && view->exposed) {
        place["left"] = frame.left;
        place["top"] = frame.top;
    }
    link.Send(place);
}

void RemoteWindow::ShowMessage(const std::string& text) {
    QMessageBox::information(nullptr, kCaption, QString::fromStdString(text), QMessageBox::Ok);
}

bool RemoteWindow::AskYesNo(const std::string& question) {
    return QMessageBox::question(nullptr, kCaption, QString::fromStdString(question),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void RemoteWindow::OnMessage(const QJsonObject& message) {
    const QString op = message.value(messages::kOp).toString();
    if (op == messages::kState) {
        WindowView told;
        told.visible = message.value("visible").toBool();
        told.minimized = message.value("minimized").toBool();
        told.exposed = message.value("exposed").toBool();
        told.frame = RectFrom(message.value("frame"));
        told.client = RectFrom(message.value("client"));
        told.screen = RectFrom(message.value("screen"));
        told.workArea = RectFrom(message.value("workArea"));
        told.screenName = message.value("screenName").toString();
        told.dpiX = message.value("dpiX").toDouble(96.0);
        told.dpiY = message.value("dpiY").toDouble(96.0);
        view = told;
    } else if (op == messages::kClose) {
        // The title-bar button or Alt+F4: the dialog decides between hiding and
        // ending.
        if (dialog != nullptr && !ending) {
            dialog->OnUserClose();
        }
    } else if (op == messages::kForeign) {
        emit foreignListener(message.value("port").toInt(), message.value("address").toString(),
                             static_cast<unsigned>(message.value("uid").toInteger()));
    }
}

void RemoteWindow::OnStarted() {
    // A new window stands where the last one was, as the user left it, and
    // shows nothing yet.
    QJsonObject begin{{messages::kOp, messages::kBegin}};
    if (view && view->frame.isValid()) {
        begin["place"] = QJsonObject{{"left", view->client.left()},
                                     {"top", view->client.top()},
                                     {"width", view->client.width()},
                                     {"height", view->client.height()},
                                     {"client", true}};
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
