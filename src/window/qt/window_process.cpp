#include "window/qt/window_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QJsonObject>
#include <QTimer>

#include "desktop/install_location.h"
#include "desktop/program_trust.h"
#include "window/qt/window_messages.h"

namespace pricelet {

namespace {
// The descriptor the window process finds its end of the pair at.
constexpr int kChildChannel = 3;
// A window process asked to quit that has not after this long is killed.
constexpr int kQuitWaitMs = 3000;
}  // namespace

WindowProcess::WindowProcess(QString program, QString platform, QObject* parent)
    : WindowLink(parent), program(std::move(program)), platform(std::move(platform)) {}

WindowProcess::~WindowProcess() {
    Stop();
    if (process) {
        // The window process ends with the program in any case (it loses the
        // channel, and the parent-death signal follows), so nothing waits here.
        process->disconnect(this);
        process.release()->setParent(nullptr);
    }
}

bool WindowProcess::Start() {
    if (channel != nullptr) {
        return true;
    }
    if (program.isEmpty()) {
        return false;
    }
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        return false;
    }
    const int childEnd = pair[1];
    if (process) {
        // The last one is on its way out; it is not waited for.
        process->disconnect(this);
        QProcess* old = process.release();
        connect(old, &QProcess::finished, old, &QObject::deleteLater);
        if (old->state() == QProcess::NotRunning) {
            old->deleteLater();
        }
    }
    process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setInputChannelMode(QProcess::ForwardedInputChannel);
    process->setProgram(program);
    // The agreement page is served under the program's name, not the window's.
    process->setArguments({QCoreApplication::applicationFilePath()});
    if (!platform.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        process->setProcessEnvironment(environment);
    }
    process->setChildProcessModifier([childEnd] {
        // Only async-signal-safe calls here: this runs between fork and exec.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (childEnd == kChildChannel) {
            fcntl(kChildChannel, F_SETFD, 0);
        } else {
            dup2(childEnd, kChildChannel);
        }
    });
    process->start();
    close(childEnd);
    if (!process->waitForStarted(-1)) {
        close(pair[0]);
        process.reset();
        return false;
    }
    stopping = false;
    channel = new WindowChannel(pair[0], this);
    connect(channel, &WindowChannel::received, this, &WindowLink::received);
    connect(channel, &WindowChannel::closed, this, &WindowProcess::OnChannelClosed);
    emit started();
    return true;
}

void WindowProcess::Stop() {
    if (channel == nullptr) {
        return;
    }
    stopping = true;
    channel->Send({{window_messages::kOp, window_messages::kQuit}});
    channel->Close();
    if (process) {
        QProcess* ending = process.get();
        QTimer::singleShot(kQuitWaitMs, ending, [ending] {
            if (ending->state() != QProcess::NotRunning) {
                ending->kill();
            }
        });
    }
}

void WindowProcess::Send(const QJsonObject& message) {
    if (channel != nullptr) {
        channel->Send(message);
    }
}

void WindowProcess::OnChannelClosed() {
    channel->deleteLater();
    channel = nullptr;
    if (!stopping && process) {
        // Whatever is left of a window process that broke the channel goes.
        process->kill();
    }
    emit ended(stopping);
}

QString FindWindowProgram(const QString& programPath, unsigned uid) {
    for (const std::string& place : WindowProgramPlaces(programPath.toStdString())) {
        if (const auto trusted = TrustedProgramFile(place, uid)) {
            return QString::fromStdString(*trusted);
        }
    }
    return {};
}

}  // namespace pricelet
