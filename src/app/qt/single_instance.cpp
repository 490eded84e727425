#include "app/qt/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <cerrno>
#include <climits>
#include <string>

#include "app/instance_match.h"
#include "common/paths.h"

namespace pricelet {

namespace {

constexpr int kPeerWaitMs = 1000;
constexpr const char* kCloseRequest = "close\n";
// A title longer than this is not a title.
constexpr qint64 kMaxTitleBytes = 1024;

// The user's private runtime folder: $XDG_RUNTIME_DIR, or a folder of our own in
// the temporary folder that only this user can enter.
QString RuntimeFolder() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        return QString::fromLocal8Bit(runtime);
    }
    return QStringLiteral("/tmp/pricelet-%1").arg(getuid());
}

// Creates `path` as a folder of mode 0700, or accepts it when it already is one
// that belongs to this user and nobody else can enter.
bool EnsurePrivateFolder(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    if (mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat status {};
    if (lstat(native.constData(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != getuid() || (status.st_mode & 077) != 0) {
        return false;
    }
    return true;
}

// The peer's process, when it runs as this user.
bool PeerOfSameUser(qintptr descriptor, pid_t& pid) {
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) !=
        0) {
        return false;
    }
    pid = credentials.pid;
    return credentials.uid == getuid();
}

std::string ExecutableOf(pid_t pid) {
    char target[PATH_MAX];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    if (length <= 0) {
        return {};
    }
    return std::string(target, static_cast<std::size_t>(length));
}

}  // namespace

SingleInstance::SingleInstance(std::function<QString()> title, QObject* parent)
    : QObject(parent), title(std::move(title)) {}

SingleInstance::~SingleInstance() {
    if (server != nullptr) {
        server->close();
    }
    if (lockFd >= 0) {
        close(lockFd);
    }
}

void SingleInstance::Start() {
    const QString runtime = RuntimeFolder();
    if (!EnsurePrivateFolder(runtime)) {
        // Without a private place there is no safe way to meet other instances.
        return;
    }
    folder = runtime + QStringLiteral("/pricelet");
    if (!EnsurePrivateFolder(folder)) {
        return;
    }
    // Every instance holds the lock shared; one that can take it exclusively is
    // alone.
    const QByteArray lockPath = QFile::encodeName(runtime + QStringLiteral("/Pricelet.lock"));
    lockFd = open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    const bool alone = lockFd >= 0 && flock(lockFd, LOCK_EX | LOCK_NB) == 0;
    if (!alone) {
        CloseOtherInstances();
    }
    if (lockFd >= 0) {
        flock(lockFd, LOCK_SH);
    }

    server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = folder + QStringLiteral("/%1.sock").arg(getpid());
    QLocalServer::removeServer(name);
    if (server->listen(name)) {
        connect(server, &QLocalServer::newConnection, this, &SingleInstance::OnConnection);
    }
}

void SingleInstance::CloseOtherInstances() {
    const std::string own = ModulePath();
    const QString ownSocket = QStringLiteral("%1.sock").arg(getpid());
    const QStringList sockets = QDir(folder).entryList({QStringLiteral("*.sock")}, QDir::System);
    for (const QString& entry : sockets) {
        if (entry == ownSocket) {
            continue;
        }
        const QString path = folder + QLatin1Char('/') + entry;
        QLocalSocket socket;
        socket.connectToServer(path);
        if (!socket.waitForConnected(kPeerWaitMs)) {
            if (socket.error() == QLocalSocket::ConnectionRefusedError) {
                // Left behind by an instance that did not end cleanly.
                QFile::remove(path);
            }
            continue;
        }
        pid_t pid = 0;
        if (!PeerOfSameUser(socket.socketDescriptor(), pid)) {
            continue;
        }
        while (!socket.canReadLine() && socket.waitForReadyRead(kPeerWaitMs)) {
            if (socket.bytesAvailable() > kMaxTitleBytes) {
                break;
            }
        }
        if (!socket.canReadLine()) {
            continue;
        }
        const std::string peerTitle =
            QString::fromUtf8(socket.readLine(kMaxTitleBytes)).trimmed().toStdString();
        if (IsInstanceToClose(peerTitle, ExecutableOf(pid), own)) {
            // The request is sent; this start does not wait for the other to end.
            socket.write(kCloseRequest);
            socket.waitForBytesWritten(kPeerWaitMs);
        }
        socket.disconnectFromServer();
    }
}

void SingleInstance::OnConnection() {
    while (QLocalSocket* socket = server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        pid_t pid = 0;
        if (!PeerOfSameUser(socket->socketDescriptor(), pid)) {
            // Requests from another user are refused without a word.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->write(title().toUtf8() + '\n');
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine()) {
                if (socket->readLine(kMaxTitleBytes).trimmed() == "close") {
                    emit closeRequested();
                }
            }
            if (socket->bytesAvailable() > kMaxTitleBytes) {
                socket->abort();
            }
        });
    }
}

}  // namespace pricelet
