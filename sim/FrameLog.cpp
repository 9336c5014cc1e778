/*
 * Keeps timestamped RX, TX and note entries in memory under one mutex, timed by a timer started in
 * the constructor. Add appends an entry and, once OpenFile has succeeded, writes its formatted
 * Line to the file straight away. MarkSentDone later stamps the newest reply with its finish time,
 * and Entries hands out deep copies so callers never share the list.
 */
#include "sim/FrameLog.h"

FrameLog::FrameLog() {
    m_started.start();
}

bool FrameLog::OpenFile(const QString& path, QString* error) {
    std::lock_guard lock(m_mutex);
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (error)
            *error = path + QStringLiteral(": ") + m_file.errorString();
        return false;
    }
    return true;
}

void FrameLog::Add(FrameLogEntry::Kind kind, const QByteArray& bytes) {
    std::lock_guard lock(m_mutex);
    // One timer reading feeds both the millisecond and the microsecond field, so the two always
    // describe the same instant.
    const qint64 ns = m_started.nsecsElapsed();
    m_entries.append(FrameLogEntry{ns / 1000000, kind, QByteArray(bytes.constData(), bytes.size()),
                                   ns / 1000, -1});
    if (m_file.isOpen()) {
        m_file.write(Line(m_entries.constLast()));
        // Flushed after every line so the file keeps pace with the in-memory log.
        m_file.flush();
    }
}

QList<FrameLogEntry> FrameLog::Entries() const {
    std::lock_guard lock(m_mutex);
    // A deep copy: nothing the serving thread keeps is shared with the caller.
    QList<FrameLogEntry> copy;
    copy.reserve(m_entries.size());
    for (const FrameLogEntry& e : m_entries)
        copy.append(FrameLogEntry{e.ms, e.kind, QByteArray(e.bytes.constData(), e.bytes.size()),
                                  e.us, e.doneUs});
    return copy;
}

void FrameLog::MarkSentDone() {
    std::lock_guard lock(m_mutex);
    // Walks back from the newest entry, skipping received frames and notes; does nothing when no
    // reply has been logged.
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i) {
        if (m_entries[i].kind == FrameLogEntry::Kind::Sent) {
            m_entries[i].doneUs = m_started.nsecsElapsed() / 1000;
            return;
        }
    }
}

qint64 FrameLog::NowUs() const {
    return m_started.nsecsElapsed() / 1000;
}

void FrameLog::Clear() {
    std::lock_guard lock(m_mutex);
    // The timer and the open file are left alone, so later entries keep counting from the log's
    // start.
    m_entries.clear();
}

QByteArray FrameLog::Escape(const QByteArray& bytes) {
    QByteArray out;
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\\')
            out += "\\\\";
        else if (c < 0x20 || c == 0x7F)
            out += "\\x" + QByteArray::number(c, 16).rightJustified(2, '0').toUpper();
        else
            out += ch;
    }
    return out;
}

QByteArray FrameLog::Line(const FrameLogEntry& entry) {
    static const char* const kTags[] = {"RX", "TX", "--"};
    // 12345 ms becomes "    12.345", right-aligned to ten characters. The tag is picked by the
    // Kind's position: Received, Sent, Note.
    return QByteArray::number(entry.ms / 1000.0, 'f', 3).rightJustified(10) + ' ' +
           kTags[static_cast<int>(entry.kind)] + ' ' + Escape(entry.bytes) + '\n';
}
