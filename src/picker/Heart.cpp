#include "Heart.h"

#include "environment/ProgRim.h"
#include "picker/Progress.h"
#include "picker/SmartRand.h"
#include "platform/Registry.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstring>

namespace Heart {

namespace {

const QDate kOleEpoch(1899, 12, 30);
constexpr qint64 kMsPerDay = 86400000;

// One little-endian 32-bit record; false (target unchanged) past the end of the file.
bool readRecord(QFile &file, void *target)
{
    char bytes[4];
    if (file.read(bytes, 4) != 4)
        return false;
    std::memcpy(target, bytes, 4); // the platform is little-endian, as the file
    return true;
}

} // namespace

bool LoadUsedSet(Registry &reg, const QString &valueName, TSmartRand &rand)
{
    try {
        const int size = reg.GetDataSize(valueName);
        if (size <= 0)
            return false;
        QByteArray bytes(size, '\0');
        if (reg.ReadBinaryData(valueName, bytes.data(), size) <= 0)
            return false;
        rand.LoadFromBytes(bytes); // whole words only, never past the picker's words
        rand.MarkSpareBits();
        return true;
    } catch (const RegistryError &) {
        return false;
    }
}

QByteArray UsedSetBytes(const TSmartRand &rand)
{
    std::vector<std::uint32_t> words = rand.Bits();
    if (rand.TailBits() > 0 && !words.empty())
        words.back() &= (std::uint32_t(1) << rand.TailBits()) - 1;
    QByteArray out;
    out.reserve(int(words.size() * 4));
    for (std::uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            out.append(char((w >> (8 * i)) & 0xFF));
    return out;
}

double ToOleDate(const QDateTime &local)
{
    const QDateTime t = local.toLocalTime();
    const qint64 days = kOleEpoch.daysTo(t.date());
    const double fraction = double(t.time().msecsSinceStartOfDay()) / double(kMsPerDay);
    // Before the epoch the whole days count down and the time of day still counts up.
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

QDateTime FromOleDate(double value)
{
    if (!std::isfinite(value) || std::fabs(value) > 2958466.0) // past 31 December 9999
        return QDateTime();
    const double whole = std::trunc(value);
    qint64 ms = std::llround(std::fabs(value - whole) * double(kMsPerDay));
    qint64 days = qint64(whole);
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        days += value < 0 ? -1 : 1;
    }
    return QDateTime(kOleEpoch.addDays(days), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

void WriteProgress(Registry &reg)
{
    const double first = ToOleDate(Progress::FirstDate);
    reg.WriteBinaryData(QStringLiteral("FirstDate"),
                        QByteArray(reinterpret_cast<const char *>(&first), sizeof first));
    reg.WriteInteger(QStringLiteral("ACount"), Progress::ACount);
    reg.WriteInteger(QStringLiteral("RCount"), Progress::RCount);
    if (Progress::ArsenalRand)
        reg.WriteBinaryData(QStringLiteral("Heart"), UsedSetBytes(*Progress::ArsenalRand));
    if (Progress::ArsenalRRand)
        reg.WriteBinaryData(QStringLiteral("HeartR"), UsedSetBytes(*Progress::ArsenalRRand));
}

bool SaveProgress()
{
    Registry &reg = *ProgRim::SharedRegistry;
    ProgRim::OpenSettingsKey();
    WriteProgress(reg);
    return reg.CloseKey();
}

LegacyOutcome MigrateLegacyState(const QString &stateFile, const QString &systemCopy)
{
    if (!QFileInfo::exists(stateFile) && QFileInfo::exists(systemCopy))
        QFile::copy(systemCopy, stateFile); // never over an existing file
    if (!QFileInfo::exists(stateFile))
        return LegacyOutcome::Absent;

    QFile file(stateFile);
    file.open(QIODevice::ReadOnly); // a file that cannot be opened reads like an empty one
    bool rejected = false;
    std::uint32_t header = 0;
    readRecord(file, &header);
    if ((header & 0xFFFF) != 0x2100) {
        rejected = true;
    } else {
        const std::uint32_t covered = header >> 16;
        double first = ToOleDate(Progress::FirstDate);
        readRecord(file, reinterpret_cast<char *>(&first));
        readRecord(file, reinterpret_cast<char *>(&first) + 4);
        if (const QDateTime date = FromOleDate(first); date.isValid())
            Progress::FirstDate = date;
        readRecord(file, &Progress::ACount);
        readRecord(file, &Progress::RCount);
        std::uint32_t reserved = 0;
        std::uint32_t endMarker = 0;
        readRecord(file, &reserved);
        readRecord(file, &reserved);
        readRecord(file, &endMarker);
        if (endMarker != 0x10011001) {
            rejected = true;
        } else if (Progress::ArsenalRand) {
            // N words cover B indices; 0 reads them all, more than the picker has is cut.
            const int words = int(covered / 32 + (covered % 32 ? 1 : 0));
            Progress::ArsenalRand->LoadFromFile(file, words);
        }
    }
    file.close();
    if (rejected) {
        QString aside = stateFile + QStringLiteral(".rejected");
        for (int n = 2; QFileInfo::exists(aside); ++n)
            aside = stateFile + QStringLiteral(".rejected-%1").arg(n);
        QFile::rename(stateFile, aside); // when it cannot be moved it stays where it is
        return LegacyOutcome::Rejected;
    }
    QFile::remove(stateFile);
    return LegacyOutcome::Read;
}

} // namespace Heart
