#pragma once

#include <QByteArray>
#include <QString>

// Windows-1251 is the text of the wire, of every file and of the message table.
// The mapping is total both ways: byte 0x98 (unassigned) maps to U+0098, and a
// character the code page lacks becomes '?', so decode(encode(x)) never throws.
namespace cp1251 {

QString decode(const QByteArray& bytes);
QByteArray encode(const QString& text);

// Unicode code point of one Windows-1251 byte.
char16_t toUnicode(unsigned char byte);

} // namespace cp1251
