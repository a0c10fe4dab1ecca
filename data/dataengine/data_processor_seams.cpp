// The parts of the data processor that the request thread, the live intake and the live
// subscriptions fill: until they are built, a started processor stays in its history phase
// with nothing to read, subscribes nothing, and queues only what its callers push.
//
// The definitions are weak: a file of this library that defines the same member replaces the
// one here at link time, so each part can land on its own; this file goes once all three have.
#include "data/dataengine/data_processor.h"

__attribute__((weak)) int32_t vexoDataProcessor::RunHistoryPhase() { return 0; }

__attribute__((weak)) int32_t vexoDataProcessor::Subscribe(int32_t) { return 1; }

__attribute__((weak)) bool vexoDataProcessor::CancelSubQuoteItem() {
  EnterCriticalSection(&m_csSubItem);
  m_mapDailySub.clear();
  const bool had_groups = !m_vecSubItem.empty();
  ClearSubQuoteItemVector(m_vecSubItem);
  for (auto& entry : m_mapMinuteBuild) kel_memory_release(entry.second.pBlock);
  m_mapMinuteBuild.clear();
  LeaveCriticalSection(&m_csSubItem);
  return had_groups;
}
