#pragma once

#include <QDialog>

#include <array>
#include <optional>
#include <vector>

#include "session/loss_limit.h"
#include "session/settings.h"

class QCheckBox;
class QDialogButtonBox;
class QTableWidget;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tovelmark::desktop {

// What the user chose in "Einstellungen": the settings, every text an integer, whether the
// table should be reset at once so the table and the limits take effect now, and the loss limit
// above the table (from the next coup on).
struct SettingsChoice {
    session::Settings settings;
    bool reset = false;
    session::LossLimitSetting loss_limit{};
};

// "Einstellungen": edits a copy of the hidden settings and applies nothing itself; the caller turns
// the choice into actions (session::SettingsActions, then a click on "Reset" when asked).
// Every text is checked with the window's conversion as it is typed: a field that is no integer
// is marked red (property "invalid" true, its message as tool tip), the messages are listed under
// the fields, and "OK" and "Übernehmen und Reset" stay disabled until every field is an integer.
// Object names for tests: "expected1" to "expected37", "gameStart", "gameEnd", "gateEqual",
// "gateGreater", "gateLess", "betSleepers", "betFavourites", the loss limit's switch "lossLimitOn"
// and its field "lossLimit" (checked like the others, editable while the switch is on),
// "problems", and the buttons "defaults", "theoretical", "ok", "cancel", "applyAndReset".
class SettingsDialog : public QDialog {
public:
    explicit SettingsDialog(const session::Settings& current, QWidget* parent = nullptr,
                            const session::LossLimitSetting& loss_limit = {});

    // What the fields hold now; may contain texts that are no integers while valid() is false.
    session::Settings Wanted() const;
    // The loss limit as chosen; its value is the last valid one while the field is no integer.
    session::LossLimitSetting WantedLossLimit() const;
    void Show(const session::Settings& settings);
    bool valid() const { return invalid_count_ == 0; }
    // True after the dialog was closed with "Übernehmen und Reset".
    bool reset_requested() const { return reset_requested_; }

    // The choice once the dialog was accepted; nullopt after "Abbrechen" or while not accepted.
    std::optional<SettingsChoice> Choice() const;

protected:
    void showEvent(QShowEvent* e) override;
    // The table of expected counts is one tab stop: the arrows (and Page Up, Page Down) move
    // between its rows' fields.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Validate(std::size_t field);
    void ValidateLossLimit();
    void UpdateProblems();

    std::vector<QLineEdit*> fields_;  // in the order of session::TextSettings()
    std::array<QCheckBox*, 5> switches_{};
    QCheckBox* loss_limit_on_ = nullptr;
    QLineEdit* loss_limit_ = nullptr;
    std::int32_t loss_limit_value_ = session::kDefaultLossLimit;  // the last valid value of loss_limit_
    QLabel* problems_ = nullptr;
    QTableWidget* table_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* apply_and_reset_ = nullptr;
    int invalid_count_ = 0;
    bool reset_requested_ = false;
};

// Shows the dialog modally over `parent`; nullopt when the user cancelled.
std::optional<SettingsChoice> AskSettings(const session::Settings& current, const session::LossLimitSetting& loss_limit,
                                          QWidget* parent);

}  // namespace tovelmark::desktop
