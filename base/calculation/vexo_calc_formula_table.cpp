// The formula table: 31 fixed entries and the two lookups.
#include <cstdint>
#include <initializer_list>

#include "base/calculation/vexo_calc_bars.h"
#include "base/calculation/vexo_calc_formula.h"

namespace {

using namespace vexo::calc;

// Price divisors by number of decimals.
constexpr double kPowers[8] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};

// True when every parameter the entry declares is a usable period (>= 1). Parameters are
// edited by the user and may come from user files; a period below 1 leaves the lines invalid.
bool parameters_usable(const tagVexoCalcFormula& entry) {
  // The count is capped at the size of the parameter array, so an entry that declares too many
  // parameters is never read past its end. A count of zero or less skips the loop, and the entry
  // passes as usable.
  const int32_t n = entry.param_count < kVexoCalcMaxParams ? entry.param_count : kVexoCalcMaxParams;
  for (int32_t k = 0; k < n; ++k) {
    // Only the lower bound of 1 is tested; the entry's own minimum and maximum are not consulted.
    // A MACD period of 1 therefore passes here although the table gives 2 as its minimum.
    if (entry.params[k].value < 1) return false;
  }
  return true;
}

// Adapts one computation body to the vexoCalcFunction contract: checks what the body relies
// on (a known bar kind, decimals 0..7, usable periods) and builds its view of the bars.
template <void (*body)(const Input&)>
void computation(int32_t kind, const tagVexoCalcFormula* entry, int32_t count, const void* bars,
                 double** lines, int32_t decimals, int32_t /*security_type*/,
                 vexoCalcFetchFunction /*fetch*/) {
  // The bodies rely on count being at least 1: calc_kdj, for example, writes index 0 of its three
  // lines without a further test.
  if (entry == nullptr || bars == nullptr || lines == nullptr || count <= 0) return;
  // This test must come before kPowers is indexed, because the array has exactly eight elements. A
  // rejected call returns without touching the lines, so they keep whatever the caller put there.
  if (decimals < 0 || decimals > 7 || !parameters_usable(*entry)) return;
  const double power = kPowers[decimals];
  // The bars arrive untyped, so kind alone decides how the memory is read: 0 as daily records, 1
  // as minute records. The caller must pass a matching pair. For another kind no body runs and the
  // lines stay as they were.
  if (kind == 0) {
    // The bodies also use rows of lines as work space beyond the lines an entry declares. BIAS
    // shows two lines but calc_bias works in row 9 as well, so the caller has to supply rows for
    // the work arrays too.
    body(Input{entry, count, false, BarView::daily(static_cast<const tagHistoryData*>(bars)),
               power, lines});
  } else if (kind == 1) {
    body(Input{entry, count, true, BarView::minute(static_cast<const tagMinuteDataBase*>(bars)),
               power, lines});
  }
}

// Entry 0 computes nothing.
void computation_none(int32_t, const tagVexoCalcFormula*, int32_t, const void*, double**, int32_t,
                      int32_t, vexoCalcFetchFunction) {}

// Source form of one output line, used while the table is built. entry() copies the text into the
// record, so the finished table holds no pointer to these names.
struct LineDef {
  const char16_t* name;
  // The table uses 0 for most lines, 1 for the VOL and AMO lines of the entries so named, and 2
  // for the MACD and INCOME lines.
  int32_t style;
};

// Source form of one parameter. There is no separate default here, because entry() stores value
// both as the current setting and as the default.
struct ParamDef {
  const char16_t* name;
  int32_t value;
  int32_t minimum;
  int32_t maximum;
};

// Calls store(i, c) for each character of `text`, at most 31 (the fields hold 32 with the NUL).
// The fields are members of packed records, so they are written through a callback instead of
// a reference.
template <class Store>
constexpr void copy_name(const char16_t* text, Store store) {
  // Stopping at 31 leaves the last element of a 32-character field alone. Since entry() starts
  // from a zeroed record, that element is still the terminating NUL even when a longer text is
  // cut.
  for (int i = 0; i < 31 && text[i] != 0; ++i) store(i, text[i]);
}

// Builds one record at compile time. Because kFormulaTable is constexpr, giving an entry more
// lines or parameters than its arrays hold is a compile error, not a write past the end at run
// time.
constexpr tagVexoCalcFormula entry(const char16_t* name, const char16_t* description,
                                   std::initializer_list<LineDef> lines,
                                   std::initializer_list<ParamDef> params, int32_t pane_flag,
                                   int32_t range_kind, vexoCalcFunction calc) {
  // The zeroed record matters: it terminates the copied names, starts both counts at 0 and leaves
  // unused slots empty.
  tagVexoCalcFormula e{};
  copy_name(name, [&](int i, char16_t c) { e.name[i] = c; });
  copy_name(description, [&](int i, char16_t c) { e.description[i] = c; });
  for (const LineDef& line : lines) {
    // line_count serves as the write index, so it may only advance after both the name and the
    // style of the line are stored.
    copy_name(line.name, [&](int i, char16_t c) { e.lines[e.line_count].name[i] = c; });
    e.lines[e.line_count].style = line.style;
    ++e.line_count;
  }
  for (const ParamDef& param : params) {
    tagVexoCalcFormulaParam& slot = e.params[e.param_count];
    copy_name(param.name, [&](int i, char16_t c) { slot.name[i] = c; });
    slot.value = param.value;
    slot.minimum = param.minimum;
    slot.maximum = param.maximum;
    slot.default_value = param.value;
    ++e.param_count;
  }
  e.pane_flag = pane_flag;
  e.range_kind = range_kind;
  // calc can be null, as it is for INCOME, so a caller must test it before calling. Entry 0
  // differs: it has a real function that does nothing.
  e.calc = calc;
  return e;
}

// INCOME declares no parameter; its first slot holds 5 (2..250) without a name.
constexpr tagVexoCalcFormula income_entry() {
  tagVexoCalcFormula e = entry(u"INCOME", u"累计收益", {{u"累计收益", 2}}, {}, 1, 0, nullptr);
  // The slot is filled after entry() has run, so param_count stays 0. Code that loops up to
  // param_count, as parameters_usable does, does not see this value.
  e.params[0] = tagVexoCalcFormulaParam{{}, 5, 2, 250, 5};
  return e;
}

// The %d is stored as it stands, since copy_name does no formatting. Whoever displays the name has
// to put the period in.
constexpr LineDef kMa{u"MA%d", 0};
constexpr LineDef kMacdLines[] = {{u"DIF", 0}, {u"DEA", 0}, {u"MACD", 2}};

// Order inside an entry is part of the contract with its body. Line k names the array w[k], so K,
// D and J of KDJ are w[0], w[1] and w[2], and the bodies read parameters by position. Reordering
// either list here needs the same change in the body.
constexpr tagVexoCalcFormula kFormulaTable[kVexoCalcFormulaCount] = {
    entry(u"   ", u"", {}, {}, 0, 0, computation_none),
    entry(u"MA", u"收盘价均线", {kMa, kMa, kMa, kMa, kMa},
          {{u"%d日均线", 5, 1, 999}, {u"%d日均线", 10, 1, 999}, {u"%d日均线", 20, 1, 999},
           {u"%d日均线", 60, 1, 999}, {u"%d日均线", 200, 1, 999}},
          0, 0, computation<calc_ma>),
    entry(u"LMA", u"低价平均线", {kMa, kMa, kMa, kMa, kMa},
          {{u"%d日均线", 6, 1, 999}, {u"%d日均线", 12, 1, 999}, {u"%d日均线", 30, 1, 999},
           {u"%d日均线", 72, 1, 999}, {u"%d日均线", 144, 1, 999}},
          0, 0, computation<calc_lma>),
    entry(u"VMA", u"变异平均线", {kMa, kMa, kMa, kMa, kMa},
          {{u"%d日均线", 6, 1, 999}, {u"%d日均线", 12, 1, 999}, {u"%d日均线", 30, 1, 999},
           {u"%d日均线", 72, 1, 999}, {u"%d日均线", 144, 1, 999}},
          0, 0, computation<calc_vma>),
    entry(u"EXPMA", u"指数平均线", {{u"EXP%d", 0}, {u"EXP%d", 0}},
          {{u"%d日", 12, 1, 999}, {u"%d日", 50, 1, 999}}, 0, 0, computation<calc_expma>),
    entry(u"BOLLINGER", u"布林线",
          {{u"", 0}, {u"", 0}, {u"UPPER", 0}, {u"LOWER", 0}, {u"MIDDLE", 0}},
          {{u"%d日", 20, 1, 999}}, 0, 0, computation<calc_bollinger>),
    entry(u"VOL", u"成交量", {kMa, kMa, {u"VOL", 1}},
          {{u"%d日均线", 5, 1, 999}, {u"%d日均线", 10, 1, 999}}, 1, 1, computation<calc_vol>),
    entry(u"AMO", u"成交金额", {kMa, kMa, {u"AMO", 1}},
          {{u"%d日均线", 5, 1, 999}, {u"%d日均线", 10, 1, 999}}, 1, 1, computation<calc_amo>),
    entry(u"KDJ", u"KDJ", {{u"K", 0}, {u"D", 0}, {u"J", 0}},
          {{u"N", 9, 2, 100}, {u"M1", 3, 2, 100}, {u"M2", 3, 2, 100}}, 1, 2,
          computation<calc_kdj>),
    entry(u"MACD", u"平滑异同平均", {kMacdLines[0], kMacdLines[1], kMacdLines[2]},
          {{u"SHORT", 12, 2, 100}, {u"LONG", 26, 2, 100}, {u"MID", 9, 2, 100}}, 1, 0,
          computation<calc_macd>),
    entry(u"VMACD", u"量平滑异同平均", {kMacdLines[0], kMacdLines[1], kMacdLines[2]},
          {{u"SHORT", 12, 2, 100}, {u"LONG", 26, 2, 100}, {u"MID", 9, 2, 100}}, 1, 0,
          computation<calc_vmacd>),
    entry(u"BIAS", u"乖离率", {{u"BIAS", 0}, {u"MABIAS", 0}},
          {{u"周期参数", 6, 2, 250}, {u"均线参数", 6, 2, 250}}, 1, 0, computation<calc_bias>),
    entry(u"BIAS36", u"三六乖离率", {{u"BIAS36", 0}, {u"BIAS612", 0}, {u"MABIAS", 0}},
          {{u"均线参数", 6, 2, 250}}, 1, 0, computation<calc_bias36>),
    entry(u"DMA", u"平均差", {{u"DMA", 0}, {u"MADMA", 0}},
          {{u"周期参数1", 10, 2, 250}, {u"周期参数2", 50, 2, 250}, {u"均线参数", 10, 2, 250}}, 1,
          0, computation<calc_dma>),
    entry(u"OBV", u"成交量净额法", {{u"OBV", 0}, {u"MAOBV", 0}}, {{u"均线参数", 30, 2, 250}}, 1,
          0, computation<calc_obv>),
    entry(u"RSI", u"相对强弱指标", {{u"RSI1", 0}, {u"RSI2", 0}, {u"RSI3", 0}},
          {{u"参数1", 6, 2, 120}, {u"参数2", 12, 2, 250}, {u"参数3", 24, 2, 500}}, 1, 2,
          computation<calc_rsi>),
    entry(u"TRIX", u"三重平均线", {{u"TRIX", 0}, {u"MATRIX", 0}},
          {{u"周期参数1", 12, 2, 60}, {u"周期参数2", 9, 2, 250}}, 1, 0, computation<calc_trix>),
    entry(u"BRAR", u"情绪指标", {{u"BR", 0}, {u"AR", 0}}, {{u"周期参数", 26, 2, 120}}, 1, 0,
          computation<calc_brar>),
    entry(u"CR", u"带状能量线", {{u"CR", 0}, kMa, kMa, kMa, kMa},
          {{u"周期参数", 26, 2, 120}, {u"均线参数1", 10, 2, 120}, {u"均线参数2", 20, 2, 120},
           {u"均线参数3", 40, 2, 120}, {u"均线参数4", 62, 2, 120}},
          1, 0, computation<calc_cr>),
    entry(u"VR", u"成交量变异率", {{u"VR", 0}, {u"MA", 0}},
          {{u"周期参数", 26, 2, 120}, {u"均线参数", 6, 2, 120}}, 1, 0, computation<calc_vr>),
    entry(u"WR", u"威廉指标", {{u"WR1", 0}, {u"WR2", 0}},
          {{u"周期参数1", 10, 2, 120}, {u"周期参数2", 6, 2, 120}}, 1, 0, computation<calc_wr>),
    entry(u"EMV", u"简易波动指标", {{u"EMV", 0}, {u"MA", 0}},
          {{u"周期参数", 20, 2, 250}, {u"均线参数", 6, 2, 250}}, 1, 0, computation<calc_emv>),
    entry(u"ROC", u"变动率指标", {{u"ROC", 0}, {u"MA", 0}},
          {{u"周期参数", 12, 2, 250}, {u"均线参数", 6, 2, 250}}, 1, 0, computation<calc_roc>),
    entry(u"MTM", u"动量指标", {{u"MTM", 0}, {u"MA", 0}},
          {{u"周期参数", 12, 2, 250}, {u"均线参数", 6, 2, 250}}, 1, 0, computation<calc_mtm>),
    entry(u"PSY", u"心理线", {{u"PSY", 0}, {u"MA", 0}},
          {{u"周期参数", 12, 2, 250}, {u"均线参数", 6, 2, 250}}, 1, 0, computation<calc_psy>),
    entry(u"UDL", u"引力线", {{u"UDL", 0}, {u"MA", 0}},
          {{u"周期参数1", 3, 2, 250}, {u"周期参数2", 5, 2, 250}, {u"周期参数3", 10, 2, 250},
           {u"周期参数4", 20, 2, 250}, {u"均线参数", 6, 2, 250}},
          1, 0, computation<calc_udl>),
    entry(u"PCNT", u"幅度比", {{u"PCNT", 0}, {u"MA", 0}}, {{u"均线参数", 5, 2, 250}}, 1, 0,
          computation<calc_pcnt>),
    entry(u"CYR", u"市场强弱", {{u"CYR", 0}, {u"MA", 0}},
          {{u"周期参数", 13, 2, 250}, {u"均线参数", 5, 2, 250}}, 1, 0, computation<calc_cyr>),
    entry(u"DMI", u"动向指数", {{u"PDI", 0}, {u"MDI", 0}, {u"ADX", 0}, {u"ADXR", 0}},
          {{u"周期参数", 14, 2, 250}, {u"均线参数", 6, 2, 250}}, 1, 0, computation<calc_dmi>),
    income_entry(),
    entry(u"STOCH", u"随机指数(KD)", {{u"K", 0}, {u"D", 0}},
          {{u"C", 1, 1, 1}, {u"H5", 5, 2, 999}, {u"L5", 5, 2, 999}, {u"H3", 3, 2, 999},
           {u"L3", 3, 2, 999}},
          1, 0, computation<calc_stoch>),
};

// Lower-case and upper-case ASCII letters lie 32 apart, so u'm' (109) becomes u'M' (77).
// Characters outside a to z, Chinese text included, are returned unchanged.
char16_t fold(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

// Compares the entry's name (NUL-terminated within its field) with a caller's NUL-terminated
// name, ignoring the case of ASCII letters.
bool same_name(const tagVexoCalcFormula& e, const char16_t* name) {
  for (int i = 0; i < 32; ++i) {
    const char16_t c = e.name[i];
    // Returning at the first difference also keeps the loop inside a shorter caller's string.
    // Looking for "MA" in the MACD entry compares NUL with C at index 2 and stops there.
    if (fold(c) != fold(name[i])) return false;
    // Both characters are equal at this point, so a NUL here means that both names end together. A
    // mere prefix does not match.
    if (c == 0) return true;
  }
  return false;
}

}  // namespace

// The returned pointer refers to the constant table itself, which lives as long as the program.
// Callers index it from 0 to count - 1 and must not free it.
const tagVexoCalcFormula* vexoCalc_GetFormulaCount(int32_t& count) {
  count = kVexoCalcFormulaCount;
  return kFormulaTable;
}

const tagVexoCalcFormula* vexoCalc_GetFormula(const char16_t* name) {
  if (name == nullptr) return nullptr;
  // The loop variable has to be a reference, because its address is returned. The search runs in
  // table order and gives the first match, so "macd" finds the MACD entry, and an unknown name
  // gives null.
  for (const tagVexoCalcFormula& e : kFormulaTable) {
    if (same_name(e, name)) return &e;
  }
  return nullptr;
}
