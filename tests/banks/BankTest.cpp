#include "banks/Arsenal.h"
#include "banks/BankCodec.h"
#include "banks/BankData.h"
#include "banks/BankSource.h"
#include "core/Cp1251.h"
#include "picker/SmartRand.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

// Built against the fixture banks of tests/data/banks: six English entries with the first
// block holding four, three Russian entries.

namespace {

QByteArray stored(const char *bytes, int size)
{
    return QByteArray(bytes, size);
}

} // namespace

TEST(UnscrambleField, decodesHandMadeStoredBytes)
{
    const unsigned char mo = 0x15, me = 0x2A;
    struct Case
    {
        QByteArray stored;
        QByteArray plain;
    };
    // P' is the plain text with its first character raised by 32; stored order for L = 5 is
    // P'5 P'1 P'4 P'2 P'3, odd positions xor mo, even xor me.
    const Case cases[] = {
        {QByteArray(), QByteArray()},
        {stored("\x74", 1), "A"},                          // 'a' ^ mo, then lowered by 32
        {QByteArray() + char('o' ^ mo) + char('n' ^ me), "No"},
        {QByteArray() + char('t' ^ mo) + char('t' ^ me) + char('s' ^ mo) + char('e' ^ me), "Test"},
        {QByteArray() + char('o' ^ mo) + char('h' ^ me) + char('l' ^ mo) + char('e' ^ me) +
             char('l' ^ mo),
         "Hello"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(BankCodec::Unscramble(c.stored, mo, me), c.plain) << c.plain.constData();
        EXPECT_EQ(BankCodec::Scramble(c.plain, mo, me), c.stored) << c.plain.constData();
    }
}

TEST(UnscrambleField, firstCharacterIsLoweredByThirtyTwo)
{
    // "Ёж": Ё (0xA8) is stored as 0xC8, the code 32 above it; capital Ж stored as ж.
    const QByteArray plain = Cp1251::Encode(QStringLiteral("Ёж"));
    const QByteArray s = BankCodec::Scramble(plain, 0, 0);
    EXPECT_EQ(quint8(s[1]), 0xC8);
    const QByteArray zh = BankCodec::Scramble(Cp1251::Encode(QStringLiteral("Жук")), 0, 0);
    EXPECT_EQ(Cp1251::Decode(zh.mid(1, 1)), QStringLiteral("ж"));
    EXPECT_EQ(UnscrambleField(BankCodec::Scramble(plain, MaskOdd, MaskEven)), plain);
}

TEST(Fetch, entryOneBeginsAfterTheFirstSeparator)
{
    EXPECT_EQ(ArsenalBlock1[0], 0x80);
    EXPECT_EQ(FetchArsenalEntry(1), 5);
    EXPECT_EQ(EntrySlots[0], QStringLiteral("Good morning"));
    EXPECT_EQ(EntrySlots[1], QStringLiteral("Доброе утро"));
    EXPECT_EQ(EntrySlots[5], QStringLiteral("Добрый день"));
    EXPECT_FALSE(RussianFirst);
}

TEST(Fetch, blockBoundary)
{
    ASSERT_EQ(ArsenalBlock1Count, 4);
    FetchArsenalEntry(4);
    EXPECT_EQ(EntrySlots[0], QStringLiteral("Last of the first block"));
    FetchArsenalEntry(5);
    EXPECT_EQ(EntrySlots[0], QStringLiteral("First of the second block"));
    EXPECT_EQ(FetchArsenalEntry(0), 0);
    EXPECT_EQ(FetchArsenalEntry(7), 0);
}

TEST(Fetch, shortEntryLeavesHigherSlotsAlone)
{
    FetchArsenalEntry(1);
    EXPECT_EQ(FetchArsenalEntry(2), 3);
    EXPECT_EQ(EntrySlots[0], QStringLiteral("Break a leg!"));
    EXPECT_EQ(EntrySlots[3], QStringLiteral("Будь здоров!"));
    EXPECT_EQ(EntrySlots[4], QStringLiteral("До свидания"));
    EXPECT_EQ(EntrySlots[5], QStringLiteral("Добрый день"));
}

TEST(Fetch, russianBankSetsRussianFirst)
{
    EXPECT_EQ(FetchArsenalREntry(2), 3);
    EXPECT_EQ(EntrySlots[0], QStringLiteral("Ёлки-палки"));
    EXPECT_TRUE(RussianFirst);
    FetchArsenalEntry(3);
    EXPECT_FALSE(RussianFirst);
}

TEST(Fetch, emptyAndFullFieldsOfAHandMadeBlock)
{
    const QByteArray full(255, 'x');
    QByteArray block;
    block += char(0x80);
    block += BankCodec::Scramble("Task", MaskOdd, MaskEven) + char(0x81);
    block += char(0x81); // an empty right answer
    block += BankCodec::Scramble(full, MaskOdd, MaskEven) + char(0x80);
    block += '\0';
    EntrySlots.fill(QStringLiteral("old"));
    EXPECT_EQ(ExtractEntry(reinterpret_cast<const unsigned char *>(block.constData()), 1), 2);
    EXPECT_EQ(EntrySlots[0], QStringLiteral("Task"));
    EXPECT_EQ(EntrySlots[1], QString());
    EXPECT_EQ(EntrySlots[2], QString::fromLatin1(full));
    EXPECT_EQ(EntrySlots[3], QStringLiteral("old"));
}

TEST(Fetch, entryBeyondTheBlockEndTakesNothingFromPastIt)
{
    const QByteArray scrambledTask = BankCodec::Scramble("Task", MaskOdd, MaskEven);
    const QByteArray scrambledAnswer = BankCodec::Scramble("Answer", MaskOdd, MaskEven);
    // Bytes after the terminating zero that look like one more entry.
    const QByteArray beyond = QByteArray(1, '\0') + char(0x80) +
                              BankCodec::Scramble("Beyond", MaskOdd, MaskEven) + char(0x81) +
                              BankCodec::Scramble("Past", MaskOdd, MaskEven) + char(0x80);
    struct Case
    {
        const char *what;
        QByteArray block;
        int k;
    };
    const Case cases[] = {
        {"entry 3 of a block of two separators",
         char(0x80) + scrambledTask + char(0x81) + scrambledAnswer + char(0x80) + beyond, 3},
        {"entry 2 of a block of one separator", char(0x80) + scrambledTask + beyond, 2},
        {"entry 1 of an empty block", beyond, 1},
    };
    for (const Case &c : cases) {
        EntrySlots.fill(QStringLiteral("old"));
        EXPECT_EQ(ExtractEntry(reinterpret_cast<const unsigned char *>(c.block.constData()), c.k),
                  0)
            << c.what;
        for (const QString &slot : EntrySlots)
            EXPECT_EQ(slot, QStringLiteral("old")) << c.what;
    }
    // The one entry of the first block still comes whole.
    EXPECT_EQ(ExtractEntry(reinterpret_cast<const unsigned char *>(cases[0].block.constData()), 1),
              1);
    EXPECT_EQ(EntrySlots[0], QStringLiteral("Task"));
    EXPECT_EQ(EntrySlots[1], QStringLiteral("Answer"));
}

TEST(Fetch, drawsThroughThePicker)
{
    TSmartRand rand(ArsenalRCount, 1);
    EntrySlots.fill(QStringLiteral("old"));
    EXPECT_EQ(FetchArsenalR(rand, true), 0); // nothing met yet: nothing to repeat
    EXPECT_EQ(EntrySlots[0], QStringLiteral("old"));
    EXPECT_EQ(FetchArsenalR(rand, false), 3);
    EXPECT_EQ(rand.UsedCount(), 1);
    const QString task = EntrySlots[0];
    EXPECT_EQ(FetchArsenalR(rand, true), 3);
    EXPECT_EQ(EntrySlots[0], task); // the one met entry comes back
}

TEST(Fetch, everyEncodedEntryDecodesToItsSource)
{
    QStringList faults;
    const auto english = BankSource::Read({QStringLiteral(FIXTURE_BANKS "/arsenal")}, faults);
    const auto russian = BankSource::Read({QStringLiteral(FIXTURE_BANKS "/arsenal-r")}, faults);
    ASSERT_TRUE(faults.isEmpty());
    ASSERT_EQ(english.size(), ArsenalCount);
    ASSERT_EQ(russian.size(), ArsenalRCount);
    for (int n = 1; n <= ArsenalCount; ++n) {
        const int c = FetchArsenalEntry(n);
        const QStringList &fields = english[n - 1].fields;
        ASSERT_EQ(c, fields.size() - 1) << n;
        for (int s = 0; s <= c; ++s)
            EXPECT_EQ(EntrySlots[s], fields[s]) << n;
    }
    for (int n = 1; n <= ArsenalRCount; ++n) {
        const int c = FetchArsenalREntry(n);
        for (int s = 0; s <= c; ++s)
            EXPECT_EQ(EntrySlots[s], russian[n - 1].fields[s]) << n;
    }
}

TEST(ListingOrder, alphabeticalCaseIgnoredYoWithYe)
{
    auto entries = [](const QStringList &tasks) {
        QList<BankSource::Entry> out;
        for (const QString &t : tasks)
            out.append(BankSource::Entry{QString(), 0, {t}});
        return out;
    };
    using V = std::vector<std::uint16_t>;
    EXPECT_EQ(BankSource::ListingOrder(entries({"banana", "Apple", "apple pie", "Cherry"})),
              (V{2, 3, 1, 4}));
    // ё sorts with е: "Ёлка" before "Ель" (к before ь); ties keep entry order.
    EXPECT_EQ(BankSource::ListingOrder(entries({"Жук", "Ёлка", "Ель", "Аист", "АИСТ"})),
              (V{4, 5, 2, 3, 1}));
    const V fixtureOrder(ArsenalOrder, ArsenalOrder + ArsenalCount);
    EXPECT_EQ(fixtureOrder, (V{2, 5, 1, 3, 4, 6}));
}

TEST(Masks, entryThatLeavesNoMaskIsNamed)
{
    // Every byte at both parities, and the shifted first characters of lower-case Cyrillic
    // reaching 0x00..0x1F: no mask is left.
    QList<BankSource::Entry> bank;
    QString all;
    for (int b = 0x20; b < 0x100; ++b)
        if (b != 0x98)
            all += Cp1251::ToUnicode(static_cast<unsigned char>(b));
    int line = 1;
    for (QChar c : all)
        bank.append(BankSource::Entry{QStringLiteral("x.tsv"), line++, {QString(4, c), c}});
    BankSource::Masks masks;
    QStringList faults;
    EXPECT_FALSE(BankSource::ChooseMasks({bank}, masks, faults));
    ASSERT_EQ(faults.size(), 1);
    EXPECT_TRUE(faults[0].startsWith(QStringLiteral("x.tsv:"))) << faults[0].toStdString();
    EXPECT_TRUE(faults[0].contains(QStringLiteral("no mask"))) << faults[0].toStdString();
}

TEST(Masks, storedBytesAvoidTheSeparatorsAndZero)
{
    const std::pair<const unsigned char *, size_t> blocks[] = {
        {ArsenalBlock1, ArsenalBlock1Size},
        {ArsenalBlock2, ArsenalBlock2Size},
        {ArsenalRBlock, ArsenalRBlockSize}};
    for (const auto &[block, size] : blocks) {
        EXPECT_EQ(block[size - 1], 0);
        EXPECT_EQ(block[size - 2], 0x80);
        for (size_t i = 0; i + 1 < size; ++i)
            EXPECT_NE(block[i], 0) << i;
    }
}

namespace {

QString runBankc(const QStringList &args, int *status)
{
    QProcess p;
    p.start(QStringLiteral(BANKC_PATH), args);
    p.waitForFinished(60000);
    *status = p.exitCode();
    return QString::fromUtf8(p.readAllStandardError());
}

} // namespace

TEST(Bankc, everyFaultIsReportedWithItsLine)
{
    const QString file = QStringLiteral(FAULT_BANKS "/faults.tsv");
    int status = 0;
    const QString out = runBankc({QStringLiteral("--check"), file}, &status);
    EXPECT_EQ(status, 1);
    const QStringList expected = {
        ":2: 2 fields; an entry has 3 to 6",
        ":3: 7 fields; an entry has 3 to 6",
        ":4: task is 80 characters long; at most 79",
        ":5: right answer is 65 characters long; at most 64",
        ":6: task holds \"\u263a\" (U+263a), which Windows-1251 cannot hold",
        ":7: task holds a control character (0x01)",
        ":8: task does not begin with a capital letter",
        ":10: task already stands at " + file + ":9",
        ":11: wrong answer 2 repeats right answer",
    };
    for (const QString &e : expected)
        EXPECT_TRUE(out.contains(file + e)) << e.toStdString() << "\n" << out.toStdString();
    const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.filter(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(file))).size(),
              expected.size())
        << out.toStdString();
}

TEST(Bankc, weakEntriesAreWarnedAboutWithoutFailing)
{
    const QString file = QStringLiteral(WARNING_BANKS "/warnings.tsv");
    int status = 0;
    const QString out = runBankc({QStringLiteral("--check"), file}, &status);
    EXPECT_EQ(status, 0) << out.toStdString();
    const QStringList expected = {
        ":1: warning: right answer has a straight double quote; Russian text uses « »",
        ":2: warning: right answer has \" - \"; Russian text uses \" — \"",
        ":3: warning: wrong answer 1 equals the right answer up to case and punctuation",
        ":4: warning: every wrong answer is one word away from the right one and further from "
        "each other: the key stands in the middle",
    };
    const QStringList lines =
        out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).filter(QStringLiteral("warning: "));
    QStringList want;
    for (const QString &e : expected)
        want << file + e;
    EXPECT_EQ(lines, want) << out.toStdString();
}

TEST(Bankc, buildChecksCountsAndLastEntryLength)
{
    const QString dir = QStringLiteral(FIXTURE_BANKS);
    int status = 0;
    QString out = runBankc({"--arsenal", dir + "/arsenal", "--arsenal-r", dir + "/arsenal-r",
                            "--output", QStringLiteral(BUILD_DIR "/unused.cpp")},
                           &status);
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(out.contains(dir + "/arsenal:0: 6 entries; the bank needs exactly 3350"));
    EXPECT_TRUE(out.contains(dir + "/arsenal-r:0: 3 entries; the bank needs exactly 250"));

    out = runBankc({"--arsenal", QStringLiteral(SHORT_LAST_BANKS), "--arsenal-r",
                    dir + "/arsenal-r", "--output", QStringLiteral(BUILD_DIR "/unused.cpp"),
                    "--block1", "1", "--arsenal-count", "2", "--arsenal-r-count", "3"},
                   &status);
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(out.contains(QStringLiteral(SHORT_LAST_BANKS "/01-short.tsv:2: last entry of "
                                            "ArsenalBlock2 is 12 bytes long; the list view "
                                            "needs at least 14")))
        << out.toStdString();
}
