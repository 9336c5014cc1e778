#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QString>

#include <mutex>

struct FrameLogEntry {
    enum class Kind { Received, Sent, Note };

    qint64 ms = 0; // since the log began
    Kind kind = Kind::Note;
    QByteArray bytes; // a frame with its terminator, a reply, or a note's text
};

// Every frame the device received and every reply it sent, in order, kept in
// memory and optionally appended to a file as it happens. Safe to use from
// the serving thread and a test's thread at once.
class FrameLog {
public:
    FrameLog();

    // The file gets one line an entry: time, RX/TX/--, the bytes with control
    // characters escaped (\r, \n, \xNN).
    bool OpenFile(const QString& path, QString* error = nullptr);

    void Add(FrameLogEntry::Kind kind, const QByteArray& bytes);
    QList<FrameLogEntry> Entries() const;
    void Clear();

    static QByteArray Escape(const QByteArray& bytes);
    static QByteArray Line(const FrameLogEntry& entry);

private:
    mutable std::mutex m_mutex;
    QElapsedTimer m_started;
    QList<FrameLogEntry> m_entries;
    QFile m_file;
};
