// Fuzz target for bank extraction: the first two bytes give the entry number (little-endian),
// the rest is the block, to which its terminating zero is added.
#include "banks/Arsenal.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const int k = data[0] | data[1] << 8;
    std::vector<unsigned char> block(data + 2, data + size);
    block.push_back(0);
    const int last = ExtractEntry(block.data(), k);
    if (last < 0 || last > 5) {
        std::fprintf(stderr, "last slot %d outside 0..5\n", last);
        std::abort();
    }
    return 0;
}
