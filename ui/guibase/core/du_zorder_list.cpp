#include "ui/guibase/core/du_zorder_list.h"

#include <algorithm>

#include "platform/text/text.h"
#include "ui/guibase/core/du_plugin.h"
#include "ui/guibase/core/internal/ascii.h"
#include "ui/guibase/core/internal/type_keywords.h"

using vexo::guibase::is_live;
using vexo::guibase::visible_rect_of;
using vexo::guibase::visible_with_ancestors;

namespace {

bool is_window_keyword(duPlugin* root) {
  const char* keyword = vexo::guibase::keyword_set_names(vexo::guibase::state().keyword_set).window;
  const std::optional<std::string> tag = vexo::u16_to_utf8(root->GetTypeName());
  return tag && vexo::guibase::ascii_iequal(*tag, keyword);
}

bool meets(const RECT& a, const RECT& b) {
  return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// A live element, visible with its ancestors, whose visible rectangle meets `rect`.
bool collectable(duPlugin* plugin, const RECT& rect) {
  return is_live(plugin) && visible_with_ancestors(plugin) && meets(visible_rect_of(plugin), rect);
}

}  // namespace

duZorderList::duZorderList(duPlugin* root) {
  if (root == nullptr || !is_window_keyword(root)) return;
  root_ = root;
  std::deque<duPlugin*> queue{root};
  while (!queue.empty()) {
    duPlugin* plugin = queue.front();
    queue.pop_front();
    Add(plugin);
    for (duPlugin* child = plugin->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
      queue.push_back(child);
    }
  }
}

std::deque<duZorderList::Layer>::iterator duZorderList::FindLayer(int zorder) {
  auto it = layers_.begin();
  while (it != layers_.end() && it->zorder > zorder) ++it;
  return it != layers_.end() && it->zorder == zorder ? it : layers_.end();
}

int duZorderList::Add(duPlugin* plugin) {
  if (plugin == nullptr) return 0;
  if (entries_.count(plugin) != 0) return 1;
  const int zorder = plugin->GetZorder();
  auto it = layers_.begin();
  while (it != layers_.end() && it->zorder > zorder) ++it;
  if (it == layers_.end() || it->zorder != zorder) it = layers_.insert(it, Layer{zorder, {}, {}});
  const uint64_t order = next_order_++;
  const bool shown = visible_with_ancestors(plugin);
  it->plugins.emplace_hint(it->plugins.end(), order, plugin);
  if (shown) it->shown.emplace_hint(it->shown.end(), order, plugin);
  entries_.emplace(plugin, Entry{zorder, order, shown});
  return 1;
}

int duZorderList::Remove(duPlugin* plugin) {
  auto found = entries_.find(plugin);
  if (found == entries_.end()) return 0;
  auto layer = FindLayer(found->second.zorder);
  if (layer != layers_.end()) {
    layer->plugins.erase(found->second.order);
    layer->shown.erase(found->second.order);
    if (layer->plugins.empty()) layers_.erase(layer);
  }
  entries_.erase(found);
  return 1;
}

bool duZorderList::SetShown(const duPlugin* plugin, bool shown) {
  auto found = entries_.find(plugin);
  if (found == entries_.end() || found->second.shown == shown) return false;
  found->second.shown = shown;
  auto layer = FindLayer(found->second.zorder);
  if (layer == layers_.end()) return true;
  if (shown) {
    layer->shown.emplace(found->second.order, const_cast<duPlugin*>(plugin));
  } else {
    layer->shown.erase(found->second.order);
  }
  return true;
}

bool duZorderList::IsShown(const duPlugin* plugin) const {
  auto found = entries_.find(plugin);
  return found != entries_.end() && found->second.shown;
}

int duZorderList::GetShownCount() const {
  size_t count = 0;
  for (const Layer& layer : layers_) count += layer.shown.size();
  return static_cast<int>(count);
}

void duZorderList::UpdateShown(duPlugin* plugin) {
  if (plugin == nullptr) return;
  // Depth first without recursion. Below the changed element only subtrees whose head changed
  // (or is not listed) are entered: under an unchanged head nothing changes.
  struct Step {
    duPlugin* plugin;
    bool above_shown;  // every ancestor visible
  };
  std::vector<Step> stack{{plugin, plugin->GetParent() == nullptr || visible_with_ancestors(plugin->GetParent())}};
  while (!stack.empty()) {
    const Step step = stack.back();
    stack.pop_back();
    const bool shown = step.above_shown && step.plugin->IsVisible() != 0;
    const bool listed = entries_.count(step.plugin) != 0;
    const bool changed = SetShown(step.plugin, shown);
    if (step.plugin != plugin && listed && !changed) continue;
    for (duPlugin* child = step.plugin->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
      stack.push_back(Step{child, shown});
    }
  }
}

int duZorderList::GetLayerSize(int layer) const {
  if (layer < 0 || layer >= GetLayerCount()) return 0;
  return static_cast<int>(layers_[layer].plugins.size());
}

duPlugin* duZorderList::GetLayerPlugin(int layer, int position) const {
  if (position < 0 || position >= GetLayerSize(layer)) return nullptr;
  return std::next(layers_[layer].plugins.begin(), position)->second;
}

int duZorderList::GetLayerZorder(int layer) const {
  if (layer < 0 || layer >= GetLayerCount()) return 0;
  return layers_[layer].zorder;
}

void duZorderList::CollectBelow(duRedrawLayer* out, duPlugin* target, const RECT& rect) const {
  if (out == nullptr || target == nullptr) return;
  const int zorder = target->GetZorder();
  auto found = entries_.find(target);
  for (auto layer = layers_.rbegin(); layer != layers_.rend() && layer->zorder <= zorder; ++layer) {
    for (const auto& [order, plugin] : layer->shown) {
      if (layer->zorder == zorder && found != entries_.end() && found->second.zorder == zorder &&
          order >= found->second.order) {
        return;
      }
      if (collectable(plugin, rect)) out->Add(plugin);
    }
  }
}

void duZorderList::CollectAbove(duRedrawLayer* out, duPlugin* target, const RECT& rect) const {
  if (out == nullptr || target == nullptr) return;
  const int zorder = target->GetZorder();
  auto found = entries_.find(target);
  for (auto layer = layers_.begin(); layer != layers_.end() && layer->zorder >= zorder; ++layer) {
    auto from = layer->shown.begin();
    if (layer->zorder == zorder) {
      // Of its own layer only those after the target: those before it were collected below,
      // also when the target is hidden (drawing them twice would compose them twice).
      from = found == entries_.end() || found->second.zorder != zorder ? layer->shown.end()
                                                                              : layer->shown.upper_bound(found->second.order);
    }
    for (auto it = from; it != layer->shown.end(); ++it) {
      if (collectable(it->second, rect)) out->Add(it->second);
    }
  }
}
