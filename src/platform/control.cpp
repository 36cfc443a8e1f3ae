/*
 * Turns control ids into names and back through one table of kind names, indexed by the value of
 * the kind.
 */
#include "platform/control.h"

#include <array>

namespace tovelmark {

namespace {

// The order must match ControlKind, because both directions cast between index and kind.
constexpr std::array<std::string_view, kControlKindCount> kKindNames = {"Label", "Edit", "CheckBox", "Button", "Panel"};

}  // namespace

std::string_view KindName(ControlKind kind) { return kKindNames[static_cast<std::size_t>(kind)]; }

std::string ControlName(ControlId id) {
    std::string name(KindName(id.kind));
    name += std::to_string(id.number);
    return name;
}

std::optional<ControlId> ParseControlName(std::string_view name) {
    for (std::size_t k = 0; k < kKindNames.size(); ++k) {
        const std::string_view kind = kKindNames[k];
        // No kind name begins another, so the first match is the only one and a bad number after
        // it can be refused at once.
        if (!name.starts_with(kind)) continue;
        const std::string_view digits = name.substr(kind.size());
        // Four digits reach at most 9999, which fits the 16-bit number.
        if (digits.empty() || digits.size() > 4 || digits[0] == '0') return std::nullopt;
        int number = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') return std::nullopt;
            number = number * 10 + (c - '0');
        }
        return ControlId{static_cast<ControlKind>(k), static_cast<std::int16_t>(number)};
    }
    return std::nullopt;
}

}  // namespace tovelmark
