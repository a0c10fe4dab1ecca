/*
 * Checks three expression evaluators: the calculator class with its exported wrapper, the wrapper
 * around muParser, and the formula parser. Fixed tables pin down accepted texts, rejected texts
 * and limits, and one test reads and writes numbers under a locale with a decimal comma. The last
 * test compares all three with Python on random texts: Generator builds them, a single Python run
 * evaluates them under three division rules, and agree() compares the outcomes. A return value of
 * 1 is what counts as success throughout.
 */
#include "base/mathbase/calculator.h"

#include <gtest/gtest.h>
#include <muParserDLL.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/mathbase/format.h"
#include "base/mathbase/formula_parser.h"
#include "shared/market_records.h"
#include "testing/support.h"

namespace {

// Widens byte by byte without decoding UTF-8, so the non-ASCII case of the table reaches the
// calculator as three separate units, not as one character.
std::u16string calc_wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

struct Outcome {
  bool ok;
  double value;
};

// Also checks that a failed calculation leaves an invalid value in the result. Empty text doesn't
// suit this helper, because there the result must stay untouched.
Outcome calculate(vexoMathExpressionParser& calc, const std::string& text) {
  double result = 0;
  int32_t r = vexoParserExpressionSimple(&calc, calc_wide(text).c_str(), result);
  if (r != 1) {
    EXPECT_TRUE(vexo::is_invalid_value(result)) << text;
  }
  return {r == 1, result};
}

// Gives each test its own calculator; a failing Init() is fatal in SetUp(), so the test body
// doesn't run without one.
class Calculator : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(calc_.Init(), 1); }
  vexoMathExpressionParser calc_;
};

TEST_F(Calculator, Table) {
  struct Case {
    std::string text;
    bool ok;
    double value;
  };
  const std::string deep = std::string(30, '(') + "1+2" + std::string(30, ')');
  // Builds 1+(1+(...)) with 31 ones, so 30 left operands wait until the parentheses close.
  std::string operands = "1";
  for (int i = 0; i < 30; ++i) operands = "1+(" + operands + ")";
  const std::vector<Case> cases = {
      {"1+2*3", true, 7},
      {"(1+2)*3", true, 9},
      {"8/4/2", true, 1},
      {"2-3-4", true, -5},
      {"-5+2", true, -3},
      {"+5*2", true, 10},
      {"(-5)*2", true, -10},
      {"(+5)-(-2)", true, 7},
      {"1/0", true, 1e8},  // the divisor becomes 1e-8
      {"1/(2-2)", true, 1e8},
      {"5.", true, 5},
      {".5", true, 0.5},
      {"0.1+0.2", true, 0.1 + 0.2},
      {deep, true, 3},      // the operator stack grows past 20 entries
      {operands, true, 31},  // and the operand stack
      {"2*-3", false, 0},   // the minus is an operator and lacks its left operand
      {"1 + 2", false, 0},
      {"(1+2", false, 0},
      {"1+2)", false, 0},
      {"()", false, 0},
      {"2(3)", false, 0},    // two operands are left
      {"(1)(2)", false, 0},
      {"-(1+2)", false, 0},  // a sign belongs to a number written right after it
      {"-", false, 0},
      {".", false, 0},
      {"1.2.3", false, 0},
      {"1+", false, 0},
      {"*2", false, 0},
      {"1e5", false, 0},
      {"1#2", false, 0},
      {"x+1", false, 0},
      {"\xef\xbc\x91", false, 0},
      {std::string(49, '9'), true, 1e49 - 1},
      {std::string(50, '9'), false, 0},
  };
  // One calculator runs through the whole table, so a rejected text must leave nothing behind that
  // upsets the next case. Values are compared only when both sides succeeded, since a failure has
  // none.
  for (const Case& c : cases) {
    Outcome o = calculate(calc_, c.text);
    EXPECT_EQ(o.ok, c.ok) << c.text;
    if (c.ok && o.ok) {
      EXPECT_DOUBLE_EQ(o.value, c.value) << c.text;
    }
  }
}

TEST_F(Calculator, TextLengthLimit) {
  // Grows by 2 characters at a time and stops at exactly 497 = 1 + 2 * 248, which makes 249 ones
  // and the sum 249.
  std::string text = "1";
  while (text.size() < 497) text += "+1";
  Outcome o = calculate(calc_, text);  // 497 characters
  ASSERT_TRUE(o.ok);
  EXPECT_EQ(o.value, 249);
  EXPECT_TRUE(calculate(calc_, text + "0").ok);  // 498
  EXPECT_FALSE(calculate(calc_, text + "+1").ok);  // 499
}

TEST_F(Calculator, NonFiniteResultFails) {
  // The table accepts 49 digits in a number, and eight factors of 45 digits with seven signs make
  // 367 characters, so neither length limit interferes. The product exceeds the largest double,
  // about 1.8e308.
  std::string big = std::string(45, '9');
  std::string text = big;
  for (int i = 0; i < 7; ++i) text += "*" + big;  // about 1e360
  EXPECT_FALSE(calculate(calc_, text).ok);
}

TEST_F(Calculator, EmptyTextOrNoCalculatorLeavesResult) {
  double result = 42;
  EXPECT_EQ(vexoParserExpressionSimple(&calc_, u"", result), 0);
  EXPECT_EQ(vexoParserExpressionSimple(&calc_, nullptr, result), 0);
  EXPECT_EQ(vexoParserExpressionSimple(nullptr, u"1+2", result), 0);
  EXPECT_EQ(result, 42);
}

TEST_F(Calculator, DirectUse) {
  double result = -7;
  EXPECT_EQ(calc_.Calculator(result), -1) << "no expression set";
  EXPECT_EQ(result, -7);
  ASSERT_EQ(calc_.SetExprssion("6/4"), 1);
  ASSERT_EQ(calc_.Calculator(result), 1);
  EXPECT_EQ(result, 1.5);
  // A rejected text must not leave 6/4 in place: the next Calculator() call has to fail instead of
  // giving 1.5 again.
  EXPECT_EQ(calc_.SetExprssion("1#"), -1);
  EXPECT_EQ(calc_.Calculator(result), -1);
  EXPECT_EQ(calc_.Operate(1, '/', 0), 1e8);
  EXPECT_EQ(calc_.Operate(1, '%', 2), -1);
  EXPECT_EQ(calc_.Pop2(), -1);
  EXPECT_EQ(calc_.Gettop2(), 0);
}

// The cases share one handle and the last one succeeds after several failures, so an error raised
// by one text must not carry over to the next. Unlike the calculator, this path accepts 2*-3 and
// spaces, and refuses a division by zero.
TEST(MuParserPath, ConsultsTheErrorState) {
  muParserHandle_t handle = mupCreate(muBASETYPE_FLOAT);
  struct Case {
    std::u16string text;
    bool ok;
    double value;
  };
  const std::vector<Case> cases = {
      {u"1+2*3", true, 7},
      {u"2*-3", true, -6},
      {u"(1+2", false, 0},
      {u"1+", false, 0},
      {u"1.2.3", false, 0},
      {u"unknown+1", false, 0},
      {u"1/0", false, 0},        // infinite
      {u"sqrt(-1)", false, 0},   // NaN
      {u"1 + 2", true, 3},
  };
  for (const Case& c : cases) {
    double result = 0;
    int32_t r = vexoParserExpression(handle, c.text.c_str(), result);
    EXPECT_EQ(r == 1, c.ok) << std::string(c.text.begin(), c.text.end());
    if (c.ok) {
      EXPECT_EQ(result, c.value);
    } else {
      EXPECT_TRUE(vexo::is_invalid_value(result));
    }
  }
  double result = 42;
  EXPECT_EQ(vexoParserExpression(handle, u"", result), 0);
  EXPECT_EQ(vexoParserExpression(nullptr, u"1", result), 0);
  EXPECT_EQ(result, 42);
  mupRelease(handle);
}

// Under a locale whose decimal point is "," numbers are still read and written with ".".
TEST(Locale, NumbersIgnoreTheDecimalComma) {
  vexo::testing::TempDir dir;
  // Compiles the locale into a temporary directory, where LOCPATH makes glibc look for it, so it
  // needn't be installed. The exit code isn't examined; a missing locale shows up at setlocale().
  vexo::testing::run({"/usr/bin/localedef", "-i", "de_DE", "-f", "UTF-8", dir.file("de_DE.UTF-8")});
  setenv("LOCPATH", dir.path().c_str(), 1);
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE locale could be built";
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  // Proves that the comma is in force; otherwise the checks below would pass without testing
  // anything.
  ASSERT_STREQ(probe, "1,5");

  vexoMathExpressionParser calc;
  ASSERT_EQ(calc.Init(), 1);
  ParserSimple parser;
  muParserHandle_t mu = mupCreate(muBASETYPE_FLOAT);
  double a = 0, b = 0, c = 0;
  EXPECT_EQ(vexoParserExpressionSimple(&calc, u"1.5+1", a), 1);
  EXPECT_EQ(muParserSimple(&parser, u"1.5E1+.5", b), 1);
  EXPECT_EQ(vexoParserExpression(mu, u"1.5*2", c), 1);
  EXPECT_EQ(a, 2.5);
  EXPECT_EQ(b, 15.5);
  EXPECT_EQ(c, 3);
  mupRelease(mu);
  WCHAR text[32];
  EXPECT_EQ(std::u16string(vexoFormatString3(text, 32, 12.5)), u"12.50");
  // The locale belongs to the whole process, so it is put back for tests that run afterwards.
  std::setlocale(LC_ALL, "C");
}

// --- Random expressions of the grammar every evaluator shares, against Python ----------------
//
// Numbers, "+", "-", "*", "/", parentheses, and a sign only before a number at the start of
// the text or right after "(". About a fifth of the texts are damaged (a parenthesis or a
// number dropped, numbers side by side, a number with two points, an operator doubled), so
// both sides must fail on them. Python evaluates each text with its own parser and float
// arithmetic, with the division rule of each evaluator.

class Generator {
 public:
  // A seed repeats its texts within one build, but the standard fixes neither the algorithm of
  // uniform_int_distribution nor the order in which number() evaluates the operands of "+", so
  // another toolchain may produce other texts.
  explicit Generator(uint32_t seed) : rng_(seed) {}

  // Draws again until a text fits. An empty one, left when damage() drops the only token, must be
  // refused because the Python script skips blank lines and later results would be paired with the
  // wrong texts.
  std::string expression() {
    for (;;) {
      std::vector<std::string> tokens;
      sum(tokens, 0);
      if (pick(5) == 0) damage(tokens);
      std::string text;
      for (const std::string& t : tokens) text += t;
      // "op" followed by a sign is Python's unary minus but no expression of this grammar;
      // the evaluators take at most 498 characters.
      if (!signAfterOperator(text) && !text.empty() && text.size() <= 200) return text;
    }
  }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  // Case 0 yields a plain "0" about once in 24 numbers, which gives the division rules zero
  // divisors to differ on. Case 4 adds no leading zeros: 5 becomes ".5", not ".005". Case 6 gives
  // 7 to 11 digits.
  std::string number() {
    switch (pick(8)) {
      case 0: return pick(3) == 0 ? "0" : "2";
      case 1: return std::to_string(1 + pick(9));
      case 2: return std::to_string(1 + pick(999));
      case 3: return std::to_string(1 + pick(99)) + "." + std::to_string(pick(100));
      case 4: return "." + std::to_string(pick(1000));
      case 5: return std::to_string(1 + pick(50)) + ".";
      case 6: return std::to_string(1 + pick(99999)) + std::to_string(100000 + pick(900000));
      default: return "0." + std::to_string(pick(10)) + std::to_string(1 + pick(9));
    }
  }

  // At depth 3 only numbers are produced, which bounds the recursion through sum(). A parenthesis
  // returns before the sign is considered, so "-(1+2)" doesn't arise here.
  void factor(std::vector<std::string>& out, int depth, bool mayBeSigned) {
    if (depth < 3 && pick(4) == 0) {
      out.push_back("(");
      sum(out, depth + 1);
      out.push_back(")");
      return;
    }
    if (mayBeSigned && pick(4) == 0) out.push_back(pick(3) == 0 ? "+" : "-");
    out.push_back(number());
  }

  void product(std::vector<std::string>& out, int depth, bool first) {
    factor(out, depth, first);
    for (int n = pick(3); n > 0; --n) {
      out.push_back(pick(2) ? "*" : "/");
      factor(out, depth, false);
    }
  }

  // Only the first product may begin with a sign, as it stands at the start of the text or right
  // after "(". The other products follow an operator.
  void sum(std::vector<std::string>& out, int depth) {
    product(out, depth, true);
    for (int n = pick(4); n > 0; --n) {
      out.push_back(pick(2) ? "+" : "-");
      product(out, depth, false);
    }
  }

  // The result isn't always invalid: dropping the "+" of "1+2" leaves "12". Python's verdict
  // decides what is expected. `tokens` must not be empty, which sum() ensures by producing at
  // least one number.
  void damage(std::vector<std::string>& tokens) {
    size_t at = static_cast<size_t>(pick(static_cast<int>(tokens.size())));
    switch (pick(5)) {
      // Dropping a number between two "*" leaves "**", Python's power operator. The script's
      // number type defines neither that nor "//", so Python reports a failure there as well.
      case 0:  // drop a token (a parenthesis, a number or an operator)
        tokens.erase(tokens.begin() + static_cast<ptrdiff_t>(at));
        break;
      case 1:  // a number right before "(" or right after ")"
        for (size_t i = 0; i < tokens.size(); ++i) {
          if (tokens[i] == "(") {
            tokens.insert(tokens.begin() + static_cast<ptrdiff_t>(i), number());
            return;
          }
          if (tokens[i] == ")") {
            tokens.insert(tokens.begin() + static_cast<ptrdiff_t>(i) + 1, number());
            return;
          }
        }
        tokens.push_back("(" + number() + ")");
        break;
      case 2:
        tokens.insert(tokens.begin() + static_cast<ptrdiff_t>(at), "1.2.3");
        break;
      case 3:  // "*" or "/" after "(" or another "+" / "-"
        tokens.insert(tokens.begin() + static_cast<ptrdiff_t>(at), pick(2) ? "+*" : "(/");
        break;
      default:
        tokens.push_back(pick(2) ? "-" : "(");
        break;
    }
  }

  // Starts at index 1 since a leading sign is allowed; "2+-3" gives true, "2+(-3)" false.
  static bool signAfterOperator(const std::string& text) {
    for (size_t i = 1; i < text.size(); ++i) {
      if ((text[i] == '+' || text[i] == '-') && std::string("+-*/").find(text[i - 1]) != std::string::npos) {
        return true;
      }
    }
    return false;
  }

  std::mt19937 rng_;
};

// For each line: the value under the calculator's division rule (a zero divisor becomes 1e-8),
// under the formula parser's (|divisor| < 1e-6 fails; it has no unary plus) and under IEEE
// division as muParser does it (a zero divisor gives an infinity or NaN, which fails only when
// it reaches the result). "fail" when Python raises or the value is not a finite number.
const char* kPythonScript = R"PY(
import math, re, sys

def kind(divide):
    class N:
        __slots__ = ("v",)
        def __init__(self, v): self.v = v
        def __add__(self, o): return N(self.v + o.v)
        def __sub__(self, o): return N(self.v - o.v)
        def __mul__(self, o): return N(self.v * o.v)
        def __truediv__(self, o): return N(divide(self.v, o.v))
        def __neg__(self): return N(-self.v)
        def __pos__(self): return N(self.v)
    return N

def calc_div(a, b): return a / (1e-8 if b == 0 else b)
def parser_div(a, b):
    if abs(b) < 1e-6: raise ZeroDivisionError
    return a / b
def ieee_div(a, b):
    if b != 0: return a / b
    if a == 0 or a != a: return math.nan
    return math.copysign(math.inf, a) * math.copysign(1.0, b)

kinds = [kind(calc_div), kind(parser_div), kind(ieee_div)]
number = re.compile(r"\d+\.?\d*|\.\d+")

def evaluate(text, N):
    try:
        code = number.sub(lambda m: "N(%r)" % float(m.group(0)), text)
        v = eval(code, {"__builtins__": {}, "N": N})
        if isinstance(v, N) and math.isfinite(v.v):
            return repr(v.v)
    except Exception:
        pass
    return "fail"

out = []
for line in sys.stdin.read().split("\n"):
    if not line:
        continue
    results = [evaluate(line, N) for N in kinds]
    if re.search(r"(^|\()\+", line):
        results[1] = "fail"
    out.append(" ".join(results))
print("\n".join(out))
)PY";

// from_chars ignores the locale, and Python's repr() writes enough digits to give back the same
// double, so nothing is lost on the way.
Outcome parsePython(const std::string& word) {
  if (word == "fail") return {false, 0};
  double v = 0;
  auto r = std::from_chars(word.data(), word.data() + word.size(), v);
  EXPECT_EQ(r.ec, std::errc()) << word;
  return {true, v};
}

// Two failures agree whatever values they carry. The tolerance is absolute up to magnitude 1 and
// relative above it: 1e-12 for 0.5, 2e-9 for 2000.
bool agree(const Outcome& ours, const Outcome& python) {
  if (ours.ok != python.ok) return false;
  if (!ours.ok) return true;
  double scale = std::max({1.0, std::fabs(ours.value), std::fabs(python.value)});
  return std::fabs(ours.value - python.value) <= 1e-12 * scale;
}

// Python's output is read back in the order of the input, three words per text. Each evaluator is
// a single object reused for all 10000 texts, so state left behind by a failing text could show up
// in a later one.
TEST(SharedGrammar, TenThousandExpressionsAgreeWithPython) {
  Generator generator(20240615);
  std::vector<std::string> texts;
  std::string input;
  for (int i = 0; i < 10000; ++i) {
    texts.push_back(generator.expression());
    input += texts.back() + "\n";
  }
  vexo::testing::RunResult py = vexo::testing::run_python(kPythonScript, {}, input);
  ASSERT_EQ(py.exit_code, 0);
  std::istringstream lines(py.out);

  vexoMathExpressionParser calc;
  ASSERT_EQ(calc.Init(), 1);
  ParserSimple parser;
  muParserHandle_t mu = mupCreate(muBASETYPE_FLOAT);
  int mismatches = 0;
  for (const std::string& text : texts) {
    std::string calcWord, parserWord, plainWord;
    ASSERT_TRUE(lines >> calcWord >> parserWord >> plainWord) << "Python gave too few lines";
    std::u16string w = calc_wide(text);
    Outcome ours[3];
    ours[0].ok = vexoParserExpressionSimple(&calc, w.c_str(), ours[0].value) == 1;
    ours[1].ok = muParserSimple(&parser, w.c_str(), ours[1].value) == 1;
    ours[2].ok = vexoParserExpression(mu, w.c_str(), ours[2].value) == 1;
    const char* names[3] = {"calculator", "formula parser", "muParser"};
    Outcome python[3] = {parsePython(calcWord), parsePython(parserWord), parsePython(plainWord)};
    for (int k = 0; k < 3; ++k) {
      // Counts each disagreement, while the messages stop after 20; the check after the loop
      // reports the total.
      if (!agree(ours[k], python[k]) && ++mismatches <= 20) {
        ADD_FAILURE() << names[k] << " on \"" << text << "\": ours " << (ours[k].ok ? "" : "fail ")
                      << ours[k].value << ", Python " << (python[k].ok ? "" : "fail ") << python[k].value;
      }
    }
  }
  mupRelease(mu);
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
