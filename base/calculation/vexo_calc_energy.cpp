// Computations of the volume, energy and direction indicators: OBV, BRAR, CR, VR, EMV, CYR
// and DMI.
#include <algorithm>
#include <cmath>

#include "base/calculation/vexo_calc_bars.h"
#include "base/calculation/vexo_calc_primitives.h"
#include "base/calculation/vexo_calc_series.h"

namespace vexo::calc {

namespace {

void ma_of_w0(const Input& in, int k) {
  copy_series(in.w[1], in.w[0], in.count);
  vexoCalc_MA(in.w[1], in.count, in.p(k));
}

// out = SUM(up, n) / SUM(down, n) * 100 by the DIV rule, through the work arrays sum_up and
// sum_down.
void ratio_of_sums(const Input& in, const double* up, const double* down, int32_t n,
                   double* sum_up, double* sum_down, double* out) {
  vexoCalc_SUM(sum_up, up, in.count, n);
  vexoCalc_SUM(sum_down, down, in.count, n);
  vexoCalc_DIV(out, sum_up, sum_down, in.count);
  vexoCalc_MUL2(out, 100, in.count);
}

// Smallest index >= from at which all the series are valid, or count.
template <class... Series>
int32_t first_valid_all(int32_t from, int32_t count, const Series*... series) {
  int32_t i = from;
  while (i < count && (is_invalid(series[i]) || ...)) ++i;
  return i;
}

}  // namespace

void calc_obv(const Input& in) {
  double* const* w = in.w;
  double total = 0;
  for (int32_t i = 1; i < in.count; ++i) {
    const int32_t c = in.bars.close(i);
    const int32_t previous = in.bars.close(i - 1);
    if (c > previous) {
      total += in.V(i) / 100;
    } else if (c < previous) {
      total -= in.V(i) / 100;
    }
    w[0][i] = total;
  }
  ma_of_w0(in, 1);
}

void calc_brar(const Input& in) {
  double* const* w = in.w;
  const int32_t n = in.count;
  const int32_t period = in.p(1);
  for (int32_t i = 1; i < n; ++i) {
    const int32_t previous_close = in.bars.close(i - 1);
    w[4][i] = std::max(0.0, in.diff(in.bars.high(i), previous_close));
    w[5][i] = std::max(0.0, in.diff(previous_close, in.bars.low(i)));
  }
  ratio_of_sums(in, w[4], w[5], period, w[2], w[3], w[0]);
  for (int32_t i = 0; i < n; ++i) {
    w[4][i] = in.diff(in.bars.high(i), in.bars.open(i));
    w[5][i] = in.diff(in.bars.open(i), in.bars.low(i));
  }
  ratio_of_sums(in, w[4], w[5], period, w[2], w[3], w[1]);
}

// CR: the reference level of bar i is the middle of the previous bar's high and low. The
// upward amount is the high above it, the downward amount the low below it (not below zero),
// CR = SUM(up, P1) / SUM(down, P1) * 100. Line k = 1..4 is the moving average of CR over
// P(k+1), shifted forward by P1 * 10 / 4 + 1 bars.
void calc_cr(const Input& in) {
  double* const* w = in.w;
  const int32_t n = in.count;
  const int32_t period = in.p(1);
  for (int32_t i = 1; i < n; ++i) {
    const double middle =
        (static_cast<double>(in.bars.high(i - 1)) + in.bars.low(i - 1)) / 2 / in.power;
    w[6][i] = std::max(0.0, in.H(i) - middle);
    w[7][i] = std::max(0.0, middle - in.L(i));
  }
  ratio_of_sums(in, w[6], w[7], period, w[8], w[9], w[0]);
  const int64_t shift = std::min<int64_t>(int64_t{period} * 10 / 4 + 1, INT32_MAX);
  for (int32_t k = 1; k < in.line_count() && k <= 4; ++k) {
    copy_series(w[5], w[0], n);
    vexoCalc_MA(w[5], n, in.p(k + 1));
    vexoCalc_REF(w[k], w[5], n, static_cast<int32_t>(shift));
  }
}

void calc_vr(const Input& in) {
  double* const* w = in.w;
  const int32_t n = in.count;
  for (int32_t i = 1; i < n; ++i) {
    w[0][i] = w[1][i] = w[2][i] = 0;
    const int32_t c = in.bars.close(i);
    const int32_t previous = in.bars.close(i - 1);
    w[c > previous ? 0 : c < previous ? 1 : 2][i] = in.V(i);
  }
  vexoCalc_SUM(w[3], w[0], n, in.p(1));
  vexoCalc_SUM(w[4], w[1], n, in.p(1));
  vexoCalc_SUM(w[5], w[2], n, in.p(1));
  vexoCalc_setinvalid(w[0], n);
  for (int32_t i = first_valid_all(1, n, w[3], w[4], w[5]); i < n; ++i) {
    const double d = 2 * w[4][i] + w[5][i];
    w[0][i] = d < 0.1 ? w[0][i - 1] : (w[5][i] + 2 * w[3][i]) * 100 / d;
  }
  ma_of_w0(in, 2);
}

// EMV. The volume ratio W2 can be invalid at the first bars where the averages exist (zero
// volume), so the line starts where W2 is valid too.
void calc_emv(const Input& in) {
  double* const* w = in.w;
  const int32_t n = in.count;
  auto sum_high_low = [&](int32_t i) {
    return static_cast<double>(int64_t{in.bars.high(i)} + in.bars.low(i)) / in.power;
  };
  for (int32_t i = 1; i < n; ++i) {
    const double s = sum_high_low(i);
    w[5][i] = s > kTinyFloat ? (s - sum_high_low(i - 1)) * 100 : w[5][i - 1];
  }
  in.fill(w[4], [&](int32_t i) { return in.diff(in.bars.high(i), in.bars.low(i)); });
  in.fill(w[6], [&](int32_t i) { return in.V(i); });
  copy_series(w[3], w[6], n);
  vexoCalc_MA(w[3], n, in.p(1));
  vexoCalc_MA(w[4], n, in.p(1));
  vexoCalc_DIV(w[2], w[3], w[6], n);
  const double scale = in.minute ? 0.5 : 1;
  for (int32_t i = first_valid_all(0, n, w[2], w[3], w[4], w[5]); i < n; ++i) {
    if (w[4][i] > kTinyFloat) {
      w[0][i] = w[5][i] * w[2][i] * in.diff(in.bars.high(i), in.bars.low(i)) / w[4][i] * scale;
    } else if (i > 0) {
      w[0][i] = w[0][i - 1];
    }
  }
  vexoCalc_MA(w[0], n, in.p(1));
  ma_of_w0(in, 2);
}

void calc_cyr(const Input& in) {
  double* const* w = in.w;
  const int32_t n = in.count;
  in.fill(w[4], [&](int32_t i) { return in.A(i); });
  in.fill(w[5], [&](int32_t i) { return in.V(i); });
  vexoCalc_MA(w[4], n, in.p(1));
  vexoCalc_MA(w[5], n, in.p(1));
  vexoCalc_DIV(w[3], w[4], w[5], n);
  for (int32_t j = first_valid(w[3], n) + 1; j < n; ++j) {
    w[0][j] = w[3][j - 1] < kTinyFloat ? w[0][j - 1] : (w[3][j] / w[3][j - 1] - 1) * 100;
  }
  ma_of_w0(in, 2);
}

// DMI. PDI and MDI are percentages of the smoothed true range; ADX and ADXR are smoothed
// percentages too, so all four lines share the pane's 0..100 scale.
void calc_dmi(const Input& in) {
  double* const* w = in.w;
  const int32_t n = in.count;
  for (int32_t i = 1; i < n; ++i) {
    const int32_t h = in.bars.high(i);
    const int32_t l = in.bars.low(i);
    const int32_t previous_close = in.bars.close(i - 1);
    w[5][i] = std::max({in.diff(h, l), std::fabs(in.diff(h, previous_close)),
                        std::fabs(in.diff(previous_close, l))});
    const double up = in.diff(h, in.bars.high(i - 1));
    const double down = in.diff(in.bars.low(i - 1), l);
    w[4][i] = up > 0 && up > down ? 100 * up : 0;
    w[3][i] = down > 0 && down > up ? 100 * down : 0;
  }
  vexoCalc_EXPMEMA(w[5], n, in.p(1));
  vexoCalc_EXPMEMA(w[4], n, in.p(1));
  vexoCalc_EXPMEMA(w[3], n, in.p(1));
  for (int32_t i = first_valid_all(1, n, w[5], w[4], w[3]); i < n; ++i) {
    if (std::fabs(w[5][i]) < 1e-6) {
      w[0][i] = w[0][i - 1];
      w[1][i] = w[1][i - 1];
    } else {
      w[0][i] = w[4][i] / w[5][i];
      w[1][i] = w[3][i] / w[5][i];
    }
  }
  for (int32_t i = first_valid_all(1, n, w[0], w[1]); i < n; ++i) {
    const double s = w[1][i] + w[0][i];
    w[2][i] = std::fabs(s) < 1e-6 ? w[2][i - 1] : std::fabs(w[1][i] - w[0][i]) / s * 100;
  }
  vexoCalc_EXPMEMA(w[2], n, in.p(2));
  copy_series(w[3], w[2], n);
  vexoCalc_EXPMEMA(w[3], n, in.p(2));
}

}  // namespace vexo::calc
