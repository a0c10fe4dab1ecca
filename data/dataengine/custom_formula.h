// Custom-code formulas: CreateCustomCode holds the up to ten formulas of one custom code (an
// instrument computed from up to five related instruments, defined by tagCustomCodeInfo of the
// cache's custom.data), fills their variable tokens with the related instruments' current values
// and evaluates them with the arithmetic calculator of the math library, giving one
// tagCustomFormulaValue per time point.
//
// A formula is calculator text ("+", "-", "*", "/", parentheses, numbers, no blanks) in which a
// token stands for a value: a variable name directly followed by "<", a related code and ">",
// e.g. price<SH600000>. The names, their values by data kind (0 snapshots, 1 minute bars):
//
//   askpx1   ask price 1, scaled           | -            voltdy   day's volume | day's volume
//   price    last price, scaled            | close, scaled  bidvol1  bid volume 1 | -
//   bidpx1   bid price 1, scaled           | -            staff    int32 at 379 | int32 at 86
//   askvol1  ask volume 1                  | -            voltick  volume since the previous
//                                                                  refresh of the day | -
//
// "scaled" is divided by 10^decimals of the related instrument. A value is substituted as "%f"
// text; a negative value is put in parentheses ("(-3.000000)"), since the calculator reads a
// sign only at the start of the text or right after "(".
//
// Ownership and threads: an object owns its calculator and is not locked; each user (the
// custom-code manager's thread, a chart feed) owns its own object.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "data/datacache/user_records.h"
#include "shared/export.h"
#include "shared/market_records.h"

class vexoMathExpressionParser;

#pragma pack(push, 1)

// The current data of one related code, 512 bytes (in memory only).
struct tagRelateCodeInfo {
  char szCode[20];               // 0: market prefix and code (SH600000), NUL-terminated
  union {                        // 20: by the custom code's data kind
    tagMARKETDATABase tick;      //     0: snapshot, 492 bytes
    tagMinuteDataBase minute;    //     1: minute bar, 227 bytes (the rest unused)
  };
};

// One time point of a custom code, 88 bytes: the record of its bar files.
struct tagCustomFormulaValue {
  int32_t nTime;                 // 0: HHMMSS followed by a tenths digit
  int32_t nDate;                 // 4: YYYYMMDD
  double dValue[10];             // 8: formula k's value; 0 for an empty formula, the invalid
                                 //    value (vexo::kInvalidValue) when it cannot be evaluated
};

#pragma pack(pop)

static_assert(sizeof(tagRelateCodeInfo) == 512);
static_assert(offsetof(tagRelateCodeInfo, tick) == 20);
static_assert(sizeof(tagCustomFormulaValue) == 88);
static_assert(offsetof(tagCustomFormulaValue, nDate) == 4);
static_assert(offsetof(tagCustomFormulaValue, dValue) == 8);

namespace vexo {
inline constexpr int32_t kCustomFormulas = 10;      // formulas of a definition
inline constexpr int32_t kCustomRelated = 5;        // related codes of a definition
inline constexpr int32_t kCustomFormulaChars = 100; // a formula holds at most 99 characters
}  // namespace vexo

class VEXO_EXPORT CreateCustomCode {
 public:
  // Creates and initialises the calculator; zeroes the related records, decimals and previous
  // volumes; first use 1.
  CreateCustomCode();
  virtual ~CreateCustomCode();
  CreateCustomCode(const CreateCustomCode&) = delete;
  CreateCustomCode& operator=(const CreateCustomCode&) = delete;

  // Empties the ten variable maps, zeroes the related records, decimals and previous volumes and
  // sets first use to 1: call it before reusing the object for another run.
  void ReSetData();
  // Takes a definition: its data kind, its related count and its ten formulas (each cut to 99
  // characters), and splits every formula into its tokens.
  void RefreshFormula(const tagCustomCodeInfo& definition);
  // Takes the five related records of a time point (slot 0 the main code) and recomputes every
  // variable. On the first call after construction or ReSetData the related codes' price
  // decimals are looked up in the cache's code list (an unknown code keeps 0).
  void RefreshRelateCodeData(const tagRelateCodeInfo records[5]);
  // Fills one time point: time and date of slot 0's record, value k = formula k.
  void ReturnCodeMarketData(tagCustomFormulaValue& out);
  // Converts `text` to the ANSI code page (GBK) into `out`, which holds 1024 bytes: at most 1023
  // bytes and the terminator (a text that does not fit is cut at a character boundary).
  static void vexoCStringToChar(const std::u16string& text, char* out);

  // The text formula k is evaluated as, after its tokens are replaced by their current values
  // (exposed for tests and diagnostics).
  std::u16string SubstitutedFormula(int32_t k) const;

 protected:
  // Collects the tokens of formula k into map k (value 0 for a new one): 0 for an empty
  // formula, else 1.
  int32_t SplitFormula(int32_t k);
  // Recomputes the value of every token of map k from the related records.
  void GetNumber(int32_t k);
  // Formula k's value: 0 for an empty formula, the invalid value when it cannot be evaluated.
  double GetlastVal(int32_t k);

 private:
  // The record value of `name` for related slot `slot`; false for a name not set by this kind.
  bool VariableValue(std::u16string_view name, int32_t slot, double& value) const;

  vexoMathExpressionParser* m_pCalculator;                 // owned
  tagRelateCodeInfo m_relate[vexo::kCustomRelated];        // the last refresh's records
  char m_szFormula[vexo::kCustomFormulas][vexo::kCustomFormulaChars];
  std::map<std::u16string, double> m_mapVariable[vexo::kCustomFormulas];  // token -> value
  int32_t m_nDataKind;                                     // 0 snapshots, 1 minute bars
  int32_t m_nDecimals[vexo::kCustomRelated];               // price decimals per slot
  int64_t m_nPrevVolume[vexo::kCustomRelated];             // day's volume at the previous refresh
  int32_t m_nRelateCount;                                  // from the definition
  int32_t m_bFirstUse;                                     // 1 until decimals are looked up
};
