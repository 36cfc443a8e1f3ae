#pragma once

// Two wheels that are not fair, for measuring and testing the sweep's power: "schlaefer", where
// a number absent from the last 37 spins comes 1.15 times as often as one seen in them, and
// "drei", where 7, 19 and 32 come twice as often as the others. Drawn with pcg32's bounded draw
// over the weights (in hundredths), stream `stream` of seed 1, so every build plays the same spins.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "wheel/fair_wheel.h"

namespace tovelmark::bench {

inline std::vector<int> BiasedPermanence(std::string_view wheel, std::uint64_t stream, std::size_t length) {
    tovelmark::wheel::FairWheel source(1, stream);
    std::vector<int> spins;
    spins.reserve(length);
    std::array<std::int64_t, 37> last_seen{};
    last_seen.fill(-1000);
    for (std::size_t t = 0; t < length; ++t) {
        std::array<std::uint32_t, 37> weight{};
        std::uint32_t total = 0;
        for (std::size_t n = 0; n < weight.size(); ++n) {
            if (wheel == "schlaefer") {
                weight[n] = static_cast<std::int64_t>(t) - last_seen[n] > 37 ? 115 : 100;
            } else {
                weight[n] = n == 7 || n == 19 || n == 32 ? 200 : 100;
            }
            total += weight[n];
        }
        std::uint32_t draw = source.generator()(total);
        std::size_t n = 0;
        while (draw >= weight[n]) draw -= weight[n++];
        spins.push_back(static_cast<int>(n));
        last_seen[n] = static_cast<std::int64_t>(t);
    }
    return spins;
}

}  // namespace tovelmark::bench
