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
#include <chrono>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "app/instance_folder.h"
#include "app/instance_match.h"
#include "app/start_order.h"
#include "common/paths.h"
#include "common/whole_file.h"

namespace pricelet {

namespace {

// A start waits this long for its turn; one that never ends its turn (stopped,
// hung) must not stop every later start.
constexpr auto kTurnWait = std::chrono::seconds(5);
constexpr auto kTurnPoll = std::chrono::milliseconds(10);
// A listening peer takes a connection at once, even while it is too busy to read
// it; the wait covers only a full queue of connections.
constexpr int kPeerWaitMs = 2000;
constexpr const char* kCloseRequest = "close\n";
// A line longer than this is not a request.
constexpr qint64 kMaxRequestBytes = 64;

// Where this user's instances meet, from the environment: the private runtime
// folder, a folder of our own in the temporary folder, or one under home.
QString InstanceFolder() {
    const auto variable = [](const char* name) {
        const char* value = std::getenv(name);
        return value == nullptr ? std::string() : std::string(value);
    };
    const std::string folder =
        ChooseInstanceFolder({variable("XDG_RUNTIME_DIR"), "/tmp", variable("HOME")});
    return QFile::decodeName(QByteArray::fromStdString(folder));
}

// The peer's process, when it runs as this user. For the connecting side the
// peer is the process that listens; for the listening side, the one that
// connected, even when it has ended since.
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

// When `pid` was started; nothing when that cannot be read (it has ended).
std::optional<StartOrder> StartOrderOf(pid_t pid) {
    std::string stat;
    if (ReadWholeFile("/proc/" + std::to_string(pid) + "/stat", stat) != FileRead::kRead) {
        return std::nullopt;
    }
    const auto ticks = StartTicksOfStat(stat);
    if (!ticks) {
        return std::nullopt;
    }
    return StartOrder{*ticks, pid};
}

// This user's turn at starting: an exclusive lock on a file in the private
// folder, given back when the object goes (or the process ends, however).
class StartTurn {
  public:
    explicit StartTurn(const QString& path) {
        const QByteArray native = QFile::encodeName(path);
        // Not inherited: a child started later must not hold the turn.
        fd = open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + kTurnWait;
        while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) ||
                std::chrono::steady_clock::now() >= deadline) {
                close(fd);
                fd = -1;
                return;
            }
            std::this_thread::sleep_for(kTurnPoll);
        }
    }
    ~StartTurn() {
        if (fd >= 0) {
            close(fd);
        }
    }
    StartTurn(const StartTurn&) = delete;
    StartTurn& operator=(const StartTurn&) = delete;

    bool Held() const { return fd >= 0; }

  private:
    int fd = -1;
};

}  // namespace

SingleInstance::SingleInstance(std::function<QString()> title, QObject* parent)
    : QObject(parent), title(std::move(title)) {}

SingleInstance::~SingleInstance() {
    if (server != nullptr) {
        server->close();
    }
}

bool SingleInstance::Start() {
    folder = InstanceFolder();
    if (folder.isEmpty()) {
        // Without a private place there is no safe way to meet other instances.
        return true;
    }
    // Searching and starting to listen are one step for other starts: otherwise
    // two close starts each search before the other listens, and both live on.
    const StartTurn turn(folder + QStringLiteral("/start.lock"));
    // Without the turn, a socket nobody answers may belong to a start between
    // creating it and listening on it.
    if (!CloseOtherInstances(turn.Held())) {
        return false;
    }

    server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = folder + QStringLiteral("/%1.sock").arg(getpid());
    QLocalServer::removeServer(name);
    server->listen(name);
    return true;
}

bool SingleInstance::CloseOtherInstances(bool removeStale) {
    const std::string own = ModulePath();
    const std::optional<StartOrder> ownStart = StartOrderOf(getpid());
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
            if (removeStale && socket.error() == QLocalSocket::ConnectionRefusedError) {
                // Left behind by an instance that did not end cleanly.
                QFile::remove(path);
            }
            continue;
        }
        pid_t pid = 0;
        if (!PeerOfSameUser(socket.socketDescriptor(), pid) ||
            !SameProgramFile(ExecutableOf(pid), own)) {
            socket.abort();
            continue;
        }
        const std::optional<StartOrder> peerStart = StartOrderOf(pid);
        if (ownStart && peerStart && *peerStart > *ownStart) {
            // Made after this one, it got here first: it already runs, and it
            // closes the instances it found; this one is not the newest.
            socket.abort();
            return false;
        }
        // The request waits in the connection until the peer reads it, however
        // long its own start keeps it busy; this start does not wait for the
        // other to end.
        socket.write(kCloseRequest);
        socket.waitForBytesWritten(kPeerWaitMs);
        socket.disconnectFromServer();
    }
    return true;
}

void SingleInstance::AcceptRequests() {
    if (server == nullptr || accepting) {
        return;
    }
    accepting = true;
    connect(server, &QLocalServer::newConnection, this, &SingleInstance::OnConnection);
    // Those that came while the program was starting, once the loop runs.
    QMetaObject::invokeMethod(this, &SingleInstance::OnConnection, Qt::QueuedConnection);
}

void SingleInstance::OnConnection() {
    while (QLocalSocket* socket = server->nextPendingConnection()) {
        pid_t pid = 0;
        if (!PeerOfSameUser(socket->socketDescriptor(), pid)) {
            // Requests from another user are refused without a word.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnRequest(socket); });
        // The requester does not wait: its request may come with the end of the
        // connection.
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            OnRequest(socket);
            socket->deleteLater();
        });
        OnRequest(socket);
    }
}

void SingleInstance::OnRequest(QLocalSocket* socket) {
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine(kMaxRequestBytes).trimmed();
        if (line == "close" && TitleMarksInstance(title().toStdString())) {
            emit closeRequested();
        }
    }
    if (socket->bytesAvailable() > kMaxRequestBytes) {
        socket->abort();
    }
}

}  // namespace pricelet
