/*
 * Makes the module's windows behind the abstract interface: a caller reaches the concrete window
 * classes through virtual calls on one shared, stateless object.
 */
#include "desktop/windows.h"

#include "desktop/analysis_window.h"
#include "desktop/backtest_window.h"
#include "desktop/chart_window.h"
#include "desktop/risk_window.h"

namespace tovelmark::desktop {

namespace {

class Windows final : public WindowModule {
public:
    // Like the other makers, returns a bare pointer whose owner is `parent`; the caller must not
    // delete it.
    SessionWindow* MakeChart(SessionWindow::SavePathPresenter ask_path, QWidget* parent) const override {
        return new ChartWindow(std::move(ask_path), parent);
    }
    SessionWindow* MakeAnalysis(SessionWindow::SavePathPresenter ask_path, QWidget* parent) const override {
        return new AnalysisWindow(std::move(ask_path), parent);
    }
    TableWindow* MakeRisk(std::int64_t length, std::function<void(std::int64_t)> length_chosen,
                          QWidget* parent) const override {
        return new RiskWindow(length, std::move(length_chosen), parent);
    }
    QWidget* MakeBacktest(BacktestStart start, BacktestHooks hooks, QWidget* parent) const override {
        return new BacktestWindow(std::move(start), std::move(hooks), parent);
    }
};

}  // namespace

const WindowModule& ModuleWindows() {
    // Built on the first call and kept until the process ends, so the address the module's entry
    // returns stays valid.
    static const Windows windows;
    return windows;
}

}  // namespace tovelmark::desktop
