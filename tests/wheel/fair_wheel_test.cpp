/*
 * Checks the wheel in layers: the raw generator against known values, the spins against a draw
 * recomputed here, and whole permanences for repeatability.
 */
#include "wheel/fair_wheel.h"

#include <array>
#include <cstdint>

#include <gtest/gtest.h>

namespace tovelmark::wheel {
namespace {

// The reference stream of pcg32 for seed 42, stream 54 (the generator's own demonstration).
TEST(FairWheel, GeneratorFollowsTheReferenceStream) {
    FairWheel wheel(42u, 54u);
    constexpr std::array<std::uint32_t, 6> kReference = {0xa15c02b7u, 0x7b47f409u, 0xba1d3330u,
                                                          0x83d2f293u, 0xbfa4784bu, 0xcbed606eu};
    for (std::uint32_t expected : kReference) EXPECT_EQ(wheel.generator()(), expected);
}

// Spins are the bounded draw by rejection: recomputed here from the raw stream.
TEST(FairWheel, SpinsAreTheUnbiasedBoundedDraw) {
    FairWheel wheel(7u, 3u);
    // A second generator with the same seed and stream. Both must use up the same number of raw
    // values per spin, or all later spins drift apart.
    pcg32 raw(7u, 3u);
    // 2^32 mod 37 is 7. Rejecting 0 to 6 leaves a multiple of 37 values, so each remainder is
    // equally likely.
    constexpr std::uint32_t kThreshold = (0x100000000ull % 37u);
    for (int i = 0; i < 10000; ++i) {
        std::uint32_t r = raw();
        while (r < kThreshold) r = raw();
        ASSERT_EQ(wheel.Spin(), static_cast<int>(r % 37u)) << "spin " << i;
    }
}

TEST(FairWheel, PermanencesDependOnSeedAndStreamOnly) {
    EXPECT_EQ(FairPermanence(5u, 2u, 1000), FairPermanence(5u, 2u, 1000));
    EXPECT_NE(FairPermanence(5u, 2u, 1000), FairPermanence(5u, 3u, 1000));
    EXPECT_NE(FairPermanence(5u, 2u, 1000), FairPermanence(6u, 2u, 1000));
    // A longer permanence must begin with the shorter one: the length does not influence the
    // spins.
    const auto longer = FairPermanence(5u, 2u, 2000);
    EXPECT_TRUE(std::equal(longer.begin(), longer.begin() + 1000, FairPermanence(5u, 2u, 1000).begin()));
    for (int spin : longer) ASSERT_TRUE(spin >= 0 && spin <= 36);
}

}  // namespace
}  // namespace tovelmark::wheel
