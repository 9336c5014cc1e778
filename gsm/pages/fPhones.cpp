/*
 * Builds the page of five service numbers. Each edit takes at most ten characters and starts with
 * a sample default. A textChanged filter strips anything but digits and blanks, however the text
 * arrived. ClearPage finds the edits again by their object names and sets each to two blanks.
 */
#include "gsm/pages/fPhones.h"

#include "gsm/forms/GsmControls.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace gsm {

namespace {

constexpr int kDigits = 10;
// Sample defaults; the service's own numbers replace them.
const char* const kDefaults[] = {"9160000001", "9160000002", "9160000003", "9160000004",
                                 "9160000005"};

bool DigitOrBlank(QChar c) {
    return c == QLatin1Char(' ') || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

} // namespace

TformPhones::TformPhones(TGsmHost& host, QWidget* parent)
    : TGsmForm(QStringLiteral("formPhones"), QStringLiteral("Инженерные номера"), host, parent) {
    auto* page = new QVBoxLayout(Body());
    auto* grid = new QGridLayout;
    // Edit n takes kDefaults[n - 1], so the table needs at least kNumbers entries.
    for (int n = 1; n <= kNumbers; ++n) {
        QLineEdit* edit = NewEdit(QStringLiteral("etPhone%1").arg(n), kDigits,
                                  QLatin1String(kDefaults[n - 1]), QStringLiteral("0-9 "));
        // Pasted or loaded texts too keep only digits and blanks.
        connect(edit, &QLineEdit::textChanged, this, [edit](const QString& text) {
            // Writing the filtered text raises textChanged again; that pass drops nothing, so kept
            // equals text and it stops. Example: "916-123" becomes "916123".
            QString kept;
            for (const QChar c : text)
                if (DigitOrBlank(c))
                    kept += c;
            if (kept != text)
                edit->setText(kept);
        });
        AddRow(grid,
               NewLabel(QStringLiteral("lbetPhone%1").arg(n), QStringLiteral("Номер %1").arg(n)),
               edit);
    }
    page->addLayout(grid);
    page->addWidget(new QLabel(
        QStringLiteral("Инженерный номер вводится десятью цифрами, например: 9161234567")));
    page->addWidget(new QLabel(QStringLiteral("Правила ввода телефонных номеров:\n"
                                              "  - номер должен состоять из десяти цифр;\n"
                                              "  - номер должен содержать только цифры.")));
    page->addStretch();
}

void TformPhones::ClearPage() {
    // The names must match the "etPhone%1" names given in the constructor, because findChild's
    // result is used without a check.
    for (int n = 1; n <= kNumbers; ++n)
        findChild<QLineEdit*>(QStringLiteral("etPhone%1").arg(n))->setText(QStringLiteral("  "));
}

} // namespace gsm
