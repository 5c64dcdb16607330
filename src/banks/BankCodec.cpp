#include "BankCodec.h"

namespace BankCodec {

QByteArray Scramble(const QByteArray &plain, unsigned char maskOdd, unsigned char maskEven)
{
    const int len = static_cast<int>(plain.size());
    QByteArray shifted = plain;
    if (len > 0)
        shifted[0] = char(static_cast<unsigned char>(shifted[0]) + 32);
    QByteArray stored(len, '\0');
    for (int k = 0; 2 * k < len; ++k) {
        stored[2 * k] = char(static_cast<unsigned char>(shifted[len - 1 - k]) ^ maskOdd);
        if (2 * k + 1 < len)
            stored[2 * k + 1] = char(static_cast<unsigned char>(shifted[k]) ^ maskEven);
    }
    return stored;
}

void UnscrambleInto(const char *stored, int len, char *plain, unsigned char maskOdd,
                    unsigned char maskEven)
{
    for (int k = 0; 2 * k < len; ++k) {
        plain[len - 1 - k] = char(static_cast<unsigned char>(stored[2 * k]) ^ maskOdd);
        if (2 * k + 1 < len)
            plain[k] = char(static_cast<unsigned char>(stored[2 * k + 1]) ^ maskEven);
    }
    if (len > 0)
        plain[0] = char(static_cast<unsigned char>(plain[0]) - 32);
}

QByteArray Unscramble(const QByteArray &stored, unsigned char maskOdd, unsigned char maskEven)
{
    QByteArray plain(stored.size(), '\0');
    UnscrambleInto(stored.constData(), static_cast<int>(stored.size()), plain.data(), maskOdd,
                   maskEven);
    return plain;
}

} // namespace BankCodec
