#pragma once

#include "gsm/forms/GsmForm.h"

namespace gsm {

// "Debug": fifteen rows of a raw command and its value, each with "Read" and
// "Write".
class Tform_Debug final : public TGsmForm {
public:
    static constexpr int kRows = 15;

    explicit Tform_Debug(TGsmHost& host, QWidget* parent = nullptr);
};

} // namespace gsm
