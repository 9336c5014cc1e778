#pragma once

#include "sim/HistoryEvent.h"

#include <QDateTime>
#include <QString>

// Makes the events a device in service would have logged: Contact ID messages
// of the object with valid check digits, spaced over time, most of them sent.
// An event is a pure function of its sequence number, so a full ring of tens
// of thousands of events costs nothing until it is read.
class ContactIdGen {
public:
    // count events, the newest of them shortly before newest.
    ContactIdGen(QString account, const QDateTime& newest, qint64 count);
    // Rebuilds a generator from its saved origin.
    static ContactIdGen FromOrigin(QString account, const QDateTime& origin, qint64 count);

    HistoryEvent Event(qint64 seq) const;

    qint64 Count() const { return m_count; }
    const QString& Account() const { return m_account; }
    const QDateTime& Origin() const { return m_origin; }

    // A full message from its fields: account, type 18, qualifier, code,
    // partition, zone and the check digit.
    static QString Message(const QString& account, QChar qualifier, const QString& code,
                           const QString& partition, const QString& zone);
    // The digit that makes the sum of all sixteen a multiple of 15, where "0"
    // counts 10; written 1..F.
    static QChar CheckDigit(const QString& first15);

private:
    ContactIdGen() = default;

    QString m_account;
    QDateTime m_origin;
    qint64 m_count = 0;
};
