// The communication ways page's read and write sequences for both firmware
// generations, and the shortened read the history uses.

#include "q9/forms/Controls.h"
#include "q9/pages/PageSupport.h"
#include "q9/pages/fWays.h"
#include "q9/protocol/DeviceController.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include <optional>

namespace {

const QString kOnline = QStringLiteral("Конфигурация активных каналов GPRS");
const QString kLan = QStringLiteral("LAN-online");
const QString kDirectionSwitch = QStringLiteral("Флаг перехода по направлениям");
// Both the LAN flag and the direction switch use "00" for on and "FF" for off.
const QString kOn = QStringLiteral("00");
const QString kOff = QStringLiteral("FF");

// Timing of the compact channel words; their meaning is the firmware's own.
const char* const kCompactTiming[TformWays::kRows] = {"A000006300", "1000008000", "0500009000",
                                                      "1000008000", "0500009000", "1000008000",
                                                      "0500009000", "1000008000"};

// Step labels number channels from one, so index 0 yields the suffix "1".
QString ChannelStep(int channel) {
    return QStringLiteral("Параметры направления ") + QString::number(channel + 1);
}

// An extended channel reply: direction, position, kind code, "=", number.
struct ChannelReply {
    int direction;
    int kind;
    QString phone;
};

// Needs at least six characters and the first '=' at index 6 or later. Char 0 is the hex
// direction, char 1 a hex position that is checked but dropped, chars 2 to 5 the kind code, and
// everything after '=' the number. Example: "12ABCD=5551234" gives direction 1 and number
// "5551234"; a missing '=' (index -1) fails.
std::optional<ChannelReply> DecodeExtended(const QString& reply) {
    const qsizetype equals = reply.indexOf(QLatin1Char('='));
    if (reply.size() < 6 || equals < 6)
        return std::nullopt;
    bool directionOk = false, positionOk = false;
    const int direction = reply.mid(0, 1).toInt(&directionOk, 16);
    reply.mid(1, 1).toInt(&positionOk, 16);
    if (!directionOk || !positionOk)
        return std::nullopt;
    return ChannelReply{direction, TformWays::KindOfExtendedCode(reply.mid(2, 4)),
                        reply.mid(equals + 1)};
}

// Steps 1 to 3 of the extended read: online boxes, LAN, the eight channels.
void ReadExtendedChannels(TDeviceController& c, TformWays& p) {
    TDevVelkorQ9& d = c.Device();
    c.ReadStep(kOnline, [&] {
        bool sim1 = false, sim2 = false;
        if (!d.ReadOnlineGprs(sim1, sim2))
            return false;
        p.SetOnline(sim1, sim2);
        return true;
    });
    c.ReadStep(kLan, [&] {
        QString v;
        if (!d.ReadLanOnline(v))
            return false;
        p.lan->setChecked(v == kOn);
        return true;
    });
    // Stays empty until a channel decodes, so no OR link is set before then.
    std::optional<int> lastDirection;
    for (int ch = 0; ch < TformWays::kRows; ++ch) {
        // The channel loop runs without ReadStep: it logs, reports its own error, and advances
        // progress only for channels that decode.
        c.LogReading(ChannelStep(ch));
        QString v;
        std::optional<ChannelReply> r;
        if (d.ReadChannel(Gen::Extended, ch, v))
            r = DecodeExtended(v);
        if (!r) {
            // The row stays as it was; the next one compares with the last good direction.
            c.AddReadError(ChannelStep(ch));
            continue;
        }
        p.SetKind(ch, r->kind);
        ShowUncut(p.etP[ch], r->phone);
        // Channel ch matching the previous good direction makes link ch-1 an OR. Directions 1, 1,
        // 2 set link 0 true and link 1 false; the first channel has no link before it.
        if (ch >= 1 && lastDirection)
            p.SetOr(ch - 1, r->direction == *lastDirection);
        lastDirection = r->direction;
        c.ProgressStep();
    }
}

void ReadExtended(TDeviceController& c, TformWays& p) {
    c.ProgressStart(11);
    ReadExtendedChannels(c, p);
    c.ReadStep(kDirectionSwitch, [&] {
        // Any reply other than "FF" checks rdo2, mirroring the write, which sends "FF" when rdo1
        // is checked.
        QString v;
        if (!c.Device().ReadDirectionSwitch(v))
            return false;
        (v == kOff ? p.rdo1 : p.rdo2)->setChecked(true);
        return true;
    });
}

void WriteExtended(TDeviceController& c, TformWays& p) {
    TDevVelkorQ9& d = c.Device();
    c.ProgressStart(9);
    c.WriteStep(kOnline, [&](QString&) {
        return d.WriteOnlineGprs(p.cb11->isChecked(), p.cb12->isChecked());
    });
    // The flag is written only when the device holds another value.
    c.WriteStep(kLan, [&](QString&) {
        QString current;
        if (!d.ReadLanOnline(current))
            return false;
        const QString wanted = p.lan->isChecked() ? kOn : kOff;
        // A failed read fails the step; a trimmed match returns true without a write.
        return current.trimmed() == wanted || d.WriteLanOnline(wanted);
    });
    // Numbering walks the OR links. With link 0 an OR and link 1 not, channel 0 is written as
    // direction 1 position 1, channel 1 as 1/2, and channel 2 as 2/1. Link ch is applied after
    // channel ch's step, and channels at or past kLinks change nothing.
    int direction = 1, position = 1;
    for (int ch = 0; ch < TformWays::kRows; ++ch) {
        c.WriteStep(ChannelStep(ch), [&](QString&) {
            return d.WriteChannel(ch, direction, position, TformWays::ExtendedCode(p.Kind(ch)),
                                  p.etP[ch]->text());
        });
        if (ch < TformWays::kLinks) {
            if (p.IsOr(ch)) {
                ++position;
            } else {
                ++direction;
                position = 1;
            }
        }
    }
    c.WriteStep(kDirectionSwitch,
                [&](QString&) { return d.WriteDirectionSwitch(p.rdo1->isChecked() ? kOff : kOn); });
}

// The compact online byte: bit 0 SIM 1, bit 1 SIM 2.
bool ReadCompactOnline(TDevVelkorQ9& d, TformWays& p) {
    QString v;
    if (!d.ReadOnlineGprsCompact(v))
        return false;
    bool ok = false;
    // The reply is trimmed and parsed as hex: "03" turns both SIM boxes on, "01" only SIM 1, and
    // non-hex fails without touching the page.
    const int bits = v.trimmed().toInt(&ok, 16);
    if (!ok)
        return false;
    p.SetOnline(bits & 1, bits & 2);
    return true;
}

void ReadCompact(TDeviceController& c, TformWays& p) {
    TDevVelkorQ9& d = c.Device();
    c.ProgressStart(9);
    c.ReadStep(kOnline, [&] { return ReadCompactOnline(d, p); });
    for (int ch = 0; ch < TformWays::kRows; ++ch) {
        c.ReadStep(ChannelStep(ch), [&] {
            QString v;
            // Kind code, ten timing characters, number.
            if (!d.ReadChannel(Gen::Compact, ch, v) || v.size() < 12)
                return false;
            // Replies shorter than twelve characters have already failed. The ten timing
            // characters at indexes 2 to 11 are skipped, so a reply of exactly twelve shows an
            // empty number.
            p.SetKind(ch, TformWays::KindOfCompactCode(v.left(2)));
            ShowUncut(p.etP[ch], v.mid(12));
            return true;
        });
    }
}

void WriteCompact(TDeviceController& c, TformWays& p) {
    TDevVelkorQ9& d = c.Device();
    c.ProgressStart(10);
    // The write sequence opens with a read of the online byte into the page, then writes the
    // channels, and writes the online byte built from cb11 and cb12 last.
    c.ReadStep(kOnline, [&] { return ReadCompactOnline(d, p); });
    for (int ch = 0; ch < TformWays::kRows; ++ch) {
        c.WriteStep(ChannelStep(ch), [&](QString&) {
            // Timing is not taken from the page; each channel is written with its fixed entry of
            // kCompactTiming.
            return d.WriteChannelCompact(ch, TformWays::CompactCode(p.Kind(ch)),
                                         QString::fromLatin1(kCompactTiming[ch]),
                                         p.etP[ch]->text());
        });
    }
    c.WriteStep(kOnline, [&](QString&) {
        // Both boxes checked give 1 | 2 = 3, the same bits ReadCompactOnline decodes.
        return d.WriteOnlineGprsCompact((p.cb11->isChecked() ? 1 : 0) |
                                        (p.cb12->isChecked() ? 2 : 0));
    });
}

} // namespace

void RegisterWaysPage(TPageOperations& operations) {
    AddByGeneration<TformWays>(operations, ReadExtended, WriteExtended, ReadCompact, WriteCompact);
}

void RegisterChannelsForHistory(TPageOperations& operations, TformWays& page) {
    // The page is captured by reference and must outlive the registered callback. Extended
    // firmware re-reads the online flags, LAN and channels first; on other firmware the layout
    // comes from whatever the page already shows.
    operations.SetChannelsForHistory([&page](TDeviceController& c) {
        if (c.GetFirmware().IsExtended()) {
            c.ProgressStart(10);
            ReadExtendedChannels(c, page);
        }
        return ChannelLayoutOf(page);
    });
}
