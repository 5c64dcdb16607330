#include "Random.h"

#include <chrono>
#include <random>

namespace {
std::mt19937_64 &engine()
{
    static std::mt19937_64 gen{0x5eed};
    return gen;
}
} // namespace

namespace Rng {

void SeedFromClock()
{
    Seed(static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
         static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
}

void Seed(std::uint64_t seed)
{
    engine().seed(seed);
}

int Random(int n)
{
    if (n < 1)
        return 0;
    std::uniform_int_distribution<int> dist(0, n - 1);
    return dist(engine());
}

} // namespace Rng
