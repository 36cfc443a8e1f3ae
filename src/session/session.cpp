#include "session/session.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <utility>

#include "core/controls.h"
#include "platform/int32.h"
#include "platform/safe_echo.h"
#include "session/settings.h"

namespace tovelmark::session {

namespace {

std::string Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// The prelude as a saved session writes it down: every setting of the window, those the prelude
// does not touch with the values a fresh window has, then the prelude's own lines as they are,
// then ":start". The added lines change nothing in a fresh window; they make the file read the
// same whatever the defaults of the program that plays it.
std::string ExplicitPreamble(const std::vector<Action>& prelude) {
    const auto touched = [&prelude](ControlId id) {
        return std::any_of(prelude.begin(), prelude.end(), [id](const Action& a) { return a.control == id; });
    };
    const Settings defaults = DefaultSettings();
    std::vector<Action> lines;
    const std::vector<TextSetting>& fields = TextSettings();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!touched(fields[i].field))
            lines.push_back({Action::Kind::Text, fields[i].field, false, TextOf(defaults, i)});
    }
    for (const SwitchSetting& sw : SwitchSettings()) {
        if (!touched(sw.box)) lines.push_back({Action::Kind::Check, sw.box, defaults.*sw.checked, {}});
    }
    lines.insert(lines.end(), prelude.begin(), prelude.end());
    return PreludeLines(lines);
}

}  // namespace

Session::Session(DateText date_text, Reporter report)
    : date_text_(std::move(date_text)), report_(std::move(report)), app_(MakeApp()) {}

Session::~Session() = default;

TableApp::Reporter Session::AppReporter() {
    return [this](const std::string& message) {
        error_raised_ = true;
        if (!quiet_ && report_) report_(message);
    };
}

std::unique_ptr<TableApp> Session::MakeApp() { return std::make_unique<TableApp>(date_text_, AppReporter()); }

void Session::SetCheckpointStretch(std::size_t actions, std::uint64_t bytes) {
    stretch_actions_ = std::max<std::size_t>(actions, 1);
    stretch_bytes_ = bytes;
}

std::uint64_t Session::CheckpointBytes() const {
    // The copy, its controls with their designs and handlers, and the texts longer than a string
    // holds in place.
    const std::string empty;
    std::uint64_t bytes = sizeof(Checkpoint) + sizeof(TableApp);
    for (const Control& c : app_->window().controls()) {
        bytes += sizeof(Control) + sizeof(Operation) + sizeof(ControlId) + 2 * sizeof(std::int16_t);
        if (c.text().capacity() > empty.capacity()) bytes += c.text().capacity() + 1;
        if (c.design.text.capacity() > empty.capacity()) bytes += c.design.text.capacity() + 1;
    }
    return bytes;
}

void Session::KeepCheckpoint(std::size_t action, std::uint64_t bytes) {
    if (!replayed_) return;
    const std::size_t last_action = checkpoints_.empty() ? 0 : checkpoints_.back().action;
    const std::uint64_t last_bytes = checkpoints_.empty() ? 0 : checkpoints_.back().bytes;
    if (action - last_action < stretch_actions_) return;
    if (!stretch_bytes_) stretch_bytes_ = 10 * CheckpointBytes();
    if (bytes - last_bytes < *stretch_bytes_) return;
    checkpoints_.push_back({action, bytes, std::make_unique<const TableApp>(*app_, nullptr)});
}

void Session::SetPrelude(std::vector<Action> prelude) {
    assert(actions_.empty());
    prelude_ = std::move(prelude);
    for (const Action& action : prelude_) Apply(*app_, action);
}

void Session::Activate() { app_->Activate(); }

void Session::Focus(ControlId control) {
    const std::uint64_t revision = app_->window().revision();
    app_->Focus(control);
    // The focus is no action: a replay would not move it.
    if (app_->window().revision() != revision) replayed_ = false;
}

void Session::EditText(ControlId edit, std::string_view text) {
    const Control* c = app_->window().Find(edit);
    if (!c || edit.kind != ControlKind::Edit) return;
    const bool known = std::any_of(edited_.begin(), edited_.end(), [edit](const auto& e) { return e.first == edit; });
    if (!known) edited_.emplace_back(edit, c->text());
    app_->SetText(edit, text);
}

void Session::Enter() { Run({Action{Action::Kind::Entry, {}, false, app_->window().Text(controls::kEntry)}}); }

void Session::Click(ControlId button) {
    if (!app_->window().Find(button)) return;
    Run({Action{Action::Kind::Click, button, false, {}}});
}

void Session::SetChecked(ControlId box, bool checked) {
    if (box.kind != ControlKind::CheckBox || !app_->window().Find(box)) return;
    Run({Action{Action::Kind::Check, box, checked, {}}});
}

void Session::FlushTexts(std::vector<Action>& batch) {
    const bool entry_first = !batch.empty() && batch.front().kind == Action::Kind::Entry;
    std::vector<Action> texts;
    for (const auto& [edit, before] : edited_) {
        const std::string& now = app_->window().Text(edit);
        if (now == before || (edit == controls::kEntry && entry_first)) continue;
        texts.push_back(Action{Action::Kind::Text, edit, false, now});
    }
    edited_.clear();
    batch.insert(batch.begin(), texts.begin(), texts.end());
}

void Session::Run(std::vector<Action> batch) {
    FlushTexts(batch);
    if (batch.empty()) return;
    redo_.clear();
    const std::size_t first_new = coups_.size();
    Write(RunStep(batch, true));
    Notify({false, first_new, std::exchange(loss_limit_fired_, false)});
}

bool Session::RunOne(const Action& action) {
    app_->Activate();
    const std::int32_t coups_before = app_->state().CoupCount;
    error_raised_ = false;
    Apply(*app_, action);
    // A coup that ran to its end counted itself; a reset sets the count to 0 instead.
    return !error_raised_ && app_->state().CoupCount == WrapAdd(coups_before, 1);
}

std::string Session::RunStep(const std::vector<Action>& batch, bool rules) {
    StepMark mark{actions_.size(), action_bytes_, coups_.size(), {}};
    bool counts = false;
    std::string lines;
    const auto record = [&](const Action& action) {
        const std::size_t before = lines.size();
        lines += FormatAction(action);
        lines += '\n';
        action_bytes_ += lines.size() - before;
        actions_.push_back(action);
        KeepCheckpoint(actions_.size(), action_bytes_);
    };
    for (const Action& action : batch) {
        if (action.kind == Action::Kind::Comment) continue;
        const bool coup = RunOne(action);
        if (coup) coups_.push_back(ReadCoupRow(*app_));
        counts = counts || coup || action.kind != Action::Kind::Entry;
        record(action);
        if (!rules || !coup || !loss_limit_) continue;
        const std::span<const Action> clicks = LossLimitClicks(*app_, *loss_limit_);
        // Fired: the coup before, if any since the start or the last Reset, did not leave the
        // balance under the limit; or a bet had to be taken off the board (the limit was just
        // raised above the balance).
        const std::size_t rows = coups_.size();
        const bool was_under = rows >= 2 && coups_[rows - 1].coup != 1 && coups_[rows - 2].balance < *loss_limit_;
        if (!clicks.empty() && (!was_under || clicks.back().control == kDetermineStakeButton)) loss_limit_fired_ = true;
        for (const Action& click : clicks) {
            RunOne(click);
            record(click);
        }
    }
    if (actions_.size() > mark.action && (counts || steps_.empty())) {
        mark.name = StepName(mark.action, actions_.size());
        steps_.push_back(std::move(mark));
    }
    return lines;
}

void Session::Load(std::span<const Action> actions) {
    // Typed text that no action confirms stays in its field, where a replay has the text before.
    for (const auto& [edit, before] : edited_) {
        if (app_->window().Text(edit) != before) replayed_ = false;
    }
    edited_.clear();
    redo_.clear();
    const std::size_t first_new = coups_.size();
    quiet_ = true;
    std::string lines;
    for (const Action& action : actions) lines += RunStep({action});
    quiet_ = false;
    Write(lines);
    Notify({false, first_new});
}

void Session::Undo() {
    if (steps_.empty()) return;
    StepMark mark = std::move(steps_.back());
    steps_.pop_back();
    redo_.push_back(
        {{actions_.begin() + static_cast<std::ptrdiff_t>(mark.action), actions_.end()}, std::move(mark.name)});
    actions_.resize(mark.action);
    action_bytes_ = mark.bytes;
    while (!checkpoints_.empty() && checkpoints_.back().action > actions_.size()) checkpoints_.pop_back();
    coups_.resize(mark.coup);
    WithJournal([&](Journal& j) { j.Truncate(j.header_bytes() + mark.bytes); });
    Rebuild();
    Notify({true, coups_.size()});
}

void Session::Redo() {
    if (redo_.empty()) return;
    const std::vector<Action> batch = std::move(redo_.back().batch);
    redo_.pop_back();
    bool rebuilt = false;
    if (!edited_.empty()) {  // typed but unconfirmed text must not reach the redone step
        edited_.clear();
        Rebuild();
        rebuilt = true;
    }
    const std::size_t first_new = coups_.size();
    quiet_ = true;  // its errors were shown when the step was first taken
    Write(RunStep(batch));
    quiet_ = false;
    Notify({rebuilt, first_new});
}

void Session::Rebuild() {
    edited_.clear();
    quiet_ = true;
    std::size_t next = 0;
    std::uint64_t bytes = 0;
    if (checkpoints_.empty()) {
        app_ = MakeApp();
        for (const Action& action : prelude_) Apply(*app_, action);
        app_->Activate();
    } else {
        const Checkpoint& from = checkpoints_.back();
        app_ = std::make_unique<TableApp>(*from.app, AppReporter());
        next = from.action;
        bytes = from.bytes;
    }
    replayed_ = true;
    // Only a replay longer than a stretch (after the table had left its replay) keeps checkpoints.
    const bool keeps = actions_.size() - next >= stretch_actions_;
    for (; next < actions_.size(); ++next) {
        RunOne(actions_[next]);
        if (!keeps) continue;
        bytes += FormatAction(actions_[next]).size() + 1;
        KeepCheckpoint(next + 1, bytes);
    }
    quiet_ = false;
    ++generation_;
}

std::string Session::StepName(std::size_t first_action, std::size_t end_action) const {
    std::size_t settings = 0;
    std::string name;
    for (std::size_t i = first_action; i < end_action; ++i) {
        const Action& a = actions_[i];
        switch (a.kind) {
            case Action::Kind::Entry:
                if (name.empty()) name = "Zahl " + SafeEcho(Trimmed(a.text));
                break;
            case Action::Kind::Click:
            case Action::Kind::Check:
                if (name.empty() || settings > 0) name = Trimmed(app_->window().Text(a.control));
                ++settings;
                break;
            case Action::Kind::Text:
                ++settings;
                if (name.empty()) name = "Eingabe in " + ControlName(a.control);
                break;
            case Action::Kind::Comment:
            case Action::Kind::Start: break;
        }
    }
    return settings > 1 ? "Einstellungen" : name;
}

std::string Session::UndoName() const { return steps_.empty() ? std::string() : steps_.back().name; }

std::string Session::RedoName() const { return redo_.empty() ? std::string() : redo_.back().name; }

std::string Session::Script() const {
    std::string script = "# tovelmark " TOVELMARK_VERSION " Sitzung\n" + Preamble();
    for (const Action& action : actions_) {
        script += FormatAction(action);
        script += '\n';
    }
    return script;
}

std::string Session::SavedScript() const {
    std::string script = "# tovelmark " TOVELMARK_VERSION " Sitzung\n" + ExplicitPreamble(prelude_);
    for (const Action& action : actions_) {
        script += FormatAction(action);
        script += '\n';
    }
    return script;
}

void Session::SetJournalFactory(JournalFactory factory) { journal_factory_ = std::move(factory); }

void Session::SetJournal(std::unique_ptr<Journal> journal) {
    journal_ = std::move(journal);
    journal_factory_ = nullptr;
    if (journal_ && journal_->size() == journal_->header_bytes() && action_bytes_ > 0) {
        std::string lines;
        for (const Action& action : actions_) {
            lines += FormatAction(action);
            lines += '\n';
        }
        Write(lines);
    }
    assert(!journal_ || journal_->size() == journal_->header_bytes() + action_bytes_);
}

void Session::WithJournal(const std::function<void(Journal&)>& write) {
    try {
        if (!journal_ && journal_factory_) journal_ = std::exchange(journal_factory_, nullptr)(Preamble());
        if (journal_) write(*journal_);
    } catch (const JournalError& error) {
        journal_error_ = error.what();
        // The file keeps the state before the error, marked as such, and stays locked until the
        // session ends: no other program offers it while this one still plays the table.
        if (journal_) journal_->MarkStopped(error.what());
        stopped_journal_ = std::move(journal_);
        journal_factory_ = nullptr;
    }
}

void Session::Write(const std::string& lines) {
    if (lines.empty()) return;
    WithJournal([&](Journal& j) { j.Append(lines); });
}

void Session::End() {
    if (journal_) WithJournal([](Journal& j) { j.End(std::chrono::system_clock::now()); });
    journal_.reset();
    // A mark the error left out may fit now (the disk had room again).
    if (stopped_journal_ && journal_error_) stopped_journal_->MarkStopped(*journal_error_);
    stopped_journal_.reset();
    journal_factory_ = nullptr;
}

void Session::Notify(const Change& change) {
    if (listener_) listener_(change);
}

}  // namespace tovelmark::session
