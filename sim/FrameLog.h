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
    // The same instant in microseconds, and for a reply the instant its last
    // byte reached the line (-1 until then): the gaps between a reply and the
    // next frame are the program's own time, a fraction of a millisecond.
    qint64 us = 0;
    qint64 doneUs = -1;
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
    // The newest reply has reached the line in full.
    void MarkSentDone();
    // Microseconds since the log began, on the entries' clock.
    qint64 NowUs() const;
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
