#pragma once

#include <cstdint>
#include <functional>

// The one process-wide pseudo-random generator. Seeded once from the clock at start;
// tests seed it for repeatable draws, or force the draws with a source of their own.
namespace Rng {
void SeedFromClock();
void Seed(std::uint64_t seed);
// A uniform integer from 0 to n - 1; 0 when n < 1.
int Random(int n);
// Makes Random(n) return source(n) (for n >= 1) until an empty source restores the
// generator. For tests that need a run of draws no seed gives.
void SetSource(std::function<int(int)> source);
} // namespace Rng
