#include "Arsenal.h"

#include "banks/BankCodec.h"
#include "banks/BankData.h"
#include "core/Cp1251.h"
#include "picker/SmartRand.h"

#include <algorithm>

namespace {

constexpr unsigned char kEntrySeparator = 0x80;
constexpr unsigned char kFieldSeparator = 0x81;

} // namespace

int ExtractEntry(const unsigned char *block, int k)
{
    const unsigned char *p = block;
    for (int passed = 0; passed < k; ++p) {
        if (*p == 0)
            return 0; // the block ends before entry k: nothing to extract
        if (*p == kEntrySeparator)
            ++passed;
    }
    int slot = 0;
    char plain[255];
    for (;;) {
        const unsigned char *start = p;
        while (*p != kEntrySeparator && *p != kFieldSeparator && *p != 0)
            ++p;
        const int length = std::min<int>(static_cast<int>(p - start), 255);
        BankCodec::UnscrambleInto(reinterpret_cast<const char *>(start), length, plain, MaskOdd,
                                  MaskEven);
        EntrySlots[static_cast<size_t>(slot)] = Cp1251::Decode(QByteArray(plain, length));
        if (*p != kFieldSeparator || slot == 5)
            return slot;
        ++slot;
        ++p;
    }
}

QByteArray UnscrambleField(const QByteArray &stored)
{
    return BankCodec::Unscramble(stored, MaskOdd, MaskEven);
}

int FetchArsenalEntry(int n)
{
    if (n < 1 || n > ArsenalCount)
        return 0;
    const int c = n <= ArsenalBlock1Count ? ExtractEntry(ArsenalBlock1, n)
                                          : ExtractEntry(ArsenalBlock2, n - ArsenalBlock1Count);
    RussianFirst = false;
    EntryNumber = n;
    return c;
}

int FetchArsenalREntry(int n)
{
    if (n < 1 || n > ArsenalRCount)
        return 0;
    const int c = ExtractEntry(ArsenalRBlock, n);
    RussianFirst = true;
    EntryNumber = n;
    return c;
}

int FetchArsenal(TSmartRand &rand, bool repMode)
{
    return FetchArsenalEntry(rand.Next(!repMode));
}

int FetchArsenalR(TSmartRand &rand, bool repMode)
{
    return FetchArsenalREntry(rand.Next(!repMode));
}
