#include "link/zipunit/zip_codelist.h"

#include <cstring>

#include "link/zipunit/zip_stream.h"
#include "platform/text/text.h"

namespace vexo::zipunit {
namespace {

enum class ListSection { none, stock, future, raw };

ListSection section_of(int market) {
  if (market == 0 || market == 1) return ListSection::stock;
  if (market >= 2 && market <= 6) return ListSection::future;
  if ((market >= 7 && market <= 9) || market == 14 || market == 15) return ListSection::raw;
  return ListSection::none;
}

void widen(tagStockBaseIndex& rec) {
  const auto code = vexo::gbk_to_u16(vexo::text_field(rec.code), vexo::OnInvalid::replace);
  const auto name = vexo::gbk_to_u16(vexo::text_field(rec.name), vexo::OnInvalid::replace);
  rec.set_wide_code(code.value_or(u""));
  rec.set_wide_name(name.value_or(u""));
}

// Decodes one packed record onto `rec`.
void read_record(ZipReader& in, ListSection section, uint64_t& key, int& running,
                 tagStockBaseIndex& rec) {
  const uint8_t flag = in.byte();
  in.symbol(rec.code, sizeof rec.code, &running);
  if (flag & 1) key = static_cast<uint64_t>(in.bignumber()) << 8;
  in.text(rec.name, sizeof rec.name, flag >> 1, true);
  rec.pre_close = in.number();
  const int32_t position = in.number();
  if (position < 0 || position > 0xFFFF) in.fail(ZIP_E_FORMAT);
  rec.list_index = static_cast<uint16_t>(position);
  switch (section) {
    case ListSection::future:
      rec.pre_settle = in.number();
      rec.pre_open_interest = in.number();
      rec.up_limit = in.number();
      rec.down_limit = in.number();
      rec.multiplier = in.number();
      rec.market_value6 = in.number();
      if (vexo::key_has_second_code(key)) in.symbol(rec.code2, sizeof rec.code2, &running);
      in.symbol(rec.code3, sizeof rec.code3, &running);
      break;
    case ListSection::stock:
      rec.up_limit = in.number();
      rec.down_limit = in.number();
      rec.multiplier = 1;
      rec.market_value6 = 1;
      break;
    case ListSection::raw:
      rec.multiplier = in.number();
      in.raw(rec.code2, sizeof rec.code2);
      in.raw(rec.code3, sizeof rec.code3);
      break;
    case ListSection::none:
      break;
  }
}

void write_record(ZipWriter& out, ListSection section, uint64_t& key, int& running,
                  const tagStockBaseIndex& rec) {
  const size_t name_length = field_length(rec.name, sizeof rec.name - 1);
  const uint64_t sent_key = rec.key >> 8;
  const bool new_key = sent_key != (key >> 8);
  out.byte(static_cast<uint8_t>((name_length << 1) | (new_key ? 1 : 0)));
  out.symbol(rec.code, field_length(rec.code, sizeof rec.code - 1), &running);
  if (new_key) {
    out.number(static_cast<int64_t>(sent_key));
    key = rec.key;
  }
  out.raw(rec.name, name_length);
  out.number(rec.pre_close);
  out.number(rec.list_index);
  switch (section) {
    case ListSection::future:
      out.number(rec.pre_settle);
      out.number(rec.pre_open_interest);
      out.number(rec.up_limit);
      out.number(rec.down_limit);
      out.number(rec.multiplier);
      out.number(rec.market_value6);
      if (vexo::key_has_second_code(rec.key)) {
        out.symbol(rec.code2, field_length(rec.code2, sizeof rec.code2 - 1), &running);
      }
      out.symbol(rec.code3, field_length(rec.code3, sizeof rec.code3 - 1), &running);
      break;
    case ListSection::stock:
      out.number(rec.up_limit);
      out.number(rec.down_limit);
      break;
    case ListSection::raw:
      out.number(rec.multiplier);
      out.raw(rec.code2, sizeof rec.code2);
      out.raw(rec.code3, sizeof rec.code3);
      break;
    case ListSection::none:
      break;
  }
}

}  // namespace
}  // namespace vexo::zipunit

using namespace vexo::zipunit;

extern "C" {

int unzip_codelist(int market, void* records, int stride, int count, const char* data,
                   const char* end) {
  if (count < 0 || stride < static_cast<int>(sizeof(tagStockBaseIndex))) return ZIP_E_ARGUMENT;
  if (count == 0) return 0;
  if (records == nullptr || data == nullptr || end == nullptr || end < data) {
    return ZIP_E_ARGUMENT;
  }
  if (market < 0 || market >= ZIP_MARKET_SLOTS) return ZIP_E_MARKET;
  const ListSection section = section_of(market);
  ZipReader in(data, end);
  uint64_t key = 0;
  int running = 0;
  auto* base = static_cast<unsigned char*>(records);
  for (int i = 0; i < count; ++i) {
    unsigned char* slot = base + static_cast<size_t>(i) * static_cast<size_t>(stride);
    // Decode on a copy so that a bad record leaves the caller's record as it was.
    tagStockBaseIndex rec;
    std::memcpy(&rec, slot, sizeof rec);
    read_record(in, section, key, running, rec);
    if (!in.ok()) return in.error();
    rec.key = vexo::key_with_market(key, static_cast<uint8_t>(market));
    widen(rec);
    std::memcpy(slot, &rec, sizeof rec);
  }
  return in.consumed();
}

int zip_codelist(const void* records, int stride, int count, unsigned char* out) {
  if (count < 0 || stride < static_cast<int>(sizeof(tagStockBaseIndex))) return ZIP_E_ARGUMENT;
  if (count == 0) return 0;
  if (records == nullptr || out == nullptr) return ZIP_E_ARGUMENT;
  const auto* base = static_cast<const unsigned char*>(records);
  tagStockBaseIndex first;
  std::memcpy(&first, base, sizeof first);
  const ListSection section = section_of(first.market());
  ZipWriter writer(out);
  uint64_t key = 0;
  int running = 0;
  for (int i = 0; i < count; ++i) {
    tagStockBaseIndex rec;
    std::memcpy(&rec, base + static_cast<size_t>(i) * static_cast<size_t>(stride), sizeof rec);
    write_record(writer, section, key, running, rec);
  }
  return writer.ok() ? writer.size() : writer.error();
}

}  // extern "C"
