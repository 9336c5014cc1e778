#pragma once

#include "gsm/forms/GsmForm.h"

#include <QDateTime>

class QLineEdit;
class QPushButton;

namespace gsm {

// "Общие установки": object number, clock, handshake timing, data delays,
// signal, auto-tests and the events the device generates.
class TformCommon final : public TGsmForm {
public:
    explicit TformCommon(TGsmHost& host, QWidget* parent = nullptr);

    void ClearPage() override;
    // The device's clock text for a moment: "yy/MM/dd,hh:mm:ss".
    static QString SyncText(const QDateTime& moment);

private:
    void Build();
    void PadObjectNumber(QLineEdit* edit);
    void SyncClick();
};

} // namespace gsm
