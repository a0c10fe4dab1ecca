// The stand-in engine's embedding of the strategy chart.
#include "tools/strategyengine/strategy_embedder.h"

#include <cstring>

#include "ui/windowbase/modules/module_registry.h"

namespace strategy_engine {

// Hosts a strategy chart in a child window and passes an engine's results to it. Create registers
// the window class and fetches the chart from the new window; it must succeed before Prepare, Feed
// or Save, which use the chart pointer unchecked. Prepare sets up lines and storage, Feed passes
// the rows on, and Save stores them.
bool ChartEmbedder::RegisterChartClass() {
  // The static runs the registration once and keeps its result, so a failure is not retried
  // either.
  static const bool registered = uwpMyRegister(kChartClass, vexoStrategyChart::Create, 1200, 800) == 1;
  return registered;
}

ChartEmbedder::~ChartEmbedder() {
  // A destroyed parent takes its child windows with it, so the handle may already be dead here.
  if (window_ && IsWindow(window_)) DestroyWindow(window_);
}

bool ChartEmbedder::Create(HWND parent, int width, int height) {
  if (!RegisterChartClass()) return false;
  window_ = CreateWindowExW(0, kChartClass, u"strategy", WS_CHILD | WS_VISIBLE, 0, 0, width, height, parent, nullptr,
                            nullptr, nullptr);
  chart_ = window_ ? static_cast<vexoStrategyChart*>(vexoModuleWnd::FromHandle(window_)) : nullptr;
  return chart_ != nullptr;
}

void ChartEmbedder::Prepare(const Engine& engine, const std::u16string& folder, int index, double initialMoney,
                            int signalValueIndex, int maxPaneIndex) {
  chart_->SetFundLineShowProp(0, 0, 0xE6B936, 1);
  chart_->SetStrategyValueProp(engine.lines().data(), static_cast<unsigned>(engine.lines().size()), signalValueIndex,
                               maxPaneIndex);
  chart_->SetStrategyByIndex(folder.c_str(), index);
  chart_->SetStrategyManagerPath(folder.c_str(), initialMoney);
}

void ChartEmbedder::Feed(const std::vector<StepResult>& results) {
  for (const StepResult& step : results) {
    tagStrategyInfo row = step.row;
    // One block with 10 zeroed bytes per signal, so the second label starts at byte 10. A label of
    // 10 bytes or more is cut and has no terminator.
    std::vector<char> names(step.signals.size() * 10, '\0');
    std::vector<int> placements, icons;
    for (size_t i = 0; i < step.signals.size(); ++i) {
      std::strncpy(&names[i * 10], step.signals[i].name.c_str(), 10);
      placements.push_back(step.signals[i].placement);
      icons.push_back(step.signals[i].icon);
    }
    chart_->UpdateChart(row, reinterpret_cast<char(*)[10]>(names.data()), placements.data(), icons.data(),
                        static_cast<int>(step.signals.size()));
  }
  chart_->RefreshFinally();
}

void ChartEmbedder::Save(int index) { chart_->SaveStrategyByIndex(index); }

}  // namespace strategy_engine
