#include "q9/update/FirmwareImage.h"

#include "q9/protocol/Device.h"

#include <QFile>

namespace firmware {

namespace {

// Count, address and type before the data, checksum after it.
constexpr int kRecordHead = 9;
constexpr int kRecordTail = 2;

struct ImageChoice {
    int processorKind, flashKind, withAdc, withoutAdc;
};
// Looked up by the first pair matching both kinds; a pair absent here, such as processor kind 3
// with flash kind 1, makes ChooseImage return 0.
constexpr ImageChoice kChoices[] = {
    {1, 1, 1, 3}, {1, 2, 2, 4}, {2, 1, 5, 7}, {2, 2, 6, 8}, {3, 2, 9, 0},
};

std::optional<int> Digits(const QString& text, int from, int count) {
    if (text.size() < from + count)
        return std::nullopt;
    bool ok = false;
    const QString part = text.mid(from, count);
    for (QChar c : part)
        if (!c.isDigit())
            return std::nullopt;
    const int value = part.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

std::optional<VersionNumbers> ParseVersion(const QString& text) {
    QString kept;
    for (QChar c : text)
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.'))
            kept += c;
    // Positions assume the dotted layout after filtering: "REV 11.004.335" keeps "11.004.335",
    // giving 11, 4 and 335; the characters at 2 and 6 themselves are not checked.
    const auto major = Digits(kept, 0, 2);
    const auto middle = Digits(kept, 3, 3);
    const auto build = Digits(kept, 7, 3);
    if (!major || !middle || !build)
        return std::nullopt;
    return VersionNumbers{*major, *middle, *build};
}

int ChooseImage(int processorKind, int flashKind, int hasAdc) {
    for (const ImageChoice& c : kChoices)
        if (c.processorKind == processorKind && c.flashKind == flashKind)
            return hasAdc == 1 ? c.withAdc : hasAdc == 0 ? c.withoutAdc : 0;
    return 0;
}

bool UpdateOffered(const QString& deviceVersion, const QString& imageHeader) {
    const auto device = ParseVersion(deviceVersion);
    const auto image = ParseVersion(imageHeader);
    if (!device || !image)
        return false;
    // Example: device 11.004.335 against image 11.004.340 is offered; a header with build 000, as
    // the placeholder has, never is, since no build is below 0.
    return device->major == image->major && image->middle >= device->middle &&
           device->build < image->build;
}

QStringList LoadCarriedImage(int n) {
    QFile file(QStringLiteral(":/firmware/%1").arg(n));
    if (!file.open(QIODevice::ReadOnly))
        return {kPlaceholder};
    QStringList lines = QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"));
    // Drops the empty line a final CRLF leaves, so the last line is a record.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        return {kPlaceholder};
    return lines;
}

QString CaptionAddition(const std::vector<QStringList>& images) {
    for (size_t i = 0; i < images.size() && i < 8; ++i)
        if (!images[i].isEmpty() && !images[i].first().contains(QLatin1String("000")))
            return QStringLiteral(" (Update ") + images[i].first() + QLatin1Char(')');
    return {};
}

QString FormatDuration(qint64 s) {
    const qint64 days = s / 86400;
    const qint64 rest = s % 86400;
    const qint64 h = rest / 3600, m = rest % 3600 / 60, sec = rest % 60;
    auto n = [](qint64 v) { return QString::number(v); };
    if (days > 0)
        return n(days) + QStringLiteral(" сут ") + n(h) + QStringLiteral(" ч ") + n(m) +
               QStringLiteral(" мин ") + n(sec) + QStringLiteral(" сек ");
    if (s >= 3600)
        return n(h) + QStringLiteral(" ч ") + n(m) + QStringLiteral(" мин ") + n(sec) +
               QStringLiteral(" сек ");
    if (m > 0)
        return n(m) + QStringLiteral(" мин ") + n(sec) + QStringLiteral(" сек ");
    return n(sec) + QStringLiteral(" сек ");
}

QString Block::Command() const {
    return QLatin1Char('W') + number + QLatin1Char(':') + data + QLatin1Char(':') +
           TDevice::Hex(check, 2);
}

quint8 XorOfHex(const QString& digits) {
    quint8 x = 0;
    // A trailing odd digit is ignored, and a pair that fails to parse contributes 0.
    for (qsizetype i = 0; i + 1 < digits.size(); i += 2)
        x ^= static_cast<quint8>(digits.mid(i, 2).toUInt(nullptr, 16));
    return x;
}

std::vector<Block> ImageBlocks(const QStringList& image) {
    std::vector<Block> blocks;
    for (qsizetype first = 1; first < image.size(); first += kLinesPerBlock) {
        Block b;
        b.number = TDevice::Hex(static_cast<int>(first - 1), 4);
        for (qsizetype line = first; line < first + kLinesPerBlock && line < image.size(); ++line)
            b.data += image[line].mid(kRecordHead, image[line].size() - kRecordHead - kRecordTail);
        b.check = XorOfHex(b.data);
        blocks.push_back(b);
    }
    return blocks;
}

std::array<quint8, 4> RunningChecks(const std::vector<Block>& blocks) {
    std::array<quint8, 4> x{};
    for (size_t k = 0; k < blocks.size(); ++k)
        x[k % 4] ^= blocks[k].check;
    return x;
}

} // namespace firmware
