// What the strategy chart's headers read of the instruments overlaid on a run: for each overlaid
// instrument (a node of the data feed, in key order) its record, its overlay values (date, time
// and price of an ordinary instrument) and its formula values (the points of a custom code).
//
// The chart sees the nodes through OverlayNodes, so that its drawing does not depend on how the
// feed keeps them; FeedOverlayNodes is that view over the feed itself (its ordered `code_nodes`
// and its `lock`). The nodes are read only inside Visit, which holds the feed's lock: the feed's
// publish thread appends to the node lists and may replace nodes meanwhile.
//
// AlignOverlay is the search that puts a node's list beside a strategy row: the last record at or
// before the row's date and time.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>

#include "data/dataengine/custom_formula.h"
#include "platform/kernel/kernel.h"
#include "shared/market_records.h"

namespace strategy {

// One overlay value of an ordinary instrument: date YYYYMMDD, time HHMMSS with a tenths digit,
// price in units of 10^-decimals of the instrument.
struct OverlayPoint {
  int32_t date = 0;
  int32_t time = 0;
  int32_t price = 0;
};

// One overlaid instrument; valid only inside OverlayNodes::Visit.
class OverlayNode {
 public:
  virtual ~OverlayNode() = default;
  virtual const tagStockBaseIndex& Item() const = 0;
  virtual int32_t OverlayCount() const = 0;
  virtual OverlayPoint OverlayAt(int32_t index) const = 0;
  virtual int32_t FormulaCount() const = 0;
  virtual tagCustomFormulaValue FormulaAt(int32_t index) const = 0;
};

class OverlayNodes {
 public:
  virtual ~OverlayNodes() = default;
  // Calls `visit` for each node in key order while no node can change.
  virtual void Visit(const std::function<void(const OverlayNode&)>& visit) = 0;
};

// The (date, time) key of a record as the alignment compares it: times cut to whole thousands
// (hours and minutes) unless the run's frequency is 0 (ticks) or 100 (days).
inline int64_t overlay_key(int32_t date, int32_t time, int32_t frequency) {
  const bool exact = frequency == 0 || frequency == 100;
  return int64_t{date} * 10000000 + (exact ? time : time / 1000 * 1000);
}

// From `position`, forwards or backwards, the last of `count` records (keyed by `keyAt`, in time
// order) whose key is not after `target`; 0 when every record is after it. The result lies in
// 0 .. count - 1; with no record `position` comes back unchanged.
template <class KeyAt>
int32_t AlignOverlay(int32_t count, int32_t position, int64_t target, const KeyAt& keyAt) {
  if (count <= 0) return position;
  int32_t p = std::clamp(position, 0, count - 1);
  if (keyAt(p) <= target) {
    while (p + 1 < count && keyAt(p + 1) <= target) ++p;
  } else {
    while (p > 0 && keyAt(p) > target) --p;
  }
  return p;
}

// The view over the feed's nodes: `Feed` has `code_nodes` (an ordered map from key text to node
// pointers) and `lock` (a critical section); a node has `item`, `overlay_values` (records of 12
// bytes: date, time, price) and `formula_values` (tagCustomFormulaValue records).
template <class Feed>
class FeedOverlayNodes final : public OverlayNodes {
 public:
  explicit FeedOverlayNodes(Feed& feed) : feed_(feed) {}

  void Visit(const std::function<void(const OverlayNode&)>& visit) override {
    vexo::CriticalSectionLock hold(feed_.lock);
    for (auto& entry : feed_.code_nodes) {
      if (!entry.second) continue;
      const NodeView view(*entry.second);
      visit(view);
    }
  }

 private:
  using Node = std::remove_pointer_t<typename decltype(Feed::code_nodes)::mapped_type>;

  class NodeView final : public OverlayNode {
   public:
    explicit NodeView(Node& node) : node_(node) {}
    const tagStockBaseIndex& Item() const override { return node_.item; }
    int32_t OverlayCount() const override { return node_.overlay_values.Length(); }
    OverlayPoint OverlayAt(int32_t index) const override {
      const auto record = node_.overlay_values.at(index);
      static_assert(sizeof record == 12, "an overlay value is date, time and price");
      int32_t fields[3];
      std::memcpy(fields, &record, sizeof fields);
      return OverlayPoint{fields[0], fields[1], fields[2]};
    }
    int32_t FormulaCount() const override { return node_.formula_values.Length(); }
    tagCustomFormulaValue FormulaAt(int32_t index) const override { return node_.formula_values.at(index); }

   private:
    Node& node_;
  };

  Feed& feed_;
};

}  // namespace strategy
