// The older device's channel and loop values.
#include "FuzzCheck.h"

#include "common/Cp1251.h"
#include "gsm/protocol/DevReplies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString reply = cp1251::decode(fuzz::Bytes(data, size));
    // A value as the reply carries it, and the reply's text as a value.
    for (const QString& value : {devreplies::ValueOf(reply), reply}) {
        if (const auto channel = devreplies::DecodeChannel(value)) {
            // Each decoded field fits its width: 4 bits for way and type, 8 for tries and 16 for
            // pause. The phone is exactly the text after the first 12 characters.
            FUZZ_CHECK(channel->way <= 0xF && channel->type <= 0xF && channel->tries <= 0xFF &&
                       channel->pause <= 0xFFFF);
            FUZZ_CHECK(channel->phone == value.mid(12));
        }
        if (const auto parts = devreplies::DecodeLoopEvent(value)) {
            FUZZ_CHECK(parts->size() == 4);
            // The four parts, joined, must be exactly the first nine characters, and all of them
            // decimal digits.
            FUZZ_CHECK(parts->join(QString()) == value.left(9));
            FUZZ_CHECK(fuzz::AllDigits(parts->join(QString())));
        }
        // Hex reading is tried on the first two characters, the next two, the first eight and the
        // whole value. Any field it accepts has at most 8 characters and must equal
        // QString::toUInt in base 16.
        for (const QString& field : {value.left(2), value.mid(2, 2), value.left(8), value}) {
            if (const auto n = devreplies::HexValue(field)) {
                FUZZ_CHECK(field.size() <= 8);
                FUZZ_CHECK(field.toUInt(nullptr, 16) == *n);
            }
        }
    }
    return 0;
}
