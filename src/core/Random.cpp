#include "Random.h"

#include <chrono>
#include <random>

namespace {
std::mt19937_64 &engine()
{
    static std::mt19937_64 gen{0x5eed};
    return gen;
}

std::function<int(int)> &forcedSource()
{
    static std::function<int(int)> source;
    return source;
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
    if (forcedSource())
        return forcedSource()(n);
    std::uniform_int_distribution<int> dist(0, n - 1);
    return dist(engine());
}

void SetSource(std::function<int(int)> source)
{
    forcedSource() = std::move(source);
}

} // namespace Rng
