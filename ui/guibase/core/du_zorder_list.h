// duZorderList: the elements of one window in drawing layers, one layer per zorder value,
// ordered by descending zorder (layer 0 is the topmost), each layer holding its elements in the
// order they were added. Painting walks it from the lowest layer up, each layer first to last;
// hit testing from the highest layer down, each layer last to first. So the element of the
// higher zorder, and among equals the one added later, lies on top.
//
// The list also knows which elements are shown (visible with all their ancestors): the paint,
// hit-test and redraw walks visit only those, so a window that keeps thousands of hidden
// elements (the rows of a long list outside its view) pays nothing for them. The visibility
// setter and the tree moves report changes (UpdateShown), which costs the changed subtree.
//
// duRedrawLayer: a list without root that collects the elements to repaint around one element;
// made for one repaint.
//
// Ownership: a list owns its layers, never the elements. Only the thread that owns the window
// uses it.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <unordered_map>

#include "platform/types.h"
#include "shared/export.h"

class duPlugin;
class duRedrawLayer;

class VEXO_EXPORT duZorderList {
 public:
  duZorderList() = default;
  // The list of the tree under `root`, walked breadth-first (children first to last), when the
  // root's type keyword is the window keyword of the current keyword set (without regard to
  // case); otherwise the list stays empty and has no root.
  explicit duZorderList(duPlugin* root);
  virtual ~duZorderList() = default;
  duZorderList(const duZorderList&) = delete;
  duZorderList& operator=(const duZorderList&) = delete;

  // Appends the element to the layer of its zorder, making the layer (in its place by
  // descending zorder) when there is none. 0 for null; 1 (and nothing changed) when it is in the
  // list already.
  int Add(duPlugin* plugin);
  // Takes the element out of the layer it was added to (a layer left empty goes), also when its
  // zorder changed since. 1 when found.
  int Remove(duPlugin* plugin);
  // The element's visibility, or its place in the tree, changed: its subtree is shown or hidden
  // again in the walks. Elements not in the list are passed over.
  void UpdateShown(duPlugin* plugin);
  // Whether the element is in the list and shown.
  bool IsShown(const duPlugin* plugin) const;
  // Elements shown, of all layers.
  int GetShownCount() const;
  int GetLayerCount() const { return static_cast<int>(layers_.size()); }
  // Elements in the layer; 0 out of range.
  int GetLayerSize(int layer) const;
  // Null out of range.
  duPlugin* GetLayerPlugin(int layer, int position) const;
  // 0 out of range.
  int GetLayerZorder(int layer) const;
  // The window's root element, or null.
  duPlugin* GetRoot() const { return root_; }

  // Adds to `out` the live elements, visible with their ancestors, whose visible rectangle meets
  // `rect` and that lie below `target`: every such element of the lower layers, and of the
  // target's own layer those before it.
  void CollectBelow(duRedrawLayer* out, duPlugin* target, const RECT& rect) const;
  // The same for the elements above: of the higher layers, and of the target's own layer those
  // after it (none when the target is not in it: CollectBelow took them all).
  void CollectAbove(duRedrawLayer* out, duPlugin* target, const RECT& rect) const;

  // Calls f(element) for every element from the lowest layer up, each layer first to last.
  template <class F>
  void ForEachBottomUp(F f) const {
    for (auto layer = layers_.rbegin(); layer != layers_.rend(); ++layer) {
      for (const auto& entry : layer->plugins) f(entry.second);
    }
  }
  // The same over the shown elements only.
  template <class F>
  void ForEachShownBottomUp(F f) const {
    for (auto layer = layers_.rbegin(); layer != layers_.rend(); ++layer) {
      for (const auto& entry : layer->shown) f(entry.second);
    }
  }
  // Calls f(element) from the highest layer down, each layer last to first, until f returns true;
  // returns that element, or null.
  template <class F>
  duPlugin* FindTopDown(F f) const {
    for (const Layer& layer : layers_) {
      for (auto it = layer.plugins.rbegin(); it != layer.plugins.rend(); ++it) {
        if (f(it->second)) return it->second;
      }
    }
    return nullptr;
  }
  // The same over the shown elements only.
  template <class F>
  duPlugin* FindShownTopDown(F f) const {
    for (const Layer& layer : layers_) {
      for (auto it = layer.shown.rbegin(); it != layer.shown.rend(); ++it) {
        if (f(it->second)) return it->second;
      }
    }
    return nullptr;
  }

 private:
  // A layer's elements keyed by the order they were added in; `shown` is the part of them shown.
  struct Layer {
    int zorder;
    std::map<uint64_t, duPlugin*> plugins;
    std::map<uint64_t, duPlugin*> shown;
  };
  struct Entry {
    int zorder;  // of the layer it was added to
    uint64_t order;
    bool shown;
  };

  std::deque<Layer>::iterator FindLayer(int zorder);
  // Moves the element into or out of its layer's shown part; whether that changed anything.
  bool SetShown(const duPlugin* plugin, bool shown);

  std::deque<Layer> layers_;  // by descending zorder
  std::unordered_map<const duPlugin*, Entry> entries_;
  uint64_t next_order_ = 0;
  duPlugin* root_ = nullptr;
};

class VEXO_EXPORT duRedrawLayer final : public duZorderList {
 public:
  duRedrawLayer() = default;
};
