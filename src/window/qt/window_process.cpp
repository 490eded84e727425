#include "window/qt/window_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "desktop/install_location.h"
#include "desktop/program_trust.h"

namespace pricelet {

namespace protocol = window_protocol;

namespace {
// Descriptors of the parent moved above the child's fixed ones, so that
// placing one cannot overwrite the other.
constexpr int kAboveFixedDescriptors = 10;

bool SameFile(int descriptor, const std::string& path) {
    struct stat held {};
    struct stat named {};
    return fstat(descriptor, &held) == 0 && stat(path.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino && S_ISREG(held.st_mode);
}
}  // namespace

HeldProgram::HeldProgram(HeldProgram&& other) noexcept
    : descriptor(other.descriptor), path(std::move(other.path)) {
    other.descriptor = -1;
}

HeldProgram& HeldProgram::operator=(HeldProgram&& other) noexcept {
    if (this != &other) {
        if (descriptor >= 0) {
            close(descriptor);
        }
        descriptor = other.descriptor;
        path = std::move(other.path);
        other.descriptor = -1;
    }
    return *this;
}

HeldProgram::~HeldProgram() {
    if (descriptor >= 0) {
        close(descriptor);
    }
}

HeldProgram OpenWindowProgram(const QString& programPath, unsigned uid) {
    for (const std::string& place : WindowProgramPlaces(programPath.toStdString())) {
        const int descriptor = open(place.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0) {
            continue;
        }
        if (const auto trusted = TrustedProgramFile(place, uid);
            trusted && SameFile(descriptor, *trusted)) {
            return {descriptor, QString::fromStdString(*trusted)};
        }
        close(descriptor);
    }
    return {};
}

WindowProcess::WindowProcess(HeldProgram program, QString platform, QObject* parent)
    : WindowLink(parent), program(std::move(program)), platform(std::move(platform)) {}

WindowProcess::~WindowProcess() {
    Stop();
    if (process) {
        LetGo(std::move(process));
    }
    // Nothing outlives the program: a window process that does not quit (it
    // hangs, or was stopped and cannot even take the parent-death signal) is
    // killed after the grace. SIGKILL ends a stopped process too.
    const QDeadlineTimer grace(kQuitWaitMs);
    for (QProcess* old : ending) {
        old->disconnect(this);
        if (old->state() != QProcess::NotRunning &&
            !old->waitForFinished(static_cast<int>(std::max<qint64>(grace.remainingTime(), 0)))) {
            old->kill();
            old->waitForFinished(kQuitWaitMs);
        }
        delete old;
    }
}

bool WindowProcess::Start() {
    if (channel != nullptr) {
        return true;
    }
    if (!program.Valid()) {
        return false;
    }
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        return false;
    }
    const int childEnd = fcntl(pair[1], F_DUPFD_CLOEXEC, kAboveFixedDescriptors);
    close(pair[1]);
    const int programCopy = fcntl(program.Descriptor(), F_DUPFD_CLOEXEC, kAboveFixedDescriptors);
    if (childEnd < 0 || programCopy < 0) {
        close(pair[0]);
        if (childEnd >= 0) {
            close(childEnd);
        }
        if (programCopy >= 0) {
            close(programCopy);
        }
        return false;
    }
    if (process) {
        // The last one is on its way out; it is not waited for.
        LetGo(std::move(process));
    }
    process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setInputChannelMode(QProcess::ForwardedInputChannel);
    // The file held since the start, whatever the path holds now; QProcess
    // runs a path, and the child's own descriptor has one.
    process->setProgram(QStringLiteral("/proc/self/fd/%1").arg(protocol::kProgramDescriptor));
    // The agreement page is served under the program's name, not the window's.
    process->setArguments({QCoreApplication::applicationFilePath()});
    if (!platform.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        process->setProcessEnvironment(environment);
    }
    process->setChildProcessModifier([childEnd, programCopy] {
        // Only async-signal-safe calls here: this runs between fork and exec.
        // dup2 leaves the copies open across exec.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        dup2(childEnd, protocol::kChannelDescriptor);
        dup2(programCopy, protocol::kProgramDescriptor);
    });
    connect(process.get(), &QProcess::finished, this, &WindowProcess::OnProcessFinished);
    process->start();
    close(childEnd);
    close(programCopy);
    if (!process->waitForStarted(kStartWaitMs)) {
        std::fprintf(stderr, "pricelet: the window program %s could not be started: %s\n",
                     program.Path().toLocal8Bit().constData(),
                     process->errorString().toLocal8Bit().constData());
        close(pair[0]);
        process->disconnect(this);
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(kQuitWaitMs);
        }
        process.reset();
        return false;
    }
    stopping = false;
    channel = new WindowChannel(pair[0], this);
    connect(channel, &WindowChannel::lineReceived, this, &WindowProcess::OnLine);
    connect(channel, &WindowChannel::closed, this, &WindowProcess::OnChannelClosed);
    emit started();
    return true;
}

void WindowProcess::Stop() {
    if (channel == nullptr) {
        return;
    }
    stopping = true;
    channel->Send(protocol::Encode(protocol::Quit{}));
    channel->Close();
}

void WindowProcess::LetGo(std::unique_ptr<QProcess> old) {
    old->disconnect(this);
    if (old->state() == QProcess::NotRunning) {
        return;
    }
    QProcess* leaving = old.release();
    ending.push_back(leaving);
    connect(leaving, &QProcess::finished, this, [this, leaving] {
        ending.erase(std::remove(ending.begin(), ending.end(), leaving), ending.end());
        leaving->deleteLater();
    });
    QTimer::singleShot(kQuitWaitMs, leaving, [leaving] {
        if (leaving->state() != QProcess::NotRunning) {
            leaving->kill();
        }
    });
}

void WindowProcess::Send(const protocol::ToWindow& message) {
    if (channel != nullptr) {
        channel->Send(protocol::Encode(message));
    }
}

void WindowProcess::OnLine(const std::string& line) {
    protocol::Decoded<protocol::ToProgram> decoded = protocol::DecodeToProgram(line);
    if (!decoded.message) {
        if (channel != nullptr) {
            channel->Refuse("the window process sent " + decoded.refusal);
        }
        return;
    }
    emit received(*decoded.message);
}

void WindowProcess::OnChannelClosed() {
    channel->deleteLater();
    channel = nullptr;
    if (process) {
        if (stopping) {
            LetGo(std::move(process));
        } else {
            // Whatever is left of a window process that broke the channel goes.
            process->kill();
        }
    }
    emit ended(stopping);
}

void WindowProcess::OnProcessFinished() {
    // Its death is known from the process as well as from the channel: a
    // process that died with its end of the channel passed on still ended.
    if (channel != nullptr) {
        channel->Close();
    }
}

}  // namespace pricelet
