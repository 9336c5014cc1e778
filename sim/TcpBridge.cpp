/*
 * Relays bytes between a serial line and one TCP client at a time, on a thread of its own. Start
 * opens the line in raw mode, binds and listens on the loopback address, makes a nonblocking wake
 * pipe and then launches Run. Run accepts a client and hands it to Relay, which polls the client,
 * the line and the pipe and copies whatever arrives to the other side. Stop sets the shared stop
 * flag and writes a byte to the pipe to end any poll. It then joins the thread and closes every
 * descriptor, so both Start and the destructor can call it.
 */
#include "sim/TcpBridge.h"

#include <QFile>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Reads errno, so it must be called before any other call that may change it.
QString SystemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Writes every byte; false when the other side is gone.
bool WriteAll(int fd, const char* data, ssize_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n > 0) {
            data += n;
            size -= n;
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            // On EAGAIN or EINTR it waits up to 100 ms for room to write, then retries; a write of
            // zero bytes counts as failure.
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

TcpBridge::~TcpBridge() { Stop(); }

bool TcpBridge::Start(const QString& lineName, quint16 port, QString* error) {
    // Calling Stop first means a second Start closes the previous line, socket and thread before
    // it opens new ones.
    Stop();
    // The message is built before Stop runs, because closing the descriptors may change errno.
    auto fail = [&](const QString& what) {
        if (error)
            *error = what + QStringLiteral(": ") + SystemError();
        Stop();
        return false;
    };
    m_line = ::open(QFile::encodeName(lineName).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_line < 0)
        return fail(lineName);
    termios raw{};
    // Raw mode passes every byte through without translation or echo; if the attributes cannot be
    // read, the line is used as it is.
    if (::tcgetattr(m_line, &raw) == 0) {
        cfmakeraw(&raw);
        ::tcsetattr(m_line, TCSANOW, &raw);
    }
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0)
        return fail(QStringLiteral("socket"));
    // SO_REUSEADDR lets a new run bind the port while an old connection on it is still closing.
    const int yes = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return fail(QStringLiteral("TCP %1").arg(port));
    if (::listen(m_listen, 1) != 0)
        return fail(QStringLiteral("listen"));
    // With port 0 the kernel picks a port; getsockname reads it back, so Port() reports the real
    // one.
    socklen_t length = sizeof address;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    // The pipe is nonblocking, so the write in Stop can never hang.
    if (::pipe2(m_wake, O_NONBLOCK | O_CLOEXEC) != 0)
        return fail(QStringLiteral("pipe"));
    m_stop = false;
    m_thread = std::thread([this] { Run(); });
    return true;
}

void TcpBridge::Stop() {
    m_stop = true;
    if (m_wake[1] >= 0) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &byte, 1);
    }
    // The thread is joined before the descriptors close, so it never polls a closed one; each
    // descriptor is then set to -1, so a second Stop does nothing more.
    if (m_thread.joinable())
        m_thread.join();
    for (int* fd : {&m_line, &m_listen, &m_wake[0], &m_wake[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void TcpBridge::Run() {
    while (!m_stop) {
        // Waits on the listening socket and the wake pipe; a wake with no pending client only
        // rechecks the stop flag.
        pollfd p[2] = {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0 && errno != EINTR)
            return;
        if (m_stop || !(p[0].revents & POLLIN))
            continue;
        const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // TCP_NODELAY sends each small relayed chunk at once instead of holding it back to merge
        // with later ones.
        const int yes = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        const bool lineLeft = !Relay(client);
        ::close(client);
        if (lineLeft)
            return;  // the device went away: no one to serve any more
    }
}

bool TcpBridge::Relay(int client) {
    char buffer[4096];
    while (!m_stop) {
        // In each round the line is served before the client. A zero read or an error on the line
        // ends the bridge, while one on the client ends only this connection.
        pollfd p[3] = {{client, POLLIN, 0}, {m_line, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(p, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            return true;
        }
        if (m_stop)
            return true;
        if (p[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::read(m_line, buffer, sizeof buffer);
            if (n <= 0)
                return false;
            if (!WriteAll(client, buffer, n))
                return true;
        }
        if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::read(client, buffer, sizeof buffer);
            if (n <= 0)
                return true;  // the client hung up; wait for the next
            if (!WriteAll(m_line, buffer, n))
                return false;
        }
    }
    return true;
}
