/*
 * Keeps control texts in one hash guarded by a mutex. Each accessor holds the lock for its whole
 * call, and All returns a copy that callers can read without the lock.
 */
#include "gsm/link/PageValues.h"

#include "gsm/link/OutArray.h"

void TPageValues::Set(const QString& target, const QString& text) {
    std::lock_guard lock(m_mutex);
    m_values.insert(target, text);
}

QString TPageValues::Get(const QString& target) const {
    std::lock_guard lock(m_mutex);
    // An absent target gives an empty string; use Find to tell an absent target from a stored
    // empty text.
    return m_values.value(target);
}

std::optional<QString> TPageValues::Find(const QString& target) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_values.constFind(target);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

QHash<QString, QString> TPageValues::All() const {
    std::lock_guard lock(m_mutex);
    return m_values;
}

void TPageValues::Clear() {
    std::lock_guard lock(m_mutex);
    m_values.clear();
}

void TPageValues::Apply(const TOutElement& element) {
    if (element.kind != TOutElement::ControlValue)
        return;
    const auto& e = static_cast<const TControlOut&>(element);
    // These texts are skipped rather than stored as a control's value.
    if (e.text == QLatin1String("Repaint12345") || e.text == QLatin1String("Show") ||
        e.text == QLatin1String("Click"))
        return;
    Set(e.target, e.text);
}
