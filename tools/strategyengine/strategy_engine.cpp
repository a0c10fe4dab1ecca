// The stand-in strategy engine: line declarations, callbacks and the run over bars.
#include "tools/strategyengine/strategy_engine.h"

#include <cstring>
#include <memory>

namespace strategy_engine {

// Runs registered callbacks over bars and collects one result row per bar. DeclareLine returns the
// index at which a callback later writes its value in the row, so lines are declared before the
// callback that uses them. The demo strategy shows this pattern, with its running state kept
// inside its callback.
int Engine::DeclareLine(const std::string& name, int pane, int style, COLORREF colour, int decimals, int visible) {
  // Checked before adding, so the last index given out is 14.
  if (lines_.size() >= 15) return -1;
  tagStrategyValueProp prop;
  std::memset(&prop, 0, sizeof prop);
  std::strncpy(prop.name, name.c_str(), sizeof prop.name - 1);
  prop.visible = visible;
  prop.decimals = decimals;
  prop.pane = pane;
  prop.style = style;
  prop.colour = colour;
  lines_.push_back(prop);
  return static_cast<int>(lines_.size()) - 1;
}

void Engine::RegisterOnBar(OnBarCallback callback) { callbacks_.push_back(std::move(callback)); }

std::vector<StepResult> Engine::Run(const std::vector<Bar>& bars) const {
  std::vector<StepResult> out;
  out.reserve(bars.size());
  for (size_t i = 0; i < bars.size(); ++i) {
    StepResult step;
    // Values that no callback writes stay zero.
    std::memset(&step.row, 0, sizeof step.row);
    step.row.date = bars[i].date;
    step.row.kind = 2;
    for (const OnBarCallback& callback : callbacks_) callback(bars[i], static_cast<int>(i), step);
    out.push_back(std::move(step));
  }
  return out;
}

void AddDemoStrategy(Engine& engine, double initialMoney) {
  const int ma5 = engine.DeclareLine("MA5", 0, 0);
  const int ma10 = engine.DeclareLine("MA10", 0, 0);
  // One declared line, but the callback fills four values from this index: high, open, low, close.
  // A line declared after it would get the index of the candle's open.
  const int candle = engine.DeclareLine("K", 1, 3);
  struct State {
    std::vector<double> closes;
    double position = 0.0;  // shares held
    double cash = 0.0;
    double lastMa5 = 0.0;
    double lastClose = 0.0;
  };
  // Shared by all copies of the callback and kept between runs, so a second Run goes on with the
  // old closes, cash and position.
  auto state = std::make_shared<State>();
  state->cash = initialMoney;
  engine.RegisterOnBar([=](const Bar& bar, int index, StepResult& out) {
    State& s = *state;
    s.closes.push_back(bar.close);
    auto average = [&s](size_t n) {
      // Early bars average what there is: closes 10, 11, 12 give 11. The close is stored first, so
      // k is at least 1.
      const size_t k = std::min(n, s.closes.size());
      double sum = 0.0;
      for (size_t i = s.closes.size() - k; i < s.closes.size(); ++i) sum += s.closes[i];
      return sum / static_cast<double>(k);
    };
    const double a5 = average(5);
    out.row.values[ma5] = a5;
    out.row.values[ma10] = average(10);
    out.row.values[candle] = bar.high;
    out.row.values[candle + 1] = bar.open;
    out.row.values[candle + 2] = bar.low;
    out.row.values[candle + 3] = bar.close;
    // Closes 10, 10, 11: the last close equals its average 10 and 11 is above 10.33, so 100 shares
    // are bought. From 100000 the cash falls to 98900, and the fund stays 100000.
    if (index > 0 && s.position == 0.0 && s.lastClose <= s.lastMa5 && bar.close > a5) {
      s.position = 100.0;
      s.cash -= 100.0 * bar.close;
      out.signals.push_back(Signal{"\xc2\xf2", 1, 1});
    } else if (index > 0 && s.position > 0.0 && s.lastClose >= s.lastMa5 && bar.close < a5) {
      // Uses the position, so it must come before the position is zeroed.
      s.cash += s.position * bar.close;
      s.position = 0.0;
      out.signals.push_back(Signal{"\xc2\xf4", 2, 2});
    }
    // Updated after the comparisons, which need the previous bar's values.
    s.lastMa5 = a5;
    s.lastClose = bar.close;
    out.row.fund = s.cash + s.position * bar.close;
    out.row.dayMoney = out.row.fund;
  });
}

}  // namespace strategy_engine
