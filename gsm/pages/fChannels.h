#pragma once

#include "gsm/forms/GsmForm.h"

namespace gsm {

// "Каналы связи": eight delivery rows, each a direction, a telephone number,
// a connection type, attempts and the pause between series of attempts.
class TformChannels final : public TGsmForm {
public:
    static constexpr int kRows = 8;

    explicit TformChannels(TGsmHost& host, QWidget* parent = nullptr);

    void ClearPage() override;
    // The connection types; an item's index is its code on the wire.
    static QStringList ConnectionTypes();
};

} // namespace gsm
