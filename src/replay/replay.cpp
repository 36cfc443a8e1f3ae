#include "replay/replay.h"

#include <memory>
#include <optional>
#include <utility>

#include "app/table_app.h"
#include "core/controls.h"
#include "platform/int32.h"
#include "replay/records.h"
#include "session/script.h"

namespace tovelmark::replay {

using session::Action;
using session::ScriptError;

int Run(std::istream& in, std::ostream& out, std::ostream& err, const Options& options) {
    std::optional<std::string> error;
    TableApp app([date = options.date] { return date; }, [&error](const std::string& message) { error = message; });
    std::unique_ptr<Writer> writer;
    if (options.trace) {
        writer = std::make_unique<TraceWriter>(out);
    } else {
        writer = std::make_unique<TableWriter>(out);
    }

    app.Activate();
    writer->Record(Step{0, std::nullopt, std::exchange(error, std::nullopt), false}, app);

    std::string line;
    for (std::int64_t number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        Action action;
        try {
            action = session::ParseAction(line, app.window());
        } catch (const ScriptError& e) {
            writer.reset();  // what was recorded so far is written out first
            out.flush();
            err << "Zeile " << number << ": " << e.what() << '\n';
            return kExitBadInput;
        }
        if (action.kind == Action::Kind::Comment) continue;

        const std::int32_t coups_before = app.state().CoupCount;
        session::Apply(app, action);
        Step step{number, std::move(line), std::exchange(error, std::nullopt), false};
        // A coup that ran to its end counted itself; a reset sets the count to 0 instead.
        step.coup = !step.error && app.state().CoupCount == WrapAdd(coups_before, 1);
        writer->Record(step, app);
    }
    writer->Finish(app);
    return kExitOk;
}

}  // namespace tovelmark::replay
