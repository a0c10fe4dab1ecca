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

int duZorderList::Add(duPlugin* plugin) {
  if (plugin == nullptr) return 0;
  const int zorder = plugin->GetZorder();
  auto it = layers_.begin();
  while (it != layers_.end() && it->zorder > zorder) ++it;
  if (it != layers_.end() && it->zorder == zorder) {
    it->plugins.push_back(plugin);
  } else {
    layers_.insert(it, Layer{zorder, {plugin}});
  }
  return 1;
}

int duZorderList::Remove(duPlugin* plugin) {
  if (plugin == nullptr) return 0;
  auto remove_from = [&](std::deque<Layer>::iterator layer) {
    auto found = std::find(layer->plugins.begin(), layer->plugins.end(), plugin);
    if (found == layer->plugins.end()) return false;
    layer->plugins.erase(found);
    if (layer->plugins.empty()) layers_.erase(layer);
    return true;
  };
  // Its own layer first; an element whose zorder changed since it was added is still somewhere,
  // and leaving it there would keep a pointer to a destroyed element in the list.
  for (auto layer = layers_.begin(); layer != layers_.end(); ++layer) {
    if (layer->zorder == plugin->GetZorder() && remove_from(layer)) return 1;
  }
  for (auto layer = layers_.begin(); layer != layers_.end(); ++layer) {
    if (remove_from(layer)) return 1;
  }
  return 0;
}

int duZorderList::GetLayerSize(int layer) const {
  if (layer < 0 || layer >= GetLayerCount()) return 0;
  return static_cast<int>(layers_[layer].plugins.size());
}

duPlugin* duZorderList::GetLayerPlugin(int layer, int position) const {
  if (position < 0 || position >= GetLayerSize(layer)) return nullptr;
  return layers_[layer].plugins[position];
}

int duZorderList::GetLayerZorder(int layer) const {
  if (layer < 0 || layer >= GetLayerCount()) return 0;
  return layers_[layer].zorder;
}

void duZorderList::CollectBelow(duRedrawLayer* out, duPlugin* target, const RECT& rect) const {
  if (out == nullptr || target == nullptr) return;
  const int zorder = target->GetZorder();
  for (auto layer = layers_.rbegin(); layer != layers_.rend() && layer->zorder <= zorder; ++layer) {
    for (duPlugin* plugin : layer->plugins) {
      if (layer->zorder == zorder && plugin == target) return;
      if (collectable(plugin, rect)) out->Add(plugin);
    }
  }
}

void duZorderList::CollectAbove(duRedrawLayer* out, duPlugin* target, const RECT& rect) const {
  if (out == nullptr || target == nullptr) return;
  const int zorder = target->GetZorder();
  for (auto layer = layers_.begin(); layer != layers_.end() && layer->zorder >= zorder; ++layer) {
    auto from = layer->plugins.begin();
    if (layer->zorder == zorder) {
      // Of its own layer only those after the target: those before it were collected below,
      // also when the target is hidden (drawing them twice would compose them twice).
      auto found = std::find(layer->plugins.begin(), layer->plugins.end(), target);
      from = found == layer->plugins.end() ? layer->plugins.end() : found + 1;
    }
    for (auto it = from; it != layer->plugins.end(); ++it) {
      if (collectable(*it, rect)) out->Add(*it);
    }
  }
}
