#include "core/Random.h"
#include "picker/SmartRand.h"
#include "TestEnvironment.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

std::set<int> freshDraws(TSmartRand &rand, int n)
{
    std::set<int> seen;
    for (int i = 0; i < n; ++i)
        seen.insert(rand.Next(true));
    return seen;
}

// Sends every word draw to word 0 and walks the bit draws round 0..31, so a draw that looks
// for a usable word runs out of attempts as soon as word 0 has nothing left to give.
class WordDrawsStuckOnWordZero final
{
public:
    explicit WordDrawsStuckOnWordZero(int words)
    {
        Rng::SetSource([words, bit = 0](int n) mutable { return n == words ? 0 : bit++ % n; });
    }
    ~WordDrawsStuckOnWordZero() { Rng::SetSource({}); }
    Q_DISABLE_COPY_MOVE(WordDrawsStuckOnWordZero)
};

} // namespace

struct SpareBitsCase
{
    int count;
    int words;
    int tail;
    std::uint32_t lastWord;
};

class SpareBits : public testing::TestWithParam<SpareBitsCase>
{
};

TEST_P(SpareBits, newPickerHasOnlySpareBitsSet)
{
    const auto c = GetParam();
    TSmartRand rand(c.count, 5);
    EXPECT_EQ(rand.WordCount(), c.words);
    EXPECT_EQ(rand.TailBits(), c.tail);
    EXPECT_EQ(rand.Bits().back(), c.lastWord);
    for (int i = 0; i + 1 < rand.WordCount(); ++i)
        EXPECT_EQ(rand.Bits()[i], 0u);
    EXPECT_EQ(rand.UsedCount(), 0);
    EXPECT_FALSE(rand.IsUsed(c.count));
    EXPECT_EQ(rand.IsUsed(c.count + 1), c.tail != 0); // a spare index looks used
}

INSTANTIATE_TEST_SUITE_P(Counts, SpareBits,
                         testing::Values(SpareBitsCase{250, 8, 26, 0xFC000000u},
                                         SpareBitsCase{32, 1, 0, 0u},
                                         SpareBitsCase{3350, 105, 22, 0xFFC00000u}));

TEST(SmartRand, countThirtyTwoCountsAllBits)
{
    TSmartRand rand(32, 0);
    for (int i = 0; i < 32; ++i)
        rand.Next(true);
    EXPECT_EQ(rand.UsedCount(), 32);
    EXPECT_EQ(rand.Bits()[0], 0xFFFFFFFFu);
}

TEST(SmartRand, fullCycleOfFreshDrawsReturnsEveryIndexOnce)
{
    Rng::Seed(1);
    for (int count : {1, 7, 250, 3350}) {
        TSmartRand rand(count, 50);
        const std::set<int> seen = freshDraws(rand, count);
        EXPECT_EQ(static_cast<int>(seen.size()), count) << count;
        EXPECT_EQ(*seen.begin(), 1);
        EXPECT_EQ(*seen.rbegin(), count);
        EXPECT_EQ(rand.UsedCount(), count);
    }
}

TEST(SmartRand, freshCycleEndsOnlyWhenEveryIndexIsUsed)
{
    TSmartRand rand(64, 5); // two words
    WordDrawsStuckOnWordZero stuck(rand.WordCount());
    std::vector<int> order;
    for (int i = 0; i < 64; ++i)
        order.push_back(rand.Next(true));
    EXPECT_EQ(std::set<int>(order.begin(), order.end()).size(), 64u);
    EXPECT_EQ(rand.UsedCount(), 64);
    // Only now a new cycle opens, with the last five draws kept back.
    const int first = rand.Next(true);
    EXPECT_EQ(std::count(order.end() - 5, order.end(), first), 0);
    EXPECT_EQ(rand.UsedCount(), 6);
}

TEST(SmartRand, repetitionCycleEndsOnlyWhenEveryUsedIndexCameBack)
{
    TSmartRand rand(64, 5);
    std::set<int> used = {40, 50, 64};
    for (int i = 1; i <= 32; ++i)
        used.insert(i);
    for (int index : used)
        rand.MarkUsed(index);
    WordDrawsStuckOnWordZero stuck(rand.WordCount());
    std::set<int> cycle;
    for (size_t i = 0; i < used.size(); ++i) {
        const int r = rand.Next(false);
        EXPECT_TRUE(cycle.insert(r).second) << "repeated " << r;
    }
    EXPECT_EQ(cycle, used);
    EXPECT_TRUE(used.count(rand.Next(false))); // then a new cycle over the same indices
}

TEST(SmartRand, resetKeepsLastHistoryMarked)
{
    Rng::Seed(2);
    const int count = 250, h = 50;
    TSmartRand rand(count, h);
    std::vector<int> order;
    for (int i = 0; i < count; ++i)
        order.push_back(rand.Next(true));
    const std::set<int> lastH(order.end() - h, order.end());
    const int first = rand.Next(true);
    EXPECT_EQ(lastH.count(first), 0u);
    EXPECT_EQ(rand.UsedCount(), h + 1);
    for (int index : lastH)
        EXPECT_TRUE(rand.IsUsed(index));
}

TEST(SmartRand, historyNotSmallerThanCountIsCut)
{
    Rng::Seed(3);
    TSmartRand rand(10, 10);
    EXPECT_EQ(rand.HistoryLength(), 9);
    // Several cycles: every draw returns, and a new cycle opens with the one index left free.
    for (int i = 0; i < 40; ++i) {
        const int r = rand.Next(true);
        EXPECT_GE(r, 1);
        EXPECT_LE(r, 10);
    }
}

TEST(SmartRand, repetitionCycleReturnsOnlyUsedIndicesWithoutRepeat)
{
    Rng::Seed(4);
    TSmartRand rand(3350, 50);
    const std::set<int> used = freshDraws(rand, 120);
    const std::vector<std::uint32_t> bitsBefore = rand.Bits();
    std::set<int> cycle;
    for (size_t i = 0; i < used.size(); ++i) {
        const int r = rand.Next(false);
        EXPECT_TRUE(used.count(r)) << r;
        EXPECT_TRUE(cycle.insert(r).second) << "repeated " << r;
    }
    EXPECT_EQ(cycle, used);
    EXPECT_EQ(rand.Bits(), bitsBefore); // repetition draws leave the used set alone
    // The next draw opens a new cycle over the same indices.
    EXPECT_TRUE(used.count(rand.Next(false)));
}

TEST(SmartRand, freshDrawBetweenRepetitionDrawsStartsNewCycle)
{
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        Rng::Seed(seed);
        TSmartRand rand(3350, 5);
        std::set<int> used = freshDraws(rand, 3);
        rand.Next(false); // the cycle has two indices left
        used.insert(rand.Next(true));
        // A new cycle over all four used indices, the one just repeated included.
        std::set<int> cycle;
        for (int i = 0; i < 4; ++i)
            cycle.insert(rand.Next(false));
        EXPECT_EQ(cycle, used) << "seed " << seed;
    }
}

TEST(SmartRand, repetitionDrawWithNothingUsedReturnsZero)
{
    TSmartRand rand(250, 50);
    EXPECT_EQ(rand.Next(false), 0);
    EXPECT_EQ(rand.UsedCount(), 0);
}

TEST(SmartRand, zeroOrLessIndexIsReported)
{
    ScriptedMessages messages;
    TSmartRand none(0, 5);
    TSmartRand negativeHistory(10, -1);
    ASSERT_EQ(messages.requests.size(), 2);
    EXPECT_EQ(messages.requests[0].text, QStringLiteral("Zero or Less Index"));
    EXPECT_EQ(messages.requests[0].caption, QStringLiteral("SmartRand Message"));
    EXPECT_EQ(none.Next(true), 0);
    EXPECT_EQ(none.Next(false), 0);
    EXPECT_EQ(negativeHistory.HistoryLength(), 0);
    EXPECT_GE(negativeHistory.Next(true), 1);
}

TEST(SmartRand, indicesOutsideTheWordsAreIgnored)
{
    TSmartRand rand(250, 5);
    const auto before = rand.Bits();
    for (int index : {0, -3, 257, 100000})
        rand.MarkUsed(index);
    EXPECT_EQ(rand.Bits(), before);
    for (int index : {0, -3, 257, 100000})
        EXPECT_FALSE(rand.IsUsed(index));
    rand.MarkUsed(250);
    EXPECT_TRUE(rand.IsUsed(250));
    EXPECT_EQ(rand.UsedCount(), 1);
}

TEST(SmartRand, loadFromFileReadsWordsAndMarksSpareBits)
{
    TSmartRand rand(250, 5); // W = 8
    QByteArray bytes;
    for (int w = 0; w < 10; ++w) // two words more than W
        bytes.append(QByteArray::fromHex("01000000"));
    {
        QBuffer file(&bytes);
        file.open(QIODevice::ReadOnly);
        rand.LoadFromFile(file, 0);
        EXPECT_EQ(file.pos(), 32); // N = 0 reads W words
    }
    EXPECT_EQ(rand.UsedCount(), 8);
    EXPECT_EQ(rand.Bits()[7], 0xFC000001u);
    {
        TSmartRand other(250, 5);
        QBuffer file(&bytes);
        file.open(QIODevice::ReadOnly);
        other.LoadFromFile(file, 50); // more than W is cut to W
        EXPECT_EQ(file.pos(), 32);
        EXPECT_EQ(other.UsedCount(), 8);
    }
    {
        TSmartRand shortRead(250, 5);
        shortRead.MarkUsed(250);
        QByteArray three = bytes.left(3 * 4 + 2);
        QBuffer file(&three);
        file.open(QIODevice::ReadOnly);
        shortRead.LoadFromFile(file, 0);
        EXPECT_EQ(shortRead.UsedCount(), 4); // words 0..2 read, word 7 kept
        EXPECT_TRUE(shortRead.IsUsed(250));
    }
}
