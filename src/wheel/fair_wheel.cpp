/*
 * Draws a whole permanence from a fresh wheel, so equal arguments repeat the same spins in order.
 */
#include "wheel/fair_wheel.h"

namespace tovelmark::wheel {

std::vector<int> FairPermanence(std::uint64_t seed, std::uint64_t stream, std::size_t length) {
    FairWheel wheel(seed, stream);
    std::vector<int> spins(length);
    for (int& spin : spins) spin = wheel.Spin();
    return spins;
}

}  // namespace tovelmark::wheel
