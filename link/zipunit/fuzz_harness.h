// Drives one decoder of this library over arbitrary bytes, as the fuzz targets and the
// regression table of the tests do, and checks what must hold for any input:
// - a decoder never reports more bytes than it was given, and never 0 for an item;
// - a refused item or record leaves the caller's record exactly as it was;
// - a body is walked item after item until a decoder refuses or the bytes end.
// Reading or writing outside the input or the records is left to the sanitizers.
//
// The first byte of some inputs picks what the caller would know from elsewhere (market,
// security type, price decimals, count); see each case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "link/zipunit/zip_bars.h"
#include "link/zipunit/zip_codelist.h"
#include "link/zipunit/zip_field.h"
#include "link/zipunit/zip_snapshot.h"

namespace vexo::zipunit::fuzz {

enum class Decoder {
  number,           // zip_buffer2long and zip_buffer2bigint, number after number
  symbol,           // zip_buffer2symbol; byte 0: field size
  codelist,         // unzip_codelist; byte 0: market (low 5 bits), count (high 3 bits + 1)
  snapshot_client,  // the whole forms; byte 0: security type and price decimals
  future_client,
  commodity_client,
  option_client,
  snapshot_incre2,  // the change forms, onto one record; byte 0 as above, bit 7: absolute
  future_incre,
  commodity_incre,
  option_incre,
  spohlc,           // unzip_marketdata_spohlc, item after item
  minutedata,       // unzip_minutedata; byte 0: market (low 5 bits), security type
  hisdata,          // unzip_hisdata; byte 0: security type, count
};

struct Outcome {
  bool sound = true;     // every check held
  int last_result = 0;   // what the decoder said of the last record or item it was given
                         // (< 0: refused; an empty body counts as refused)
};

namespace detail {

inline tagStockBaseIndex instrument(uint8_t b) {
  tagStockBaseIndex ins;
  std::memset(&ins, 0, sizeof ins);
  ins.key = vexo::make_stock_key(0, b % 13, (b >> 4) & 7);
  ins.multiplier = b & 8 ? 0 : 300;
  ins.pre_open_interest = 1000;
  return ins;
}

template <class Record>
bool same(const Record& a, const Record& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Walks items: calls decode(p, end, record) until it refuses or the bytes end.
template <class Record, class Decode>
Outcome walk(const char* p, const char* end, Record& record, Decode&& decode) {
  Outcome out{true, ZIP_E_SHORT};
  while (p < end) {
    Record before = record;
    const int r = decode(p, end, record);
    out.last_result = r;
    if (r < 0) {
      out.sound = out.sound && same(before, record);
      break;
    }
    if (r == 0 || r > end - p) return Outcome{false, r};
    p += r;
  }
  return out;
}

}  // namespace detail

inline Outcome run(Decoder which, const uint8_t* bytes, size_t size) {
  const char* data = reinterpret_cast<const char*>(bytes);
  const char* end = data + size;
  const uint8_t head = size > 0 ? bytes[0] : 0;
  const char* body = size > 0 ? data + 1 : data;
  tagMARKETDATABase snap;
  std::memset(&snap, 0, sizeof snap);
  const tagStockBaseIndex ins = detail::instrument(head);
  const int date = 20240315;
  switch (which) {
    case Decoder::number: {
      Outcome out{true, ZIP_E_SHORT};
      const unsigned char* p = bytes;
      const unsigned char* e = bytes + size;
      while (p < e) {
        int narrow = 0;
        long long wide = 0;
        const int a = zip_buffer2long(&narrow, p, e);
        const int b = zip_buffer2bigint(&wide, p, e);
        out.last_result = a;
        if (a != b || a == 0 || a > e - p || (a > 0 && narrow != static_cast<int>(wide))) {
          return Outcome{false, a};
        }
        if (a < 0) break;
        p += a;
      }
      return out;
    }
    case Decoder::symbol: {
      Outcome out{true, ZIP_E_SHORT};
      const int field = 1 + head % 32;
      const unsigned char* p = reinterpret_cast<const unsigned char*>(body);
      const unsigned char* e = bytes + size;
      int running = 0;
      while (p < e) {
        char code[33];
        std::memset(code, 0x5A, sizeof code);
        const int r = zip_buffer2symbol(p, e, code, field, &running);
        out.last_result = r;
        if (r == 0 || r > e - p || code[field] != 0x5A) return Outcome{false, r};
        if (r < 0) break;
        if (std::memchr(code, 0, static_cast<size_t>(field)) == nullptr && (p[0] & 7) <= 4) {
          return Outcome{false, r};
        }
        p += r;
      }
      return out;
    }
    case Decoder::codelist: {
      const int market = head & 31;
      const int count = 1 + (head >> 5);
      const int stride = 180;
      std::vector<unsigned char> records(static_cast<size_t>(count) * stride, 0);
      const int r = unzip_codelist(market, records.data(), stride, count, body, end);
      return Outcome{r != 0 && r <= end - body, r};
    }
    case Decoder::snapshot_client:
      return detail::walk(body, end, snap, [&](const char* p, const char* e, tagMARKETDATABase& rec) {
        return unzip_snapshot_client(date, p, e, &rec, &ins);
      });
    case Decoder::future_client:
      return detail::walk(body, end, snap, [&](const char* p, const char* e, tagMARKETDATABase& rec) {
        return unzip_future_client(date, p, e, &rec, &ins);
      });
    case Decoder::commodity_client:
      return detail::walk(body, end, snap, [&](const char* p, const char* e, tagMARKETDATABase& rec) {
        return unzip_commodity_client(date, p, e, &rec, &ins);
      });
    case Decoder::option_client:
      return detail::walk(body, end, snap, [&](const char* p, const char* e, tagMARKETDATABase& rec) {
        return unzip_option_client(date, p, e, &rec, &ins);
      });
    case Decoder::snapshot_incre2:
      return detail::walk(body, end, snap, [&](const char* p, const char* e, tagMARKETDATABase& rec) {
        return unzip_snapshot_incre2(date, p, e, &rec, &ins, head & 0x80, true);
      });
    case Decoder::future_incre:
      return detail::walk(body, end, snap, [&](const char* p, const char* e, tagMARKETDATABase& rec) {
        return unzip_future_incre(date, p, e, &rec, &ins, true);
      });
    case Decoder::commodity_incre:
      return detail::walk(body, end, snap, [&](const char* p, const char* e, tagMARKETDATABase& rec) {
        return unzip_commodity_incre(date, p, e, &rec, &ins, true);
      });
    case Decoder::option_incre:
      return detail::walk(body, end, snap, [&](const char* p, const char* e, tagMARKETDATABase& rec) {
        return unzip_option_incre(date, p, e, &rec, &ins, true);
      });
    case Decoder::spohlc:
      return detail::walk(data, end, snap, [&](const char* p, const char* e, tagMARKETDATABase& rec) {
        return unzip_marketdata_spohlc(p, e, &rec);
      });
    case Decoder::minutedata: {
      tagMinuteDataBase bar;
      std::memset(&bar, 0, sizeof bar);
      const int market = head & 31;
      const int type = (head >> 5) + 1;  // 1 to 8: with and without the futures fields
      return detail::walk(body, end, bar, [&](const char* p, const char* e, tagMinuteDataBase& b) {
        int index = -1;
        const int r = unzip_minutedata(market, type == 4 ? 3 : type, &b, date, &index, p, e);
        return r;
      });
    }
    case Decoder::hisdata: {
      const int type = head % 13;
      const int count = 1 + (head >> 4);
      std::vector<tagHistoryData> bars(static_cast<size_t>(count));
      std::memset(static_cast<void*>(bars.data()), 0x5A, bars.size() * sizeof(tagHistoryData));
      int consumed = -1;
      const int n = unzip_hisdata(type, bars.data(), count, body, end, &consumed);
      bool sound = n >= 0 && n <= count && consumed >= 0 && consumed <= end - body;
      tagHistoryData zero;
      std::memset(&zero, 0, sizeof zero);
      for (int i = n; i < count && sound; ++i) sound = detail::same(bars[static_cast<size_t>(i)], zero);
      return Outcome{sound, n == count ? consumed : ZIP_E_SHORT};
    }
  }
  return Outcome{false, 0};
}

}  // namespace vexo::zipunit::fuzz
