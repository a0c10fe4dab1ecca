// duZorderList: the elements of one window in drawing layers, one layer per zorder value,
// ordered by descending zorder (layer 0 is the topmost), each layer holding its elements in the
// order they were added. Painting walks it from the lowest layer up, each layer first to last;
// hit testing from the highest layer down, each layer last to first. So the element of the
// higher zorder, and among equals the one added later, lies on top.
//
// duRedrawLayer: a list without root that collects the elements to repaint around one element;
// made for one repaint.
//
// Ownership: a list owns its layers, never the elements. Only the thread that owns the window
// uses it.
#pragma once

#include <deque>
#include <vector>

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
  // descending zorder) when there is none. 0 for null.
  int Add(duPlugin* plugin);
  // Takes the element out of its layer (a layer left empty goes). An element whose zorder was
  // changed after it was added is looked for in every layer. 1 when found.
  int Remove(duPlugin* plugin);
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
      for (duPlugin* plugin : layer->plugins) f(plugin);
    }
  }
  // Calls f(element) from the highest layer down, each layer last to first, until f returns true;
  // returns that element, or null.
  template <class F>
  duPlugin* FindTopDown(F f) const {
    for (const Layer& layer : layers_) {
      for (auto it = layer.plugins.rbegin(); it != layer.plugins.rend(); ++it) {
        if (f(*it)) return *it;
      }
    }
    return nullptr;
  }

 private:
  struct Layer {
    int zorder;
    std::vector<duPlugin*> plugins;
  };

  std::deque<Layer> layers_;  // by descending zorder
  duPlugin* root_ = nullptr;
};

class VEXO_EXPORT duRedrawLayer final : public duZorderList {
 public:
  duRedrawLayer() = default;
};
