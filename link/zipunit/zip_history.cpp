// Packed daily bars (see zip_bars.h for the layout).
#include <cstring>

#include "link/zipunit/zip_bars.h"
#include "link/zipunit/zip_stream.h"

namespace vexo::zipunit {
namespace {

bool futures_like(int security_type) { return security_type >= 5 && security_type <= 8; }

void read_bar(ZipReader& in, int security_type, tagHistoryData& bar) {
  bar.date = static_cast<uint32_t>(in.number());
  const int32_t close = in.number();
  bar.close = close;
  bar.open = add32(close, in.number());
  bar.high = add32(close, in.number());
  bar.low = add32(close, in.number());
  bar.pre_close = add32(close, in.number());
  bar.further_price = add32(close, in.number());
  if (security_type == 1) {
    bar.settle = in.number();
    bar.pre_settle = add32(bar.settle, in.number());
  } else if (futures_like(security_type)) {
    bar.pre_settle = add32(close, in.number());
    bar.settle = add32(close, in.number());
    bar.pre_open_interest = in.number();
    bar.future.open_interest = add32(bar.pre_open_interest, in.number());
    in.raw(bar.future.flags, sizeof bar.future.flags);
    if (bar.future.flags[0] != 0 && read_texts(in, bar.future.text1, bar.future.text2)) {
      bar.future.text2_value = add32(close, in.number());
    }
  }
  bar.amount = in.bignumber();
  bar.volume = in.bignumber();
  bar.status = in.byte();
  bar.total3 = in.bignumber();
  bar.total4 = in.bignumber();
  bar.total5 = in.bignumber();
}

void write_bar(ZipWriter& o, int security_type, const tagHistoryData& bar) {
  const int32_t close = bar.close;
  o.number(static_cast<int32_t>(bar.date));
  o.number(close);
  o.number(sub32(bar.open, close));
  o.number(sub32(bar.high, close));
  o.number(sub32(bar.low, close));
  o.number(sub32(bar.pre_close, close));
  o.number(sub32(bar.further_price, close));
  if (security_type == 1) {
    o.number(bar.settle);
    o.number(sub32(bar.pre_settle, bar.settle));
  } else if (futures_like(security_type)) {
    o.number(sub32(bar.pre_settle, close));
    o.number(sub32(bar.settle, close));
    o.number(bar.pre_open_interest);
    o.number(sub32(bar.future.open_interest, bar.pre_open_interest));
    o.raw(bar.future.flags, sizeof bar.future.flags);
    if (bar.future.flags[0] != 0 && write_texts(o, bar.future.text1, bar.future.text2)) {
      o.number(sub32(bar.future.text2_value, close));
    }
  }
  o.number(bar.amount);
  o.number(bar.volume);
  o.byte(bar.status);
  o.number(bar.total3);
  o.number(bar.total4);
  o.number(bar.total5);
}

}  // namespace
}  // namespace vexo::zipunit

using namespace vexo::zipunit;

extern "C" {

int unzip_hisdata(int security_type, tagHistoryData* bars, int count, const char* data,
                  const char* end, int* consumed) {
  if (consumed != nullptr) *consumed = 0;
  if (count <= 0 || bars == nullptr) return 0;
  std::memset(static_cast<void*>(bars), 0, static_cast<size_t>(count) * sizeof(tagHistoryData));
  if (data == nullptr || end == nullptr || end < data) return 0;
  ZipReader in(data, end);
  int decoded = 0;
  int used = 0;
  for (; decoded < count; ++decoded) {
    tagHistoryData bar{};
    read_bar(in, security_type, bar);
    if (!in.ok()) break;
    std::memcpy(static_cast<void*>(&bars[decoded]), &bar, sizeof bar);
    used = in.consumed();
  }
  if (consumed != nullptr) *consumed = used;
  return decoded;
}

int zip_hisdata(int security_type, const tagHistoryData* bars, int count, char* out) {
  if (count < 0 || (count > 0 && (bars == nullptr || out == nullptr))) return ZIP_E_ARGUMENT;
  ZipWriter o(out);
  for (int i = 0; i < count; ++i) {
    tagHistoryData bar;
    std::memcpy(&bar, &bars[i], sizeof bar);
    write_bar(o, security_type, bar);
  }
  return o.size();
}

}  // extern "C"
