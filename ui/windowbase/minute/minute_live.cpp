// vexoMinuteChart: live ticks and snapshot series merged into today's minute bars.
#include <cstring>

#include "base/mathbase/snapshot_merge.h"
#include "base/memoryfactory/vexo_log.h"
#include "base/memoryfactory/vexo_memory_pool.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "link/socketcomm/socket_answers.h"
#include "link/zipunit/zip_snapshot.h"
#include "ui/windowbase/minute/minute_chart.h"

using namespace vexo::minute;

namespace {

// The market carried in bits 14-18 of a series record's leading word.
int32_t record_market(uint32_t word) { return static_cast<int32_t>((word >> 14) & 0x1F); }

}  // namespace

// Folds one snapshot into the bars of a day. day must hold kDaySlots bars and _dataQuote must be
// set, which both callers check beforehand. The completion flag is demanded by the merge function
// and not used here.
void vexoMinuteChart::merge_snapshot(const tagStockBaseIndex& stock, tagMinuteDataBase* day,
                                     const tagMARKETDATABase& snapshot) {
  bool complete = false;
  merge_minute_data_from_market(1, true, day, kDaySlots, &snapshot, &stock, _dataQuote->GetMinuteTimeFrom(),
                                _dataQuote->GetMinuteTimeTo(), &complete);
}

// Until today's bars are there, ticks wait in a queue per instrument. The first tick after that
// merges the waiting ones and then itself, so the bars see them in order of arrival.
void vexoMinuteChart::MergeLiveTick(const tagStockBaseIndex& stock, const tagMARKETDATABase& snapshot) {
  if (!_dataQuote) return;
  const std::string key = KeyOf(stock);
  std::list<tagMARKETDATABase>& held = m_mapPendingTicks[key];
  // Only the first tick held for an instrument triggers the requests. Later ones find the queue
  // filled and just join it.
  if (held.empty() && m_mapTodayReady[key] == 0) {
    int32_t date = static_cast<int32_t>(_dataQuote->GetLastTradeDate(stock.market()));
    for (int32_t d = 0; d < m_nDays; ++d) {
      const tagStockBaseIndex copy = stock;  // GetMinuteData may refresh and reshape the stores
      GetMinuteData(&copy, date);
      int32_t before = date;
      _dataQuote->GetPreTradeDate(stock.market(), date, before, 1);
      // An unchanged date means there is no earlier trading day, so the walk back ends before
      // m_nDays is reached.
      if (before == date) break;
      date = before;
    }
  }
  // Queue and ready flag are looked up again because the GetMinuteData calls above may have
  // changed both maps, which can leave the earlier reference stale.
  std::list<tagMARKETDATABase>& queue = m_mapPendingTicks[key];
  if (m_mapTodayReady[key] == 0) {
    // The queue is bounded, and the oldest tick gives way so that the newest state is kept.
    if (queue.size() >= kMaxPendingTicks) {
      queue.pop_front();
      write_log(u"minute chart: too many held ticks, the oldest dropped");
    }
    queue.push_back(snapshot);
    return;
  }
  tagMinuteDataBase* day = day_buffer(key, static_cast<int32_t>(_dataQuote->GetLastTradeDate(stock.market())));
  // Without a day buffer the held ticks stay queued for a later attempt.
  if (!day) return;
  for (const tagMARKETDATABase& tick : queue) merge_snapshot(stock, day, tick);
  queue.clear();
  merge_snapshot(stock, day, snapshot);
  RefreshChartView(0);
}

// Resets buffer, length and key together, since they describe one series. m_serialRefusedKey is
// separate and survives this call.
void vexoMinuteChart::drop_serial() {
  void* block = m_pSerialBuf;
  vexo_memory_release(block);
  m_pSerialBuf = nullptr;
  m_nSerialLen = 0;
  m_serialKey.clear();
}

// Collects the pieces of a snapshot series in m_pSerialBuf and, after the last piece, decodes the
// records and merges each into today's bars. The function owns the answer, so every return must
// release it first.
void vexoMinuteChart::onRevMarketSerial(void* answer) {
  const int32_t length = vexoSocketAnswerLength(answer);
  const auto* head = static_cast<const tagAnsMarketSerial*>(answer);
  const int32_t body = length - static_cast<int32_t>(sizeof(tagAnsMarketSerial));
  // The order of the tests matters: header fields are read only once the body length shows that
  // the whole header arrived. A piece may not claim more bytes than came with it.
  if (!answer || body < 0 || head->chunkLength < 0 || head->chunkLength > body) {
    if (answer) write_log(u"series answer refused: chunk of %d bytes in a body of %d", body < 0 ? -1 : head->chunkLength, length);
    vexoSocketAnswerRelease(answer);
    return;
  }
  // One byte longer than the field and zeroed, so a code that fills the field is still terminated.
  char code[sizeof head->code + 1] = {};
  std::memcpy(code, head->code, sizeof head->code);
  const std::string key = std::to_string(head->market) + "_" + code;
  if (key == m_serialRefusedKey) {
    // The rest of a series already dropped for its size.
    if (!head->moreChunks) m_serialRefusedKey.clear();
    vexoSocketAnswerRelease(answer);
    return;
  }
  // There is one buffer, so only one series can be assembled at a time and the newcomer wins.
  if (m_pSerialBuf && key != m_serialKey) {
    write_log(u"series of another instrument arrived mid-series: the unfinished one dropped");
    drop_serial();
  }
  if (!m_pSerialBuf) {
    m_pSerialBuf = vexo_memory_malloc(kSerialCapacity, nullptr);
    m_nSerialLen = 0;
    m_serialKey = key;
  }
  // Comparing with the space left avoids adding two lengths: with 1000 bytes free, a piece of 1001
  // drops the series. A failed allocation ends here as well.
  if (!m_pSerialBuf || head->chunkLength > kSerialCapacity - m_nSerialLen) {
    write_log(u"series over %d bytes dropped", kSerialCapacity);
    drop_serial();
    // Remembering the key makes the remaining pieces be ignored. Otherwise the next one would
    // start a new buffer in the middle of the series.
    if (head->moreChunks) m_serialRefusedKey = key;
    vexoSocketAnswerRelease(answer);
    return;
  }
  std::memcpy(m_pSerialBuf + m_nSerialLen, head + 1, static_cast<size_t>(head->chunkLength));
  m_nSerialLen += head->chunkLength;
  if (head->moreChunks) {
    vexoSocketAnswerRelease(answer);
    return;
  }

  tagStockBaseIndex stock{};
  if (!_dataQuote || _dataQuote->GetIndexAnsi(head->market, code, stock) != 1 || !IsSelfReciveData(KeyOf(stock))) {
    drop_serial();
    vexoSocketAnswerRelease(answer);
    return;
  }
  // The records are applied one after another to this snapshot, taken from the header of the last
  // piece. Their order matters, and none can be skipped.
  tagMARKETDATABase snapshot = head->snapshot;
  tagMinuteDataBase* day = day_buffer(KeyOf(stock), static_cast<int32_t>(_dataQuote->GetLastTradeDate(stock.market())));
  const char* at = reinterpret_cast<const char*>(m_pSerialBuf);
  const char* end = at + m_nSerialLen;
  // A missing day buffer skips the decoding but not the clean-up below. Four bytes are needed for
  // a record's leading word.
  while (day && end - at >= 4) {
    uint32_t word;
    // Records start at any byte offset, so the word is copied out and not read through a cast
    // pointer.
    std::memcpy(&word, at, sizeof word);
    const int32_t market = record_market(word);
    int used;
    // The market picks the decoder: a word of 0x8000 shifted right by 14 is 2, which takes the
    // futures branch.
    if (market == 0 || market == 1) {
      used = unzip_snapshot_incre2(snapshot.trade_date, at, end, &snapshot, &stock, (word & 0x8) != 0, true);
    } else if (market >= 2 && market <= 6) {
      used = unzip_future_incre(snapshot.trade_date, at, end, &snapshot, &stock, true);
    } else {
      used = unzip_commodity_incre(snapshot.trade_date, at, end, &snapshot, &stock, true);
    }
    // Zero or negative progress would repeat the loop endlessly, and more than the remaining bytes
    // would leave the buffer.
    if (used <= 0 || used > end - at) {
      write_log(u"series record does not decode (%d): the rest of the series dropped", used);
      break;
    }
    at += used;
    // Four further bytes follow each record when recordTail is set. If only 2 are left, the step
    // is 2, so at never passes end.
    if (head->recordTail) at += std::min<ptrdiff_t>(4, end - at);
    merge_snapshot(stock, day, snapshot);
  }
  drop_serial();
  vexoSocketAnswerRelease(answer);
  RefreshChartView(1);
}
