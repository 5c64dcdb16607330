#include "Integrity.h"

#include <QCryptographicHash>
#include <QFile>

namespace Integrity {

Result CheckFile(const QString &path, const std::function<void(qint64, qint64)> &progress)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Result::Unreadable;
    const qint64 total = file.size();
    if (total < kTrailerSize)
        return Result::Distorted;
    const qint64 body = total - kTrailerSize;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray block(1 << 20, Qt::Uninitialized);
    qint64 done = 0;
    while (done < body) {
        const qint64 want = std::min<qint64>(block.size(), body - done);
        const qint64 got = file.read(block.data(), want);
        if (got <= 0)
            return Result::Unreadable;
        hash.addData(QByteArrayView(block.constData(), got));
        done += got;
        if (progress)
            progress(done, total);
    }
    const QByteArray trailer = file.read(kTrailerSize);
    if (trailer.size() != kTrailerSize)
        return Result::Unreadable;
    if (!trailer.startsWith(QByteArrayView(kMagic, kMagicSize)) ||
        trailer.mid(kMagicSize) != hash.result())
        return Result::Distorted;
    return Result::Intact;
}

QByteArray Seal(const QByteArray &program)
{
    QByteArray body = program;
    if (body.size() >= kTrailerSize &&
        QByteArrayView(body).sliced(body.size() - kTrailerSize).startsWith(
            QByteArrayView(kMagic, kMagicSize)))
        body.chop(kTrailerSize);
    return body + QByteArray(kMagic, kMagicSize) +
           QCryptographicHash::hash(body, QCryptographicHash::Sha256);
}

} // namespace Integrity
