#pragma once

#include <QWidget>

#include <cstdint>
#include <vector>

#include "backtest/sweep.h"

namespace tovelmark::desktop {

// The nets of a run's evenings as a histogram of shares (so evenings of another count compare),
// with the fair wheel's evenings of the same setting as an outline beside them when given.
class EveningHistogram : public QWidget {
public:
    explicit EveningHistogram(QWidget* parent = nullptr);
    void Show(backtest::SessionNetCounts real, backtest::SessionNetCounts fair);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    backtest::SessionNetCounts real_;
    backtest::SessionNetCounts fair_;
};

// The balance over the coups of two evenings of a run: its worst and its best.
class EveningTracesView : public QWidget {
public:
    explicit EveningTracesView(QWidget* parent = nullptr);
    // `start`: the balance an evening begins with.
    void Show(backtest::EveningTraces traces, std::int32_t start);
    void Clear(const QString& note);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    backtest::EveningTraces traces_;
    std::int32_t start_ = 0;
    QString note_;
};

// "12.345", "−1.234": a whole number as the windows show it, with the real minus sign.
QString ShownWhole(std::int64_t value);
// A decimal with `decimals` places, thousands dots and the real minus sign.
QString ShownDecimal(double value, int decimals);

}  // namespace tovelmark::desktop
