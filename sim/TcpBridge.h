#pragma once

#include <QString>

#include <atomic>
#include <thread>

// Serves a serial line on TCP as a network serial server does in raw mode:
// one client at a time, every byte relayed both ways between it and the line.
// Listens on the loopback interface only.
class TcpBridge {
public:
    TcpBridge() = default;
    ~TcpBridge();
    TcpBridge(const TcpBridge&) = delete;
    TcpBridge& operator=(const TcpBridge&) = delete;

    // Opens the line (a pseudo-terminal's program side) and listens on the
    // port; 0 picks a free one. False, with the reason, when either fails.
    bool Start(const QString& lineName, quint16 port, QString* error = nullptr);
    void Stop();
    quint16 Port() const { return m_port; }

private:
    void Run();
    // Relays until the client or the line goes; false when the line went.
    bool Relay(int client);

    int m_line = -1;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
