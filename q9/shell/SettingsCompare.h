#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <vector>

class IniFile;
class QPushButton;
class QTreeWidget;
class TformIncl;

// One value that differs between the device and a settings file, both as the
// settings file stores it.
struct SettingsDifference {
    int pageIndex = -1;
    QString pageCaption;
    QString section;
    QString key;
    QString caption; // the control's label, else its component name
    QString device;
    QString file;
};

// Compares pages holding the device's values with the file: each page is
// saved, then loaded from the file and saved again, so both sides are written
// the same way; read-only fields, which show the device's state, are left out.
// Leaves the file's values in the pages. A page that refuses the
// file raises, as LoadFromIni does. pages may hold null entries.
std::vector<SettingsDifference> CompareSettings(const std::vector<TformIncl*>& pages,
                                                const IniFile& file);

// The caption the user sees beside the control that stores under key.
QString ControlCaption(const TformIncl& page, const QString& key);

// "Сравнение с файлом": the differences grouped by page, a check box per page.
class TFormCompare : public QDialog {
public:
    TFormCompare(const std::vector<SettingsDifference>& differences, QWidget* parent = nullptr);

    // Page indexes whose box is checked, in the order shown.
    std::vector<int> CheckedPages() const;

    QTreeWidget* tvDiff;
    QPushButton* btnWrite;
    QPushButton* btnClose;
};
