// The data processor's counted pool blocks: every block it takes or gives back passes here, so
// that kel_memory_statics() shows what it still holds.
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

void vexoDataProcessor::ReleaseElementData(ans_sub_quote_data& element) {
  char* data = element.pData;
  element.pData = nullptr;
  kel_memory_release(data);
}
