#pragma once

#include <QDialog>
#include <QTimer>

class QLabel;
class QPushButton;
class TLogWriter;
class TModemWorker;

// A dark strip that scrolls a number in green segment-style digits.
class TLedDisplay final : public QWidget {
    Q_OBJECT
public:
    explicit TLedDisplay(QWidget* parent = nullptr);
    void SetText(const QString& text);
    QString Text() const { return m_text; }
    QSize sizeHint() const override { return {220, 36}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    int m_offset = 0;
    QTimer m_scroll;
};

// "Дозвон": runs the modem's dial procedure for one number and shows how it goes.
class TFormDial final : public QDialog {
    Q_OBJECT
public:
    TFormDial(QWidget* mainWindow, const QString& number, TModemWorker& link, TLogWriter* log);

    // "Позвонить": dials; closes the window with OK once the call is up.
    void Call();
    // "Отмена": the running procedure ends at its next check.
    void CancelCall();

    QPushButton* btnCall;
    QPushButton* btnCancel;
    QLabel* pnStatus;
    TLedDisplay* led;

protected:
    void done(int result) override;

private:
    QString m_number;
    TModemWorker& m_link;
    TLogWriter* m_log;
};
