#include "SmartRand.h"

#include "core/Messages.h"
#include "core/Random.h"

#include <QIODevice>

#include <algorithm>
#include <bit>

namespace {

constexpr std::uint32_t kFull = 0xFFFFFFFFu;

// A word for which usable() holds: up to 8·W random draws, then a scan from a random word,
// so a cycle never ends while a usable word remains. -1 when there is none.
template <typename Usable> int chooseWord(const std::vector<std::uint32_t> &words, Usable usable)
{
    const int w = static_cast<int>(words.size());
    for (int attempt = 0; attempt < 8 * w; ++attempt) {
        const int word = Rng::Random(w);
        if (usable(words[static_cast<std::size_t>(word)]))
            return word;
    }
    const int start = Rng::Random(w);
    for (int i = 0; i < w; ++i) {
        const int word = (start + i) % w;
        if (usable(words[static_cast<std::size_t>(word)]))
            return word;
    }
    return -1;
}

} // namespace

TSmartRand::TSmartRand(int count, int historyLength) : m_count(count)
{
    if (count < 1 || historyLength < 0) {
        Msg::Show({QStringLiteral("SmartRand Message"), QStringLiteral("Zero or Less Index"),
                   Msg::Icon::Warning, Msg::Buttons::Ok, Msg::Answer::Ok, false});
    }
    if (count >= 1) {
        m_tailBits = count % 32;
        m_wordCount = count / 32 + (m_tailBits != 0 ? 1 : 0);
    }
    int h = std::max(historyLength, 0);
    if (count >= 1 && h >= count)
        h = count - 1;
    if (count < 1)
        h = 0;
    m_history.assign(static_cast<std::size_t>(h), 0);
    m_bits.assign(static_cast<std::size_t>(m_wordCount), 0);
    Reset();
}

void TSmartRand::Reset()
{
    std::fill(m_bits.begin(), m_bits.end(), 0u);
    MarkSpareBits();
    for (std::int32_t index : m_history)
        if (index != 0)
            MarkUsed(index);
}

void TSmartRand::MarkSpareBits()
{
    if (m_tailBits > 0 && m_wordCount > 0)
        m_bits.back() |= kFull << m_tailBits;
}

void TSmartRand::ClearSpareBits()
{
    if (m_tailBits > 0 && m_wordCount > 0)
        m_bits.back() &= ~(kFull << m_tailBits);
}

void TSmartRand::MarkUsed(int index)
{
    if (index < 1 || index > 32 * m_wordCount)
        return;
    m_bits[static_cast<std::size_t>((index - 1) / 32)] |= 1u << ((index - 1) % 32);
}

bool TSmartRand::IsUsed(int index) const
{
    if (index < 1 || index > 32 * m_wordCount)
        return false;
    return (m_bits[static_cast<std::size_t>((index - 1) / 32)] >> ((index - 1) % 32)) & 1u;
}

void TSmartRand::refillWork()
{
    ClearSpareBits();
    m_workStale = false;
    m_work = m_bits;
    MarkSpareBits();
}

int TSmartRand::Next(bool fresh)
{
    if (m_wordCount == 0)
        return 0;
    if (fresh) {
        auto hasFree = [](std::uint32_t bits) { return bits != kFull; };
        int word = chooseWord(m_bits, hasFree);
        if (word < 0) { // every index used: a new cycle
            Reset();
            word = chooseWord(m_bits, hasFree);
        }
        std::uint32_t &bits = m_bits[static_cast<std::size_t>(word)];
        int bit;
        do {
            bit = Rng::Random(32);
        } while ((bits >> bit) & 1u);
        bits |= 1u << bit;
        const int result = 32 * word + bit + 1;
        if (!m_history.empty()) {
            m_history[static_cast<std::size_t>(m_historyPos)] = result;
            if (++m_historyPos == static_cast<int>(m_history.size()))
                m_historyPos = 0;
        }
        if (!m_workStale) {
            m_workStale = true;
            m_work.clear();
        }
        return result;
    }

    if (m_workStale)
        refillWork();
    if (UsedCount() == 0)
        return 0; // nothing to repeat: the draw would never find a set bit
    auto hasUsed = [](std::uint32_t bits) { return bits != 0; };
    int word = chooseWord(m_work, hasUsed);
    if (word < 0) { // every used index has come: a new cycle
        refillWork();
        word = chooseWord(m_work, hasUsed);
    }
    std::uint32_t &bits = m_work[static_cast<std::size_t>(word)];
    int bit;
    do {
        bit = Rng::Random(32);
    } while (!((bits >> bit) & 1u));
    bits &= ~(1u << bit);
    return 32 * word + bit + 1;
}

void TSmartRand::LoadFromBytes(const QByteArray &bytes, int wordCount)
{
    int n = wordCount <= 0 ? m_wordCount : std::min(wordCount, m_wordCount);
    n = std::min<int>(n, static_cast<int>(bytes.size() / 4));
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    for (int i = 0; i < n; ++i, p += 4) {
        m_bits[static_cast<std::size_t>(i)] = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                                              std::uint32_t(p[2]) << 16 |
                                              std::uint32_t(p[3]) << 24;
    }
    MarkSpareBits();
}

void TSmartRand::LoadFromFile(QIODevice &file, int wordCount)
{
    const int n = wordCount <= 0 ? m_wordCount : std::min(wordCount, m_wordCount);
    LoadFromBytes(file.read(qint64(n) * 4), n);
}

int TSmartRand::UsedCount() const
{
    int total = 0;
    for (std::uint32_t word : m_bits)
        total += std::popcount(word);
    if (m_tailBits > 0 && m_wordCount > 0)
        total -= 32 - m_tailBits;
    return total;
}
