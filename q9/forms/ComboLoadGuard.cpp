/*
 * Records the current index of every combo box among the controls before a settings load. Restore
 * puts that index back wherever the stored key is missing (read as -1) or out of range, for
 * example 5 in a three-item list.
 */
#include "q9/forms/ComboLoadGuard.h"

#include "common/IniFile.h"

#include <QComboBox>

TComboLoadGuard::TComboLoadGuard(const std::vector<QWidget*>& controls) {
    for (QWidget* w : controls)
        if (auto* combo = qobject_cast<QComboBox*>(w))
            m_before.emplace_back(combo, combo->currentIndex());
}

void TComboLoadGuard::Restore(const IniFile& ini, const QString& section) const {
    for (const auto& [combo, index] : m_before) {
        const int stored = ini.ReadInteger(section, combo->objectName(), -1);
        if (stored < 0 || stored >= combo->count())
            combo->setCurrentIndex(index);
    }
}
