#include "Pemblit/App/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <optional>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace Pemblit {

namespace {

constexpr int answerMilliseconds = 500;

QString runtimeFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(QString::fromLocal8Bit(runtime)).exists())
        return QString::fromLocal8Bit(runtime);
    return QDir::tempPath();
}

// Empty where the path does not fit a socket address.
std::optional<sockaddr_un> addressOf(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (name.isEmpty() || size_t(name.size()) >= sizeof address.sun_path)
        return std::nullopt;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    return address;
}

int localSocket() { return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0); }

// Waits for `events` on `fd`; false on time-out or error.
bool await(int fd, short events)
{
    pollfd watched {fd, events, 0};
    int ready;
    do
        ready = ::poll(&watched, 1, answerMilliseconds);
    while (ready < 0 && errno == EINTR);
    return ready == 1 && (watched.revents & events);
}

} // namespace

SingleInstance::SingleInstance(const QString& settingsFolder, QObject* parent) : QObject(parent)
{
    // The folder's path can be long; a socket path cannot, so the name carries its digest.
    const QByteArray digest =
        QCryptographicHash::hash(QDir(settingsFolder).absolutePath().toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    m_path = runtimeFolder() + QStringLiteral("/pemblit-%1-%2.socket").arg(::getuid()).arg(QString::fromLatin1(digest));
}

SingleInstance::~SingleInstance()
{
    if (m_listener < 0)
        return;
    delete m_accepting;
    ::close(m_listener);
    ::unlink(QFile::encodeName(m_path).constData());
}

bool SingleInstance::forwardToRunning()
{
    const std::optional<sockaddr_un> address = addressOf(m_path);
    if (!address)
        return false;
    const int fd = localSocket();
    if (fd < 0)
        return false;
    bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0;
    if (!connected && (errno == EINPROGRESS || errno == EAGAIN) && await(fd, POLLOUT)) {
        int error = 0;
        socklen_t length = sizeof error;
        connected = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
    // Without a runtime folder the socket lives in the shared temporary folder, where another user
    // can listen at the same name first: only a listener of our own user is a running instance.
    ucred peer {};
    socklen_t peerLength = sizeof peer;
    if (connected && (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &peerLength) != 0 || peer.uid != ::getuid())) {
        ::close(fd);
        return false;
    }
    if (connected && ::send(fd, "show\n", 5, MSG_NOSIGNAL) < 0 && errno == EAGAIN && await(fd, POLLOUT))
        ::send(fd, "show\n", 5, MSG_NOSIGNAL);
    ::close(fd);
    return connected;
}

bool SingleInstance::listen()
{
    const std::optional<sockaddr_un> address = addressOf(m_path);
    if (!address || m_listener >= 0)
        return false;
    const int fd = localSocket();
    if (fd < 0)
        return false;
    // The socket file takes the mode of the socket: only its owner may connect.
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    const auto bound = [&] { return ::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0; };
    // Nobody answered, so a socket left behind is stale.
    if (!bound() && !(errno == EADDRINUSE && ::unlink(address->sun_path) == 0 && bound())) {
        ::close(fd);
        return false;
    }
    if (::listen(fd, 8) != 0) {
        ::close(fd);
        ::unlink(address->sun_path);
        return false;
    }
    m_listener = fd;
    m_accepting = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_accepting, &QSocketNotifier::activated, this, &SingleInstance::acceptPeers);
    return true;
}

void SingleInstance::acceptPeers()
{
    int peer;
    while ((peer = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0) {
        auto* reading = new QSocketNotifier(peer, QSocketNotifier::Read, this);
        connect(reading, &QObject::destroyed, [peer] { ::close(peer); });
        connect(reading, &QSocketNotifier::activated, this, [this, reading, peer] {
            char said[8];
            const ssize_t length = ::recv(peer, said, sizeof said, 0);
            if (length < 0 && (errno == EAGAIN || errno == EINTR))
                return;
            reading->setEnabled(false);
            reading->deleteLater();
            if (length >= 4 && std::memcmp(said, "show", 4) == 0)
                emit showRequested();
        });
    }
}

} // namespace Pemblit
