// A small strategy engine standing in for the outside program that runs strategies and shows
// their results in the terminal's strategy chart. A strategy declares the lines its rows carry
// (DeclareLine), registers a callback that is called once per bar (RegisterOnBar), and Run
// answers one result row, with its signals, per bar.
//
// Ownership: the engine owns its line declarations and callbacks; Run's answers are the caller's.
// Threads: one thread at a time.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/windowbase/minute/strategy_records.h"

namespace strategy_engine {

// One daily bar the strategy sees: the date and prices in units.
struct Bar {
  int32_t date = 0;
  double open = 0, high = 0, low = 0, close = 0;
};

// One signal of a row: a short label, an icon of the chart's signal icons and its placement.
struct Signal {
  std::string name;
  int icon = 0;
  int placement = 0;  // 0 centred, 1 below, 2 above
};

// The answer of one bar.
struct StepResult {
  tagStrategyInfo row{};
  std::vector<Signal> signals;
};

using OnBarCallback = std::function<void(const Bar& bar, int index, StepResult& out)>;

class Engine {
 public:
  // Declares the next output value (its index in the rows' values); -1 once 15 are declared.
  int DeclareLine(const std::string& name, int pane, int style, COLORREF colour = 0, int decimals = 2,
                  int visible = 1);
  // Callbacks run in registration order for every bar; each sees what the earlier ones wrote.
  void RegisterOnBar(OnBarCallback callback);
  const std::vector<tagStrategyValueProp>& lines() const { return lines_; }
  // One answer per bar, in order: date, kind 2 (daily) and time 0 filled in before the callbacks.
  std::vector<StepResult> Run(const std::vector<Bar>& bars) const;

 private:
  std::vector<tagStrategyValueProp> lines_;
  std::vector<OnBarCallback> callbacks_;
};

// The demonstration strategy: lines "MA5" and "MA10" (pane 0), a candle group "K" (pane 1); it
// buys when the close crosses above MA5 and sells when it crosses below (signals "买" and "卖",
// GBK), and keeps the fund and the day money at initial money plus the position's profit.
void AddDemoStrategy(Engine& engine, double initialMoney);

}  // namespace strategy_engine
