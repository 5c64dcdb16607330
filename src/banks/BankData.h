#pragma once

#include <cstddef>
#include <cstdint>

// The compiled-in phrase banks, produced by the bankc build step from data/. Each block is
// a separator-delimited byte string ended by a zero byte (its size counts that zero).
extern const unsigned char MaskOdd;
extern const unsigned char MaskEven;

extern const unsigned char ArsenalBlock1[];
extern const std::size_t ArsenalBlock1Size;
extern const unsigned char ArsenalBlock2[];
extern const std::size_t ArsenalBlock2Size;
extern const unsigned char ArsenalRBlock[];
extern const std::size_t ArsenalRBlockSize;

extern const int ArsenalBlock1Count; // entries in ArsenalBlock1 (1500 in the program)
extern const int ArsenalCount;       // 3350 in the program
extern const int ArsenalRCount;      // 250 in the program

// Entry numbers in listing order, little-endian 16-bit.
extern const std::uint16_t ArsenalOrder[];
extern const std::uint16_t ArsenalROrder[];
