#pragma once

#include <QObject>

class QLineEdit;

// Key filters for the pages' edit boxes: a typed character the filter does not
// accept is dropped; editing keys (Backspace, arrows, Delete) always pass.
class TInputController final : public QObject {
    Q_OBJECT
public:
    enum Filter {
        FilterNoCyrillic,
        FilterDigits,
        FilterPhone,
        FilterHex,
        FilterLatinDigits,
        FilterPhoneWait,
        FilterDigitsWait,
        FilterDigitsPlusComma,
        FilterDigitsComma,
    };

    // Whether the filter lets the typed character through.
    static bool Accepts(Filter filter, QChar key);
    // Installs the filter on the edit box; the filter object is owned by it.
    static void Attach(QLineEdit* edit, Filter filter);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TInputController(Filter filter, QObject* parent) : QObject(parent), m_filter(filter) {}

    Filter m_filter;
};
