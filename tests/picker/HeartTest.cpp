#include "environment/ProgRim.h"
#include "picker/Heart.h"
#include "picker/Progress.h"
#include "platform/Registry.h"
#include "startup/MVini.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstring>

namespace {

const QString kKey = QStringLiteral("\\Software\\Qel\\Mirvel\\");

QByteArray le32(std::uint32_t v)
{
    QByteArray out;
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
    return out;
}

QByteArray oleBytes(double d)
{
    return QByteArray(reinterpret_cast<const char *>(&d), sizeof d);
}

// A legacy state file: header, first use, totals, two reserved records, end marker, words.
QByteArray legacyFile(std::uint32_t magic, std::uint32_t covered, std::uint32_t endMarker,
                      int words, std::uint32_t fill = 0xFFFFFFFFu)
{
    QByteArray out = le32(magic | (covered << 16)) + oleBytes(36526.5) + le32(120) + le32(77) +
                     le32(0) + le32(0) + le32(endMarker);
    for (int i = 0; i < words; ++i)
        out += le32(fill);
    return out;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// What the start-up sets before the used sets are restored.
struct StartValues
{
    StartValues()
    {
        Progress::ArsenalRand = std::make_unique<TSmartRand>(3350, 50);
        Progress::ArsenalRRand = std::make_unique<TSmartRand>(250, 50);
        Progress::ACount = 0;
        Progress::RCount = 0;
        Progress::FirstDate = QDateTime(QDate(2026, 12, 13), QTime(8, 0));
    }
};

int usedWords(const TSmartRand &rand)
{
    int n = 0;
    for (std::uint32_t w : rand.Bits())
        n += w != 0;
    return n;
}

} // namespace

TEST(Heart, oleDatesConvertBothWays)
{
    struct Case
    {
        double days;
        QDateTime local;
    };
    const Case cases[] = {
        {0.0, QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
        {2.0, QDateTime(QDate(1900, 1, 1), QTime(0, 0))},
        {25569.0, QDateTime(QDate(1970, 1, 1), QTime(0, 0))},
        {36526.5, QDateTime(QDate(2000, 1, 1), QTime(12, 0))},
        {36526.75, QDateTime(QDate(2000, 1, 1), QTime(18, 0))},
        {-1.25, QDateTime(QDate(1899, 12, 29), QTime(6, 0))},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Heart::FromOleDate(c.days), c.local) << c.days;
        EXPECT_DOUBLE_EQ(Heart::ToOleDate(c.local), c.days) << c.days;
    }
    EXPECT_FALSE(Heart::FromOleDate(std::nan("")).isValid());
    EXPECT_FALSE(Heart::FromOleDate(1e300).isValid());
}

TEST(Heart, storedUsedSetsFillWholeWordsOfThePicker)
{
    TempHome home;
    Registry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    struct Case
    {
        const char *what;
        QByteArray stored;
        bool loaded;
        int words; // words with bits, spare bits aside
    };
    const Case cases[] = {
        {"16 bytes fill words 0 to 3", QByteArray(16, '\xff'), true, 4},
        {"longer than the picker fills only its words", QByteArray(4 * 105 + 64, '\x11'), true, 105},
        {"a partial word is not read", QByteArray(6, '\xff'), true, 1},
        {"empty", QByteArray(), false, 0},
    };
    for (const Case &c : cases) {
        reg.WriteBinaryData(QStringLiteral("Heart"), c.stored);
        TSmartRand rand(3350, 50);
        EXPECT_EQ(Heart::LoadUsedSet(reg, QStringLiteral("Heart"), rand), c.loaded) << c.what;
        rand.ClearSpareBits();
        EXPECT_EQ(usedWords(rand), c.words) << c.what;
    }
    reg.WriteString(QStringLiteral("Heart"), QStringLiteral("not bytes"));
    TSmartRand rand(3350, 50);
    EXPECT_FALSE(Heart::LoadUsedSet(reg, QStringLiteral("Heart"), rand));
    EXPECT_EQ(rand.UsedCount(), 0);
}

TEST(Heart, storedSetHasSpareBitsClearAndGetsThemBackOnLoad)
{
    TSmartRand rand(3350, 50);
    rand.MarkUsed(1);
    const QByteArray stored = Heart::UsedSetBytes(rand);
    ASSERT_EQ(stored.size(), 420);
    EXPECT_EQ(stored.right(4), le32(0)); // word 104 holds no bits above bit 21
    EXPECT_EQ(stored.left(4), le32(1));
    EXPECT_TRUE(rand.IsUsed(3351)); // the picker itself keeps its spare bits

    TempHome home;
    Registry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    reg.WriteBinaryData(QStringLiteral("Heart"), stored);
    TSmartRand back(3350, 50);
    ASSERT_TRUE(Heart::LoadUsedSet(reg, QStringLiteral("Heart"), back));
    EXPECT_TRUE(back.IsUsed(1));
    EXPECT_TRUE(back.IsUsed(3360));
    EXPECT_EQ(back.UsedCount(), 1);
}

TEST(Heart, legacyStateFileIsReadOnceByItsHeader)
{
    struct Case
    {
        const char *what;
        QByteArray file;
        Heart::LegacyOutcome outcome;
        int words;      // words of the English used set filled
        int aCount;     // totals after the import
        int rCount;
        bool keptAside; // renamed to ".rejected", not deleted
    };
    const int kStart = 0;
    const Case cases[] = {
        {"B = 3000 fills words 0 to 93", legacyFile(0x2100, 3000, 0x10011001, 105),
         Heart::LegacyOutcome::Read, 94, 120, 77, false},
        {"B = 0 reads all words", legacyFile(0x2100, 0, 0x10011001, 105),
         Heart::LegacyOutcome::Read, 105, 120, 77, false},
        {"N over the picker's words reads 105", legacyFile(0x2100, 65535, 0x10011001, 200),
         Heart::LegacyOutcome::Read, 105, 120, 77, false},
        {"short file reads what is there", legacyFile(0x2100, 3350, 0x10011001, 10),
         Heart::LegacyOutcome::Read, 10, 120, 77, false},
        {"wrong magic", legacyFile(0x2200, 3000, 0x10011001, 105),
         Heart::LegacyOutcome::Rejected, 0, kStart, kStart, true},
        {"wrong end marker keeps what was read", legacyFile(0x2100, 3000, 0x10011002, 105),
         Heart::LegacyOutcome::Rejected, 0, 120, 77, true},
    };
    for (const Case &c : cases) {
        TempHome home;
        StartValues start;
        const QString state = home.dataHome() + QStringLiteral("/Mirvel/Mirvel.hrt");
        writeFile(state, c.file);
        EXPECT_EQ(Heart::MigrateLegacyState(state, home.dataHome() + QStringLiteral("/Qel/System.mvl")),
                  c.outcome)
            << c.what;
        Progress::ArsenalRand->ClearSpareBits();
        EXPECT_EQ(usedWords(*Progress::ArsenalRand), c.words) << c.what;
        EXPECT_EQ(Progress::ACount, c.aCount) << c.what;
        EXPECT_EQ(Progress::RCount, c.rCount) << c.what;
        EXPECT_FALSE(QFileInfo::exists(state)) << c.what;
        EXPECT_EQ(QFileInfo::exists(state + QStringLiteral(".rejected")), c.keptAside) << c.what;
        if (c.outcome == Heart::LegacyOutcome::Read) {
            EXPECT_EQ(Progress::FirstDate, QDateTime(QDate(2000, 1, 1), QTime(12, 0))) << c.what;
        }
    }
}

TEST(Heart, systemCopyIsBroughtInAndLeftAlone)
{
    TempHome home;
    StartValues start;
    const QString state = home.dataHome() + QStringLiteral("/Mirvel/Mirvel.hrt");
    const QString copy = home.dataHome() + QStringLiteral("/Qel/System.mvl");
    QDir().mkpath(QFileInfo(state).absolutePath());
    const QByteArray bytes = legacyFile(0x2100, 64, 0x10011001, 2);
    writeFile(copy, bytes);
    EXPECT_EQ(Heart::MigrateLegacyState(state, copy), Heart::LegacyOutcome::Read);
    EXPECT_EQ(Progress::ACount, 120);
    EXPECT_FALSE(QFileInfo::exists(state));
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
}

// The start restores HeartR, then Heart; the legacy file is looked at only without Heart.
TEST(Heart, startRestoresUsedSetsAndTouchesLegacyFileOnlyWithoutHeart)
{
    for (const bool heartStored : {true, false}) {
        TempHome home;
        ProgRim::ShortName = QStringLiteral("Mirvel");
        ProgRim::Initialize({QStringLiteral("x")});
        ASSERT_TRUE(ProgRim::ResolveLocations());
        {
            Registry reg;
            ASSERT_TRUE(reg.OpenKey(ProgRim::SettingsKey, true));
            TSmartRand r(250, 50);
            r.MarkUsed(7);
            reg.WriteBinaryData(QStringLiteral("HeartR"), Heart::UsedSetBytes(r));
            if (heartStored) {
                TSmartRand e(3350, 50);
                e.MarkUsed(3350);
                reg.WriteBinaryData(QStringLiteral("Heart"), Heart::UsedSetBytes(e));
            }
            reg.CloseKey();
        }
        const QString state = ProgRim::InstallDir + QStringLiteral("Mirvel.hrt");
        writeFile(state, legacyFile(0x2100, 32, 0x10011001, 1, 0x1));
        ASSERT_TRUE(PrepareStart());
        EXPECT_TRUE(Progress::ArsenalRRand->IsUsed(7));
        EXPECT_EQ(Progress::ArsenalRand->IsUsed(3350), heartStored);
        EXPECT_EQ(Progress::ArsenalRand->IsUsed(1), !heartStored) << "legacy word read";
        EXPECT_EQ(QFileInfo::exists(state), heartStored);
        EXPECT_EQ(Progress::ACount, heartStored ? 0 : 120);
        ProgRim::Finalize();
    }
}
