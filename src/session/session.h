#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/table_app.h"
#include "session/coup_row.h"
#include "session/journal.h"
#include "session/loss_limit.h"
#include "session/script.h"

namespace tovelmark::session {

// What changed after a call: the rows from `first_new_coup` on are new; when `rebuilt`, the
// table was played anew (undo), rows beyond coups().size() are gone and every control may differ.
struct Change {
    bool rebuilt = false;
    std::size_t first_new_coup = 0;
    // The loss limit took effect with this change: a coup left the balance under it.
    bool loss_limit_fired = false;
};

// One table's session: the window's state is always the replay of the session's actions.
// A front end hands every user action to the session, which runs it on the table, journals it
// and keeps the steps for undo and redo.
//
// A step is one batch of actions that ran a coup, a click, a change of a switch or of a field;
// an entry that ran no coup or raised an error belongs to the step before it (or starts the
// first). Undo cuts the actions back to before the last step and plays the rest anew on a fresh
// window; redo runs the undone batch again. Text typed into a field is no action until the next
// action, before which it is recorded as a :text action (the entry field's only when that action
// is no entry, whose line carries it).
//
// Undo replays from a checkpoint: a copy of the table after a number of actions, taken only while
// the table holds exactly what a replay of its actions gives, focus included (a focus the user
// moved, or typed text a Load dropped, is no action; from then on the next replay takes the
// checkpoints). The actions stay the truth: a checkpoint is a replay kept. One is taken after at
// least a stretch of actions and of journal bytes, so that undo and redo replay at most one
// stretch and the copies take at most a tenth of the journal's bytes.
class Session {
public:
    using Reporter = TableApp::Reporter;
    using Listener = std::function<void(const Change&)>;
    // Makes the journal; it must begin with `preamble` after its header.
    using JournalFactory = std::function<std::unique_ptr<Journal>(std::string_view preamble)>;

    Session(DateText date_text, Reporter report);
    ~Session();

    const TableApp& app() const { return *app_; }
    const std::vector<Action>& actions() const { return actions_; }
    const std::vector<CoupRow>& coups() const { return coups_; }
    // Increases whenever app() is replaced by a window played anew.
    std::uint64_t generation() const { return generation_; }

    // Settings given to the window before its start-up (kept settings, an opened script's
    // prelude); only before Activate and the first action. They are no step: undo never takes
    // them back.
    void SetPrelude(std::vector<Action> prelude);
    const std::vector<Action>& prelude() const { return prelude_; }
    // The prelude's lines with ":start", as the journal and a saved session begin.
    std::string Preamble() const { return PreludeLines(prelude_); }

    // The window became active: start-up on the first call.
    void Activate();

    // The loss limit (none: off). After every coup the user enters, its clicks (LossLimitClicks)
    // run and are journaled in that coup's step; files played with Load, redone steps and undo
    // replay only what was recorded.
    void SetLossLimit(std::optional<std::int32_t> limit) { loss_limit_ = limit; }
    const std::optional<std::int32_t>& loss_limit() const { return loss_limit_; }

    // The user's actions.
    void Enter();  // Enter in the entry field: confirms what it holds
    void Click(ControlId button);
    void SetChecked(ControlId box, bool checked);
    void Focus(ControlId control);
    void EditText(ControlId edit, std::string_view text);  // typed, not yet an action
    // Several actions as one step (a dialog's settings); nothing for an empty batch.
    void Run(std::vector<Action> batch);
    // Plays actions as if the user had done them one by one, without reporting their errors
    // and journaling them in one write: an opened file or a resumed journal. Loading a list in
    // pieces, one call each, is the same as loading it at once.
    void Load(std::span<const Action> actions);

    bool CanUndo() const { return !steps_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    // What the step to undo or redo was, for a menu entry ("Zahl 17", "Reset"); a typed text in
    // it is quoted as SafeEcho does. Undo and redo report no error: the step's errors were
    // reported when it was first taken.
    std::string UndoName() const;
    std::string RedoName() const;
    void Undo();
    void Redo();

    // The actions as a script, with a comment header naming the program: what the journal holds.
    std::string Script() const;
    // The same as a saved session: it begins with every setting and ":start" (the prelude written
    // out in full, also when it holds the defaults), so that it plays exactly as this session
    // whatever the defaults and the kept settings of the program that opens it.
    std::string SavedScript() const;

    // Journaling: from the first action on, a journal made by `factory` (lazily, so a session
    // without actions leaves no file); or an open journal that already holds every action, or
    // a new one, which is given every action at once.
    void SetJournalFactory(JournalFactory factory);
    void SetJournal(std::unique_ptr<Journal> journal);
    const Journal* journal() const { return journal_.get(); }
    // Set when the journal could not be written; journaling stops then, the table goes on. The
    // file is marked as stopped (when the mark can be written) and is not ended by End.
    const std::optional<std::string>& journal_error() const { return journal_error_; }
    // A clean close: the end line.
    void End();

    void SetListener(Listener listener) { listener_ = std::move(listener); }

    // The shortest stretch between two checkpoints, in actions and in journal bytes. By default
    // kCheckpointActions and ten times the memory of a checkpoint.
    static constexpr std::size_t kCheckpointActions = 4096;
    void SetCheckpointStretch(std::size_t actions, std::uint64_t bytes);
    std::size_t checkpoint_count() const { return checkpoints_.size(); }
    // The memory of one checkpoint as this session counts it: the table copy and what it holds.
    std::uint64_t CheckpointBytes() const;

private:
    struct StepMark {
        std::size_t action = 0;   // index of its first action
        std::uint64_t bytes = 0;  // journal bytes of the actions before it
        std::size_t coup = 0;     // rows before it
        std::string name;         // for the menu
    };
    struct Undone {
        std::vector<Action> batch;
        std::string name;
    };
    // The table after the first `action` actions, whose lines take `bytes` in the journal.
    struct Checkpoint {
        std::size_t action = 0;
        std::uint64_t bytes = 0;
        std::unique_ptr<const TableApp> app;
    };

    std::unique_ptr<TableApp> MakeApp();
    TableApp::Reporter AppReporter();
    // Keeps a copy of the table when a stretch has passed since the last checkpoint and the table
    // is the replay of the actions; `bytes`: the journal bytes of actions_[0, `action`).
    void KeepCheckpoint(std::size_t action, std::uint64_t bytes);
    void FlushTexts(std::vector<Action>& batch);
    // Runs one action; true when it ran a coup.
    bool RunOne(const Action& action);
    // Runs a batch as one step; returns the journal lines it added. With `rules`, the loss limit
    // adds its clicks after each coup of the batch.
    std::string RunStep(const std::vector<Action>& batch, bool rules = false);
    void Write(const std::string& lines);
    void WithJournal(const std::function<void(Journal&)>& write);
    void Rebuild();
    void Notify(const Change& change);
    std::string StepName(std::size_t first_action, std::size_t end_action) const;

    DateText date_text_;
    Reporter report_;
    Listener listener_;
    bool quiet_ = false;         // while playing: errors are not reported
    bool error_raised_ = false;  // by the action running now
    std::unique_ptr<TableApp> app_;
    std::vector<Action> prelude_;
    std::optional<std::int32_t> loss_limit_;
    bool loss_limit_fired_ = false;  // by the step running now
    std::vector<Action> actions_;
    std::uint64_t action_bytes_ = 0;  // journal bytes of the actions' lines
    std::vector<CoupRow> coups_;
    std::vector<StepMark> steps_;
    std::vector<Undone> redo_;
    // Fields the user typed into since the last action, with the text they had before.
    std::vector<std::pair<ControlId, std::string>> edited_;
    std::uint64_t generation_ = 0;
    std::vector<Checkpoint> checkpoints_;
    bool replayed_ = true;  // app_ is exactly the replay of prelude_ and actions_
    std::size_t stretch_actions_ = kCheckpointActions;
    std::optional<std::uint64_t> stretch_bytes_;  // none: ten times CheckpointBytes()
    JournalFactory journal_factory_;
    std::unique_ptr<Journal> journal_;
    std::optional<std::string> journal_error_;
    std::unique_ptr<Journal> stopped_journal_;  // written no more after an error, still locked
};

}  // namespace tovelmark::session
