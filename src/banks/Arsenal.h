#pragma once

#include <QString>

#include <array>

class TSmartRand;

// The fields of the entry fetched last: slot 0 the task, slot 1 the right answer, slots 2..5
// the other candidates. A fetch overwrites slots 0..c and leaves the rest as they were.
inline std::array<QString, 6> EntrySlots;
// Cleared by a fetch from the English bank, set by one from the Russian bank.
inline bool RussianFirst = false;
// The number of the entry fetched last, in the bank RussianFirst names.
inline int EntryNumber = 0;

// The plain bytes of a stored field, same length.
QByteArray UnscrambleField(const QByteArray &stored);

// Draw an entry number with Next(not repMode) and fetch it; return c, the last slot filled
// (2 to 5). 0 when the picker had nothing to give (a repetition draw with nothing met):
// the slots and RussianFirst are then untouched.
int FetchArsenal(TSmartRand &rand, bool repMode);
int FetchArsenalR(TSmartRand &rand, bool repMode);
// Unpacks entry k of a block (counting k entry separators from its start) into EntrySlots
// and returns the last slot filled. The block ends at its zero byte: when fewer than k
// separators come before it, the result is 0 and the slots are untouched.
int ExtractEntry(const unsigned char *block, int k);
// Fetch entry n directly (1..ArsenalCount, 1..ArsenalRCount); 0 outside the bank.
int FetchArsenalEntry(int n);
int FetchArsenalREntry(int n);
