// Computations of the moving averages and trend lines: MA, LMA, VMA, EXPMA, BOLLINGER, VOL,
// AMO, MACD, VMACD, DMA, TRIX and UDL.
#include "base/calculation/vexo_calc_bars.h"
#include "base/calculation/vexo_calc_primitives.h"
#include "base/calculation/vexo_calc_series.h"

namespace vexo::calc {

namespace {

// W9 holds the source series; each line k becomes its moving average over P(k+1).
void averages_of_w9(const Input& in) {
  double* const* w = in.w;
  for (int32_t k = 0; k < in.line_count(); ++k) {
    copy_series(w[k], w[9], in.count);
    vexoCalc_MA(w[k], in.count, in.p(k + 1));
  }
}

// The last line gets the raw series in `raw`, each earlier line k its average over P(k+1).
template <class F>
void raw_and_averages(const Input& in, F raw) {
  const int32_t lines = in.line_count();
  if (lines == 0) return;
  double* const* w = in.w;
  in.fill(w[lines - 1], raw);
  for (int32_t k = 0; k < lines - 1; ++k) {
    copy_series(w[k], w[lines - 1], in.count);
    vexoCalc_MA(w[k], in.count, in.p(k + 1));
  }
}

// DIF (W0), DEA (W1) and MACD bars (W2) of the source series in W6.
void macd_of_w6(const Input& in) {
  double* const* w = in.w;
  const int32_t n = in.count;
  copy_series(w[4], w[6], n);
  vexoCalc_EMA(w[4], n, in.p(1));
  copy_series(w[5], w[6], n);
  vexoCalc_EMA(w[5], n, in.p(2));
  vexoCalc_SUB(w[0], w[4], w[5], n);
  copy_series(w[1], w[0], n);
  vexoCalc_EMA(w[1], n, in.p(3));
  for (int32_t i = 0; i < n; ++i) w[2][i] = 2 * (w[0][i] - w[1][i]);
}

}  // namespace

void calc_ma(const Input& in) {
  in.fill(in.w[9], [&](int32_t i) { return in.C(i); });
  averages_of_w9(in);
}

void calc_lma(const Input& in) {
  in.fill(in.w[9], [&](int32_t i) { return in.L(i); });
  averages_of_w9(in);
}

void calc_vma(const Input& in) {
  // The four prices are summed in 64 bits: four 32-bit prices overflow 32 bits.
  in.fill(in.w[9], [&](int32_t i) {
    const int64_t sum = int64_t{in.bars.high(i)} + in.bars.low(i) + in.bars.open(i) +
                        in.bars.close(i);
    return static_cast<double>(sum) / in.power / 4;
  });
  averages_of_w9(in);
}

void calc_expma(const Input& in) {
  double* const* w = in.w;
  in.fill(w[9], [&](int32_t i) { return in.C(i); });
  for (int32_t k = 0; k < in.line_count(); ++k) vexoCalc_EXPMA(w[k], w[9], in.count, in.p(k + 1));
}

void calc_bollinger(const Input& in) {
  double* const* w = in.w;
  const int32_t n = in.count;
  in.fill(w[9], [&](int32_t i) { return in.C(i); });
  copy_series(w[4], w[9], n);
  vexoCalc_MA(w[4], n, in.p(1));
  vexoCalc_STD(w[6], w[9], n, in.p(1));
  for (int32_t i = first_valid_both(w[6], w[4], n); i < n; ++i) {
    w[2][i] = w[4][i] + 2 * w[6][i];
    w[3][i] = w[4][i] - 2 * w[6][i];
  }
}

void calc_vol(const Input& in) {
  raw_and_averages(in, [&](int32_t i) { return in.V(i); });
}

void calc_amo(const Input& in) {
  raw_and_averages(in, [&](int32_t i) { return in.A(i); });
}

void calc_macd(const Input& in) {
  in.fill(in.w[6], [&](int32_t i) { return in.C(i); });
  macd_of_w6(in);
}

void calc_vmacd(const Input& in) {
  in.fill(in.w[6], [&](int32_t i) { return in.V(i); });
  macd_of_w6(in);
}

void calc_dma(const Input& in) {
  double* const* w = in.w;
  const int32_t n = in.count;
  in.fill(w[9], [&](int32_t i) { return in.C(i); });
  copy_series(w[4], w[9], n);
  vexoCalc_MA(w[4], n, in.p(1));
  copy_series(w[5], w[9], n);
  vexoCalc_MA(w[5], n, in.p(2));
  vexoCalc_SUB(w[0], w[4], w[5], n);
  copy_series(w[1], w[0], n);
  vexoCalc_MA(w[1], n, in.p(3));
}

void calc_trix(const Input& in) {
  double* const* w = in.w;
  const int32_t n = in.count;
  in.fill(w[4], [&](int32_t i) { return in.C(i); });
  for (int pass = 0; pass < 3; ++pass) vexoCalc_EMA(w[4], n, in.p(1));
  vexoCalc_REF(w[5], w[4], n, 1);
  vexoCalc_setinvalid(w[0], n);
  for (int32_t i = 1; i < n; ++i) {
    if (w[5][i] < kTinyFloat) {
      w[0][i] = w[0][i - 1];
    } else {
      w[0][i] = (w[4][i] - w[5][i]) / w[5][i] * 100;
    }
  }
  copy_series(w[1], w[0], n);
  vexoCalc_MA(w[1], n, in.p(2));
}

void calc_udl(const Input& in) {
  double* const* w = in.w;
  const int32_t n = in.count;
  in.fill(w[6], [&](int32_t i) { return in.C(i); });
  for (int32_t k = 2; k <= 5; ++k) {
    copy_series(w[k], w[6], n);
    vexoCalc_MA(w[k], n, in.p(k - 1));
  }
  int32_t f = 0;
  while (f < n && (is_invalid(w[2][f]) || is_invalid(w[3][f]) || is_invalid(w[4][f]) ||
                   is_invalid(w[5][f]))) {
    ++f;
  }
  for (int32_t i = f; i < n; ++i) w[0][i] = (w[2][i] + w[3][i] + w[4][i] + w[5][i]) / 4;
  copy_series(w[1], w[0], n);
  vexoCalc_MA(w[1], n, in.p(5));
}

}  // namespace vexo::calc
