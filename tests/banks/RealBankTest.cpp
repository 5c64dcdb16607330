#include "banks/Arsenal.h"
#include "banks/BankData.h"
#include "banks/BankSource.h"

#include <gtest/gtest.h>

#include <set>

// The program's own banks against their sources in data/.
class RealBanks : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        QStringList faults;
        english = BankSource::Read({QStringLiteral(DATA_DIR "/arsenal")}, faults);
        russian = BankSource::Read({QStringLiteral(DATA_DIR "/arsenal-r")}, faults);
        ASSERT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
    }
    static inline QList<BankSource::Entry> english;
    static inline QList<BankSource::Entry> russian;
};

TEST_F(RealBanks, countsAndBlockSplit)
{
    EXPECT_EQ(ArsenalCount, 3350);
    EXPECT_EQ(ArsenalRCount, 250);
    EXPECT_EQ(ArsenalBlock1Count, 1500);
    ASSERT_EQ(english.size(), 3350);
    ASSERT_EQ(russian.size(), 250);
    // Entry 1500 is the last of the first block: the block ends right after it.
    FetchArsenalEntry(1500);
    EXPECT_EQ(EntrySlots[0], english[1499].fields[0]);
    EXPECT_EQ(ExtractEntry(ArsenalBlock2, 1), FetchArsenalEntry(1501));
    EXPECT_EQ(EntrySlots[0], english[1500].fields[0]);
    int separators = 0;
    for (size_t i = 0; i + 1 < ArsenalBlock1Size; ++i)
        separators += ArsenalBlock1[i] == 0x80;
    EXPECT_EQ(separators, 1501); // one before each of the 1500 entries, one after the last
}

TEST_F(RealBanks, everyEntryDecodesToItsSourceAndFitsTheLineBuffer)
{
    for (int n = 1; n <= 3600; ++n) {
        const bool en = n <= 3350;
        const int c = en ? FetchArsenalEntry(n) : FetchArsenalREntry(n - 3350);
        const QStringList &fields = (en ? english[n - 1] : russian[n - 3351]).fields;
        ASSERT_EQ(c, fields.size() - 1) << n;
        for (int s = 0; s <= c; ++s)
            ASSERT_EQ(EntrySlots[s], fields[s]) << "entry " << n << " slot " << s;
        EXPECT_LE(EntrySlots[0].size(), 79) << n;
        EXPECT_LE(EntrySlots[1].size(), 79) << n;
        EXPECT_GE(c, 2) << n;
    }
}

TEST_F(RealBanks, orderTablesArePermutationsInAlphabeticalOrder)
{
    const auto check = [](const std::uint16_t *order, const QList<BankSource::Entry> &bank) {
        std::set<int> seen;
        auto key = [&](int n) {
            return bank[n - 1].fields[0].toLower().replace(QChar(0x0451), QChar(0x0435));
        };
        for (int i = 0; i < bank.size(); ++i) {
            seen.insert(order[i]);
            if (i > 0) {
                const QString a = key(order[i - 1]), b = key(order[i]);
                EXPECT_TRUE(a < b || (a == b && order[i - 1] < order[i])) << i;
            }
        }
        EXPECT_EQ(seen.size(), static_cast<size_t>(bank.size()));
        EXPECT_EQ(*seen.begin(), 1);
        EXPECT_EQ(*seen.rbegin(), bank.size());
    };
    check(ArsenalOrder, english);
    check(ArsenalROrder, russian);
}
