/*
 * Exercises ParserSimple, first with hand-picked formulas and then with random ones checked
 * against Python. The fixed tests run text, expected outcome and value through one reused parser,
 * so a failed formula must not spoil the next. The random test builds syntax trees, writes each
 * one both as formula text and as a Python expression, and evaluates the Python side in a single
 * run. Formulas and Python's answers are matched purely by position, so the two lists must stay in
 * step. The random draws come from one seeded generator, which the tree builder and the text
 * writer share.
 */
#include "base/mathbase/formula_parser.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "shared/market_records.h"
#include "testing/support.h"

namespace {

// The value counts only when ok is true; rows that must fail carry 0 there as a filler.
struct Case {
  std::string text;
  bool ok;
  double value;
};

void expectCases(ParserSimple& parser, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    parser.SetExpr(c.text);
    double v = parser.Eval();
    EXPECT_EQ(!parser.Failed(), c.ok) << c.text << " gave " << v;
    if (c.ok && !parser.Failed()) {
      // Allows a few units in the last place, because the expected value may have been rounded
      // differently. Result() must then repeat exactly what Eval() returned.
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
      EXPECT_EQ(parser.Result(), v);
    }
    if (parser.Failed()) {
      // On failure Eval() returns -1 but Result() reads 0. Since -1 is also a proper answer ("-7
      // MOD 3"), only Failed() tells the two apart.
      EXPECT_EQ(v, -1) << c.text;
      EXPECT_EQ(parser.Result(), 0) << c.text;
    }
  }
}

// The rows pin precedence and grouping. "2^3^2" groups from the right, 2^9 = 512, while "8/4/2"
// groups from the left. MOD is accepted only after the first factor of a product: "7 MOD 3*2" is
// (7 MOD 3)*2 = 2, but "2*7 MOD 3" is refused. In "7.6 MOD 2.5" both sides are rounded first, and
// the half in 2.5 goes down to 2.
TEST(FormulaParser, Operators) {
  ParserSimple parser;
  expectCases(parser, {
      {"1+2*3", true, 7},
      {" 1 +  2 ", true, 3},
      {"8/4/2", true, 1},
      {"2-3-4", true, -5},
      {"2*-3", true, -6},
      {"2--3", true, 5},
      {"-(1+2)", true, -3},
      {"--2", false, 0},  // a second unary minus
      {"2^3^2", true, 512},
      {"(2^3)^2", true, 64},
      {"2^-1", true, 0.5},
      {"-2^2", true, 4},     // unary minus binds tighter: (-2)^2
      {"(-2)^3", true, -8},
      {"0^2", true, 0},
      {"0^0", true, 1},
      {"2^0.5", true, std::sqrt(2.0)},
      {"(-8)^(1/3)", false, 0},  // not real
      {"0^-1", false, 0},
      {"10^400", false, 0},      // overflows
      {"1/0", false, 0},
      {"1/0.0000001", false, 0},
      {"1/0.000001", true, 1e6},
      {"7 MOD 3", true, 1},
      {"-7 MOD 3", true, -1},
      {"7 mod -2", true, 1},  // the sign of the left operand
      {"7.6 MOD 2.5", true, 0},  // 8 MOD 2
      {"7 MOD 3*2", true, 2},
      {"2*7 MOD 3", false, 0},
      {"7 MOD 0.3", false, 0},   // the divisor rounds to 0
      {"3E9 MOD 2", false, 0},   // no 32-bit integer
      {"-2147483648 MOD -1", true, 0},
      {"!", false, 0},
      {"1+!", false, 0},
  });
}

// A sign after E with no digits behind it counts as exponent zero, so "2E+" is 2, yet a bare "2E"
// fails. Too small a number quietly becomes 0 ("1E-400+1" is 1), whereas too large a one fails.
TEST(FormulaParser, Numbers) {
  ParserSimple parser;
  expectCases(parser, {
      {"1.5E2", true, 150},
      {"1.5e2", false, 0},  // a lower-case e starts an identifier
      {"2.5E-3", true, 0.0025},
      {"7E+1", true, 70},
      {".5", true, 0.5},
      {".5+1", true, 1.5},
      {"3.", true, 3},
      {".", false, 0},
      {"2E+", true, 2},
      {"2E", false, 0},
      {"1.2.3", false, 0},
      {"1E12345", false, 0},  // four exponent digits at most: 1E1234 then 5
      {"1E-400+1", true, 1},
      {"1E400", false, 0},
  });
}

// Function names match in any case, unlike variable names. NOT and BOOL treat values close to zero
// as zero, so 0.0005 counts as false. EXP(709) still fits a double, about 8.2e307, and EXP(710)
// does not.
TEST(FormulaParser, Functions) {
  ParserSimple parser;
  expectCases(parser, {
      {"sqrt(16)", true, 4},
      {"Sqrt(16)", true, 4},
      {"SQRT(16)", true, 4},
      {"SQR(16)", true, 4},
      {"SQRT(-4)", false, 0},
      {"SQR(-4)", false, 0},  // NaN
      {"SQRT2", false, 0},
      {"SQRT 4", false, 0},
      {"LN(0)", false, 0},
      {"LN(EXP(2))", true, 2},
      {"EXP(709)", true, std::exp(709.0)},
      {"EXP(710)", false, 0},
      {"EXP(20000)", false, 0},
      {"ROUND(2.5)", true, 2},
      {"ROUND(2.6)", true, 3},
      {"ROUND(-2.5)", true, -3},
      {"ROUND(-2.4)", true, -2},
      {"ROUND(2E9)", false, 0},
      {"TRUNC(-2.7)", true, -2},
      {"ABS(-3)", true, 3},
      {"ATAN(1)*4", true, std::atan(1.0) * 4},
      {"COS(0)+SIN(0)", true, 1},
      {"COS(1E19)", false, 0},
      {"NOT(0.0005)", true, 1},
      {"NOT(2)", true, 0},
      {"BOOL(0.0005)", true, 0},
      {"BOOL(-2)", true, 1},
      {"SGN(-3)", true, 0},
      {"SGN(2)", true, 1},
      {"NOT(SQR(-1))", false, 0},  // a NaN inside fails the whole evaluation
      {"abs(-2)^2", true, 4},
  });
}

TEST(FormulaParser, Variables) {
  ParserSimple parser;
  parser.AddVar(4, "x");
  parser.AddVar(2.5, "Vol_1");
  expectCases(parser, {
      {"x*2", true, 8},
      {"X*2", false, 0},
      {"x*Vol_1", true, 10},
      {"-x^2", true, 16},
      {"y", false, 0},
  });
  // Adding a name that exists replaces its value, so "x*2" goes from 8 to 10.
  parser.AddVar(5, "x");
  double v = 0;
  EXPECT_TRUE(parser.GetVar("x", v));
  EXPECT_EQ(v, 5);
  EXPECT_FALSE(parser.GetVar("X", v));
  expectCases(parser, {{"x*2", true, 10}});
}

TEST(FormulaParser, ErrorCodesAndPositions) {
  struct ErrorCase {
    std::string text;
    int32_t code;
    int32_t position;
  };
  // Positions are zero-based offsets into the text, and blanks are skipped before the error is
  // placed: in "SQRT 4" the missing parenthesis is reported at the 4, offset 5. A text that ends
  // too early reports its length, as "1+" does with 2.
  const std::vector<ErrorCase> cases = {
      {"1+", ParserSimple::kOperandExpected, 2},
      {"1+#", ParserSimple::kOperandExpected, 2},
      {"#", ParserSimple::kOperandExpected, 0},
      {"1 2", ParserSimple::kOperatorExpected, 2},
      {"2*7 MOD 3", ParserSimple::kOperatorExpected, 4},
      {"SQRT 4", ParserSimple::kOpenParenExpected, 5},
      {"(1+2", ParserSimple::kCloseParenExpected, 4},
      {"(1+2 3)", ParserSimple::kCloseParenExpected, 5},
      {"1/0", 0, 3},
  };
  ParserSimple parser;
  for (const ErrorCase& c : cases) {
    parser.SetExpr(c.text);
    parser.Eval();
    EXPECT_TRUE(parser.Failed()) << c.text;
    EXPECT_EQ(parser.ErrorCode(), c.code) << c.text;
    EXPECT_EQ(parser.Position(), c.position) << c.text;
    // A failure is either one of syntax, with a nonzero code, or one of arithmetic, with code 0
    // and MathError() set.
    EXPECT_EQ(parser.MathError(), c.code == 0) << c.text;
  }
}

TEST(FormulaParser, DeepNestingFillsTheStack) {
  ParserSimple parser;
  // The start record, 97 "(", the sum and the last ")" make 100 records.
  parser.SetExpr(std::string(97, '(') + "1" + std::string(97, ')'));
  EXPECT_EQ(parser.Eval(), 1);
  // One more pair of parentheses would need 101 records, one above the limit, and must end in an
  // error code.
  parser.SetExpr(std::string(98, '(') + "1" + std::string(98, ')'));
  parser.Eval();
  EXPECT_TRUE(parser.Failed());
  EXPECT_EQ(parser.ErrorCode(), ParserSimple::kStackFull);
}

// Halves go towards minus infinity, so 2.5 gives 2 and -2.5 gives -3. Values outside the 32-bit
// range are clamped to its ends, whereas the formula function ROUND fails on 2E9.
TEST(FormulaParser, RoundHalvesGoDown) {
  ParserSimple parser;
  const std::vector<std::pair<double, int32_t>> cases = {
      {2.5, 2}, {2.6, 3}, {-2.5, -3}, {-2.4, -2}, {0, 0}, {-0.5, -1}, {0.5, 0}, {1e12, INT32_MAX}, {-1e12, INT32_MIN},
  };
  for (auto [x, r] : cases) EXPECT_EQ(parser.Round(x), r) << x;
}

TEST(FormulaParser, ExportedEntry) {
  ParserSimple parser;
  double result = 42;
  EXPECT_EQ(muParserSimple(&parser, u"", result), 0);
  EXPECT_EQ(muParserSimple(nullptr, u"1", result), 0);
  EXPECT_EQ(muParserSimple(&parser, nullptr, result), 0);
  // The three refused calls above leave the caller's value alone. A formula that is tried and
  // fails does overwrite it, with the invalid value checked below.
  EXPECT_EQ(result, 42);
  EXPECT_EQ(muParserSimple(&parser, u"2^10", result), 1);
  EXPECT_EQ(result, 1024);
  EXPECT_EQ(muParserSimple(&parser, u"LN(0)", result), 0);
  EXPECT_TRUE(vexo::is_invalid_value(result));
  EXPECT_EQ(muParserSimple(&parser, u"\u4E07+1", result), 0);  // not in the ANSI grammar
  EXPECT_TRUE(vexo::is_invalid_value(result));
  std::u16string tooLong(499, u'1');
  EXPECT_EQ(muParserSimple(&parser, tooLong.c_str(), result), 0);
}

// --- Random formulas against Python ----------------------------------------------------------
//
// A random syntax tree is written twice: as a formula of this parser (with its own precedence,
// blanks, names in any case) and as a Python expression of helper calls that carry the same
// rules (the division limit, pow, MOD on rounded integers, function ranges). Python's eval of
// the second must agree with the parser on the first, or both fail.

struct Node {
  // The order matters: tree() reaches the six binary kinds by adding an offset to Add, and
  // python() uses the kind as an index into its name table.
  enum Kind { Num, Var, Neg, Add, Sub, Mul, Div, Pow, Mod, Func } kind;
  std::string text;  // number text, variable or function name
  // Neg and Func use only a, the binary kinds use both, and for Num and Var both stay null.
  std::unique_ptr<Node> a, b;
};

// tree() draws from this list with a fixed pick(3), and from the function names below with
// pick(13), so a longer list needs those numbers changed too.
const std::vector<std::pair<std::string, double>> kVariables = {{"x", 4}, {"Vol_1", 2.5}, {"y2", -1.5}};
const char* const kFunctionNames[] = {"ABS", "ATAN", "COS", "EXP", "LN", "ROUND", "SIN",
                                      "SQRT", "SQR", "TRUNC", "NOT", "BOOL", "SGN"};

class FormulaGenerator {
 public:
  explicit FormulaGenerator(uint32_t seed) : rng_(seed) {}

  std::unique_ptr<Node> tree(int depth) {
    auto n = std::make_unique<Node>();
    // From depth 4 on only numbers and variables are drawn, which ends the recursion. Above that,
    // 6 of the 12 draws give a binary node and 3 a function.
    int k = depth >= 4 ? pick(2) : pick(12);
    switch (k) {
      case 0:
        n->kind = Node::Num;
        n->text = number();
        break;
      case 1:
        n->kind = Node::Var;
        n->text = kVariables[static_cast<size_t>(pick(3))].first;
        break;
      case 2:
        n->kind = Node::Neg;
        n->a = tree(depth + 1);
        break;
      case 3: case 4: case 5: case 6: case 7: case 8:
        // For example k = 3 gives Add and k = 8 gives Mod.
        n->kind = static_cast<Node::Kind>(Node::Add + (k - 3));
        n->a = tree(depth + 1);
        n->b = tree(depth + 1);
        break;
      default:
        n->kind = Node::Func;
        n->text = kFunctionNames[pick(13)];
        n->a = tree(depth + 1);
        break;
    }
    return n;
  }

  // The parser's text.
  std::string sum(const Node& n) {
    // The left operand may be another sum, but the right one goes down a level and gets
    // parentheses if it is a sum. So a - (b - c) keeps its shape in the text.
    if (n.kind == Node::Add || n.kind == Node::Sub) {
      return sum(*n.a) + op(n.kind == Node::Add ? "+" : "-") + product(*n.b);
    }
    return product(n);
  }

  // The Python text.
  static std::string python(const Node& n) {
    static const char* const names[] = {"", "", "NEG", "ADD", "SUB", "MUL", "DIV", "POW", "MOD", ""};
    switch (n.kind) {
      case Node::Num: return "float('" + n.text + "')";
      case Node::Var:
        for (const auto& [name, value] : kVariables) {
          if (name == n.text) return "(" + std::to_string(value) + ")";
        }
        return "?";
      case Node::Neg: return std::string("NEG(") + python(*n.a) + ")";
      case Node::Func: return "F_" + n.text + "(" + python(*n.a) + ")";
      default: return std::string(names[n.kind]) + "(" + python(*n.a) + ", " + python(*n.b) + ")";
    }
  }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  // Exponents use the capital E, since the parser reads a lower-case e as the start of a name. No
  // sign is written in front; that is left to Neg nodes.
  std::string number() {
    switch (pick(7)) {
      case 0: return std::to_string(pick(10));
      case 1: return std::to_string(pick(30)) + "." + std::to_string(pick(10));
      case 2: return "." + std::to_string(1 + pick(99));
      case 3: return std::to_string(1 + pick(9)) + ".";
      case 4: return std::to_string(1 + pick(9)) + "." + std::to_string(pick(10)) + "E" + (pick(2) ? "-" : "+") + std::to_string(pick(4));
      case 5: return std::to_string(1 + pick(9)) + "E" + std::to_string(pick(3));
      default: return std::to_string(pick(1000));
    }
  }

  std::string op(const char* o) {
    switch (pick(3)) {
      case 0: return std::string(" ") + o + " ";
      default: return o;
    }
  }

  std::string product(const Node& n) {
    if (n.kind == Node::Mul || n.kind == Node::Div) {
      return product(*n.a) + op(n.kind == Node::Mul ? "*" : "/") + factor(*n.b);
    }
    return factor(n);
  }

  std::string factor(const Node& n) {
    // Mirrored against sum(): here the right side recurses and the left is parenthesised if it is
    // a power, because ^ groups from the right. A negated base needs no parentheses, as the minus
    // binds tighter.
    if (n.kind == Node::Pow) return signedText(*n.a) + op("^") + factor(*n.b);
    return signedText(n);
  }

  std::string signedText(const Node& n) {
    // Going on with primary() turns a double negation into "-(-x)"; the parser refuses "--x".
    if (n.kind == Node::Neg) return "-" + primary(*n.a);
    return primary(n);
  }

  std::string primary(const Node& n) {
    switch (n.kind) {
      case Node::Num:
      case Node::Var:
        return n.text;
      case Node::Func: {
        std::string name = n.text;
        if (pick(3) == 0) {
          for (char& c : name) c = static_cast<char>(c - 'A' + 'a');
        }
        return name + "(" + sum(*n.a) + ")";
      }
      case Node::Mod:
        // Inside parentheses MOD stands where it may: after the first factor of a product.
        return "(" + factor(*n.a) + " MOD " + factor(*n.b) + ")";
      default:
        // The levels above have already written each kind that has a level of its own, so the node
        // is caught there on the way down again. A new kind without a case in any of them would
        // recurse forever.
        return "(" + sum(n) + ")";
    }
  }

  std::mt19937 rng_;
};

// Reads one expression per line and prints one word for each: the value or "fail". Infinity may
// pass through the arithmetic helpers, where only NaN raises, but an infinite final value still
// prints "fail".
const char* kFormulaScript = R"PY(
import math, sys

class MathError(Exception):
    pass

def num(v):
    if v != v:
        raise MathError
    return v

def rnd(x):
    t = math.trunc(x)
    if x > 0:
        return float(t + 1 if (t + 1) - x < x - t else t)
    return float(t if t - x < x - (t - 1) else t - 1)

def out32(x):
    return not (-2147483648.0 <= x < 2147483648.0)

def in_range(x, limit):
    if x < -limit or x > limit:
        raise MathError
    return x

def NEG(a): return num(-a)
def ADD(a, b): return num(a + b)
def SUB(a, b): return num(a - b)
def MUL(a, b): return num(a * b)
def DIV(a, b):
    if abs(b) < 1e-6:
        raise MathError
    return num(a / b)
def POW(a, b):
    if (a < 0 and math.trunc(b) != b) or (a == 0 and b < 0):
        raise MathError
    return num(math.pow(a, b))
def MOD(a, b):
    if abs(b) < 1e-6 or out32(a) or out32(b) or rnd(b) == 0:
        raise MathError
    return math.fmod(rnd(a), rnd(b))

def F_ABS(x): return abs(x)
def F_ATAN(x): return math.atan(x)
def F_COS(x): return math.cos(in_range(x, 9e18))
def F_EXP(x): return math.exp(in_range(x, 11356))
def F_LN(x):
    if x <= 0:
        raise MathError
    return math.log(x)
def F_ROUND(x): return rnd(in_range(x, 1e9))
def F_SIN(x): return math.sin(in_range(x, 9e18))
def F_SQRT(x):
    if x < 0:
        raise MathError
    return math.sqrt(x)
def F_SQR(x):
    in_range(x, 1e246)
    if x < 0:
        raise MathError
    return math.sqrt(x)
def F_TRUNC(x): return float(math.trunc(in_range(x, 1e9)))
def F_NOT(x): return 1.0 if -0.001 < x < 0.001 else 0.0
def F_BOOL(x): return 0.0 if -0.001 < x < 0.001 else 1.0
def F_SGN(x): return 1.0 if x > 0 else 0.0

env = {k: v for k, v in globals().items() if k.isupper() or k.startswith("F_")}
env["__builtins__"] = {}
env["float"] = float
out = []
for line in sys.stdin.read().split("\n"):
    if not line:
        continue
    try:
        v = float(eval(line, env))
        out.append(repr(v) if math.isfinite(v) else "fail")
    except (MathError, ValueError, OverflowError, ZeroDivisionError):
        out.append("fail")
print("\n".join(out))
)PY";

TEST(FormulaParser, TenThousandFormulasAgreeWithPython) {
  FormulaGenerator generator(7771);
  std::vector<std::string> formulas;
  std::string input;
  while (formulas.size() < 10000) {
    std::unique_ptr<Node> tree = generator.tree(0);
    std::string formula = generator.sum(*tree);
    // Skipping before both appends keeps formulas and the Python input aligned line by line.
    if (formula.size() > 400) continue;
    formulas.push_back(formula);
    input += FormulaGenerator::python(*tree) + "\n";
  }
  vexo::testing::RunResult py = vexo::testing::run_python(kFormulaScript, {}, input);
  ASSERT_EQ(py.exit_code, 0);
  std::istringstream lines(py.out);

  ParserSimple parser;
  for (const auto& [name, value] : kVariables) parser.AddVar(value, name);
  int mismatches = 0;
  for (const std::string& formula : formulas) {
    std::string word;
    ASSERT_TRUE(lines >> word) << "Python gave too few lines";
    bool pythonOk = word != "fail";
    double expected = 0;
    // Python's repr gives enough digits to restore the exact double, so reading it back adds no
    // error.
    if (pythonOk) std::from_chars(word.data(), word.data() + word.size(), expected);
    parser.SetExpr(formula);
    double v = parser.Eval();
    bool ok = !parser.Failed();
    // The tolerance is relative for large values and absolute below 1: for a result near 1e6 the
    // two may differ by 1e-6, for one near 0 by 1e-12.
    double scale = std::max({1.0, std::fabs(v), std::fabs(expected)});
    bool agree = ok == pythonOk && (!ok || std::fabs(v - expected) <= 1e-12 * scale);
    // Every mismatch is counted, but only the first 20 are printed.
    if (!agree && ++mismatches <= 20) {
      ADD_FAILURE() << "\"" << formula << "\": ours " << (ok ? "" : "fail ") << v << " (error "
                    << parser.ErrorCode() << "), Python " << word;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
