// The parts of the data processor that the request thread, the live intake and the live
// subscriptions fill: until they are built, a started processor stays in its history phase
// with nothing to read, subscribes nothing, and queues only what its callers push.
#include "data/dataengine/data_processor.h"

int32_t vexoDataProcessor::RunHistoryPhase() { return 0; }

int32_t vexoDataProcessor::Subscribe(int32_t) { return 1; }

bool vexoDataProcessor::CancelSubQuoteItem() {
  EnterCriticalSection(&m_csSubItem);
  m_mapDailySub.clear();
  const bool had_groups = !m_vecSubItem.empty();
  ClearSubQuoteItemVector(m_vecSubItem);
  for (auto& entry : m_mapMinuteBuild) kel_memory_release(entry.second.pBlock);
  m_mapMinuteBuild.clear();
  LeaveCriticalSection(&m_csSubItem);
  return had_groups;
}
