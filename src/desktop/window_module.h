#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/table_app.h"
#include "backtest/settings.h"
#include "session/coup_row.h"
#include "session/settings.h"

class QWidget;

namespace tovelmark::desktop {

// A window beside a table that follows the table's session: the chart and the wheel analysis.
// It is a top-level child of the table window and dies with it; the table window calls it on
// every change of its session.
class SessionWindow {
public:
    // Asks where to save a picture; an empty result cancels.
    using SavePathPresenter = std::function<QString(QWidget* parent)>;

    virtual QWidget* widget() = 0;
    // A whole new run (an opened file, a resumed session, many coups at once): replaces what is shown.
    virtual void SetRows(const std::vector<session::CoupRow>& rows) = 0;
    // One more coup at the end of the run.
    virtual void Append(const session::CoupRow& row) = 0;
    // Keeps the first `coups` coups (undo); more than there are changes nothing.
    virtual void TruncateTo(std::size_t coups) = 0;
    // The table's start balance and stop value (none while the stop switch is off).
    virtual void SetLines(std::int32_t start_balance, std::optional<std::int32_t> stop_value) = 0;

protected:
    ~SessionWindow() = default;  // owned by its Qt parent
};

// A window beside a table that follows the table itself (its whole state, not only its coups): the
// Risiko window. The table window calls it on every change of its session.
class TableWindow {
public:
    virtual QWidget* widget() = 0;
    // The table as it stands now and the loss limit above it (none: off); the window takes a copy.
    virtual void SetTable(const TableApp& table, std::optional<std::int32_t> loss_limit) = 0;

protected:
    ~TableWindow() = default;  // owned by its Qt parent
};

// What a "Backtest" window starts with: the table's settings as it holds them now, and what the
// table keeps for it.
struct BacktestStart {
    session::Settings settings;                // the table's fields and switches
    std::optional<std::int32_t> stop;          // the stop value while "mit Stop bei" is on
    std::optional<std::int32_t> loss_limit;    // the table's loss limit (none: off)
    std::int64_t evening_length = 300;         // coups: the length of an evening the table keeps
    QStringList files;                         // the permanences last played
    std::optional<std::string> settings_file;  // the kept settings' file (--einstellungen), if any
};

// How a "Backtest" window reaches its table and the user. Every member may be empty.
struct BacktestHooks {
    // The spins the table has played, oldest first ("die Coups dieses Tisches").
    std::function<std::vector<std::uint8_t>()> table_spins;
    // The permanences of a run, kept for the next window.
    std::function<void(const QStringList& files)> files_used;
    // Asks for permanence files (several at once), a folder, a path to save to; empty: cancelled.
    std::function<QStringList(QWidget* parent)> ask_files;
    std::function<QString(QWidget* parent)> ask_folder;
    std::function<QString(QWidget* parent, const QString& filter, const QString& name)> ask_save_path;
    // "Einstellung übernehmen": asks first, then sets `settings` on the table as one step with a
    // Reset; true when done.
    std::function<bool(QWidget* parent, const backtest::Settings& settings)> apply;
    // An error box over `parent`.
    std::function<void(QWidget* parent, const QString& message)> error;
};

// What the window module makes. The chart and the analysis pull in Qt Charts, Qt SVG and OpenGL,
// so they live in a module of their own that the program loads when one of them is first opened;
// the table window starts without them.
class WindowModule {
public:
    // "Saldo-Verlauf", a child window of `parent`.
    virtual SessionWindow* MakeChart(SessionWindow::SavePathPresenter ask_path, QWidget* parent) const = 0;
    // "Kesselanalyse", a child window of `parent`.
    virtual SessionWindow* MakeAnalysis(SessionWindow::SavePathPresenter ask_path, QWidget* parent) const = 0;
    // "Risiko", a child window of `parent`, whose evenings last `length` coups until the user sets
    // another length, which it hands to `length_chosen`.
    virtual TableWindow* MakeRisk(std::int64_t length, std::function<void(std::int64_t)> length_chosen,
                                  QWidget* parent) const = 0;

    // "Backtest", a child window of `parent`: plays recorded permanences through the table's
    // settings and variants of them with the sweep of tovelmark-backtest.
    virtual QWidget* MakeBacktest(BacktestStart start, BacktestHooks hooks, QWidget* parent) const = 0;

protected:
    ~WindowModule() = default;
};

// The module's one exported function, extern "C": given kWindowModuleInterface, the module's
// windows; nullptr when the module was built for another interface.
using WindowModuleEntry = const WindowModule* (*)(const char* interface);
inline constexpr const char* kWindowModuleEntry = "tovelmark_window_module";
// Changes with every change of the classes above and with every version of the program, so a
// module left from another build is refused rather than called.
inline constexpr const char* kWindowModuleInterface = "tovelmark-windows/4/" TOVELMARK_VERSION;

}  // namespace tovelmark::desktop
