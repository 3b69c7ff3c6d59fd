#include "startup/instance_socket.h"

#include "engine/single_start.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <QFile>
#include <QSocketNotifier>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace koral {

namespace {

// The socket's address; false when path does not fit in one.
bool addressOf(const QString& path, sockaddr_un* address)
{
    const QByteArray encoded = QFile::encodeName(path);
    *address = {};
    address->sun_family = AF_UNIX;
    if (encoded.isEmpty() || size_t(encoded.size()) >= sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path, encoded.constData(), size_t(encoded.size()));
    return true;
}

bool waitFor(int fd, short events, int timeoutMs)
{
    pollfd p{fd, events, 0};
    int rc = 0;
    do
        rc = ::poll(&p, 1, timeoutMs);
    while (rc < 0 && errno == EINTR);
    return rc == 1 && (p.revents & events);
}

} // namespace

InstanceSocket::~InstanceSocket()
{
    if (m_fd < 0)
        return;
    delete m_notifier;
    ::close(m_fd);
    ::unlink(QFile::encodeName(m_path).constData());
}

bool InstanceSocket::listen(const QString& path)
{
    sockaddr_un address;
    if (m_fd >= 0 || !addressOf(path, &address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    ::unlink(address.sun_path);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(address.sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_path = path;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &InstanceSocket::accept);
    return true;
}

void InstanceSocket::accept()
{
    for (;;) {
        const int c = ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (c < 0)
            return;
        // Whatever else reached the socket is no program of the user's.
        const bool own = SingleStart::peerIsUser(c);
        QByteArray line;
        if (own) {
            // The peer sends its line at once: a short wait, then what came.
            char data[InstanceRequest::MaximumLine];
            while (!line.contains('\n') && line.size() < InstanceRequest::MaximumLine &&
                   waitFor(c, POLLIN, 1000)) {
                const ssize_t n = ::recv(c, data, sizeof data, 0);
                if (n <= 0)
                    break;
                line.append(data, n);
            }
            ::send(c, "ok\n", 3, MSG_NOSIGNAL);
        }
        ::close(c);
        if (!own)
            continue;
        const InstanceRequest request = InstanceRequest::read(line);
        if (request.kind == InstanceRequest::Forward)
            emit forwardAsked();
        else if (request.kind == InstanceRequest::OpenItem)
            emit openItemAsked(request.name);
        else if (request.kind == InstanceRequest::Written)
            emit writtenElsewhere(request.name);
    }
}

bool InstanceSocket::bringForward(const QString& path, int timeoutMs)
{
    return ask(path, {InstanceRequest::Forward, {}}, timeoutMs);
}

bool InstanceSocket::openItem(const QString& path, const QString& id, int timeoutMs)
{
    return ask(path, {InstanceRequest::OpenItem, id}, timeoutMs);
}

bool InstanceSocket::tellWritten(const QString& path, const QString& file, int timeoutMs)
{
    return ask(path, {InstanceRequest::Written, file}, timeoutMs);
}

bool InstanceSocket::ask(const QString& path, const InstanceRequest& request, int timeoutMs)
{
    // A name that would not be read back as sent is not sent.
    const QByteArray line = request.line();
    if (line.isEmpty())
        return false;
    sockaddr_un address;
    if (!addressOf(path, &address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (!connected && (errno == EINPROGRESS || errno == EAGAIN) &&
        waitFor(fd, POLLOUT, timeoutMs)) {
        int error = 0;
        socklen_t size = sizeof error;
        connected = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    const bool own = connected && SingleStart::peerIsUser(fd);
    if (own) {
        ::send(fd, line.constData(), size_t(line.size()), MSG_NOSIGNAL);
        // The answer, or the end of the connection, shows the request taken.
        if (waitFor(fd, POLLIN, timeoutMs)) {
            char answer[8];
            const ssize_t got = ::recv(fd, answer, sizeof answer, 0);
            Q_UNUSED(got);
        }
    }
    ::close(fd);
    return own;
}

} // namespace koral
