#pragma once

#include <QByteArray>
#include <QString>

// Windows-1251, the code page of the bank bytes and the legacy state file.
namespace Cp1251 {
// Characters outside the code page become '?', and *ok (when given) turns false.
QByteArray Encode(const QString &text, bool *ok = nullptr);
QString Decode(const QByteArray &bytes);
QChar ToUnicode(unsigned char byte);
// The byte for a character, or -1 when the code page cannot hold it.
int FromUnicode(QChar c);
} // namespace Cp1251
