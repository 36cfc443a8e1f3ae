#include "replay/replay.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/table_app.h"
#include "core/controls.h"
#include "platform/int32.h"
#include "platform/line_input.h"
#include "platform/safe_echo.h"
#include "replay/csv_writer.h"
#include "replay/records.h"
#include "session/script.h"

namespace tovelmark::replay {

using session::Action;
using session::ScriptError;

namespace {

constexpr std::string_view kNoNumber = "keine Zahl von 0 bis 36";

std::unique_ptr<Writer> MakeWriter(Format format, std::ostream& out) {
    switch (format) {
        case Format::Csv: return std::make_unique<CsvWriter>(out);
        case Format::Trace: return std::make_unique<TraceWriter>(out);
        case Format::Table: break;
    }
    return std::make_unique<TableWriter>(out);
}

int WriteFailed(std::ostream& err) {
    const int code = errno;
    err << "Schreibfehler bei der Ausgabe";
    if (code != 0) err << ": " << std::strerror(code);
    err << '\n';
    return kExitWriteError;
}

}  // namespace

int Run(std::istream& in, std::ostream& out, std::ostream& err, const Options& options) {
    const bool messages = options.format != Format::Trace;
    errno = 0;  // a write error names its cause from here on
    // Lines as long as a session can hold; the input itself may be as long as it likes (a pipe
    // that plays on), as it is played line by line.
    LineInput reader(in, InputLimits{session::kLongestLine});
    if (!reader.Prime()) {
        err << "Lesefehler in '" << SafeEcho(options.source, kArgumentEchoLimit) << "'\n";
        return kExitBadInput;
    }
    if (messages && session::LooksBinary(reader.Pending())) {
        err << "'" << SafeEcho(options.source, kArgumentEchoLimit) << "' " << session::kBinaryFile << '\n';
        return kExitBadInput;
    }

    std::optional<std::string> error;
    TableApp app([date = options.date] { return date; }, [&error](const std::string& message) { error = message; });
    std::unique_ptr<Writer> writer = MakeWriter(options.format, out);
    for (const Action& action : options.prelude) session::Apply(app, action);

    // Settings lines at the very start that ":start" closes are the prelude: the window gets them
    // before its start-up, which reads them, and they give no record of their own.
    struct Held {
        std::int64_t number;
        std::string line;
    };
    std::vector<Held> held;
    std::int64_t number = 1;
    std::string_view line;
    bool prelude = false;
    for (; reader.Next(line); ++number) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        held.push_back({number, std::string(line)});
        Action::Kind kind;
        try {
            const Action action = session::ParseAction(line, app.window());
            kind = action.kind;
            if (action.text.size() > session::kLongestText) {  // refused where it is played
                ++number;
                break;
            }
        } catch (const ScriptError&) {
            ++number;
            break;
        }
        if (kind == Action::Kind::Start) prelude = true;
        if (kind != Action::Kind::Comment && kind != Action::Kind::Text && kind != Action::Kind::Check) {
            ++number;
            break;
        }
    }
    if (prelude) {
        for (const Held& h : held) session::Apply(app, session::ParseAction(h.line, app.window()));
        held.clear();
    }

    app.Activate();
    writer->Record(Step{0, std::nullopt, std::exchange(error, std::nullopt), false}, app);

    std::int64_t without_coup = 0;
    // Runs one line; false when it ends the replay with `status`.
    int status = kExitOk;
    const auto play = [&](std::int64_t at, std::string_view text) {
        const std::int32_t coups_before = app.state().CoupCount;
        // Most lines are plain entries, played straight from the line.
        std::string_view entry = text;
        const bool plain_entry = session::IsPlainEntry(text);
        Action action;
        if (!plain_entry) {
            try {
                action = session::ParseAction(text, app.window());
            } catch (const ScriptError& e) {
                writer.reset();  // what was recorded so far is written out first
                out.flush();
                err << "Zeile " << at << ": " << e.what() << '\n';
                status = kExitBadInput;
                return false;
            }
            if (action.kind == Action::Kind::Comment) return true;
            entry = action.text;
        }
        if (entry.size() > session::kLongestText) {
            writer.reset();
            out.flush();
            err << session::TextTooLong(at) << '\n';
            status = kExitBadInput;
            return false;
        }

        if (plain_entry) {
            session::ApplyEntry(app, text);
        } else {
            session::Apply(app, action);
        }
        Step step{at, text, std::exchange(error, std::nullopt), false};
        // A coup that ran to its end counted itself; a reset sets the count to 0 instead.
        step.coup = !step.error && app.state().CoupCount == WrapAdd(coups_before, 1);
        step.without_coup = (plain_entry || action.kind == Action::Kind::Entry) && !step.coup;
        if (step.without_coup) ++without_coup;
        if (messages && step.error) {
            err << "Zeile " << at << ": " << SafeMessage(*step.error) << '\n';
        } else if (messages && step.without_coup) {
            err << "Zeile " << at << ": " << kNoNumber << ": '" << SafeEcho(entry) << "'\n";
        }
        writer->Record(step, app);
        if (!out) {
            status = WriteFailed(err);
            return false;
        }
        return true;
    };
    for (const Held& h : held) {
        if (!play(h.number, h.line)) return status;
    }
    for (; reader.Next(line); ++number) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!play(number, line)) return status;
    }
    if (reader.stopped() == LineInput::Stop::LineTooLong) {
        writer.reset();
        out.flush();
        err << session::LineTooLong(number) << '\n';
        return kExitBadInput;
    }
    if (reader.failed()) {
        writer.reset();
        out.flush();
        err << "Lesefehler in '" << SafeEcho(options.source, kArgumentEchoLimit) << "' nach Zeile " << number - 1
            << '\n';
        return kExitBadInput;
    }
    writer->Finish(app, without_coup);
    writer.reset();
    if (!out.flush()) return WriteFailed(err);
    if (options.format == Format::Csv && without_coup > 0) err << "Zeilen ohne Coup: " << without_coup << '\n';
    return kExitOk;
}

}  // namespace tovelmark::replay
