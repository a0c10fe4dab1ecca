// Conversion of publish-queue elements into the consumer's records, and the bookkeeping of
// published positions that decides whether a record is new, a re-delivery after a restart or
// stale.
#include <cstring>
#include <string>
#include <string_view>

#include "base/mathbase/market_session.h"
#include "data/dataengine/data_processor.h"
#include "data/dataengine/data_processor_names.h"
#include "shared/market_records.h"
#include "shared/record_io.h"

namespace {

using Position = vexoDataProcessor::tagPosition;


// Strict order by date, then day kind, then time: a later field counts only when the earlier ones
// are equal, and two equal positions are not before each other.
bool position_before(const Position& a, const Position& b) {
  if (a.nDate != b.nDate) return a.nDate < b.nDate;
  if (a.nDayKind != b.nDayKind) return a.nDayKind < b.nDayKind;
  return a.nTime < b.nTime;
}

// Copies an 8-bit text field of a raw record into a wider record field, zero-terminated and
// never reading past the raw field.
template <std::size_t N, std::size_t M>
void copy_text(char (&dest)[N], const char (&src)[M]) {
  // The zeroed tail doubles as the terminator: the text has at most M bytes and N is larger, so at
  // least one zero byte stays behind it.
  static_assert(N > M, "the consumer's field holds the whole raw field and a terminator");
  const std::string_view text = vexo::text_field(src);
  std::memset(dest, 0, N);
  std::memcpy(dest, text.data(), text.size());
}

// Gate for the futures tail in each fill below. For types outside 5 to 8 the tail fields keep the
// zeros ConvertRecord wrote.
bool futures_like(const tagStockBaseIndex& instrument) {
  const uint8_t type = instrument.security_type();
  return type >= 5 && type <= 8;
}

// The futures tail every consumer record shares: the figure the record kind puts in nExtra2,
// open interest, previous settlement, flags and the two texts.
template <class Out, class Raw>
void fill_futures_tail(Out& out, const Raw& raw, int32_t extra2, double scale) {
  // The caller picks this figure: third_figure for ticks and minutes, pre_open_interest for daily
  // bars. It is copied unscaled, like the open interest; only the two prices are divided.
  out.nExtra2 = extra2;
  out.nExtra3 = raw.future.open_interest;
  out.dExtra1 = raw.pre_settle / scale;
  std::memcpy(out.cExtra2, raw.future.flags, 3);
  copy_text(out.szExtra1, raw.future.text1);
  copy_text(out.szExtra2, raw.future.text2);
  out.dExtra2 = raw.future.text2_value / scale;
}

// Per-kind knowledge: the raw record, its key prefix, its position and how the body is filled.
struct TickKind {
  using Raw = tagMARKETDATABase;
  static constexpr const char* kPrefix = "tick_";
  static constexpr bool kDaily = false;
  // Ordering uses the raw timestamp; only the delivered nTime is converted. Begin and stored
  // positions must therefore be in the raw form too.
  static Position position(const Raw& raw) { return {raw.trade_date, raw.day_kind, raw.time}; }
  static void fill(tagAnsCPlusSubQuoteTick& out, const Raw& raw, const tagStockBaseIndex& inst,
                   double scale) {
    out.nDate = raw.trade_date;
    out.nDayKind = raw.day_kind;
    out.nTime = timestamp_to_himmssms(raw.time);
    out.dPrice[0] = raw.pre_close / scale;
    out.dPrice[1] = raw.open / scale;
    out.dPrice[2] = raw.high / scale;
    out.dPrice[3] = raw.low / scale;
    out.dPrice[4] = raw.last / scale;
    // The average carries one more decimal digit than the other prices: with a scale of 100, a raw
    // 123456 becomes 123.456, while a raw last price of 12345 becomes 123.45.
    out.dPriceTenths = raw.average / 10.0 / scale;
    for (int i = 0; i < 5; ++i) {
      // Going through uint32_t keeps the low 32 bits of the volume.
      out.nDepthVolume1[i] = static_cast<int32_t>(static_cast<uint32_t>(raw.bid_volume[i]));
      out.dDepthPrice1[i] = raw.bid_price[i] / scale;
      out.nDepthVolume2[i] = static_cast<int32_t>(static_cast<uint32_t>(raw.ask_volume[i]));
      out.dDepthPrice2[i] = raw.ask_price[i] / scale;
    }
    // Without a volume change the field is 0, even if the raw record still holds a current volume.
    out.llExtra1 = raw.volume_changed != 0 ? raw.current_volume : 0;
    out.llExtra2[0] = raw.volume;
    out.llExtra2[1] = raw.amount;
    out.nExtra1 = raw.side;
    out.llExtra3[0] = raw.inner_volume;
    out.llExtra3[1] = raw.outer_volume;
    out.cExtra1 = raw.status;
    if (!futures_like(inst)) return;
    fill_futures_tail(out, raw, raw.third_figure, scale);
  }
};

struct MinuteKind {
  using Raw = tagMinuteDataBase;
  static constexpr const char* kPrefix = "minute_";
  static constexpr bool kDaily = false;
  static Position position(const Raw& raw) { return {raw.trade_date, raw.day_kind, raw.time}; }
  static void fill(tagAnsCPlusSubQuoteMinute& out, const Raw& raw, const tagStockBaseIndex& inst,
                   double scale) {
    out.nDate = raw.trade_date;
    out.nDayKind = raw.day_kind;
    out.nTime = timestamp_to_himmssms(raw.time);
    out.dPrice[0] = raw.ref_price / scale;
    out.dPrice[1] = raw.open / scale;
    out.dPrice[2] = raw.high / scale;
    out.dPrice[3] = raw.low / scale;
    out.dPrice[4] = raw.close / scale;
    out.dPriceTenths = raw.average / 10.0 / scale;
    // The consumer reads these by index: volume, total amount, total volume, amount. The order
    // differs from the tick record, where the amount directly follows the volume.
    out.llValue[0] = raw.volume;
    out.llValue[1] = raw.total_amount;
    out.llValue[2] = raw.total_volume;
    out.llValue[3] = raw.amount;
    out.cExtra1 = raw.status;
    if (!futures_like(inst)) return;
    fill_futures_tail(out, raw, raw.third_figure, scale);
  }
};

struct DailyKind {
  using Raw = tagHistoryData;
  static constexpr const char* kPrefix = "daily_";
  static constexpr bool kDaily = true;
  static Position position(const Raw& raw) {
    // Day kind and time are constants, so two daily positions can differ only in their date.
    return {static_cast<int32_t>(raw.date), vexo::DAY_KIND_DAILY, vexo::dataengine::kDailyTime};
  }
  static void fill(tagAnsCPlusSubQuoteDaily& out, const Raw& raw, const tagStockBaseIndex& inst,
                   double scale) {
    out.nDate = static_cast<int32_t>(raw.date);
    out.dPrice[0] = raw.pre_close / scale;
    out.dPrice[1] = raw.open / scale;
    out.dPrice[2] = raw.high / scale;
    out.dPrice[3] = raw.low / scale;
    out.dPrice[4] = raw.close / scale;
    out.dPrice[5] = raw.further_price / scale;
    out.llValue[0] = raw.volume;
    out.llValue[1] = raw.amount;
    out.cExtra1 = raw.status;
    if (!futures_like(inst)) return;
    fill_futures_tail(out, raw, raw.pre_open_interest, scale);
  }
};

// Left undefined on purpose of the mapping: a record type without a specialization below fails to
// compile instead of being filled wrongly.
template <class Record>
struct KindOf;
template <>
struct KindOf<tagAnsCPlusSubQuoteTick> {
  using type = TickKind;
};
template <>
struct KindOf<tagAnsCPlusSubQuoteMinute> {
  using type = MinuteKind;
};
template <>
struct KindOf<tagAnsCPlusSubQuoteDaily> {
  using type = DailyKind;
};

}  // namespace

// Turns one queue element into a consumer record. Returns 1 for a new record or an end marker, 2
// for a re-delivery after a restart, and 0 when nothing is to be delivered. The element's data is
// released on every path, so the caller must not use it afterwards.
template <class Record>
int32_t vexoDataProcessor::ConvertRecord(ans_sub_quote_data& element, Record* out) {
  using Kind = typename KindOf<Record>::type;
  if (out == nullptr) {
    ReleaseElementData(element);
    return 0;
  }
  // Clearing first matters because fill leaves some fields unset, such as the futures tail of
  // other instruments.
  std::memset(out, 0, sizeof(Record));
  std::memcpy(out->szName, element.szName, sizeof(out->szName));
  const std::string_view code = vexo::text_field(element.szCode);
  if (element.pData == nullptr || code == "0") {
    ReleaseElementData(element);
    return 1;  // the empty record of an end marker
  }
  typename Kind::Raw raw;
  // The local copy lets the data be released at once, before the exits below. The block must hold
  // at least sizeof(raw) bytes. The code view points into the element itself and is still read
  // later.
  std::memcpy(&raw, element.pData, sizeof(raw));
  ReleaseElementData(element);

  // The instrument is resolved before any position is touched: a record that cannot be
  // delivered never counts as published.
  tagStockBaseIndex instrument;
  if (!vexo::dataengine::resolve_name(code, instrument)) {
    std::memset(out, 0, sizeof(Record));
    return 0;
  }

  const Position pos = Kind::position(raw);
  int32_t result = 1;
  {
    // Held from the lookup to the update, so the iterator stays valid and two threads cannot both
    // accept the same position as new. It also guards the shared key buffer.
    vexo::CriticalSectionLock hold(m_csPublished);
    // Each request that asks for a code gets the code's records: the position is kept per
    // request name and code (a zero byte separates them, it cannot occur in either text).
    std::string& key = m_publishedKey;
    // The prefix keeps the kinds apart: tick and minute records of one request and code have
    // separate positions.
    key.assign(Kind::kPrefix);
    key.append(vexo::text_field(element.szName));
    key.push_back('\0');
    key.append(code);
    const auto it = m_mapLastPublished.find(key);
    if (it != m_mapLastPublished.end()) {
      const Position& stored = it->second;
      // An equal position is stale too. With the same date and day kind and a stored time of 100,
      // a record at 100 is stale and one at 101 is new.
      const bool stale = Kind::kDaily ? pos.nDate <= stored.nDate : !position_before(stored, pos);
      if (stale) {
        const Position begin{m_nBeginDate, m_nBeginDayKind, m_nBeginTime};
        const bool from_restart =
            Kind::kDaily ? pos.nDate >= m_nBeginDate : !position_before(pos, begin);
        // Example with begin time 50 and stored time 100, same day: while m_bRetreat is set, a
        // record at 60 gives 2 and one at 40 gives 0. With the flag clear, both give 0.
        result = m_bRetreat != 0 && from_restart ? 2 : 0;
      }
    }
    if (result == 1) {
      // The first new record of whatever key ends the re-delivery phase, as the flag is not kept
      // per key. A result of 2 leaves both the flag and the stored position alone, so the stored
      // position never moves back.
      m_bRetreat = 0;
      if (it != m_mapLastPublished.end()) {
        it->second = pos;
      } else {
        m_mapLastPublished.emplace(key, pos);
      }
    }
    // The current position follows delivered records, re-deliveries included, so it can step
    // backwards after a restart.
    if (result != 0) {
      m_nCurDate = pos.nDate;
      m_nCurDayKind = pos.nDayKind;
      m_nCurTime = pos.nTime;
    }
  }
  if (result == 0) {
    // The name was already copied in, so the record is cleared again to leave nothing of a stale
    // one.
    std::memset(out, 0, sizeof(Record));
    return 0;
  }
  std::memcpy(out->szCode, element.szCode, sizeof(out->szCode));
  // Runs outside the lock, since it needs only the local raw copy and the resolved instrument.
  Kind::fill(*out, raw, instrument, static_cast<double>(vexo::price_divisor(instrument.price_decimals())));
  return result;
}

// The overloads select the record type, and through KindOf the raw layout, key prefix and
// staleness rule.
int32_t vexoDataProcessor::ConvertQuoteData(ans_sub_quote_data& element, tagAnsCPlusSubQuoteTick* out) {
  return ConvertRecord(element, out);
}

int32_t vexoDataProcessor::ConvertQuoteData(ans_sub_quote_data& element,
                                            tagAnsCPlusSubQuoteMinute* out) {
  return ConvertRecord(element, out);
}

int32_t vexoDataProcessor::ConvertQuoteData(ans_sub_quote_data& element,
                                            tagAnsCPlusSubQuoteDaily* out) {
  return ConvertRecord(element, out);
}
