#pragma once

#include "protocol/Device.h"

// The GSM-Q9 communicator: "+word" CR frames answered with "OK". Parameter
// operations of both firmware generations build on the base exchanges.
class TDevVelkorQ9 : public TDevice {
public:
    TDevVelkorQ9(TCommunication& link, TLogWriter* log);

    // Hardware identity, filled in by the controller when it identifies the device.
    int ProcessorKind = 0;  // 0 unknown, 1 PIC18F6525, 2 PIC18F6527, 3 PIC18F67K22
    int FlashKind = 0;      // 0 unknown, 1 AT45DB161D, 2 M45PE16
    int HasAdc = 0;         // 1: the board can measure the battery charge
};
