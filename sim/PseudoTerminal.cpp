/*
 * Opens a raw pseudo-terminal pair at 19200 baud and serves its master side without blocking. A
 * pipe lets Interrupt wake a Read from another thread. Open closes any earlier pair first, Close
 * shuts both ends but keeps the pipe, and only the destructor closes the pipe.
 */
#include "sim/PseudoTerminal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

PseudoTerminal::~PseudoTerminal() {
    Close();
    for (int fd : m_wake)
        if (fd >= 0)
            ::close(fd);
}

bool PseudoTerminal::Open(QString* error) {
    Close();
    char name[256] = {};
    termios raw{};
    cfmakeraw(&raw);
    cfsetispeed(&raw, B19200);
    cfsetospeed(&raw, B19200);
    if (openpty(&m_master, &m_slave, name, &raw, nullptr) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        m_master = m_slave = -1;
        return false;
    }
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    // Made once and kept until destruction, so Interrupt never races a close.
    if (m_wake[0] < 0 && ::pipe2(m_wake, O_NONBLOCK | O_CLOEXEC) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        Close();
        return false;
    }
    m_slaveName = QString::fromLocal8Bit(name);
    return true;
}

void PseudoTerminal::Close() {
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    m_master = m_slave = -1;
}

bool PseudoTerminal::Write(const QByteArray& bytes) {
    qsizetype done = 0;
    while (m_master >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, bytes.size() - done);
        if (n > 0) {
            done += n;
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{m_master, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            return false;
        }
    }
    return done == bytes.size();
}

QByteArray PseudoTerminal::Read(int ms) {
    QByteArray out;
    if (m_master < 0)
        return out;
    pollfd p[2] = {{m_master, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    if (::poll(p, 2, ms) <= 0)
        return out;
    char buf[4096];
    // An interrupt wins: the pipe is drained so the next Read waits again, and this call returns
    // empty. Line input that is ready at the same time stays for the next Read.
    if (p[1].revents & POLLIN) {
        while (::read(m_wake[0], buf, sizeof buf) > 0) {
        }
        return out;
    }
    if (!(p[0].revents & POLLIN))
        return out;
    for (;;) {
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        // Reads until the non-blocking read has no more, so one call returns everything buffered,
        // not just 4096 bytes.
        if (n <= 0)
            break;
        out.append(buf, n);
    }
    return out;
}

int PseudoTerminal::PendingAtProgram() const {
    int n = 0;
    // FIONREAD on the slave counts bytes the program has not read yet; if the ioctl fails, this
    // returns 0.
    if (m_slave < 0 || ::ioctl(m_slave, FIONREAD, &n) != 0)
        return 0;
    return n;
}

void PseudoTerminal::Interrupt() {
    if (m_wake[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &byte, 1);
    }
}
