// Fuzzes sequences of user actions on the headless window: entries, clicks on any button (hidden
// ones included), check boxes and texts, decoded from the input bytes. After every action the
// invariants of the table and the window must hold; the sanitizers and the library's bounds
// checks catch any access outside an array.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/table_app.h"
#include "core/controls.h"
#include "fuzz_check.h"
#include "permanence/column_display.h"
#include "platform/conversion.h"
#include "platform/int32.h"

namespace {

using namespace tovelmark;

// Texts worth typing: spins, the edges of the wheel and of 32 bits, settings, and rejects.
constexpr std::array<std::string_view, 24> kTexts = {
    "0",  "1",   "5",    "17",  "36", "37",          "-3",         "-1",  "2",  "35", "10", "1070",
    "38", "999", "1159", "$FF", "",   "-2147483648", "2147483647", " 12", "5 ", "x",  "+0", "0x24"};

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    bool More() const { return at < size; }
    std::uint8_t Byte() { return at < size ? data[at++] : 0; }
};

std::string TextFrom(Reader& r) {
    const std::uint8_t choice = r.Byte();
    if (choice < 200) return std::string(kTexts[choice % kTexts.size()]);
    // Raw bytes, up to 8 of them.
    std::string raw;
    for (int n = choice % 9; n > 0 && r.More(); --n) raw.push_back(static_cast<char>(r.Byte()));
    return raw;
}

using fuzz::Check;

void CheckInvariants(const TableApp& app, const TableState& before) {
    const TableState& s = app.state();
    const Window& w = app.window();
    for (int n = 0; n < kNumbers; ++n) {
        Check(w.Visible(controls::GridCell(n)) == s.BetBoard[static_cast<std::size_t>(n)]);
    }
    for (int k = 0; k < controls::kColumnCells; ++k) {
        const ControlId cell = controls::ColumnCell(k);
        const std::string& text = w.Text(cell);
        if (text == "--") {
            Check(w.FontColour(cell) == kBlack);
            continue;
        }
        const std::int32_t value = StrToInt(text);  // throws, and so fails, on anything else
        Check(IntToStr(value) == text);
        Check(w.FontColour(cell) == ColumnColour(value));
    }
    Check(s.CoupStake >= 0 && s.CoupStake <= kNumbers);
    Check(s.CoupWin == 0 || s.CoupWin == kWinUnits);
    // The running balance moves only by a settlement of this action's win and the stake that stood
    // before it, or back to the start by a reset.
    const bool settled = s.Balance == WrapSub(WrapAdd(before.Balance, s.CoupWin), before.CoupStake);
    Check(s.Balance == before.Balance || settled || s.Balance == kStartUnits);
    Check(!w.Find(w.focus()) || w.CanFocus(w.focus()));
}

// The program right after start-up; every input begins from a copy of it.
const TableApp& StartedApp() {
    static const TableApp started = [] {
        TableApp app([] { return std::string("15.12.2026"); }, [](const std::string&) {});
        app.Activate();
        return app;
    }();
    return started;
}

const std::vector<ControlId>& Buttons() {
    static const std::vector<ControlId> buttons = [] {
        std::vector<ControlId> ids;
        for (const Control& c : StartedApp().window().controls()) {
            if (c.design.id.kind == ControlKind::Button) ids.push_back(c.design.id);
        }
        return ids;
    }();
    return buttons;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TableApp app = StartedApp();
    const std::vector<ControlId>& buttons = Buttons();

    Reader r{data, size};
    while (r.More()) {
        const TableState before = app.state();
        const std::uint8_t kind = r.Byte();
        switch (kind % 8) {
            case 0:
            case 1:
            case 2:
            case 3: {  // the most common action: a spin typed and entered
                app.Focus(controls::kEntry);
                app.SetText(controls::kEntry, TextFrom(r));
                app.KeyPress(controls::kEntry, kEnterKey);
                break;
            }
            case 4: app.Click(buttons[r.Byte() % buttons.size()]); break;
            case 5: app.SetChecked(CheckBox(1 + r.Byte() % 6), (r.Byte() & 1) != 0); break;
            case 6: app.SetText(Edit(1 + r.Byte() % 41), TextFrom(r)); break;
            case 7: app.Focus(buttons[r.Byte() % buttons.size()]); break;
        }
        CheckInvariants(app, before);
    }
    return 0;
}
