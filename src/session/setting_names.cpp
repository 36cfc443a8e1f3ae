/*
 * Keeps one table that maps German names to controls, built on the first call and shared by all
 * later ones. Lookup is a linear scan over that same table, so the names offered for listing and
 * the names accepted cannot drift apart.
 */
#include "session/setting_names.h"

#include <string>

#include "core/controls.h"
#include "sleepers/expected_sleepers.h"

namespace tovelmark::session {

namespace {

std::vector<SettingName> MakeSettingNames() {
    std::vector<SettingName> names = {
        {"Eingabe", controls::kEntry},
        {"Reset", Button(1)},
        {"Vordergrund", Button(2)},
        {"Stop", controls::kStopSwitch},
        {"Stoppwert", controls::kStopValue},
        {"Spielstart", controls::kGameStartField},
        {"Spielende", controls::kGameEndField},
        {"gleich", controls::kGateEqualSwitch},
        {"größer", controls::kGateGreaterSwitch},
        {"kleiner", controls::kGateLessSwitch},
        {"Restanten", controls::kBetSleepersSwitch},
        {"Favoriten", controls::kBetFavouritesSwitch},
    };
    // The names live as long as the table: a static store of their texts.
    static const std::vector<std::string> expected = [] {
        std::vector<std::string> texts;
        for (int w = 1; w <= 37; ++w) texts.push_back("Erwartung" + std::to_string(w));
        return texts;
    }();
    // SettingName holds only a view, so `expected` must be complete before this loop: growing it
    // afterwards could move the strings and leave the views dangling. For w = 12 the view is of
    // expected[11], "Erwartung12".
    for (int w = 1; w <= 37; ++w) {
        names.push_back({expected[static_cast<std::size_t>(w - 1)], ExpectedCountField(w)});
    }
    return names;
}

}  // namespace

const std::vector<SettingName>& SettingNames() {
    static const std::vector<SettingName> names = MakeSettingNames();
    return names;
}

std::optional<ControlId> ControlOfSettingName(std::string_view name) {
    for (const SettingName& n : SettingNames()) {
        if (n.name == name) return n.control;
    }
    return std::nullopt;
}

}  // namespace tovelmark::session
