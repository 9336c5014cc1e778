#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

// Reads a worksheet file record by record, independently of the writer.
struct BiffRecord {
    int type = 0;
    QByteArray body;
};

inline int Le16(const QByteArray& b, int at) {
    return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}

// Nothing when a record runs past the end of the bytes.
inline std::optional<QList<BiffRecord>> WalkBiff(const QByteArray& bytes) {
    QList<BiffRecord> out;
    int at = 0;
    while (at < bytes.size()) {
        if (at + 4 > bytes.size())
            return std::nullopt;
        const int type = Le16(bytes, at);
        const int length = Le16(bytes, at + 2);
        if (at + 4 + length > bytes.size())
            return std::nullopt;
        out.push_back({type, bytes.mid(at + 4, length)});
        at += 4 + length;
    }
    return out;
}

struct BiffLabel {
    int row;
    int col;
    int format;
    QByteArray text;
};

inline BiffLabel Label(const BiffRecord& r) {
    return {Le16(r.body, 0), Le16(r.body, 2), Le16(r.body, 4), r.body.mid(8, Le16(r.body, 6))};
}
