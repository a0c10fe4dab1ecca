// What a computation works on: a view of the bars (daily or minute records read field by field
// at their byte offsets), the price divisor, the entry's parameters and the ten line arrays.
// Internal to the library; built by the table's computation adapter for kinds 0 and 1 only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/calculation/vexo_calc_formula.h"
#include "shared/market_records.h"

namespace vexo::calc {

// Bars of one kind, read through memcpy (the records are packed, fields sit at odd offsets).
class BarView {
 public:
  static BarView daily(const tagHistoryData* bars) {
    return BarView(bars, sizeof(tagHistoryData), offsetof(tagHistoryData, open),
                   offsetof(tagHistoryData, high), offsetof(tagHistoryData, low),
                   offsetof(tagHistoryData, close), offsetof(tagHistoryData, volume),
                   offsetof(tagHistoryData, amount));
  }
  static BarView minute(const tagMinuteDataBase* bars) {
    return BarView(bars, sizeof(tagMinuteDataBase), offsetof(tagMinuteDataBase, open),
                   offsetof(tagMinuteDataBase, high), offsetof(tagMinuteDataBase, low),
                   offsetof(tagMinuteDataBase, close), offsetof(tagMinuteDataBase, volume),
                   offsetof(tagMinuteDataBase, amount));
  }

  // Stored prices (units of 10^-decimals) and the unscaled volume and amount of bar i.
  int32_t open(int32_t i) const { return read<int32_t>(i, open_); }
  int32_t high(int32_t i) const { return read<int32_t>(i, high_); }
  int32_t low(int32_t i) const { return read<int32_t>(i, low_); }
  int32_t close(int32_t i) const { return read<int32_t>(i, close_); }
  double volume(int32_t i) const { return static_cast<double>(read<int64_t>(i, volume_)); }
  double amount(int32_t i) const { return static_cast<double>(read<int64_t>(i, amount_)); }

 private:
  BarView(const void* base, size_t stride, size_t open, size_t high, size_t low, size_t close,
          size_t volume, size_t amount)
      : base_(static_cast<const unsigned char*>(base)), stride_(stride), open_(open), high_(high),
        low_(low), close_(close), volume_(volume), amount_(amount) {}

  template <class T>
  T read(int32_t i, size_t offset) const {
    T value;
    std::memcpy(&value, base_ + static_cast<size_t>(i) * stride_ + offset, sizeof(T));
    return value;
  }

  const unsigned char* base_;
  size_t stride_;  // bytes per record
  size_t open_, high_, low_, close_, volume_, amount_;  // field offsets in a record
};

struct Input {
  const tagVexoCalcFormula* entry;
  int32_t count;   // bars, > 0
  bool minute;     // true for minute bars
  BarView bars;
  double power;    // 10^decimals: stored price / power = price
  double** w;      // the ten line arrays W0..W9

  // Parameter k, 1-based as the indicator formulas write it (P1 .. P6).
  int32_t p(int k) const { return entry->params[k - 1].value; }
  // Number of output lines, bounded by the slots of an entry.
  int32_t line_count() const { return std::clamp(entry->line_count, 0, kVexoCalcMaxLines); }

  double O(int32_t i) const { return bars.open(i) / power; }
  double H(int32_t i) const { return bars.high(i) / power; }
  double L(int32_t i) const { return bars.low(i) / power; }
  double C(int32_t i) const { return bars.close(i) / power; }
  double V(int32_t i) const { return bars.volume(i); }
  double A(int32_t i) const { return bars.amount(i); }
  // A difference of two stored prices as a price, without 32-bit overflow.
  double diff(int32_t a, int32_t b) const {
    return static_cast<double>(static_cast<int64_t>(a) - b) / power;
  }

  // dst[i] = value(i) for every bar.
  template <class F>
  void fill(double* dst, F value) const {
    for (int32_t i = 0; i < count; ++i) dst[i] = value(i);
  }
};

// The single-precision value of 0.0001 widened to double, the threshold some formulas use.
inline constexpr double kTinyFloat = static_cast<double>(0.0001f);

// Computations of the built-in indicators, one per table entry (INCOME has none).
// Averages and trend lines (vexo_calc_trend.cpp).
void calc_ma(const Input& in);
void calc_lma(const Input& in);
void calc_vma(const Input& in);
void calc_expma(const Input& in);
void calc_bollinger(const Input& in);
void calc_vol(const Input& in);
void calc_amo(const Input& in);
void calc_macd(const Input& in);
void calc_vmacd(const Input& in);
void calc_dma(const Input& in);
void calc_trix(const Input& in);
void calc_udl(const Input& in);
// Oscillators (vexo_calc_oscillators.cpp).
void calc_kdj(const Input& in);
void calc_bias(const Input& in);
void calc_bias36(const Input& in);
void calc_rsi(const Input& in);
void calc_wr(const Input& in);
void calc_roc(const Input& in);
void calc_mtm(const Input& in);
void calc_psy(const Input& in);
void calc_pcnt(const Input& in);
void calc_stoch(const Input& in);
// Volume, energy and direction (vexo_calc_energy.cpp).
void calc_obv(const Input& in);
void calc_brar(const Input& in);
void calc_cr(const Input& in);
void calc_vr(const Input& in);
void calc_emv(const Input& in);
void calc_cyr(const Input& in);
void calc_dmi(const Input& in);

}  // namespace vexo::calc
