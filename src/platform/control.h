#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/colour.h"

namespace tovelmark {

// Every control of the window is named after its kind and a number ("Label56", "Button3").
enum class ControlKind : std::uint8_t { Label, Edit, CheckBox, Button, Panel };

inline constexpr int kControlKindCount = 5;

struct ControlId {
    ControlKind kind = ControlKind::Label;
    std::int16_t number = 0;

    friend constexpr bool operator==(ControlId, ControlId) = default;
};

constexpr ControlId Label(int n) { return {ControlKind::Label, static_cast<std::int16_t>(n)}; }
constexpr ControlId Edit(int n) { return {ControlKind::Edit, static_cast<std::int16_t>(n)}; }
constexpr ControlId CheckBox(int n) { return {ControlKind::CheckBox, static_cast<std::int16_t>(n)}; }
constexpr ControlId Button(int n) { return {ControlKind::Button, static_cast<std::int16_t>(n)}; }
constexpr ControlId Panel(int n) { return {ControlKind::Panel, static_cast<std::int16_t>(n)}; }

std::string_view KindName(ControlKind kind);
std::string ControlName(ControlId id);

// "Label56" -> Label(56). Rejects unknown kinds, missing or zero-led digits, and anything after.
std::optional<ControlId> ParseControlName(std::string_view name);

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

enum class Align : std::uint8_t { Left, Centre, Right };

struct Font {
    int point_size = 8;
    bool bold = false;
    Colour colour = kWindowText;
};

// Where a control sits: in the visible client area, or placed beyond it where the user never
// sees it (the command buttons and settings of the table).
enum class Area : std::uint8_t { Visible, Hidden };

// A control as the window creates it.
struct ControlDesign {
    ControlId id;
    std::optional<ControlId> parent;  // a panel, or none for the client area
    Rect place;
    std::string text;  // caption of a label, button or check box; text of an edit field
    Area area = Area::Visible;
    bool visible = true;
    bool checked = false;
    Font font;
    Align align = Align::Left;
    Colour background = kButtonFace;
};

}  // namespace tovelmark
