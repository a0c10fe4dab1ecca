// The leading word that frames a packed snapshot or minute item (not exported).
//
// open_item checks the word against [item, end) and the cache's limits; run_item decodes the
// item's body onto the caller's record and restores the record when the item was bad, so a
// bad item never leaves a half-applied record behind.
#pragma once

#include <cstdint>
#include <cstring>

#include "link/zipunit/zip_result.h"
#include "link/zipunit/zip_stream.h"
#include "shared/market_records.h"

namespace vexo::zipunit {

struct ItemFrame {
  tagItemIndex word{};
  int market = 0;
  int position = 0;
  int length = 0;  // bytes after the leading word
};

// Reads the leading word at [item, end): 0 with `frame` filled, or a ZIP_E_* code.
inline int open_item(const char* item, const char* end, ItemFrame& frame) {
  if (item == nullptr || end == nullptr || end < item || end - item < 4) return ZIP_E_SHORT;
  uint32_t word = 0;
  std::memcpy(&word, item, 4);
  frame.word = tagItemIndex{word};
  frame.market = static_cast<int>(frame.word.market());
  frame.position = static_cast<int>(frame.word.position());
  frame.length = static_cast<int>(frame.word.length());
  if (frame.market >= ZIP_MARKET_SLOTS) return ZIP_E_MARKET;
  if (frame.position >= ZIP_POSITION_LIMIT) return ZIP_E_POSITION;
  if (end - item - 4 < frame.length) return ZIP_E_SHORT;
  return 0;
}

// Decodes the item at [item, end) with body(reader, frame, record) onto *record. Returns
// 4 + length, or a ZIP_E_* code with *record as it was. An empty item leaves *record as it is.
template <class Record, class Body>
int run_item(const char* item, const char* end, Record* record, Body&& body) {
  if (record == nullptr) return ZIP_E_ARGUMENT;
  ItemFrame frame;
  if (const int r = open_item(item, end, frame); r < 0) return r;
  if (frame.length == 0) return 4;
  // Decode in place and put the saved record back when the item turns out bad.
  Record saved;
  std::memcpy(&saved, record, sizeof saved);
  ZipReader in(item + 4, item + 4 + frame.length);
  body(in, frame, *record);
  if (!in.ok()) {
    std::memcpy(record, &saved, sizeof saved);
    return in.error() == ZIP_E_SHORT ? ZIP_E_FORMAT : in.error();
  }
  return 4 + frame.length;
}

// Writes the leading word of an item whose fields end at the writer's position.
inline int close_item(unsigned char* word_at, const ZipWriter& out, uint32_t kind,
                      bool presence32, int market, int position) {
  if (!out.ok()) return out.error();
  const int length = out.size() - 4;
  if (length > 0x1FF) return ZIP_E_FORMAT;
  const tagItemIndex word = tagItemIndex::make(kind, false, static_cast<uint32_t>(length),
                                               presence32, static_cast<uint32_t>(market),
                                               static_cast<uint32_t>(position));
  std::memcpy(word_at, &word.value, 4);
  return out.size();
}

inline bool item_address_ok(int market, int position) {
  return market >= 0 && market < ZIP_MARKET_SLOTS && position >= 0 &&
         position < ZIP_POSITION_LIMIT;
}

}  // namespace vexo::zipunit
