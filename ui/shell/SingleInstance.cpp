#include "ui/shell/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QLockFile>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrelane {

namespace {

constexpr int connectTimeoutMs = 1000;
constexpr int answerTimeoutMs = 3000;
const QByteArray showRequest = "show\n";
const QByteArray showAnswer = "shown\n";

// The user id of the process at the other end of a connected local socket.
std::optional<uid_t> peerUser(const QLocalSocket& socket) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED,
                   &credentials, &length) != 0) {
        return std::nullopt;
    }
    return credentials.uid;
}

} // namespace

namespace {

// Why the folder at `path` cannot hold the socket, after making it when
// missing; empty when it is the user's own and closed to everyone else.
QString privateFolderProblem(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        return QStringLiteral("could not be made (") +
               QString::fromLocal8Bit(std::strerror(errno)) + QStringLiteral(")");
    }
    struct stat info {};
    // Not followed: a link planted there could lead anywhere.
    if (::lstat(native.constData(), &info) != 0) {
        return QStringLiteral("could not be read (") +
               QString::fromLocal8Bit(std::strerror(errno)) + QStringLiteral(")");
    }
    if (!S_ISDIR(info.st_mode)) {
        return QStringLiteral("is not a folder");
    }
    if (info.st_uid != ::geteuid()) {
        return QStringLiteral("belongs to another account");
    }
    if ((info.st_mode & 077) != 0) {
        return QStringLiteral("is open to other accounts");
    }
    return {};
}

} // namespace

SingleInstance::Location SingleInstance::locate(const QString& runtimeFolder,
                                                const QString& temporaryFolder) {
    const QString user = QString::number(::getuid());
    if (!runtimeFolder.isEmpty() && QDir::isAbsolutePath(runtimeFolder)) {
        return {runtimeFolder + QStringLiteral("/kestrelane-") + user + QStringLiteral(".socket"),
                {}};
    }
    const QString folder = temporaryFolder + QStringLiteral("/kestrelane-") + user;
    const QString problem = privateFolderProblem(folder);
    if (!problem.isEmpty()) {
        return {{},
                QStringLiteral("The folder \"") + folder +
                    QStringLiteral("\" for Kestrelane's one-app check ") + problem +
                    QStringLiteral(". Kestrelane starts without the check, so a second start "
                                   "opens a second app.")};
    }
    return {folder + QStringLiteral("/kestrelane.socket"), {}};
}

SingleInstance::Location SingleInstance::defaultLocation() {
    return locate(qEnvironmentVariable("XDG_RUNTIME_DIR"), QDir::tempPath());
}

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent), serverName_(std::move(serverName)) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::serve);
}

SingleInstance::Claim SingleInstance::claim() {
    if (serverName_.isEmpty()) {
        return Claim::unavailable;
    }
    // Two starts at the same moment take turns; a lock of a crashed start is
    // recognised as stale (its process is gone) and taken over.
    QLockFile lock(serverName_ + QStringLiteral(".lock"));
    lock.setStaleLockTime(std::chrono::seconds(10));
    const bool locked = lock.tryLock(std::chrono::seconds(5));

    if (askRunningToShow()) {
        return Claim::alreadyRunning;
    }
    // Nothing answers: whatever socket file is left is stale.
    QLocalServer::removeServer(serverName_);
    const bool listening = server_.listen(serverName_);
    if (locked) {
        lock.unlock();
    }
    return listening ? Claim::first : Claim::unavailable;
}

bool SingleInstance::askRunningToShow() {
    QLocalSocket socket;
    socket.connectToServer(serverName_);
    if (!socket.waitForConnected(connectTimeoutMs)) {
        return false;
    }
    if (peerUser(socket) != getuid()) {
        // Someone else's socket under our name: never hand over to it.
        return false;
    }
    socket.write(showRequest);
    socket.waitForBytesWritten(connectTimeoutMs);
    // The answer only says the request arrived; a running app that does not
    // answer in time is still the running app.
    QByteArray answer;
    while (!answer.contains('\n') && socket.waitForReadyRead(answerTimeoutMs)) {
        answer += socket.readAll();
    }
    return true;
}

void SingleInstance::serve() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > 64) {
                    socket->abort(); // not one of ours
                }
                return;
            }
            const QByteArray request = socket->readLine(64);
            if (request == showRequest) {
                socket->write(showAnswer);
                socket->flush();
                emit showRequested();
            }
            socket->disconnectFromServer();
        });
    }
}

} // namespace kestrelane
