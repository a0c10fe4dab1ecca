/*
 * Turns the bodies of snapshot, minute and order-return messages into cache entries. Each applier
 * bounds the body's records, takes them one at a time under its stream's subscribe lock, stores
 * each in the quote or return cache, and then passes the slot it got to a version update.
 * Snapshots and minutes share one walker and differ in the visitor they hand it, while order
 * returns have their own loop because their length is found differently.
 */
#include "terminal/shell/push_appliers.h"

#include <cstring>

#include "base/memoryfactory/vexo_log.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "data/datacache/return_data.h"
#include "link/socketcomm/subscribe_queues.h"
#include "link/zipunit/zip_bars.h"
#include "link/zipunit/zip_snapshot.h"
#include "platform/kernel/kernel.h"
#include "platform/text/text.h"
#include "shared/command_codes.h"
#include "shared/record_io.h"

namespace vexo::shell {
namespace {

constexpr int32_t kMarketLimit = 30;

// The records of a body: [begin, end), end being the stated end cut to the real one.
struct Records {
  // Both pointers lead into the caller's body, so they are valid only as long as it is.
  const uint8_t* begin = nullptr;
  const uint8_t* end = nullptr;
};

// `answer`: the length word at 4, records from 8; else the length word at 0, records from 4.
bool find_records(bool answer, const uint8_t* body, int32_t length, Records& out) {
  const size_t head = answer ? 8 : 4;
  int32_t stated = 0;
  // A negative stated length is refused here because the cast to size_t below would turn it into a
  // huge one.
  if (body == nullptr || length < static_cast<int32_t>(head) ||
      !read_record(body + head - 4, body + length, stated) || stated < 0) {
    return false;
  }
  out.begin = body + head;
  const size_t room = static_cast<size_t>(length) - head;
  // For a 20-byte body with a 4-byte head, room is 16: a stated 100 ends at byte 20, a stated 10
  // at byte 14.
  out.end = out.begin + std::min(static_cast<size_t>(stated), room);
  return true;
}

// The next record's word; false at the end. Sets `cut` when the record runs past `end`.
bool next_record(const uint8_t* at, const uint8_t* end, tagItemIndex& word, bool& cut) {
  if (at >= end) return false;
  // The read comes first: once the 4-byte word is known to fit, the subtraction cannot wrap. With
  // 10 bytes left, a length of 6 passes and 7 sets `cut`.
  if (!read_record(at, end, word) || word.length() > static_cast<size_t>(end - at) - 4) {
    cut = true;
    return false;
  }
  return true;
}

void log_cut(const char16_t* what, int32_t length) {
  write_log(u"%s of %d bytes: a record runs past the body, the rest dropped", what, length);
}

// Walks the records of a snapshot or minute body: `visit(word, item, instrument, date)` for each
// record of a known instrument of a market below 30 returns whether it stored the record; others
// count as skipped. Logs a record that runs past the body.
template <class Visit>
WalkResult walk_records(bool answer, const uint8_t* body, int32_t length, const char16_t* what, Visit&& visit) {
  WalkResult result;
  Records records;
  if (_dataQuote == nullptr || !find_records(answer, body, length, records)) return result;
  tagItemIndex word;
  // The step is the word plus its payload, so a length of 6 moves 10 bytes, whether or not the
  // record was stored.
  for (const uint8_t* at = records.begin; next_record(at, records.end, word, result.cut);
       at += 4 + word.length()) {
    const int32_t market = static_cast<int32_t>(word.market());
    tagStockBaseIndex instrument{};
    // The date doubles as the found flag: -1 covers both a market of 30 or more, which is not
    // looked up, and a failed lookup.
    const int32_t date =
        market < kMarketLimit ? _dataQuote->GetStockByIndex(market, static_cast<int32_t>(word.position()), instrument) : -1;
    if (date != -1 && visit(word, reinterpret_cast<const char*>(at), instrument, date)) {
      ++result.stored;
    } else {
      ++result.skipped;
    }
  }
  if (result.cut) log_cut(what, length);
  return result;
}

}  // namespace

WalkResult ApplyTickBody(uint32_t command, const uint8_t* body, int32_t length) {
  if (command != cmd_marketsubscribe && command != cmd_publishmarket) return {};
  const bool whole = command == cmd_marketsubscribe;
  // Held over the whole body, so a push's read, decode and write back of a snapshot happen under
  // one hold.
  CriticalSectionLock hold(vexo_hqticksubscribe_cs);
  return walk_records(whole, body, length, u"snapshot answer",
                      [whole](tagItemIndex word, const char* item, tagStockBaseIndex& instrument, int32_t date) {
    const int32_t market = static_cast<int32_t>(word.market());
    const int32_t position = static_cast<int32_t>(word.position());
    const char* item_end = item + 4 + word.length();
    tagMARKETDATABase snapshot{};
    int used = 0;
    if (whole) {
      // An empty payload leaves `used` at 0, so the zeroed snapshot is stored.
      if (word.length() > 0) {
        // Markets 0 and 1 take the snapshot decoder, 2 to 6 the future one, and 7 to 29 the
        // commodity one; the push branch splits them alike.
        if (market <= 1) used = unzip_snapshot_client(date, item, item_end, &snapshot, &instrument);
        else if (market <= 6) used = unzip_future_client(date, item, item_end, &snapshot, &instrument);
        else used = unzip_commodity_client(date, item, item_end, &snapshot, &instrument);
      }
    } else {
      // A push is decoded on top of the cached snapshot, so that is loaded first; without one the
      // record counts as skipped.
      if (_dataQuote->GetMarketSnapShotByIndex(market, position, snapshot) == -1) return false;
      if (market <= 1) used = unzip_snapshot_incre2(date, item, item_end, &snapshot, &instrument, word.absolute(), true);
      else if (market <= 6) used = unzip_future_incre(date, item, item_end, &snapshot, &instrument, true);
      else used = unzip_commodity_incre(date, item, item_end, &snapshot, &instrument, true);
    }
    // Leaving before the writes keeps a half-decoded snapshot out of the cache.
    if (used < 0) return false;
    _dataQuote->SetMarketSnapShotByIndex(market, position, snapshot);
    const uint32_t slot = _dataQuote->cacheMktSnapshot(word, snapshot);
    char code[sizeof(instrument.code)];
    set_text_field(code, text_field(instrument.code));
    vexo_updateHQTickVersion(whole ? 1 : 0, market, code, snapshot.tick_count, slot);
    return true;
  });
}

WalkResult ApplyMinuteBody(uint32_t command, const uint8_t* body, int32_t length) {
  if (command != cmd_minutesubscribe && command != cmd_publishminute) return {};
  const bool whole = command == cmd_minutesubscribe;
  CriticalSectionLock hold(vexo_hqminutesubscribe_cs);
  return walk_records(whole, body, length, u"minute answer",
                      [whole](tagItemIndex word, const char* item, tagStockBaseIndex& instrument, int32_t date) {
    // An empty record is refused only in a push; in an answer it still goes to the decoder.
    if (!whole && word.length() == 0) return false;
    const int32_t market = static_cast<int32_t>(word.market());
    const int32_t position = static_cast<int32_t>(word.position());
    // Starts from zero for pushes too: unlike a snapshot, the bar is not built on the cached one.
    tagMinuteDataBase bar{};
    int minute_index = 0;
    if (unzip_minutedata(market, instrument.security_type(), &bar, date, &minute_index, item,
                         item + 4 + word.length()) < 0) {
      return false;
    }
    _dataQuote->SetMinuteSnapShotByIndex(market, position, bar);
    const uint32_t slot = _dataQuote->cacheMinSnapshot(word, bar);
    char code[sizeof(instrument.code)];
    set_text_field(code, text_field(instrument.code));
    vexo_updateHQMinuteVersion(whole ? 1 : 0, market, code, minute_index, slot);
    return true;
  });
}

WalkResult WriteOrderReturnBody(const uint8_t* body, int32_t length) {
  WalkResult result;
  Records records;
  if (_dataReturn == nullptr || !find_records(false, body, length, records)) return result;
  CriticalSectionLock hold(vexo_orderreturnsubscribe_cs);
  const uint8_t* at = records.begin;
  while (at < records.end) {
    // A length of 0 must end the loop, since `at` would not advance and the same bytes would be
    // read forever.
    const uint32_t record_bytes = order_return_length(at, records.end);
    if (record_bytes == 0) {
      result.cut = true;
      break;
    }
    tagRedisTradeManagerReturn head{};
    // The copy stops at the shorter of record and struct, so a short record leaves the remaining
    // fields zero.
    std::memcpy(&head, at, std::min<size_t>(record_bytes, sizeof(head)));
    const uint32_t slot = _dataReturn->cacheOrderReturn(at, at + record_bytes);
    // Advanced before the slot test, so that `continue` goes on to the next record.
    at += record_bytes;
    // Slot 0 means there is no entry to announce, so the version update is left out.
    if (slot == 0) {
      ++result.skipped;
      continue;
    }
    char key[sizeof(head.key)];
    set_text_field(key, text_field(head.key));
    debug_output(format_a("account=%s,version=%d,address=%d\r\n", key, head.version, static_cast<int>(slot)));
    vexo_updateOrderReturnVersion(key, head.version, slot);
    ++result.stored;
  }
  if (result.cut) log_cut(u"order-return push", length);
  return result;
}

}  // namespace vexo::shell
