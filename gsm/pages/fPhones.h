#pragma once

#include "gsm/forms/GsmForm.h"

namespace gsm {

// "Инженерные номера": five service telephone numbers of ten digits.
class TformPhones final : public TGsmForm {
public:
    static constexpr int kNumbers = 5;

    explicit TformPhones(TGsmHost& host, QWidget* parent = nullptr);

    void ClearPage() override;
};

} // namespace gsm
