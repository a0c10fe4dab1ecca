// The stand-in engine's embedding of the terminal's strategy chart: it registers the chart under
// a window class of its own and drives it in the order the chart expects (fund line, value
// properties, strategy store, manager folder, rows, save).
//
// Ownership: the chart belongs to its window (deleted when the window is destroyed); the
// embedder destroys the window it made. Threads: the UI thread that made the window.
#pragma once

#include <string>
#include <vector>

#include "platform/window/window.h"
#include "tools/strategyengine/strategy_engine.h"
#include "ui/windowbase/minute/strategy_chart.h"

namespace strategy_engine {

inline constexpr char16_t kChartClass[] = u"@EngineStrategyChart";

class ChartEmbedder {
 public:
  // Registers kChartClass once; true when it is registered.
  static bool RegisterChartClass();

  ChartEmbedder() = default;
  ~ChartEmbedder();
  ChartEmbedder(const ChartEmbedder&) = delete;
  ChartEmbedder& operator=(const ChartEmbedder&) = delete;

  // Makes the chart window as a child of `parent`; false when it cannot be made.
  bool Create(HWND parent, int width, int height);
  // The fund line in pane 0, the engine's lines, the store of `index` in `folder`, then the
  // folder as the manager folder with the initial money (rows saved there earlier are read back).
  void Prepare(const Engine& engine, const std::u16string& folder, int index, double initialMoney,
               int signalValueIndex = -1, int maxPaneIndex = -1);
  // Hands every row and its signals to the chart, then asks for a final refresh.
  void Feed(const std::vector<StepResult>& results);
  // Saves the store of `index` and its signal points.
  void Save(int index);
  vexoStrategyChart* chart() const { return chart_; }
  HWND window() const { return window_; }

 private:
  HWND window_ = nullptr;
  vexoStrategyChart* chart_ = nullptr;
};

}  // namespace strategy_engine
