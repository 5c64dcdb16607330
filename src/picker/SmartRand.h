#pragma once

#include <QtGlobal>

#include <cstdint>
#include <vector>

class QIODevice;

// Draws indices 1..Count so that none comes again before all have been drawn (fresh draw),
// and draws again among the used ones without repeating within a cycle (repetition draw).
// Index i lives at bit (i - 1) mod 32 of word (i - 1) div 32 of the used set.
class TSmartRand final
{
public:
    // Count < 1 or a negative history length is reported through the message seam.
    // A history length not smaller than Count is cut to Count - 1, so a fresh draw
    // always finds a free index after a reset.
    TSmartRand(int count, int historyLength);
    Q_DISABLE_COPY_MOVE(TSmartRand)

    void Reset();
    void MarkSpareBits();
    void ClearSpareBits();
    // Indices outside 1..32*W are ignored.
    void MarkUsed(int index);
    // Fresh draw (true) or repetition draw (false). A repetition draw with no used index
    // returns 0 at once; so does any draw on a picker whose Count was below 1.
    int Next(bool fresh);
    // Reads N little-endian 32-bit words (0 means W; more than W is cut to W) into Bits
    // from word 0 on, then marks the spare bits. Words not read keep their value.
    void LoadFromFile(QIODevice &file, int wordCount = 0);
    // The same from bytes in memory: whole words only, never past W.
    void LoadFromBytes(const QByteArray &bytes, int wordCount = 0);
    int UsedCount() const;
    // False outside 1..32*W; true for the spare indices Count+1..32*W.
    bool IsUsed(int index) const;

    int Count() const { return m_count; }
    int WordCount() const { return m_wordCount; }
    int TailBits() const { return m_tailBits; }
    int HistoryLength() const { return static_cast<int>(m_history.size()); }
    const std::vector<std::uint32_t> &Bits() const { return m_bits; }

private:
    void refillWork();

    int m_count;
    int m_wordCount = 0;
    std::vector<std::int32_t> m_history;
    std::vector<std::uint32_t> m_work;
    int m_historyPos = 0;
    bool m_workStale = true;
    int m_tailBits = 0;
    std::vector<std::uint32_t> m_bits;
};
