#pragma once

#include <QDialog>

#include <array>
#include <optional>
#include <vector>

#include "session/settings.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tovelmark::desktop {

// What the user chose in "Einstellungen": the settings, every text an integer, and whether the
// table should be reset at once so the table and the limits take effect now.
struct SettingsChoice {
    session::Settings settings;
    bool reset = false;
};

// "Einstellungen": edits a copy of the hidden settings and applies nothing itself; the caller turns
// the choice into actions (session::SettingsActions, then a click on "Reset" when asked).
// Every text is checked with the window's conversion as it is typed: a field that is no integer
// is marked red (property "invalid" true, its message as tool tip), the messages are listed under
// the fields, and "OK" and "Übernehmen und Reset" stay disabled until every field is an integer.
// Object names for tests: "expected1" to "expected37", "gameStart", "gameEnd", "gateEqual",
// "gateGreater", "gateLess", "betSleepers", "betFavourites", "problems", and the buttons
// "defaults", "theoretical", "ok", "cancel", "applyAndReset".
class SettingsDialog : public QDialog {
public:
    explicit SettingsDialog(const session::Settings& current, QWidget* parent = nullptr);

    // What the fields hold now; may contain texts that are no integers while valid() is false.
    session::Settings Wanted() const;
    void Show(const session::Settings& settings);
    bool valid() const { return invalid_count_ == 0; }
    // True after the dialog was closed with "Übernehmen und Reset".
    bool reset_requested() const { return reset_requested_; }

    // The choice once the dialog was accepted; nullopt after "Abbrechen" or while not accepted.
    std::optional<SettingsChoice> Choice() const;

private:
    void Validate(std::size_t field);
    void UpdateProblems();

    std::vector<QLineEdit*> fields_;  // in the order of session::TextSettings()
    std::array<QCheckBox*, 5> switches_{};
    QLabel* problems_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* apply_and_reset_ = nullptr;
    int invalid_count_ = 0;
    bool reset_requested_ = false;
};

// Shows the dialog modally over `parent`; nullopt when the user cancelled.
std::optional<SettingsChoice> AskSettings(const session::Settings& current, QWidget* parent);

}  // namespace tovelmark::desktop
