#pragma once

#include <QByteArray>

// The stored form of a bank field: the first character raised by 32, then the characters
// laid alternately from the end and from the start, odd stored positions combined with
// maskOdd and even ones with maskEven. The stored form has the length of the plain text.
namespace BankCodec {
constexpr char EntrySeparator = char(0x80);
constexpr char FieldSeparator = char(0x81);

QByteArray Scramble(const QByteArray &plain, unsigned char maskOdd, unsigned char maskEven);
QByteArray Unscramble(const QByteArray &stored, unsigned char maskOdd, unsigned char maskEven);
// Unscrambles len bytes at stored into plain (which holds len bytes).
void UnscrambleInto(const char *stored, int len, char *plain, unsigned char maskOdd,
                    unsigned char maskEven);
} // namespace BankCodec
