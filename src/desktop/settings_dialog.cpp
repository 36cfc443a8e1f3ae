/*
 * Builds a form over copies of the settings and the loss limit, checks the texts as they change,
 * and returns the result as one value. The constructor makes the widgets and then fills them
 * through Show; Wanted goes the opposite way, from widgets to settings. A text change runs a
 * validation step, which marks the field and keeps invalid_count_ in step, and then
 * UpdateProblems, which lists the messages and enables or disables the accepting buttons. That
 * order matters, because the list is read from the tool tips that validation has just set.
 * AskSettings runs it modally and takes Choice once it has closed.
 */
#include "desktop/settings_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "desktop/on_screen.h"
#include "platform/conversion.h"
#include "platform/safe_echo.h"

namespace tovelmark::desktop {

namespace {

// Paired by index with session::SwitchSettings() and switches_, so a change of order there has to
// be made here as well.
constexpr std::array<const char*, 5> kSwitchNames = {"gateEqual", "gateGreater", "gateLess", "betSleepers",
                                                     "betFavourites"};
constexpr std::size_t kGates = 3;  // the first three switches; the other two choose what is staked
constexpr int kTableColumns = 3;
constexpr int kFieldColumn = 1;
constexpr int kPageRows = 10;  // the rows Page Up and Page Down move in the table
constexpr const char* kInvalidStyle = "QLineEdit { background: #ffd6d6; border: 1px solid #d00000; }";

// A positive window size belongs to the table, so size 12 gives "expected12". The remaining fields
// are told apart by comparing with the first entry after the table's; whatever does not match it
// is named "gameEnd".
QString FieldObjectName(const session::TextSetting& field) {
    if (field.window_size > 0) return QStringLiteral("expected%1").arg(field.window_size);
    return field.field == session::TextSettings()[session::kWindowSizeCount].field ? QStringLiteral("gameStart")
                                                                                   : QStringLiteral("gameEnd");
}

// Rich text, so that the tool tip wraps to a readable width instead of one long line.
QString LossLimitTip() {
    return QStringLiteral(
        "<p>Sobald ein Coup den Saldo unter diesen Wert bringt, zeigt der Tisch bis zum nächsten Reset keinen "
        "Einsatz mehr. Das Gegenstück zu „mit Stop bei“; am Hausvorteil ändert keine der beiden Grenzen "
        "etwas.</p>");
}

QTableWidgetItem* ReadOnlyItem(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    // Replaces the default flags, so the cell can be neither edited nor selected but is not drawn
    // greyed out. The caller hands the item to the table, which then owns it.
    item->setFlags(Qt::ItemIsEnabled);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

}  // namespace

// The order of the steps counts: the text fields come first because the table and the limits box
// both take theirs from fields_, and Show comes last because it touches the switches, the problem
// label and the accepting buttons.
SettingsDialog::SettingsDialog(const session::Settings& current, QWidget* parent,
                               const session::LossLimitSetting& loss_limit)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Einstellungen"));
    setObjectName(QStringLiteral("settingsDialog"));
    const std::vector<session::TextSetting>& text_settings = session::TextSettings();
    const session::Settings defaults = session::DefaultSettings();

    // The fields start without a parent and get one when they are placed in the table or the form
    // below. The index is captured by value, as Validate needs it long after this loop has ended.
    for (std::size_t i = 0; i < text_settings.size(); ++i) {
        auto* edit = new QLineEdit;
        edit->setObjectName(FieldObjectName(text_settings[i]));
        edit->setAlignment(Qt::AlignRight);
        fields_.push_back(edit);
        connect(edit, &QLineEdit::textChanged, this, [this, i] {
            Validate(i);
            UpdateProblems();
        });
    }

    auto* table = new QTableWidget(session::kWindowSizeCount, kTableColumns);
    table->setObjectName(QStringLiteral("expectedTable"));
    table->setHorizontalHeaderLabels(
        {QStringLiteral("W"), QStringLiteral("erwartete Restanten"), QStringLiteral("Standard")});
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(kFieldColumn, QHeaderView::Stretch);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    // One tab stop for the whole table: Tab reaches the field of the row last used, the arrows
    // move between the rows' fields (ExpectedFieldKey).
    table->setTabKeyNavigation(false);
    table->setFocusPolicy(Qt::NoFocus);
    table_ = table;
    // Row r shows window size r + 1 and uses text setting r, so the table's settings must be the
    // first ones in session::TextSettings().
    for (int row = 0; row < session::kWindowSizeCount; ++row) {
        const auto i = static_cast<std::size_t>(row);
        table->setItem(row, 0, ReadOnlyItem(QString::number(row + 1)));
        // The cell under the field tells a screen reader what the field holds.
        auto* cell = new QTableWidgetItem;
        cell->setData(Qt::AccessibleTextRole, QStringLiteral("Erwartete Restanten bei W = %1").arg(row + 1));
        table->setItem(row, kFieldColumn, cell);
        table->setCellWidget(row, kFieldColumn, fields_[i]);
        fields_[i]->setAccessibleName(QStringLiteral("Erwartete Restanten bei W = %1").arg(row + 1));
        fields_[i]->setAccessibleDescription(
            QStringLiteral("Standard %1").arg(QString::fromStdString(defaults.expected[i])));
        // One row starts as the tab stop; eventFilter hands that role on when another row gets the
        // focus. The others still take the focus by a click.
        fields_[i]->setFocusPolicy(row == 0 ? Qt::StrongFocus : Qt::ClickFocus);
        fields_[i]->installEventFilter(this);
        table->setItem(row, 2, ReadOnlyItem(QString::fromStdString(defaults.expected[i])));
    }
    auto* table_box = new QGroupBox(QStringLiteral("&Erwartete Restanten je Fenstergröße W"));
    (new QVBoxLayout(table_box))->addWidget(table);

    auto* limits_box = new QGroupBox(QStringLiteral("Spiel&grenzen"));
    auto* limits = new QFormLayout(limits_box);
    // Goes on where the table stopped, so each text field ends up in exactly one of the two
    // places.
    for (std::size_t i = session::kWindowSizeCount; i < text_settings.size(); ++i) {
        limits->addRow(QString::fromStdString(text_settings[i].name), fields_[i]);
    }

    auto* gates_box = new QGroupBox(QStringLiteral("Setzen, &wenn die Restanten … den erwarteten sind"));
    auto* gates = new QVBoxLayout(gates_box);
    auto* bets_box = new QGroupBox(QStringLiteral("Was ge&setzt wird"));
    auto* bets = new QVBoxLayout(bets_box);
    for (std::size_t k = 0; k < switches_.size(); ++k) {
        // The caption is passed with its length, so it need not end in a null character.
        switches_[k] =
            new QCheckBox(QString::fromUtf8(session::SwitchSettings()[k].caption.data(),
                                            static_cast<qsizetype>(session::SwitchSettings()[k].caption.size())));
        switches_[k]->setObjectName(QString::fromLatin1(kSwitchNames[k]));
        (k < kGates ? gates : bets)->addWidget(switches_[k]);
    }

    auto* loss_box = new QGroupBox(QStringLiteral("&Verlustgrenze"));
    auto* loss = new QFormLayout(loss_box);
    loss_limit_on_ = new QCheckBox(QStringLiteral("kein Einsatz mehr, sobald der Saldo darunter fällt"));
    loss_limit_on_->setObjectName(QStringLiteral("lossLimitOn"));
    loss_limit_ = new QLineEdit;
    loss_limit_->setObjectName(QStringLiteral("lossLimit"));
    loss_limit_->setAlignment(Qt::AlignRight);
    loss_limit_->setToolTip(LossLimitTip());
    loss->addRow(loss_limit_on_);
    loss->addRow(QStringLiteral("Saldo &unter"), loss_limit_);
    loss_limit_on_->setChecked(loss_limit.on);
    // Gives WantedLossLimit a valid number to fall back on, even if the first thing typed into the
    // field is no integer.
    loss_limit_value_ = loss_limit.value;
    loss_limit_->setText(QString::number(loss_limit.value));
    // Set by hand because the switch was given its state before the toggled signal was connected.
    loss_limit_->setEnabled(loss_limit.on);
    connect(loss_limit_on_, &QCheckBox::toggled, loss_limit_, &QLineEdit::setEnabled);
    // Connected after the field got its first text: the handler ends in UpdateProblems, which uses
    // problems_ and the buttons, and these are still null at this point.
    connect(loss_limit_, &QLineEdit::textChanged, this, [this] {
        ValidateLossLimit();
        UpdateProblems();
    });

    auto* note = new QLabel(
        QStringLiteral("Die Tabelle und die Spielgrenzen gelten ab dem nächsten Reset, die Schalter und die "
                       "Verlustgrenze sofort. „Übernehmen und Reset“ lässt alles sofort gelten: Einstellungen und "
                       "Reset sind dann ein Schritt, den Rückgängig als Ganzes zurücknimmt."));
    note->setObjectName(QStringLiteral("note"));
    note->setWordWrap(true);

    auto* side = new QVBoxLayout;
    side->addWidget(limits_box);
    side->addWidget(gates_box);
    side->addWidget(bets_box);
    side->addWidget(loss_box);
    side->addWidget(note);
    side->addStretch();

    auto* columns = new QHBoxLayout;
    columns->addWidget(table_box, 3);
    columns->addLayout(side, 2);

    problems_ = new QLabel;
    problems_->setObjectName(QStringLiteral("problems"));
    problems_->setStyleSheet(QStringLiteral("color: #c00000;"));
    problems_->setWordWrap(true);
    problems_->hide();

    auto* buttons = new QDialogButtonBox;
    auto* defaults_button = buttons->addButton(QStringLiteral("Stan&dardwerte"), QDialogButtonBox::ResetRole);
    auto* theoretical_button = buttons->addButton(QStringLiteral("&Theoretische Werte"), QDialogButtonBox::ResetRole);
    ok_ = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    auto* cancel = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    // A button with the apply role does not make the button box emit accepted(), so this one
    // closes the dialog through its own click handler below.
    apply_and_reset_ = buttons->addButton(QStringLiteral("Übernehmen und &Reset"), QDialogButtonBox::ApplyRole);
    defaults_button->setObjectName(QStringLiteral("defaults"));
    theoretical_button->setObjectName(QStringLiteral("theoretical"));
    theoretical_button->setToolTip(
        QStringLiteral("Gerundet 37 · (36/37)^W: so viele Zahlen fehlen im Mittel in W Coups."));
    ok_->setObjectName(QStringLiteral("ok"));
    ok_->setDefault(true);
    // Return means OK, wherever the focus is; the other buttons only by a click or Space.
    for (QPushButton* b : {defaults_button, theoretical_button, cancel, apply_and_reset_}) b->setAutoDefault(false);
    cancel->setObjectName(QStringLiteral("cancel"));
    apply_and_reset_->setObjectName(QStringLiteral("applyAndReset"));
    apply_and_reset_->setToolTip(
        QStringLiteral("Übernimmt die Einstellungen und setzt den Tisch zurück, "
                       "damit Tabelle und Spielgrenzen sofort gelten."));

    // Only the text fields: the switches keep what the user set.
    connect(defaults_button, &QPushButton::clicked, this, [this] {
        // Starting from Wanted keeps the switches as they are. The loss limit is no part of
        // session::Settings, so it stays untouched too.
        session::Settings s = Wanted();
        const session::Settings d = session::DefaultSettings();
        s.expected = d.expected;
        s.game_start = d.game_start;
        s.game_end = d.game_end;
        Show(s);
    });
    connect(theoretical_button, &QPushButton::clicked, this, [this] {
        // The two game limits are carried over as typed, even if they are no integers at the
        // moment. By the formula in the tool tip, W = 1 gives 36 and W = 2 gives 35.03, rounded
        // 35.
        session::Settings s = Wanted();
        s.expected = session::TheoreticalSettings().expected;
        Show(s);
    });
    connect(ok_, &QPushButton::clicked, this, [this] {
        // Set before accept(), so that Choice finds the right value as soon as the dialog has
        // closed. Writing false here also clears what an earlier closing of the same dialog left
        // behind.
        reset_requested_ = false;
        accept();
    });
    connect(apply_and_reset_, &QPushButton::clicked, this, [this] {
        reset_requested_ = true;
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    buttons_ = buttons;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(problems_);
    layout->addWidget(buttons);
    resize(620, 600);
    // Validates the starting texts as well, so a stored text that is no integer is marked and
    // blocks OK from the beginning.
    Show(current);
}

void SettingsDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // On a small screen (a laptop at scale 2) the dialog scrolls inside, its buttons in reach.
    FitToScreen(this, FrameOf(this, parentWidget()));
    KeepOnScreen(this);
    // Tab in reading order: the table, the column beside it from top to bottom, then the buttons
    // from left to right as the style arranges them.
    std::vector<QWidget*> order(fields_.begin(), fields_.end());
    // All rows' fields are in the chain although Tab stops at one of them: whichever row is the
    // tab stop later already has its place before the switches.
    order.insert(order.end(), switches_.begin(), switches_.end());
    order.insert(order.end(), {loss_limit_on_, loss_limit_});
    QList<QAbstractButton*> buttons = buttons_->buttons();
    // The positions can be compared because they are relative to the same button box.
    std::stable_sort(buttons.begin(), buttons.end(),
                     [](const QAbstractButton* a, const QAbstractButton* b) { return a->x() < b->x(); });
    order.insert(order.end(), buttons.begin(), buttons.end());
    // Links neighbours from front to back; each call puts one widget right behind the one before
    // it, so linking in another order would break the chain.
    for (std::size_t k = 1; k < order.size(); ++k) setTabOrder(order[k - 1], order[k]);
}

// Watches the fields in the table. Returning true swallows an event; passing it to the base class
// lets the field handle it, as happens for FocusIn and for keys that do not move between rows.
bool SettingsDialog::eventFilter(QObject* watched, QEvent* e) {
    const auto first = fields_.begin();
    const auto end = first + session::kWindowSizeCount;
    const auto field = std::find(first, end, watched);
    if (field == end) return QDialog::eventFilter(watched, e);
    const int row = static_cast<int>(field - first);
    if (e->type() == QEvent::FocusIn) {
        // The row reached last is the table's tab stop.
        for (int r = 0; r < session::kWindowSizeCount; ++r) {
            // Leaves exactly one row reachable by Tab, so Tab and Shift+Tab leave the table in one
            // step.
            fields_[static_cast<std::size_t>(r)]->setFocusPolicy(r == row ? Qt::StrongFocus : Qt::ClickFocus);
        }
        table_->scrollTo(table_->model()->index(row, kFieldColumn));
    } else if (e->type() == QEvent::KeyPress) {
        int to = row;
        switch (static_cast<const QKeyEvent*>(e)->key()) {
            case Qt::Key_Up: to = row - 1; break;
            case Qt::Key_Down: to = row + 1; break;
            case Qt::Key_PageUp: to = row - kPageRows; break;
            case Qt::Key_PageDown: to = row + kPageRows; break;
            default: return QDialog::eventFilter(watched, e);
        }
        // Moves stop at the ends instead of wrapping: Page Up from row 3 aims at -7 and lands on
        // 0. Up on the first row stays there, and the key is still swallowed.
        to = std::clamp(to, 0, session::kWindowSizeCount - 1);
        // The new focus comes back through this filter as FocusIn, which moves the tab stop and
        // scrolls the row into view.
        fields_[static_cast<std::size_t>(to)]->setFocus(Qt::TabFocusReason);  // its text selected, as Tab does
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

// Fills the text fields and the switches but not the loss limit. A changed text is validated
// twice, by its signal and by the direct call; the second time finds the state unchanged and does
// not count it again.
void SettingsDialog::Show(const session::Settings& settings) {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        fields_[i]->setText(QString::fromStdString(session::TextOf(settings, i)));
        Validate(i);  // setText emits no textChanged when the text stays the same
    }
    for (std::size_t k = 0; k < switches_.size(); ++k) {
        switches_[k]->setChecked(settings.*session::SwitchSettings()[k].checked);
    }
    // Needed once more at the end, since no signal fires when the texts are the same as before.
    UpdateProblems();
}

// Copies the texts unchecked, so that the buttons for default and theoretical values can work
// while some field is invalid.
session::Settings SettingsDialog::Wanted() const {
    session::Settings s;
    for (std::size_t i = 0; i < fields_.size(); ++i) session::TextOf(s, i) = fields_[i]->text().toStdString();
    for (std::size_t k = 0; k < switches_.size(); ++k) {
        s.*session::SwitchSettings()[k].checked = switches_[k]->isChecked();
    }
    return s;
}

std::optional<SettingsChoice> SettingsDialog::Choice() const {
    // Checks the texts as well as the result, so even a direct call of accept() yields no choice
    // while a field is invalid.
    if (result() != QDialog::Accepted || !valid()) return std::nullopt;
    return SettingsChoice{Wanted(), reset_requested_, WantedLossLimit()};
}

session::LossLimitSetting SettingsDialog::WantedLossLimit() const {
    // Takes the number read last, not the field's text. It is passed on with the limit switched
    // off too, so the value survives switching off.
    return {loss_limit_on_->isChecked(), loss_limit_value_};
}

void SettingsDialog::ValidateLossLimit() {
    const std::string text = loss_limit_->text().toStdString();
    std::optional<std::string> problem = session::IntegerProblem(text);
    if (problem) problem = SafeMessage(*problem);  // quoted bounded, as in the other fields
    // Converts only a text that passed the check. After 900 was read, a text that fails leaves 900
    // in place.
    if (!problem) loss_limit_value_ = StrToInt(text);
    const bool was_invalid = loss_limit_->property("invalid").toBool();
    // Counts changes of state, not keystrokes: valid to invalid adds 1, invalid to invalid adds
    // nothing, and back to valid takes 1 away.
    if (was_invalid != problem.has_value()) invalid_count_ += problem ? 1 : -1;
    loss_limit_->setProperty("invalid", problem.has_value());
    loss_limit_->setStyleSheet(problem ? QString::fromLatin1(kInvalidStyle) : QString());
    // Falls back to the explanation of the limit, where the other fields fall back to no tool tip.
    loss_limit_->setToolTip(problem ? QString::fromStdString(*problem) : LossLimitTip());
}

void SettingsDialog::Validate(std::size_t field) {
    QLineEdit* edit = fields_[field];
    std::optional<std::string> problem = session::IntegerProblem(edit->text().toStdString());
    if (problem) problem = SafeMessage(*problem);  // a pasted text of any length is quoted bounded
    // Before the first check the property is not set and reads as false, so a new field counts as
    // valid.
    const bool was_invalid = edit->property("invalid").toBool();
    if (was_invalid == problem.has_value()) {
        // Still invalid, but the message may be another one, and UpdateProblems takes its line
        // from this tool tip.
        if (problem) edit->setToolTip(QString::fromStdString(*problem));
        return;
    }
    // Reached only when the state flips, which keeps invalid_count_ equal to the number of marked
    // fields, the loss limit's included.
    invalid_count_ += problem ? 1 : -1;
    edit->setProperty("invalid", problem.has_value());
    edit->setStyleSheet(problem ? QString::fromLatin1(kInvalidStyle) : QString());
    edit->setToolTip(problem ? QString::fromStdString(*problem) : QString());
}

void SettingsDialog::UpdateProblems() {
    QStringList lines;
    const std::vector<session::TextSetting>& text_settings = session::TextSettings();
    // With nothing invalid the loop ends at once, and the empty list then hides the label.
    for (std::size_t i = 0; i < fields_.size() && invalid_count_ > 0; ++i) {
        if (!fields_[i]->property("invalid").toBool()) continue;
        lines.append(QString::fromStdString(text_settings[i].name) + QStringLiteral(": ") + fields_[i]->toolTip());
    }
    // Asked separately because this field is not in fields_ and has no entry in
    // session::TextSettings().
    if (loss_limit_->property("invalid").toBool()) {
        lines.append(QStringLiteral("Verlustgrenze: ") + loss_limit_->toolTip());
    }
    problems_->setText(lines.join(QLatin1Char('\n')));
    problems_->setVisible(!lines.isEmpty());
    ok_->setEnabled(valid());
    apply_and_reset_->setEnabled(valid());
}

// exec() blocks until the dialog is closed. The choice holds copies, so it outlives the dialog,
// which is destroyed on return.
std::optional<SettingsChoice> AskSettings(const session::Settings& current, const session::LossLimitSetting& loss_limit,
                                          QWidget* parent) {
    SettingsDialog dialog(current, parent, loss_limit);
    dialog.exec();
    return dialog.Choice();
}

}  // namespace tovelmark::desktop
