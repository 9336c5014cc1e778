#pragma once

#include "gsm/protocol/DevSession.h"

#include <QDateTime>
#include <QList>

#include <optional>

// The event history in windows of 32 records, newest first, and the record
// memory's single commands. Reaches the device through the session's link;
// runs on the link thread.
class TDevHistory {
public:
    static constexpr int kRangeTimeoutMs = 144000;
    static constexpr int kEraseTimeoutMs = 90000;
    static constexpr int kRows = 32;

    explicit TDevHistory(TDevSession& session) : m_s(session) {}

    void ReadNewest();
    void ReadBack();
    // The grid rows of a memory-lines reply, posted to the history page.
    void FillRows(const QString& reply, int start);
    // A request of the records page (its request code).
    void Records(quint8 code);

    bool CanGoBack() const { return m_canGoBack; }
    quint16 WindowStart() const { return m_windowStart; }

    // What the pages show of the device's replies, without a link.
    struct Cell {
        int column;
        int row;
        QString text;
    };
    // The history grid's cells of a memory-lines reply, its first record in
    // row start + 1 and each next one a row higher; sentPointer is the last
    // delivered record (0xFFFF: none).
    static QList<Cell> RowCells(const QString& reply, int start, quint16 sentPointer);

private:
    struct Ring {
        int writePointer = 0;
        int newest = 0;
        bool wrapped = false;
    };
    std::optional<Ring> ReadRing(bool newest);
    void ShowWindow(int end, int start, bool back);
    bool Exchange(const QString& command, int timeoutMs, QString& reply);
    void Failed();
    std::optional<QDateTime> RecordTimeAt(quint16 index, bool* ok);
    void SetBackButton(bool enabled);

    TDevSession& m_s;
    quint16 m_sentPointer = 0xFFFF;
    bool m_canGoBack = false;
    quint16 m_windowStart = 0;
};
