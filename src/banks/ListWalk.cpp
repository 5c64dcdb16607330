#include "ListWalk.h"

#include "banks/BankCodec.h"
#include "banks/BankData.h"
#include "core/Cp1251.h"

#include <QByteArray>

#include <cstdlib>
#include <cstring>

namespace {

constexpr unsigned char kEntrySeparator = 0x80;
constexpr unsigned char kFieldSeparator = 0x81;
// The backward walk starts this far before the end of a block, inside its last entry.
constexpr std::ptrdiff_t kEndOffset = 16;

// Both walks look for separators with memchr/memrchr: the same bytes are passed as by a
// byte-by-byte count, many times faster. A walk that runs out of block stops at its edge.
std::ptrdiff_t walkForward(const unsigned char *bytes, std::size_t length, std::ptrdiff_t pos,
                           int separators)
{
    while (separators > 0) {
        const auto *hit = static_cast<const unsigned char *>(
            std::memchr(bytes + pos, kEntrySeparator, length - static_cast<std::size_t>(pos)));
        if (hit == nullptr)
            return static_cast<std::ptrdiff_t>(length);
        pos = hit - bytes + 1;
        --separators;
    }
    return pos;
}

// Passes the separator in front of the wanted entry, then comes back onto its first byte.
std::ptrdiff_t walkBackward(const unsigned char *bytes, std::ptrdiff_t pos, int separators)
{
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
        m_pos = walkBackward(b.bytes, static_cast<std::ptrdiff_t>(b.length) - kEndOffset,
                             dEnd + 1);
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
