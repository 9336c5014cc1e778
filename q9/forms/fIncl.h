#pragma once

#include <QWidget>

#include <vector>

class IniFile;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

// Base of every settings page. Clears, marks, defaults, loads and saves the
// page's controls by their kind, walking them in the order the page created
// them. A control's default value is its hint; the settings-file section is
// the page's component name and each key a control's component name.
class TformIncl : public QWidget {
    Q_OBJECT
public:
    TformIncl(const QString& componentName, const QString& caption, QWidget* parent = nullptr);

    QString Caption() const { return windowTitle(); }

    virtual void ClearPage();
    virtual void ClearMarks();
    virtual void LoadFromIni(const IniFile& ini);
    virtual void SaveToIni(IniFile& ini) const;
    virtual void SetDefaults();

    // Registers a control (labels too) in creation order and names it.
    template <class T> T* Add(T* control, const QString& componentName) {
        control->setObjectName(componentName);
        m_controls.push_back(control);
        return control;
    }
    const std::vector<QWidget*>& Controls() const { return m_controls; }

    static void SetHint(QWidget* control, const QString& hint);
    static QString Hint(const QWidget* control);
    // Some controls show their default as a tool tip; others keep it silent.
    static void ShowHint(QWidget* control, bool show);

    // Highlights that mark a value; the two clearing routines remove them.
    static void MarkLabel(QLabel* label, const QColor& color);
    static void MarkBold(QWidget* control);
    static void MarkBang(QAbstractButton* button);

    // The settings-file routines over any list of controls and section; the
    // connection dialog keeps its state with them too.
    static void LoadControls(const std::vector<QWidget*>& controls, const IniFile& ini,
                             const QString& section);
    static void SaveControls(const std::vector<QWidget*>& controls, IniFile& ini,
                             const QString& section);

    // "true"/"false" in any case, or a number (0 false, other true).
    static bool ParseBool(const QString& text, bool* ok);

protected:
    // Builders for a page's constructor. Every control is named and
    // registered; the group box is only named, as the settings file keeps
    // nothing of it.
    QGroupBox* Group(const QString& componentName, const QString& title);
    QLabel* Label(QWidget* owner, const QString& componentName, const QString& text);
    // A list whose default is its item hint (an index).
    QComboBox* List(QWidget* owner, const QString& componentName, const QStringList& items,
                    const QString& hint = QStringLiteral("0"));
    static QStringList Numbers(int from, int to, int step = 1);
    QLineEdit* Edit(QWidget* owner, const QString& componentName, int maxLength,
                    const QString& hint);
    QCheckBox* Check(QWidget* owner, const QString& componentName, const QString& caption,
                     const QString& hint = QStringLiteral("false"));

private:
    std::vector<QWidget*> m_controls;
};
