#pragma once

#include "gsm/forms/GsmForm.h"

namespace gsm {

// "Записи": single records, blocks, the two memory pointers and erasing, for
// the service engineer.
class TformRecords final : public TGsmForm {
public:
    explicit TformRecords(TGsmHost& host, QWidget* parent = nullptr);

private:
    void ReadNextBlock();
    // Acts only while connected.
    void RequestIfConnected(quint8 request);
};

} // namespace gsm
