#pragma once

#include "gsm/forms/GsmForm.h"

namespace gsm {

// "GPRS": the server, the attempts and pauses, both SIM cards' access data
// and the permanent connections.
class TformGPRS final : public TGsmForm {
public:
    explicit TformGPRS(TGsmHost& host, QWidget* parent = nullptr);

    void ClearPage() override;
};

} // namespace gsm
