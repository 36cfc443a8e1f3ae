#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "core/table.h"

namespace tovelmark {

// Sets or clears the mark of number n (0 to 36) and shows or hides its grid cell with it.
void SetMark(Table& t, int n, bool staked);

// True when at least one number is marked. The 37 marks are read as whole words and or-ed
// together: a few instructions and no branch, at every coup.
inline bool AnyMark(const TableState& s) {
    static_assert(sizeof(s.BetBoard) == kNumbers && kNumbers <= 40);
    std::array<std::uint64_t, 5> words{};
    std::memcpy(words.data(), s.BetBoard.data(), sizeof(s.BetBoard));
    return (words[0] | words[1] | words[2] | words[3] | words[4]) != 0;
}

// Clears all 37 marks: every grid cell hidden.
void ClearBoard(Table& t);

// "13 Restanten setzen": marks exactly the numbers whose SleeperFlags entry is 1.
void PlaceSleeperBets(Table& t);

// "53 Umkehrschluss": marks exactly the numbers whose SleeperFlags entry is not 1 (the favourites).
void PlaceFavouriteBets(Table& t);

}  // namespace tovelmark
