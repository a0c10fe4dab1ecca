#include "base/memoryfactory/vexo_link_memory.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
constexpr int32_t kChunkSize = 0x200000;
}  // namespace

vexo_link_memory::vexo_link_memory(int recordLength)
    : used_(0), count_(0), total_(0), record_length_(recordLength), chunk_size_(kChunkSize),
      head_(nullptr), current_(nullptr) {}

vexo_link_memory::~vexo_link_memory() { releaseMemory(); }

bool vexo_link_memory::AddChunk() {
  auto* node = new (std::nothrow) tagDynamicMemoryLink{nullptr, nullptr};
  if (node == nullptr) return false;
  node->data = static_cast<uint8_t*>(std::calloc(1, static_cast<size_t>(chunk_size_)));
  if (node->data == nullptr) {
    delete node;
    return false;
  }
  if (current_ == nullptr) {
    head_ = node;
  } else {
    current_->next = node;
  }
  current_ = node;
  ++count_;
  used_ = 0;
  return true;
}

bool vexo_link_memory::setData(const uint8_t* record, bool append) {
  if (record == nullptr || record_length_ <= 0 || record_length_ >= chunk_size_) return false;
  if (!append) {
    // Overwrites the last record; with none stored there is nothing to overwrite.
    uint8_t* last = getLastData();
    if (last == nullptr) return false;
    std::memcpy(last, record, static_cast<size_t>(record_length_));
    return true;
  }
  if (total_ > INT32_MAX - record_length_) return false;  // the byte count would overflow
  if (current_ == nullptr || used_ + record_length_ >= chunk_size_) {
    if (!AddChunk()) return false;
  }
  std::memcpy(current_->data + used_, record, static_cast<size_t>(record_length_));
  used_ += record_length_;
  total_ += record_length_;
  return true;
}

uint8_t* vexo_link_memory::getLastData() {
  // The last record lies wholly in the current chunk, and a record length changed by setDataLen
  // may no longer fit behind `used`: then there is no last record of that length.
  if (current_ == nullptr || total_ == 0 || record_length_ <= 0 || used_ < record_length_) return nullptr;
  return current_->data + used_ - record_length_;
}

uint8_t* vexo_link_memory::getDataByIndex(int32_t) { return nullptr; }

tagDynamicMemoryLink* vexo_link_memory::getHead() { return head_; }

void vexo_link_memory::setDataLen(int32_t recordLength) { record_length_ = recordLength; }

void vexo_link_memory::releaseMemory() {
  while (head_ != nullptr) {
    tagDynamicMemoryLink* node = head_;
    head_ = node->next;
    std::free(node->data);
    delete node;
  }
  current_ = nullptr;
  used_ = 0;
  count_ = 0;
  total_ = 0;
}
