/*
 * Lays out the records page. Its buttons pass request codes to the host only while connected.
 * Decimal index edits each echo their value in hex beside them. There is a block read with its
 * count, and a read-only fixed-width memo that receives output sent to "formRecords/Memo1". The
 * codes 8, 9, 11, 12 to 15, 18 and 21 are the ones TDevHistory::Records handles, and it reads this
 * page's edits and spin box by their object names. Reading the next block moves the address
 * forward by the count and then clicks the block button.
 */
#include "gsm/pages/fRecords.h"

#include "gsm/forms/GsmControls.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace gsm {

namespace {

constexpr int kIndexDigits = 5;
constexpr int kRecordChars = 32;
// Upper bound of the block count spin box; TDevHistory::Records still stops a block at address
// 0xFFFF.
constexpr int kMaxBlock = 66000;
const QString kDigits = QStringLiteral("0-9");
// Sample record: any 32 hex digits.
const QString kSampleRecord = QStringLiteral("0026031410300000501130010010010A");

// A decimal index edit with the hex label beside it.
QLineEdit* IndexEdit(const QString& name, QLabel* hex) {
    QLineEdit* edit = NewEdit(name, kIndexDigits, {}, kDigits);
    // An emptied edit leaves the last hex text in place.
    QObject::connect(edit, &QLineEdit::textChanged, hex, [hex](const QString& text) {
        if (!text.isEmpty())
            hex->setText(HexOfDecimal(text));
    });
    SetDefault(edit, QStringLiteral("0000"));
    return edit;
}

} // namespace

TformRecords::TformRecords(TGsmHost& host, QWidget* parent)
    : TGsmForm(QStringLiteral("formRecords"), QStringLiteral("Записи"), host, parent) {
    auto* page = new QVBoxLayout(Body());
    QGroupBox* records = NewGroup(QStringLiteral("Записи"));
    auto* g = new QGridLayout(records);
    // Makes a named button that sends its fixed request code, with the connection checked at click
    // time.
    const auto button = [this](const char* name, const QString& text, quint8 request) {
        QPushButton* b = NewButton(QLatin1String(name), text);
        connect(b, &QPushButton::clicked, this, [this, request] { RequestIfConnected(request); });
        return b;
    };

    QLabel* addrHex = NewLabel(QStringLiteral("Label3"), QString());
    g->addWidget(button("Button7", QStringLiteral("Читать запись по адресу"), 8), 0, 0);
    g->addWidget(IndexEdit(QStringLiteral("etAddr"), addrHex), 0, 1);
    g->addWidget(addrHex, 0, 2);
    g->addWidget(button("Button3", QStringLiteral("Читать следующую запись"), 11), 1, 0);

    auto* count = new QSpinBox;
    count->setObjectName(QStringLiteral("seNum"));
    count->setRange(1, kMaxBlock);
    SetDefault(count, QStringLiteral("16"));
    QPushButton* block = NewButton(QStringLiteral("Button4"), QStringLiteral("Читать блок"));
    // The memo is cleared before request 9 so that it holds only the coming block; nothing happens
    // while disconnected.
    connect(block, &QPushButton::clicked, this, [this] {
        if (!Host().Connected())
            return;
        findChild<QPlainTextEdit*>(QStringLiteral("Memo1"))->clear();
        Host().Request(9);
    });
    g->addWidget(block, 2, 0);
    g->addWidget(count, 2, 1);
    QPushButton* next =
        NewButton(QStringLiteral("Button1"), QStringLiteral("Читать следующий блок"));
    connect(next, &QPushButton::clicked, this, [this] { ReadNextBlock(); });
    g->addWidget(next, 3, 0);

    g->addWidget(button("Button8", QStringLiteral("Записать"), 21), 4, 0);
    g->addWidget(NewEdit(QStringLiteral("etRecord"), kRecordChars, kSampleRecord,
                         QStringLiteral("0-9A-Fa-f")),
                 4, 1, 1, 2);

    auto* memo = new QPlainTextEdit;
    memo->setObjectName(QStringLiteral("Memo1"));
    memo->setReadOnly(true);
    memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    g->addWidget(memo, 5, 0, 1, 3);
    page->addWidget(records);

    // One group per memory pointer, each with an edit, its hex label and RD/WR buttons. The read
    // and write codes are 12 and 14 for the record pointer, and 13 and 15 for the additional one.
    const struct {
        const char* title;
        const char* edit;
        const char* label;
        const char* read;
        const char* write;
        quint8 readRequest;
        quint8 writeRequest;
    } kPointers[] = {
        {"Указатель записи", "etPointer", "Label5", "Button5", "Button6", 12, 14},
        {"Дополнительный указатель", "etAddPointer", "Label6", "Button9", "Button10", 13, 15}};
    for (const auto& p : kPointers) {
        QGroupBox* group = NewGroup(QString::fromUtf8(p.title));
        auto* row = new QHBoxLayout(group);
        QLabel* hex = NewLabel(QLatin1String(p.label), QString());
        row->addWidget(IndexEdit(QLatin1String(p.edit), hex));
        row->addWidget(hex);
        row->addWidget(button(p.read, QStringLiteral("RD"), p.readRequest));
        row->addWidget(button(p.write, QStringLiteral("WR"), p.writeRequest));
        page->addWidget(group);
    }

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(button("btnErase", QStringLiteral("Erase"), 18));
    QPushButton* clear = NewButton(QStringLiteral("Button2"), QStringLiteral("Очистить"));
    // Clears only the memo; nothing is sent.
    connect(clear, &QPushButton::clicked, memo, &QPlainTextEdit::clear);
    bottom->addWidget(clear);
    bottom->addStretch();
    page->addLayout(bottom);
}

void TformRecords::RequestIfConnected(quint8 request) {
    if (Host().Connected())
        Host().Request(request);
}

void TformRecords::ReadNextBlock() {
    if (!Host().Connected())
        return;
    auto* addr = findChild<QLineEdit*>(QStringLiteral("etAddr"));
    bool ok = false;
    // The address is parsed after trimming; text that is not a number is reported and the address
    // is left unchanged.
    const int start = addr->text().trimmed().toInt(&ok);
    if (!ok) {
        Host().ShowError(
            QStringLiteral("Адрес записи не является числом: \"%1\"").arg(addr->text()));
        return;
    }
    // Example: address 100 and count 16 give 116.
    const int next = start + findChild<QSpinBox*>(QStringLiteral("seNum"))->value();
    // The field holds five digits; a longer address would be cut, not refused.
    if (QString::number(next).size() > addr->maxLength()) {
        // Example: 99990 plus 16 is 100006, six digits against a maximum length of five, so the
        // error names 99999 and the address stays.
        Host().ShowError(QStringLiteral("Адрес записи больше %1").arg(QString(addr->maxLength(), QLatin1Char('9'))));
        return;
    }
    addr->setText(QString::number(next));
    // The new address shows before the block is asked for.
    QApplication::processEvents();
    // The click runs the block button's own handler, which checks the connection again, clears the
    // memo and sends request 9.
    findChild<QPushButton*>(QStringLiteral("Button4"))->click();
}

} // namespace gsm
