#include "base/memoryfactory/vexo_vector.h"

#include <climits>
#include <new>

#include "base/memoryfactory/vexo_memory_pool.h"

vexo_vector::vexo_vector() : head_(nullptr) {}

vexo_vector::~vexo_vector() { ReleaseAll(); }

uint8_t* vexo_vector::Malloc(uint32_t length) {
  // The pool takes a signed length: a larger one would wrap to a small block.
  if (length > static_cast<uint32_t>(INT32_MAX)) return nullptr;
  Node* node = new (std::nothrow) Node{nullptr, head_};
  if (node == nullptr) return nullptr;
  node->block = vexo_memory_malloc(static_cast<int32_t>(length), nullptr);
  if (node->block == nullptr) {
    delete node;
    return nullptr;
  }
  head_ = node;
  return node->block;
}

void vexo_vector::ReleaseAll() {
  while (head_ != nullptr) {
    Node* node = head_;
    head_ = node->next;
    vexo_memory_release(node->block);
    delete node;
  }
}
