/*
 * Two widgets for the dial window. TLedDisplay paints its text on black and moves it 4 pixels
 * leftwards on each 150 ms timer tick. TFormDial lays out the dialog, and its Call runs the link's
 * Dial for the one number, with the status line fed through a callback. After a failed dial, Call
 * puts the modem back in command mode. done() cancels dialling and closes a half-open port on any
 * close except OK.
 */
#include "q9/shell/fDial.h"

#include "common/LogWriter.h"
#include "q9/forms/fProgress.h"
#include "q9/link/ModemWorker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
constexpr int kScrollMs = 150;
}

TLedDisplay::TLedDisplay(QWidget* parent) : QWidget(parent) {
    m_scroll.setInterval(kScrollMs);
    connect(&m_scroll, &QTimer::timeout, this, [this] {
        ++m_offset;
        update();
    });
}

void TLedDisplay::SetText(const QString& text) {
    m_text = text;
    m_offset = 0;
    // An empty text stops the timer, so a blank strip is not repainted for nothing; new text
    // restarts from the right edge.
    text.isEmpty() ? m_scroll.stop() : m_scroll.start();
    update();
}

void TLedDisplay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (m_text.isEmpty())
        return;
    QFont font(QStringLiteral("Monospace"));
    font.setStyleHint(QFont::TypeWriter);
    font.setBold(true);
    // With the 36-pixel size hint the digits come out 26 pixels high.
    font.setPixelSize(height() - 10);
    p.setFont(font);
    p.setPen(QColor(0x30, 0xFF, 0x30));
    // The three trailing spaces leave a gap before the text comes round again.
    const int textWidth = p.fontMetrics().horizontalAdvance(m_text + QStringLiteral("   "));
    // Example: with width 220 and textWidth 100 the cycle is 320 pixels. At offset 0, x is 220,
    // just off the right edge. At offset 55, x is 0. At offset 80 it wraps back to 220.
    const int x = width() - (m_offset * 4) % (width() + textWidth);
    p.drawText(QRect(x, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
}

TFormDial::TFormDial(QWidget* mainWindow, const QString& number, TModemWorker& link, TLogWriter* log)
    : QDialog(mainWindow, Qt::Dialog | Qt::WindowStaysOnTopHint), m_number(number), m_link(link),
      m_log(log) {
    setObjectName(QStringLiteral("FormDial"));
    setWindowTitle(QStringLiteral("Дозвон"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(48, 48));
    top->addWidget(picture);
    auto* caption = new QLabel(QStringLiteral("<u>Удаленное соединение с панелью</u>"), this);
    top->addWidget(caption, 1);
    layout->addLayout(top);
    led = new TLedDisplay(this);
    layout->addWidget(led);
    pnStatus = new QLabel(this);
    pnStatus->setObjectName(QStringLiteral("pnStatus"));
    pnStatus->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnStatus->setMinimumHeight(24);
    layout->addWidget(pnStatus);
    auto* buttons = new QHBoxLayout;
    btnCall = new QPushButton(QStringLiteral("Позвонить"), this);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btnCancel->setEnabled(false);
    buttons->addStretch();
    buttons->addWidget(btnCall);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnCall, &QPushButton::clicked, this, &TFormDial::Call);
    connect(btnCancel, &QPushButton::clicked, this, &TFormDial::CancelCall);
    PlaceOverlay(*this, 245.0 / 255.0);
}

void TFormDial::Call() {
    // Only Отмена stays live while Dial runs; both buttons and the strip are reset after it
    // returns, whatever the outcome.
    btnCall->setEnabled(false);
    btnCancel->setEnabled(true);
    pnStatus->clear();
    led->SetText(m_number);
    auto info = [this](const QString& text) {
        if (m_log)
            m_log->AddInfo(text);
    };
    const bool ok = m_link.Dial(m_number, m_log, [this](const QString& s) { pnStatus->setText(s); });
    if (!ok) {
        // Leave the modem in command mode without a call, ready for another try.
        try {
            info(QStringLiteral("+++"));
            m_link.Escape();
            info(QStringLiteral("ATH"));
            m_link.SendHangUp();
        } catch (const std::exception& e) {
            info(QString::fromUtf8(e.what()));
        }
    }
    btnCall->setEnabled(true);
    btnCancel->setEnabled(false);
    led->SetText(QString());
    if (ok)
        accept();
}

void TFormDial::CancelCall() { m_link.CancelDial(); }

void TFormDial::done(int result) {
    // Any close other than OK (Отмена, Esc, the title bar) cancels a dial still running.
    if (result != Accepted)
        m_link.CancelDial();
    // A port left open without a connection is closed. Errors from closing are ignored, and the
    // link is marked disconnected either way.
    if (result != Accepted && m_link.IsOpen() && !m_link.Connected()) {
        try {
            m_link.ClosePort();
        } catch (...) {
        }
        m_link.SetConnected(false);
    }
    QDialog::done(result);
}
