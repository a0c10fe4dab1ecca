#include "data/dataengine/custom_code_manager.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <tuple>

#include "base/memoryfactory/vexo_log.h"
#include "base/memoryfactory/vexo_memory_pool.h"
#include "data/datacache/common_data.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/folder_utils.h"
#include "data/datacache/quote_data.h"
#include "data/dataengine/bar_readers.h"
#include "data/dataengine/pool_block.h"
#include "data/dataengine/quote_cache_file.h"
#include "data/dataengine/quote_condition.h"
#include "platform/files/whole_file.h"
#include "platform/text/text.h"
#include "shared/record_io.h"

namespace {

using vexo::dataengine::PoolBlock;

void copy_text(char* field, std::size_t size, std::string_view text) {
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// Merge key of a raw record: (date, day kind, time).
using RecordKey = std::tuple<int32_t, int32_t, int32_t>;

RecordKey record_key(const uint8_t* record, int32_t size) {
  if (size == static_cast<int32_t>(sizeof(tagMARKETDATABase))) {
    tagMARKETDATABase t;
    std::memcpy(&t, record, sizeof t);
    return {+t.trade_date, +t.day_kind, +t.time};
  }
  tagMinuteDataBase m;
  std::memcpy(&m, record, sizeof m);
  return {+m.trade_date, +m.day_kind, +m.time};
}

}  // namespace

vexoCustomManager::vexoCustomManager()
    : m_bStop(0),
      m_szMainCode{},
      m_nBeginDate(0),
      m_nEndDate(0),
      m_nBeginTime(0),
      m_nEndTime(0),
      m_nFrequency(0),
      m_nRelateCount(0),
      m_pRequest(new tagCPlusSubscribeQuote{}),
      m_stock{} {}

vexoCustomManager::~vexoCustomManager() {
  ClearQuoteVector();
  delete m_pRequest;
}

bool vexoCustomManager::FindDefinition(const std::string& key, tagCustomCodeInfo& out) {
  if (_commonData == nullptr) return false;
  auto it = _commonData->m_customCodes.find(key);
  if (it == _commonData->m_customCodes.end()) return false;
  out = it->second;
  return true;
}

std::string vexoCustomManager::CustomKey() const {
  std::string key = vexo::format_a("%lld_%s", static_cast<long long>(m_stock.market()),
                                   std::string(vexo::text_field(m_stock.code)).c_str());
  if (key.size() > 19) key.resize(19);
  return key;
}

int32_t vexoCustomManager::SetCustomInfo(const tagStockBaseIndex* custom, int32_t beginDate,
                                         int32_t endDate, int32_t beginTime, int32_t endTime,
                                         int32_t frequency) {
  if (custom == nullptr) return 0;
  std::string key = vexo::format_a("%lld_%s", static_cast<long long>(custom->market()),
                                   std::string(vexo::text_field(custom->code)).c_str());
  if (key.size() > 19) key.resize(19);
  tagCustomCodeInfo definition;
  if (!FindDefinition(key, definition)) return 0;

  m_stock = *custom;
  m_nBeginDate = beginDate;
  m_nEndDate = endDate;
  m_nBeginTime = beginTime;
  m_nEndTime = endTime;
  m_nFrequency = frequency;
  m_nRelateCount = std::clamp<int32_t>(+definition.related_count, 0, vexo::kCustomRelated);

  const int32_t first = definition.first_date;
  const int32_t last = definition.last_date;
  if (m_nBeginDate < first) m_nBeginDate = first;
  if (m_nEndDate == 0 && last != 0) m_nEndDate = last;
  if (last != 0 && m_nEndDate > last) m_nEndDate = last;

  std::vector<std::string> related;
  for (int32_t i = 0; i < m_nRelateCount; ++i)
    related.push_back(std::string(vexo::text_field(definition.related[i])));
  std::string codes;
  for (std::size_t i = 1; i < related.size(); ++i) codes += related[i] + ",";
  if (!related.empty()) codes += related[0];  // the main code last

  std::memset(m_pRequest, 0, sizeof(*m_pRequest));
  copy_text(m_pRequest->szName, sizeof(m_pRequest->szName), key);
  m_pRequest->nFrequency = m_nFrequency;
  m_pRequest->nBeginDate = m_nBeginDate;
  m_pRequest->nEndDate = m_nEndDate;
  m_pRequest->nBeginTime = m_nBeginTime;
  m_pRequest->nEndTime = m_nEndTime;
  copy_text(m_pRequest->szCodes, sizeof(m_pRequest->szCodes), codes);
  copy_text(m_pRequest->szStdSymbol, sizeof(m_pRequest->szStdSymbol),
            related.empty() ? std::string() : related[0]);

  copy_text(m_szMainCode, sizeof(m_szMainCode), related.empty() ? std::string() : related[0]);
  // A new definition starts a new run: decimals are looked up again, volumes start afresh.
  m_formula.ReSetData();
  m_formula.RefreshFormula(definition);
  m_mapLiveTick.clear();
  m_mapLiveMinute.clear();
  return 1;
}

int32_t vexoCustomManager::GetRelationCode(const std::string& key, std::vector<std::string>& names) {
  tagCustomCodeInfo definition;
  if (!FindDefinition(key, definition)) return 0;
  const int32_t count = std::min<int32_t>(+definition.related_count, vexo::kCustomRelated);
  if (count < 1) return 0;
  for (int32_t i = 0; i < count; ++i)
    names.push_back(std::string(vexo::text_field(definition.related[i])));
  return 1;
}

void vexoCustomManager::MakeAllCustomData() {
  if (m_nFrequency != 100 && m_stock.code[0] != 0) MakeCustomData(m_nBeginDate, m_nEndDate);
}

void vexoCustomManager::MakeCustomData(int32_t beginDate, int32_t endDate) {
  if (m_nFrequency == 100 || _dataQuote == nullptr) return;
  if (endDate == 0) endDate = beginDate;
  const int32_t market = m_stock.market();
  int32_t d = beginDate;
  while (d <= endDate && !IsStopped()) {
    if (CustomDataExit(d) != 1) {
      ClearQuoteVector();
      // Every date starts from nothing: a leg without a record yet on this date contributes
      // nothing rather than another day's price.
      m_mapTick.clear();
      m_mapMinute.clear();
      m_vecRelate.clear();
      ReadSubQuoteDataByDate(d, m_pRequest);
      HandleDataProc();
      HandleCustomData();
      ClearQuoteVector();
    }
    int32_t next = 0;
    _dataQuote->GetNextTradeDate(market, d, next, 1);
    if (next <= d) break;
    d = next;
  }
}

std::u16string vexoCustomManager::CustomFilePath(int32_t date) const {
  if (_dataQuote == nullptr) return {};
  auto name = vexo::instrument_file_name(m_stock);
  if (!name) return {};
  const vexo::BarKind kind = m_nFrequency != 0 ? vexo::BAR_MINUTE : vexo::BAR_TICK;
  const int32_t last = static_cast<int32_t>(_dataQuote->GetLastTradeDate(m_stock.market()));
  auto path = date == last ? vexo::today_file_path(kind, *name) : vexo::past_file_path(kind, *name, date);
  return path.value_or(u"");
}

int32_t vexoCustomManager::CustomDataExit(int32_t date) {
  if (_dataQuote == nullptr) return 0;
  if (date == static_cast<int32_t>(_dataQuote->GetLastTradeDate(m_stock.market()))) return 0;
  const std::u16string path = CustomFilePath(date);
  return !path.empty() && vexoFileExist(path) ? 1 : 0;
}

int32_t vexoCustomManager::ReadSubQuoteDataByDate(int32_t date, const tagCPlusSubscribeQuote* request) {
  if (request == nullptr) return 1;
  std::string list(vexo::text_field(request->szCodes));
  std::vector<std::string> names;
  vexoGetStockNameFromCode(names, list.data());
  const int32_t frequency = request->nFrequency;
  std::vector<DayRecords> arrays;
  for (const std::string& name : names) {
    tagStockBaseIndex instrument{};
    auto wide = vexo::gbk_to_u16(name, vexo::OnInvalid::replace);
    if (!wide || vexoGetStockByName(*wide, instrument) != 1) continue;
    const int32_t m = instrument.market();
    if (m >= vexo::kMarketCount || frequency == 100) continue;
    const vexo::BarKind kind = frequency == 0 ? vexo::BAR_TICK : vexo::BAR_MINUTE;
    const int32_t size = vexo::bar_record_size(kind);
    const int32_t capacity = vexo::bar_file_capacity(kind, m);
    uint8_t* block = vexo_memory_malloc(capacity * size + 100, nullptr);
    if (block == nullptr) continue;
    int count = 0;
    int result = -1;
    if (kind == vexo::BAR_TICK) {
      auto* records = reinterpret_cast<tagMARKETDATABase*>(block);
      result = vexoGetTickData(&instrument, date, request->nBeginDayKind, request->nEndDayKind,
                               request->nBeginTime, request->nEndTime, records, capacity, count);
    } else {
      auto* records = reinterpret_cast<tagMinuteDataBase*>(block);
      result = vexoGetMinuteData(&instrument, date, request->nBeginDayKind, request->nEndDayKind,
                                 request->nBeginTime, request->nEndTime, records, capacity, count);
    }
    if (result == 0 && count > 0) {
      arrays.push_back(DayRecords{block, count, 0, size, name});
    } else {
      void* p = block;
      vexo_memory_release(p);
    }
  }
  SortQuoteDataArrayAndPushToQueue(arrays);
  return 1;
}

int32_t vexoCustomManager::SortQuoteDataArrayAndPushToQueue(std::vector<DayRecords>& arrays) {
  while (!arrays.empty()) {
    std::size_t winner = arrays.size();
    RecordKey best{};
    for (std::size_t i = 0; i < arrays.size();) {
      DayRecords& a = arrays[i];
      if (a.nCursor >= a.nCount) {
        void* p = a.pData;
        vexo_memory_release(p);
        arrays.erase(arrays.begin() + static_cast<std::ptrdiff_t>(i));
        winner = arrays.size();  // scan again from the start
        i = 0;
        continue;
      }
      RecordKey key = record_key(a.pData + static_cast<std::size_t>(a.nCursor) * a.nRecordSize, a.nRecordSize);
      if (winner == arrays.size() || key < best) {
        winner = i;
        best = key;
      }
      ++i;
    }
    if (winner >= arrays.size()) continue;
    DayRecords& a = arrays[winner];
    ans_sub_quote_data element{};
    element.nType = a.nRecordSize == static_cast<int32_t>(sizeof(tagMARKETDATABase)) ? 0 : 1;
    element.pData = reinterpret_cast<char*>(vexo_memory_malloc(a.nRecordSize, nullptr));
    if (element.pData != nullptr) {
      std::memcpy(element.pData, a.pData + static_cast<std::size_t>(a.nCursor) * a.nRecordSize, a.nRecordSize);
      copy_text(element.szCode, sizeof(element.szCode), a.szCode);
      copy_text(element.szName, sizeof(element.szName),
                std::string(vexo::text_field(m_pRequest->szName)));
      element.bOver = 0;
      m_vecQuote.push_back(element);
    }
    ++a.nCursor;
  }
  return 1;
}

void vexoCustomManager::ClearQuoteVector() {
  for (ans_sub_quote_data& element : m_vecQuote) {
    void* p = element.pData;
    vexo_memory_release(p);
  }
  m_vecQuote.clear();
}

int32_t vexoCustomManager::HandleDataProc() {
  const std::string main(vexo::text_field(m_szMainCode));
  const std::size_t others = m_nRelateCount > 0 ? static_cast<std::size_t>(m_nRelateCount - 1) : 0;
  for (const ans_sub_quote_data& element : m_vecQuote) {
    const std::string name(vexo::text_field(element.szCode));
    tagRelateCodeInfo info;
    if (element.nType == 0) {
      tagMARKETDATABase tick;
      std::memcpy(&tick, element.pData, sizeof tick);
      if (name != main) {
        m_mapTick[name] = tick;
        continue;
      }
      if (m_mapTick.size() < others) continue;
      for (const auto& [leg, record] : m_mapTick) {
        std::memset(&info, 0, sizeof info);
        copy_text(info.szCode, sizeof(info.szCode), leg);
        info.tick = record;
        m_vecRelate.push_back(info);
      }
      std::memset(&info, 0, sizeof info);
      copy_text(info.szCode, sizeof(info.szCode), name);
      info.tick = tick;
      m_vecRelate.push_back(info);
    } else if (element.nType == 1) {
      tagMinuteDataBase bar;
      std::memcpy(&bar, element.pData, sizeof bar);
      if (name != main) {
        m_mapMinute[name] = bar;
        continue;
      }
      if (m_mapMinute.size() < others) continue;
      for (const auto& [leg, record] : m_mapMinute) {
        std::memset(&info, 0, sizeof info);
        copy_text(info.szCode, sizeof(info.szCode), leg);
        info.minute = record;
        m_vecRelate.push_back(info);
      }
      std::memset(&info, 0, sizeof info);
      copy_text(info.szCode, sizeof(info.szCode), name);
      info.minute = bar;
      m_vecRelate.push_back(info);
    }
  }
  return 1;
}

void vexoCustomManager::HandleCustomData() {
  const std::string main(vexo::text_field(m_szMainCode));
  // One value per group; a group ends with a main-code record, so the count of values is bounded
  // by the main code's records of the day.
  std::vector<tagCustomFormulaValue> values;
  int32_t day = 0;
  tagRelateCodeInfo slots[vexo::kCustomRelated];
  std::memset(slots, 0, sizeof slots);
  int32_t next_slot = 1;
  bool stopped = false;
  for (const tagRelateCodeInfo& element : m_vecRelate) {
    if (IsStopped()) {
      stopped = true;
      break;
    }
    if (vexo::text_field(element.szCode) != main) {
      if (next_slot < vexo::kCustomRelated) slots[next_slot++] = element;
      continue;
    }
    slots[0] = element;
    m_formula.RefreshRelateCodeData(slots);
    tagCustomFormulaValue value;
    m_formula.ReturnCodeMarketData(value);
    std::memset(slots, 0, sizeof slots);
    next_slot = 1;
    if (day == 0) day = value.nDate;
    if (value.nDate != day) {
      WriteCustomData(values.data(), static_cast<int32_t>(values.size()), day);
      values.clear();
      day = value.nDate;
    }
    values.push_back(value);
  }
  m_vecRelate.clear();
  // A stopped computation writes no partial day: the day would count as done on the next run.
  if (!stopped && !values.empty())
    WriteCustomData(values.data(), static_cast<int32_t>(values.size()), day);
}

bool vexoCustomManager::WriteCustomData(const tagCustomFormulaValue* values, int32_t count, int32_t date) {
  if (values == nullptr || count <= 0) return false;
  const std::u16string path = CustomFilePath(date);
  if (path.empty()) return false;
  const int32_t market = m_stock.market();
  if (market >= vexo::kMarketSlots) return false;
  const vexo::BarKind kind = m_nFrequency != 0 ? vexo::BAR_MINUTE : vexo::BAR_TICK;
  vexo::BarFileLock lock(market, kind);
  const std::u16string folder = vexo::folder_of(path);
  if (!folder.empty() && !vexoCreateFolder(folder)) {
    write_log(u"custom code: cannot create %s", folder.c_str());
    return false;
  }
  if (!vexo::replace_file_contents(path, values, static_cast<size_t>(count) * sizeof(tagCustomFormulaValue))) {
    write_log(u"custom code: cannot write %s, the old file is kept", path.c_str());
    return false;
  }
  return true;
}

int32_t vexoCustomManager::IsSelfRequest(const std::string& name) {
  tagCustomCodeInfo definition;
  if (!FindDefinition(CustomKey(), definition)) return 0;
  const int32_t count = std::clamp<int32_t>(+definition.related_count, 0, vexo::kCustomRelated);
  for (int32_t i = 0; i < count; ++i)
    if (vexo::text_field(definition.related[i]) == name) return 1;
  return 0;
}

int32_t vexoCustomManager::UpdateCache(const std::string& name, const void* record,
                                       tagCustomFormulaValue& value) {
  if (record == nullptr || IsSelfRequest(name) != 1) return 0;
  const std::string main(vexo::text_field(m_szMainCode));
  tagRelateCodeInfo slots[vexo::kCustomRelated];
  std::memset(slots, 0, sizeof slots);
  if (m_nFrequency == 0) {
    std::memcpy(&m_mapLiveTick[name], record, sizeof(tagMARKETDATABase));
    if (name != main || static_cast<int32_t>(m_mapLiveTick.size()) < m_nRelateCount) return 0;
    int32_t next = 1;
    for (const auto& [leg, tick] : m_mapLiveTick) {
      const int32_t slot = leg == main ? 0 : next++;
      if (slot >= vexo::kCustomRelated) continue;
      copy_text(slots[slot].szCode, sizeof(slots[slot].szCode), leg);
      slots[slot].tick = tick;
    }
  } else if (m_nFrequency >= 1 && m_nFrequency <= 99) {
    std::memcpy(&m_mapLiveMinute[name], record, sizeof(tagMinuteDataBase));
    if (name != main || static_cast<int32_t>(m_mapLiveMinute.size()) < m_nRelateCount) return 0;
    int32_t next = 1;
    for (const auto& [leg, bar] : m_mapLiveMinute) {
      const int32_t slot = leg == main ? 0 : next++;
      if (slot >= vexo::kCustomRelated) continue;
      copy_text(slots[slot].szCode, sizeof(slots[slot].szCode), leg);
      slots[slot].minute = bar;
    }
  } else {
    return 0;
  }
  m_formula.RefreshRelateCodeData(slots);
  m_formula.ReturnCodeMarketData(value);
  return 1;
}
