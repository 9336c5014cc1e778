#pragma once

#include <QHash>
#include <QString>

#include <mutex>
#include <optional>

struct TOutElement;

// Control texts by "form/control", shared by the user-interface thread (which
// puts in what the user typed before a write) and the link thread (which
// builds write commands from them). Check boxes hold "true"/"false", combo
// boxes their item index, spin edits their number.
class TPageValues {
public:
    void Set(const QString& target, const QString& text);
    QString Get(const QString& target) const;
    std::optional<QString> Find(const QString& target) const;
    QHash<QString, QString> All() const;
    void Clear();

    // A value element taken from the output queue, as the batch mode keeps
    // what a read shows; other kinds are ignored.
    void Apply(const TOutElement& element);

private:
    mutable std::mutex m_mutex;
    QHash<QString, QString> m_values;
};
