/*
 * Parses firmware version texts of the form "REV nn.nnn.nnn" into the middle number, the last
 * number and a command-set generation. Parse accepts only a text that the pattern matches from its
 * first to its last character, while FindIn scans a raw firmware image for the first such text and
 * passes exactly that match back through Parse.
 */
#include "sim/FirmwareVersion.h"

#include <QRegularExpression>

namespace {
const QRegularExpression& VersionPattern() {
    // Built once on first use and shared by both parsers.
    static const QRegularExpression re(QStringLiteral("REV (\\d\\d)\\.(\\d\\d\\d)\\.(\\d\\d\\d)"));
    return re;
}
} // namespace

std::optional<FirmwareVersion> FirmwareVersion::Parse(const QString& text) {
    const QRegularExpressionMatch m = VersionPattern().match(
        text, 0, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
    // The anchored match plus the length check make trailing text fail: "REV 11.004.335x" gives
    // nothing.
    if (!m.hasMatch() || m.capturedLength() != text.size())
        return std::nullopt;
    FirmwareVersion fw;
    fw.text = text;
    fw.version = m.captured(2).toInt();
    fw.build = m.captured(3).toInt();
    // "REV 11.002.006" gives V 2, so Compact; "REV 11.004.335" gives V 4, so Extended.
    fw.generation = fw.version <= 2 ? Generation::Compact : Generation::Extended;
    return fw;
}

std::optional<FirmwareVersion> FirmwareVersion::FindIn(const QByteArray& image) {
    // Latin-1 turns every byte into one character, so binary code around the text cannot break the
    // search.
    const QRegularExpressionMatch m = VersionPattern().match(QString::fromLatin1(image));
    if (!m.hasMatch())
        return std::nullopt;
    return Parse(m.captured(0));
}
