#pragma once

#include <QString>

#include <utility>
#include <vector>

class IniFile;
class QComboBox;
class QWidget;

// A settings file may lack a list's key or hold an index the list does not
// have (another message file, a hand edit); the page base would then leave the
// list without a selection. Taken before a load and applied after it, this
// puts such lists back to the value they had.
class TComboLoadGuard {
public:
    explicit TComboLoadGuard(const std::vector<QWidget*>& controls);
    void Restore(const IniFile& ini, const QString& section) const;

private:
    std::vector<std::pair<QComboBox*, int>> m_before;
};
