#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <pcg_random.hpp>

namespace tovelmark::wheel {

// A fair single-zero wheel that any run can make again from its seed.
//
// The generator is pcg32 (PCG-XSH-RR with 64-bit state and 32-bit output, O'Neill 2014) in its
// reference form: `pcg32(seed, stream)`, state advanced by the 64-bit LCG multiplier
// 6364136223846793005 and the odd increment 2·stream + 1. Each spin is pcg32's own bounded draw
// `rng(37)`: outputs below 2^32 mod 37 are rejected and the rest taken modulo 37, so every pocket
// has probability exactly 1/37. Both steps are pure integer arithmetic and defined by the
// generator's documentation, so a seed gives the same spins on every platform, standard library,
// thread and shard (std::uniform_int_distribution would not).
class FairWheel {
public:
    // The seed the programs use unless they are given one; printed with every result.
    static constexpr std::uint64_t kDefaultSeed = 37;

    // Permanence `stream` of `seed`: different streams are independent sequences, so permanence
    // k can be made alone, by whichever thread or shard plays it.
    explicit FairWheel(std::uint64_t seed, std::uint64_t stream = 0) : rng_(seed, stream) {}

    // The next spin, 0 to 36.
    int Spin() { return static_cast<int>(rng_(37u)); }

    // The raw generator, for tests against the reference stream.
    pcg32& generator() { return rng_; }

private:
    pcg32 rng_;
};

// `length` spins of permanence `stream` of `seed`.
std::vector<int> FairPermanence(std::uint64_t seed, std::uint64_t stream, std::size_t length);

}  // namespace tovelmark::wheel
