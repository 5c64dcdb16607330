#pragma once

#include <cstdint>

// The one process-wide pseudo-random generator. Seeded once from the clock at start;
// tests seed it for repeatable draws.
namespace Rng {
void SeedFromClock();
void Seed(std::uint64_t seed);
// A uniform integer from 0 to n - 1; 0 when n < 1.
int Random(int n);
} // namespace Rng
