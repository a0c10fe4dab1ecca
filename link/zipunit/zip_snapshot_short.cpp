// The short price item, the empty item and the money-flow placeholder.
#include <cstring>

#include "link/zipunit/zip_item.h"
#include "link/zipunit/zip_snapshot.h"

using namespace vexo::zipunit;

extern "C" {

int unzip_marketdata_spohlc(const char* data, const char* end, tagMARKETDATABase* record) {
  if (record == nullptr || data == nullptr || end == nullptr || end < data) return ZIP_E_ARGUMENT;
  ZipReader in(data, end);
  const uint8_t status = in.byte();
  const int32_t pre_close = in.number();
  const int32_t open = in.number();
  const int32_t high = in.number();
  const int32_t low = in.number();
  const int32_t last = in.number();
  if (!in.ok()) return in.error();
  record->status = status;
  record->pre_close = pre_close;
  record->open = add32(pre_close, open);
  record->high = add32(pre_close, high);
  record->low = add32(pre_close, low);
  record->last = add32(pre_close, last);
  return in.consumed();
}

int unzip_mflow_snapshot() { return 0; }

int zip_marketdata_spohlc(const tagMARKETDATABase* record, char* out) {
  if (record == nullptr || out == nullptr) return ZIP_E_ARGUMENT;
  ZipWriter o(out);
  const int32_t base = record->pre_close;
  o.byte(record->status);
  o.number(base);
  o.number(sub32(record->open, base));
  o.number(sub32(record->high, base));
  o.number(sub32(record->low, base));
  o.number(sub32(record->last, base));
  return o.size();
}

int zip_empty_marketdata(int market, int position, char* out) {
  if (out == nullptr || !item_address_ok(market, position)) return ZIP_E_ARGUMENT;
  const tagItemIndex word = tagItemIndex::make(1, false, 0, true, static_cast<uint32_t>(market),
                                               static_cast<uint32_t>(position));
  std::memcpy(out, &word.value, 4);
  return ZIP_EMPTY_ITEM;
}

}  // extern "C"
