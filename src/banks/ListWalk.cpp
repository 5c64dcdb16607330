#include "ListWalk.h"

#include "banks/BankCodec.h"
#include "banks/BankData.h"
#include "core/Cp1251.h"

#include <QByteArray>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr unsigned char kEntrySeparator = 0x80;
constexpr unsigned char kFieldSeparator = 0x81;
// The backward walk starts this far before the end of a block, inside its last entry.
constexpr std::ptrdiff_t kEndOffset = 16;

#if defined(__SSE2__)
// Separators are counted a block of 256 bytes at a time while the count goes past the
// block, then 64 bytes at a time to find the one wanted.
constexpr std::ptrdiff_t kBlock = 256;
constexpr std::ptrdiff_t kChunk = 64;

int separatorsIn256(const unsigned char *bytes)
{
    const __m128i sep = _mm_set1_epi8(static_cast<char>(kEntrySeparator));
    __m128i counts = _mm_setzero_si128(); // at most 16 in each byte lane
    for (int i = 0; i < 16; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + 16 * i));
        counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(v, sep));
    }
    const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
    return _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
}

// Bit i set where bytes[i] is an entry separator, for the 64 bytes from bytes on.
std::uint64_t separatorMask(const unsigned char *bytes)
{
    const __m128i sep = _mm_set1_epi8(static_cast<char>(kEntrySeparator));
    std::uint64_t mask = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + 16 * i));
        mask |= std::uint64_t(std::uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, sep))) & 0xFFFFu)
                << (16 * i);
    }
    return mask;
}
#endif

// The walks count the same separators as a byte-by-byte loop would, many bytes at a time
// where the block allows, and never step outside the block: a walk that runs out of block
// stops at its edge.
std::ptrdiff_t walkForward(const unsigned char *bytes, std::size_t length, std::ptrdiff_t pos,
                           int separators)
{
    const auto end = static_cast<std::ptrdiff_t>(length);
#if defined(__SSE2__)
    while (separators > 0 && pos + kBlock <= end) {
        const int found = separatorsIn256(bytes + pos);
        if (found >= separators)
            break;
        separators -= found;
        pos += kBlock;
    }
    while (separators > 0 && pos + kChunk <= end) {
        std::uint64_t mask = separatorMask(bytes + pos);
        const int found = std::popcount(mask);
        if (found >= separators) {
            for (int i = 1; i < separators; ++i)
                mask &= mask - 1; // drop the lowest
            return pos + std::countr_zero(mask) + 1;
        }
        separators -= found;
        pos += kChunk;
    }
#endif
    while (separators > 0) {
        const auto *hit = static_cast<const unsigned char *>(
            std::memchr(bytes + pos, kEntrySeparator, static_cast<std::size_t>(end - pos)));
        if (hit == nullptr)
            return end;
        pos = hit - bytes + 1;
        --separators;
    }
    return pos;
}

// Passes the separator in front of the wanted entry, then comes back onto its first byte.
std::ptrdiff_t walkBackward(const unsigned char *bytes, std::ptrdiff_t pos, int separators)
{
#if defined(__SSE2__)
    while (separators > 0 && pos + 1 >= kBlock) {
        const int found = separatorsIn256(bytes + pos + 1 - kBlock);
        if (found >= separators)
            break;
        separators -= found;
        pos -= kBlock;
    }
    while (separators > 0 && pos + 1 >= kChunk) {
        const std::ptrdiff_t base = pos + 1 - kChunk;
        std::uint64_t mask = separatorMask(bytes + base);
        const int found = std::popcount(mask);
        if (found >= separators) {
            for (int i = 1; i < separators; ++i)
                mask &= ~(std::uint64_t(1) << (63 - std::countl_zero(mask))); // drop the highest
            return base + (63 - std::countl_zero(mask)) + 1;
        }
        separators -= found;
        pos -= kChunk;
    }
#endif
    while (separators > 0) {
        const auto *hit = static_cast<const unsigned char *>(
            memrchr(bytes, kEntrySeparator, static_cast<std::size_t>(pos + 1)));
        if (hit == nullptr)
            return 0;
        pos = hit - bytes - 1;
        --separators;
    }
    return pos + 2;
}

} // namespace

ListWalk ListWalk::Arsenal()
{
    return ListWalk({ArsenalBlock1, ArsenalBlock1Size - 1, ArsenalBlock1Count},
                    {ArsenalBlock2, ArsenalBlock2Size - 1, ArsenalCount - ArsenalBlock1Count});
}

ListWalk ListWalk::ArsenalR()
{
    return ListWalk({ArsenalRBlock, ArsenalRBlockSize - 1, ArsenalRCount});
}

ListWalk::ListWalk(Block only) : m_blocks{only, Block()} {}

ListWalk::ListWalk(Block first, Block second) : m_blocks{first, second} {}

void ListWalk::Restart()
{
    m_block = 0;
    m_pos = 0;
    m_prev = 0;
    m_lastAnchor = Anchor::None;
}

void ListWalk::Locate(int l, Anchor anchor)
{
    if (l < 1 || l > EntryCount())
        return;
    const int block = l <= m_blocks[0].count ? 0 : 1;
    const int k = block == 0 ? l : l - m_blocks[0].count;
    const Block &b = m_blocks[block];

    const int dStart = k;
    const int dEnd = b.count - k;
    const bool relativeAvailable = block == m_block;
    const int dRel = std::abs(l - m_prev);

    if (anchor == Anchor::None || (anchor == Anchor::Relative && !relativeAvailable)) {
        if (relativeAvailable && dRel <= dStart && dRel <= dEnd)
            anchor = Anchor::Relative;
        else
            anchor = dStart <= dEnd ? Anchor::Start : Anchor::End;
    }

    switch (anchor) {
    case Anchor::Start:
        m_pos = walkForward(b.bytes, b.length, 0, dStart);
        break;
    case Anchor::End:
        m_pos = walkBackward(b.bytes, static_cast<std::ptrdiff_t>(b.length) - kEndOffset, dEnd + 1);
        break;
    case Anchor::Relative:
    case Anchor::None:
        // The position stands inside the previous entry, so going back passes its own
        // separator first. Visiting the same entry again is one step back.
        if (l > m_prev)
            m_pos = walkForward(b.bytes, b.length, m_pos, l - m_prev);
        else
            m_pos = walkBackward(b.bytes, m_pos, m_prev - l + 1);
        break;
    }
    m_lastAnchor = anchor;
    m_block = block;
    m_prev = l;
}

void ListWalk::ReadField()
{
    const unsigned char *bytes = m_blocks[m_block].bytes;
    const std::ptrdiff_t start = m_pos;
    while (bytes[m_pos] != kFieldSeparator && bytes[m_pos] != kEntrySeparator && bytes[m_pos] != 0)
        ++m_pos;
    const int length = static_cast<int>(m_pos - start);
    const char *stored = reinterpret_cast<const char *>(bytes + start);
    if (length <= LineBufferSize) {
        BankCodec::UnscrambleInto(stored, length, m_line, MaskOdd, MaskEven);
        m_lineLength = length;
    } else {
        // The bank build keeps listed texts within the buffer; a longer one is cut, never
        // written past it.
        const QByteArray plain =
            BankCodec::Unscramble(QByteArray(stored, length), MaskOdd, MaskEven);
        std::memcpy(m_line, plain.constData(), LineBufferSize);
        m_lineLength = LineBufferSize;
    }
}

void ListWalk::SkipSeparator()
{
    if (m_blocks[m_block].bytes[m_pos] == kFieldSeparator)
        ++m_pos;
}

QString ListWalk::Text() const
{
    QString text(m_lineLength, Qt::Uninitialized);
    QChar *out = text.data();
    for (int i = 0; i < m_lineLength; ++i)
        out[i] = Cp1251::ToUnicode(static_cast<unsigned char>(m_line[i]));
    return text;
}
