#pragma once

#include <QString>

#include <cstddef>

// Walks the stored blocks of one bank in listing order. Each entry is found by counting entry
// separators from the nearest of three anchors: the start of its block, a point 16 bytes
// before the block's end (walking backward), or the entry visited before it when that one
// lies in the same block.
class ListWalk final
{
public:
    enum class Anchor
    {
        None,
        Start,
        End,
        Relative
    };

    struct Block
    {
        const unsigned char *bytes = nullptr;
        std::size_t length = 0; // bytes before the terminating zero
        int count = 0;          // entries in the block
    };

    static constexpr int LineBufferSize = 79;

    // The two blocks of the English bank, entries numbered across them.
    static ListWalk Arsenal();
    // The one block of the Russian bank.
    static ListWalk ArsenalR();

    // One block, or two consecutive ones whose entries are numbered across both.
    explicit ListWalk(Block only);
    ListWalk(Block first, Block second);

    // Back to the start of a pass: no previous entry, position 0 in the first block.
    void Restart();

    // Puts the position on the first byte of entry l (1..EntryCount) from the nearest anchor,
    // or from the given one (Relative needs a previous entry in the same block). Entries
    // outside the bank are ignored and leave everything as it was.
    void Locate(int l, Anchor anchor = Anchor::None);
    // Decodes the field at the position into the line buffer and leaves the position on the
    // separator after it. A field longer than the buffer keeps its first characters.
    void ReadField();
    // Steps over the field separator at the position.
    void SkipSeparator();

    // The text in the line buffer.
    QString Text() const;
    int LineLength() const { return m_lineLength; }

    Anchor LastAnchor() const { return m_lastAnchor; }
    int EntryCount() const { return m_blocks[0].count + m_blocks[1].count; }

private:
    Block m_blocks[2];
    int m_block = 0;          // block of the previous entry (block 0 at the start of a pass)
    std::ptrdiff_t m_pos = 0; // byte position inside that block
    int m_prev = 0;           // previous entry number, 0 at the start of a pass
    Anchor m_lastAnchor = Anchor::None;
    char m_line[LineBufferSize] = {};
    int m_lineLength = 0;
};
