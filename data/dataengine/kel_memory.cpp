// The data processor's counted pool blocks: every block it takes or gives back passes here, so
// that kel_memory_statics() shows what it still holds. The raw-record blocks of history elements
// go round between the history producer and the publish thread (TakeRecordBlock, the publish
// thread's ReleaseElementData) instead of back to the pool after every record; they are given
// back when a run stops or is cleared.
#include <algorithm>

#include "base/memoryfactory/vexo_memory_pool.h"
#include "data/dataengine/data_processor.h"

char* vexoDataProcessor::kel_memory_malloc(int32_t length, int32_t* allocated) {
  // Counted only when the pool gave a block, so a failed request leaves no phantom count.
  uint8_t* block = vexo_memory_malloc(length, allocated);
  if (block != nullptr) m_nMemoryCount.fetch_add(1);
  return reinterpret_cast<char*>(block);
}

void vexoDataProcessor::kel_memory_release(char*& block) {
  if (block == nullptr) return;
  m_nMemoryCount.fetch_sub(1);
  vexo_memory_release(block);
}

int32_t vexoDataProcessor::kel_memory_statics() const { return m_nMemoryCount.load(); }

namespace {

// The processor whose publish thread the calling thread is.
thread_local const vexoDataProcessor* t_publisher = nullptr;

// Every pool block holds at least the smallest size class, so any raw record block can carry
// any raw record when it is reused.
constexpr int32_t kSmallestPoolBlock = 1024;
static_assert(sizeof(tagMARKETDATABase) <= kSmallestPoolBlock);
static_assert(sizeof(tagMinuteDataBase) <= kSmallestPoolBlock);
static_assert(sizeof(tagHistoryData) <= kSmallestPoolBlock);

}  // namespace

void vexoDataProcessor::ReleaseElementData(ans_sub_quote_data& element) {
  char* data = element.pData;
  element.pData = nullptr;
  if (data == nullptr) return;
  // The publish thread keeps the raw blocks it is done with for the history producer to reuse;
  // they move to m_spareBlocks at its next take from the queue.
  if (t_publisher == this) {
    m_publishSpare.push_back(data);
    return;
  }
  kel_memory_release(data);
}

void vexoDataProcessor::BecomePublisher(bool on) { t_publisher = on ? this : nullptr; }

char* vexoDataProcessor::TakeRecordBlock(std::vector<char*>& stash) {
  if (stash.empty()) {
    // Spares are taken a few at a time, so the producer rarely meets the publish thread at
    // the queue's lock.
    constexpr size_t kTakeAtOnce = 64;
    vexo::CriticalSectionLock hold(m_csQueue);
    const size_t take = std::min(kTakeAtOnce, m_spareBlocks.size());
    stash.insert(stash.end(), m_spareBlocks.end() - static_cast<std::ptrdiff_t>(take), m_spareBlocks.end());
    m_spareBlocks.resize(m_spareBlocks.size() - take);
  }
  if (stash.empty()) return kel_memory_malloc(kSmallestPoolBlock);
  char* block = stash.back();
  stash.pop_back();
  return block;
}

void vexoDataProcessor::ReturnRecordBlocks(std::vector<char*>& stash) {
  if (stash.empty()) return;
  vexo::CriticalSectionLock hold(m_csQueue);
  m_spareBlocks.insert(m_spareBlocks.end(), stash.begin(), stash.end());
  stash.clear();
}

void vexoDataProcessor::HandOverSpareBlocksLocked() {
  // Blocks in flight stay below the high water mark and a run of pushes; what goes past that is
  // given back to the pool.
  const auto keep = static_cast<size_t>(std::max(m_nHighWater, 0)) + kSpareBlockSlack;
  for (char*& block : m_publishSpare) {
    if (m_spareBlocks.size() < keep) {
      m_spareBlocks.push_back(block);
    } else {
      kel_memory_release(block);
    }
  }
  m_publishSpare.clear();
}

void vexoDataProcessor::ReleaseSpareBlocks(bool publisher) {
  if (publisher) {
    for (char*& block : m_publishSpare) kel_memory_release(block);
    m_publishSpare.clear();
  }
  vexo::CriticalSectionLock hold(m_csQueue);
  for (char*& block : m_spareBlocks) kel_memory_release(block);
  m_spareBlocks.clear();
}
