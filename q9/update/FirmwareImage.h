#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace firmware {

// The header an image has when its resource is missing; never offered.
inline const QString kPlaceholder = QStringLiteral("REV 11.000.000");
constexpr int kCarriedImages = 9;
constexpr int kLinesPerBlock = 8;

struct VersionNumbers {
    int major = 0;
    int middle = 0;
    int build = 0;
};

// "REV 11.004.335" and "11.004.335" alike; nothing when the three numbers are
// not all there.
std::optional<VersionNumbers> ParseVersion(const QString& text);

// The carried image for a hardware identity, 1 to 9, or 0 for none.
int ChooseImage(int processorKind, int flashKind, int hasAdc);

// Whether an image with this header is newer firmware of the device's line.
bool UpdateOffered(const QString& deviceVersion, const QString& imageHeader);

// The carried image n (1 to 9) as lines; the placeholder when it cannot load.
QStringList LoadCarriedImage(int n);

// " (Update REV ...)" for the first of images 1 to 8 that is no placeholder.
QString CaptionAddition(const std::vector<QStringList>& images);

// "1 ч 2 мин 5 сек ", with the trailing blank the window shows.
QString FormatDuration(qint64 seconds);

// One "W" command of the loader: its block number, the data as hex digit
// pairs and the XOR of the data bytes.
struct Block {
    QString number;
    QString data;
    quint8 check = 0;

    QString Command() const;
};

// The blocks of an image (line 0 its header): eight lines a block, the data
// fields sent unchanged, numbered by the block's first 16-byte row.
std::vector<Block> ImageBlocks(const QStringList& image);

// XOR of the hex digit pairs; digits that are no hex count as 0.
quint8 XorOfHex(const QString& digits);

// The four running checks "EE" sends: block k goes into check (k - 1) mod 4.
std::array<quint8, 4> RunningChecks(const std::vector<Block>& blocks);

} // namespace firmware
