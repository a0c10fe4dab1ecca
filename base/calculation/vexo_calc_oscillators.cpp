// Computations of the oscillators: KDJ, BIAS, BIAS36, RSI, WR, ROC, MTM, PSY, PCNT and STOCH.
#include <cmath>
#include <cstring>

#include "base/calculation/vexo_calc_bars.h"
#include "base/calculation/vexo_calc_primitives.h"
#include "base/calculation/vexo_calc_series.h"

namespace vexo::calc {

namespace {

// RSI over period n of the gains in W4 and the absolute changes in W5, through the work
// arrays W3 and W2, into `out`.
void rsi_line(const Input& in, int32_t n, double* out) {
  double* const* w = in.w;
  // The smoothing works in place, so it runs on copies. W4 and W5 must survive this call because
  // calc_rsi needs the same gains and changes for its next line.
  copy_series(w[3], w[4], in.count);
  copy_series(w[2], w[5], in.count);
  vexoCalc_SMA2(w[3], in.count, n);
  vexoCalc_SMA2(w[2], in.count, n);
  // Smoothed gains over smoothed absolute changes give a share from 0 to 1, scaled to 100 below.
  // Smoothed values of 0.3 and 0.5 give 60. Where the divisor is almost zero, the previous value
  // is repeated.
  vexoCalc_DIV(out, w[3], w[2], in.count);
  vexoCalc_MUL2(out, 100, in.count);
}

// MA line W1 over P(k) of the line W0.
void ma_of_w0(const Input& in, int k) {
  // vexoCalc_MA overwrites its input, so the average is taken on a copy and W0 stays intact as a
  // line of its own.
  copy_series(in.w[1], in.w[0], in.count);
  vexoCalc_MA(in.w[1], in.count, in.p(k));
}

}  // namespace

void calc_kdj(const Input& in) {
  double* const* w = in.w;
  const int32_t n = in.count;
  const int32_t period = in.p(1);
  const int32_t m1 = in.p(2);
  const int32_t m2 = in.p(3);
  // The sum is widened to 64 bits so that n + 1 cannot overflow. With the default period of 9,
  // fewer than 8 bars end the computation here and the lines stay untouched.
  if (period < 2 || m1 < 1 || m2 < 1 || int64_t{period} > int64_t{n} + 1) return;
  in.fill(w[6], [&](int32_t i) { return in.H(i); });
  in.fill(w[7], [&](int32_t i) { return in.L(i); });
  // RSV over the window [max(0, i-period+1), i]; hi and lo index its extremes.
  int32_t hi = 0;
  int32_t lo = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t start = i - period + 1 > 0 ? i - period + 1 : 0;
    // A full rescan is needed only when the old extreme has left the window; otherwise comparing
    // it with the new bar is enough. With period 9 at bar 10 the window starts at 2, so a high at
    // bar 1 forces the rescan. Ties move to the newer bar, which delays the next one.
    if (hi < start) {
      hi = start;
      for (int32_t j = start + 1; j <= i; ++j) {
        if (w[6][j] >= w[6][hi]) hi = j;
      }
    } else if (w[6][i] >= w[6][hi]) {
      hi = i;
    }
    if (lo < start) {
      lo = start;
      for (int32_t j = start + 1; j <= i; ++j) {
        if (w[7][j] <= w[7][lo]) lo = j;
      }
    } else if (w[7][i] <= w[7][lo]) {
      lo = i;
    }
    const double hh = w[6][hi];
    const double ll = w[7][lo];
    // A flat window has no range to divide by and counts as the neutral 50. Ranges between 1e-6
    // and 0.0001 are divided by 0.0001, which keeps the quotient from growing out of proportion.
    w[3][i] = std::fabs(hh - ll) < 1e-6 ? 50 : (in.C(i) - ll) / std::max(hh - ll, 0.0001) * 100;
  }
  // K and D are smoothed with weights 1/M1 and 1/M2 (the defaults 3 and 3 give 1/3 and 2/3).
  const double k_new = 1.0 / m1;
  const double d_new = 1.0 / m2;
  // All three lines start at 50, the seed of the recurrence. With M1 = M2 = 3 and an RSV of 80 at
  // bar 1, K becomes 60, D about 53.33 and J about 73.33. J is not clamped, so it can leave
  // 0..100.
  w[0][0] = w[1][0] = w[2][0] = 50;
  for (int32_t i = 1; i < n; ++i) {
    const double k = (1 - k_new) * w[0][i - 1] + k_new * w[3][i];
    const double d = (1 - d_new) * w[1][i - 1] + d_new * k;
    w[0][i] = k;
    w[1][i] = d;
    w[2][i] = 3 * k - 2 * d;
  }
}

void calc_bias(const Input& in) {
  double* const* w = in.w;
  const int32_t n = in.count;
  in.fill(w[9], [&](int32_t i) { return in.C(i); });
  copy_series(w[5], w[9], n);
  vexoCalc_MA(w[5], n, in.p(1));
  // The distance from the average is taken relative to that average: a close of 11 over an average
  // of 10 gives 10 percent.
  vexoCalc_SUB(w[3], w[9], w[5], n);
  vexoCalc_DIV(w[0], w[3], w[5], n);
  vexoCalc_MUL2(w[0], 100, n);
  ma_of_w0(in, 2);
}

void calc_bias36(const Input& in) {
  double* const* w = in.w;
  const int32_t n = in.count;
  in.fill(w[9], [&](int32_t i) { return in.C(i); });
  const int32_t periods[3] = {3, 6, 12};
  for (int k = 0; k < 3; ++k) {
    // Each pass starts from the untouched closes in W9. W5, W4 and W3 end up with the averages
    // over 3, 6 and 12 bars, which the two subtractions below pair as 3 minus 6 and 6 minus 12.
    copy_series(w[5 - k], w[9], n);
    vexoCalc_MA(w[5 - k], n, periods[k]);
  }
  vexoCalc_SUB(w[0], w[5], w[4], n);
  vexoCalc_SUB(w[1], w[4], w[3], n);
  copy_series(w[2], w[0], n);
  vexoCalc_MA(w[2], n, in.p(1));
}

void calc_rsi(const Input& in) {
  double* const* w = in.w;
  const int32_t n = in.count;
  for (int32_t i = 1; i < n; ++i) {
    const double m = in.diff(in.bars.close(i), in.bars.close(i - 1));
    w[5][i] = std::fabs(m);
    w[4][i] = m < 0 ? 0 : m;
  }
  rsi_line(in, in.p(1), w[0]);
  rsi_line(in, in.p(2), w[1]);
  // The third line smooths W4 and W5 themselves instead of copies, so it must come last. It also
  // replaces W2, which rsi_line used as a work array for the first two lines.
  vexoCalc_SMA2(w[4], n, in.p(3));
  vexoCalc_SMA2(w[5], n, in.p(3));
  vexoCalc_DIV(w[2], w[4], w[5], n);
  vexoCalc_MUL2(w[2], 100, n);
}

void calc_wr(const Input& in) {
  double* const* w = in.w;
  const int32_t n = in.count;
  in.fill(w[6], [&](int32_t i) { return in.H(i); });
  in.fill(w[7], [&](int32_t i) { return in.L(i); });
  for (int k = 0; k < 2 && k < in.line_count(); ++k) {
    vexoCalc_HHV(w[5], w[6], n, in.p(k + 1));
    vexoCalc_LLV(w[4], w[7], n, in.p(k + 1));
    double* line = w[k];
    for (int32_t i = first_valid_both(w[5], w[4], n); i < n; ++i) {
      const double range = w[5][i] - w[4][i];
      // A window without range repeats the previous value instead of dividing by nearly zero.
      // Otherwise a high of 12, a low of 10 and a close of 11.5 give 25; a close at the high gives
      // 0.
      if (std::fabs(range) < 0.0001) {
        if (i > 0) line[i] = line[i - 1];
      } else {
        line[i] = (w[5][i] - in.C(i)) * 100 / range;
      }
    }
  }
}

void calc_roc(const Input& in) {
  double* const* w = in.w;
  const int32_t n = in.count;
  in.fill(w[6], [&](int32_t i) { return in.C(i); });
  // During the first P(1) bars vexoCalc_REF repeats the first close, so the early values measure
  // the change since bar 0.
  vexoCalc_REF(w[5], w[6], n, in.p(1));
  vexoCalc_SUB(w[4], w[6], w[5], n);
  vexoCalc_DIV(w[0], w[4], w[5], n);
  vexoCalc_MUL2(w[0], 100, n);
  ma_of_w0(in, 2);
}

void calc_mtm(const Input& in) {
  double* const* w = in.w;
  const int32_t n = in.count;
  in.fill(w[6], [&](int32_t i) { return in.C(i); });
  vexoCalc_REF(w[5], w[6], n, in.p(1));
  vexoCalc_SUB(w[0], w[6], w[5], n);
  ma_of_w0(in, 2);
}

void calc_psy(const Input& in) {
  double* const* w = in.w;
  const int32_t n = in.count;
  // The first n 32-bit words of W5 hold the rising-close flags.
  unsigned char* flags = reinterpret_cast<unsigned char*>(w[5]);
  // The n flags of 4 bytes fit in the n doubles of W5. Bar 0 has no earlier close, so its flag
  // stays 0, and the count below starts at index 1.
  std::memset(flags, 0, sizeof(int32_t) * static_cast<size_t>(n));
  for (int32_t i = 1; i < n; ++i) {
    const int32_t up = in.bars.close(i) > in.bars.close(i - 1) ? 1 : 0;
    std::memcpy(flags + sizeof(int32_t) * static_cast<size_t>(i), &up, sizeof up);
  }
  const int32_t period = in.p(1);
  vexoCalc_COUNT(w[0], reinterpret_cast<const int32_t*>(flags), n, 1, period);
  // The factor uses the full period even while the count is still partial. With a period of 12,
  // three rises in the first three counted bars give 25, and six rises in a full window give 50.
  vexoCalc_MUL2(w[0], 100.0 / period, n);
  ma_of_w0(in, 2);
}

void calc_pcnt(const Input& in) {
  double* const* w = in.w;
  const int32_t n = in.count;
  in.fill(w[6], [&](int32_t i) { return in.C(i); });
  vexoCalc_REF(w[5], w[6], n, 1);
  vexoCalc_SUB(w[4], w[6], w[5], n);
  // The divisor is the current close, where calc_roc uses the earlier one. A rise from 10 to 12.5
  // gives 20 here, not 25.
  vexoCalc_DIV(w[0], w[4], w[6], n);
  vexoCalc_MUL2(w[0], 100, n);
  ma_of_w0(in, 1);
}

void calc_stoch(const Input& in) {
  double* const* w = in.w;
  const int32_t n = in.count;
  in.fill(w[7], [&](int32_t i) { return in.C(i); });
  in.fill(w[9], [&](int32_t i) { return in.H(i); });
  in.fill(w[8], [&](int32_t i) { return in.L(i); });
  vexoCalc_HHV(w[4], w[9], n, in.p(2));
  vexoCalc_LLV(w[3], w[8], n, in.p(3));
  // K is known only where both extremes are; elsewhere it stays invalid.
  for (int32_t i = 0; i < n; ++i) {
    if (is_invalid(w[4][i]) || is_invalid(w[3][i])) continue;
    const double range = w[4][i] - w[3][i];
    w[0][i] = range != 0 ? (w[7][i] - w[3][i]) * 100 / range : 0;
  }
  vexoCalc_setinvalid(w[4], n);
  vexoCalc_setinvalid(w[3], n);
  in.fill(w[6], [&](int32_t i) { return in.C(i) - in.L(i); });
  in.fill(w[5], [&](int32_t i) { return in.H(i) - in.L(i); });
  vexoCalc_SUM(w[4], w[6], n, in.p(4));
  vexoCalc_SUM(w[3], w[5], n, in.p(5));
  // D is a ratio of two sums, not an average of K: the distances of the close from each bar's own
  // low over the bars' own ranges. Distances adding up to 3 over ranges adding up to 4 give 75.
  for (int32_t i = 0; i < n; ++i) w[1][i] = w[3][i] != 0 ? w[4][i] / w[3][i] * 100 : 0;
  // Arrays 3 to 9 served as work space and are cleared at the end, so only the two result lines
  // keep computed values. This has to stay after the last use of W3 and W4.
  for (int32_t k = 3; k <= 9; ++k) vexoCalc_setinvalid(w[k], n);
}

}  // namespace vexo::calc
