// vexoQuoteData: the snapshot and minute rings of pushed records.
#include "data/datacache/quote_store.h"

uint32_t vexoQuoteData::cacheMktSnapshot(tagItemIndex item, const tagMARKETDATABase& snapshot) {
  return m_store->snapshot_ring.push(item, snapshot);
}

uint32_t vexoQuoteData::cacheMinSnapshot(tagItemIndex item, const tagMinuteDataBase& bar) {
  return m_store->minute_ring.push(item, bar);
}

bool vexoQuoteData::getMktItemPointerByIndex(uint32_t slot, tagItemIndex2& out) {
  return m_store->snapshot_ring.item(slot, out);
}

bool vexoQuoteData::getMinItemPointerByIndex(uint32_t slot, tagItemIndex2& out) {
  return m_store->minute_ring.item(slot, out);
}

bool vexoQuoteData::getMktSnapshotFromCache(tagItemIndex2 index, tagMARKETDATABase& out) {
  return m_store->snapshot_ring.read(index, out);
}

bool vexoQuoteData::getMinSnapshotFromCache(tagItemIndex2 index, tagMinuteDataBase& out) {
  return m_store->minute_ring.read(index, out);
}

bool vexoQuoteData::resetMktSnapshotFromCache(tagItemIndex2 index) {
  return m_store->snapshot_ring.reset(index);
}

bool vexoQuoteData::resetMinSnapshotFromCache(tagItemIndex2 index) {
  return m_store->minute_ring.reset(index);
}
