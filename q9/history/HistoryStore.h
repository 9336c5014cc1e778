#pragma once

#include <QString>
#include <QStringList>

// Every extended record read since the link opened, newest first as the page
// reads them: index (decimal text), the raw reply and its two delivery texts.
class THistoryStore {
public:
    struct Entry {
        QString index;
        QString raw;
        QString phones;
        QString fact;
    };

    int Size() const { return static_cast<int>(m_index.size()); }
    bool IsEmpty() const { return m_index.isEmpty(); }
    void Clear() {
        m_index.clear();
        m_raw.clear();
        m_phones.clear();
        m_fact.clear();
    }
    // Position of the record, or -1.
    int Find(int index) const { return static_cast<int>(m_index.indexOf(QString::number(index))); }
    int Find(const QString& index) const { return static_cast<int>(m_index.indexOf(index)); }
    Entry At(int pos) const { return {m_index[pos], m_raw[pos], m_phones[pos], m_fact[pos]}; }
    void Insert(int pos, const Entry& e) {
        m_index.insert(pos, e.index);
        m_raw.insert(pos, e.raw);
        m_phones.insert(pos, e.phones);
        m_fact.insert(pos, e.fact);
    }

private:
    QStringList m_index;
    QStringList m_raw;
    QStringList m_phones;
    QStringList m_fact;
};
