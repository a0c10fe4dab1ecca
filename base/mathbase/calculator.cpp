#include "base/mathbase/calculator.h"

#include <muParserDLL.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "base/mathbase/expression_text.h"
#include "shared/market_records.h"

namespace {

constexpr int32_t kStackStep = 20;  // initial room and growth of both stacks, in entries

// Grows a stack by kStackStep entries; false (stack unchanged) when memory is refused.
template <typename T>
bool grow(T*& base, T*& top, int32_t& capacity) {
  ptrdiff_t used = top - base;
  void* bigger = std::realloc(base, sizeof(T) * static_cast<size_t>(capacity + kStackStep));
  if (bigger == nullptr) return false;
  base = static_cast<T*>(bigger);
  top = base + used;
  capacity += kStackStep;
  return true;
}

// A whole number text: an optional sign, digits with at most one point, at least one digit.
// Converted without regard to the process locale; false when the text is anything else.
bool parseNumber(const char* text, size_t length, double& value) {
  size_t i = 0;
  bool negative = false;
  if (length > 0 && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    i = 1;
  }
  size_t digits = 0;
  size_t points = 0;
  for (size_t k = i; k < length; ++k) {
    if (text[k] == '.') {
      ++points;
    } else if (text[k] >= '0' && text[k] <= '9') {
      ++digits;
    } else {
      return false;
    }
  }
  if (digits == 0 || points > 1) return false;
  double v = 0;
  auto r = std::from_chars(text + i, text + length, v, std::chars_format::fixed);
  if (r.ec != std::errc() || r.ptr != text + length) return false;
  value = negative ? -v : v;
  return true;
}

}  // namespace

vexoMathExpressionParser::vexoMathExpressionParser()
    : operators_{nullptr, nullptr, 0}, operands_{nullptr, nullptr, 0} {
  std::memset(expression_, 0, sizeof expression_);
}

vexoMathExpressionParser::~vexoMathExpressionParser() {
  std::free(operators_.base);
  std::free(operands_.base);
}

int32_t vexoMathExpressionParser::Init() {
  if (Initstack1() != 1) return -1;
  Push1('#');
  return Initstack2();
}

void vexoMathExpressionParser::ReInit() {
  std::memset(expression_, 0, sizeof expression_);
  operators_.top = operators_.base;
  operands_.top = operands_.base;
  Push1('#');
}

int32_t vexoMathExpressionParser::SetExprssion(const char* text) {
  ReInit();
  if (text == nullptr) return -1;
  size_t length = std::strlen(text);
  // "#" is the end marker: inside the text it would end the evaluation early.
  if (length > static_cast<size_t>(kMaxText) || std::memchr(text, '#', length) != nullptr) return -1;
  std::memcpy(expression_, text, length);
  expression_[length] = '#';
  expression_[length + 1] = 0;
  return 1;
}

int32_t vexoMathExpressionParser::Calculator(double& result) {
  size_t i = 0;
  for (;;) {
    char c = expression_[i];
    if (c == 0) return -1;  // no expression was set
    if (c == '#' && Gettop1() == '#') {
      // Exactly one operand must be left: "2(3)" or "-(1+2)" leave two and are no expression.
      if (operands_.top - operands_.base != 1) return -1;
      double value = Pop2();
      if (!std::isfinite(value)) return -1;
      result = value;
      return 1;
    }
    bool sign = (c == '+' || c == '-') && (i == 0 || expression_[i - 1] == '(');
    int32_t kind = sign ? 0 : In(c);
    if (kind == 1) {
      char op;
      switch (Precede(Gettop1(), c)) {
        case '<':
          if (Push1(c) != 1) return -1;
          ++i;
          break;
        case '=':
          Pop1(op);
          ++i;
          break;
        case '>': {
          if (operands_.top - operands_.base < 2) return -1;
          Pop1(op);
          double b = Pop2();
          double a = Pop2();
          if (Push2(Operate(a, op, b)) != 1) return -1;
          break;
        }
        default:
          return -1;
      }
    } else if (kind == 0) {
      char number[kMaxNumber + 1];
      size_t n = 0;
      number[n++] = c;
      ++i;
      while (In(expression_[i]) == 0) {
        if (n == static_cast<size_t>(kMaxNumber)) return -1;
        number[n++] = expression_[i++];
      }
      double value;
      if (!parseNumber(number, n, value) || Push2(value) != 1) return -1;
    } else {
      return -1;
    }
  }
}

char vexoMathExpressionParser::Precede(char top, char current) {
  static const char kColumns[] = "+-*/()#";
  static const char* const kTable[] = {
      // +-*/()#
      ">><<<>>",  // +
      ">><<<>>",  // -
      ">>>><>>",  // *
      ">>>><>>",  // /
      "<<<<<=n",  // (
      ">>>>n>>",  // )
      "<<<<<n=",  // #
  };
  const char* row = std::strchr(kColumns, top);
  const char* column = std::strchr(kColumns, current);
  if (top == 0 || current == 0 || row == nullptr || column == nullptr) return 'n';
  return kTable[row - kColumns][column - kColumns];
}

int32_t vexoMathExpressionParser::In(char c) {
  switch (c) {
    case '#': case '(': case ')': case '*': case '+': case '-': case '/':
      return 1;
    case '.': case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9':
      return 0;
    default:
      return -1;
  }
}

double vexoMathExpressionParser::Operate(double a, char op, double b) {
  switch (op) {
    case '*': return a * b;
    case '+': return a + b;
    case '-': return a - b;
    case '/': return a / (b == 0 ? 1e-8 : b);
    default: return -1;
  }
}

int32_t vexoMathExpressionParser::Initstack1() {
  void* p = std::malloc(sizeof(char) * kStackStep);
  if (p == nullptr) return -1;
  std::free(operators_.base);
  operators_.base = operators_.top = static_cast<char*>(p);
  operators_.capacity = kStackStep;
  return 1;
}

int32_t vexoMathExpressionParser::Initstack2() {
  void* p = std::malloc(sizeof(double) * kStackStep);
  if (p == nullptr) return -1;
  std::free(operands_.base);
  operands_.base = operands_.top = static_cast<double*>(p);
  operands_.capacity = kStackStep;
  return 1;
}

int32_t vexoMathExpressionParser::Push1(char c) {
  if (operators_.top - operators_.base >= operators_.capacity &&
      !grow(operators_.base, operators_.top, operators_.capacity)) {
    return -1;
  }
  *operators_.top++ = c;
  return 1;
}

int32_t vexoMathExpressionParser::Push2(double v) {
  if (operands_.top - operands_.base >= operands_.capacity &&
      !grow(operands_.base, operands_.top, operands_.capacity)) {
    return -1;
  }
  *operands_.top++ = v;
  return 1;
}

int32_t vexoMathExpressionParser::Pop1(char& c) {
  if (operators_.top == operators_.base) return -1;
  c = *--operators_.top;
  return 1;
}

double vexoMathExpressionParser::Pop2() {
  if (operands_.top == operands_.base) return -1;
  return *--operands_.top;
}

char vexoMathExpressionParser::Gettop1() {
  return operators_.top == operators_.base ? '#' : operators_.top[-1];
}

double vexoMathExpressionParser::Gettop2() {
  return operands_.top == operands_.base ? 0 : operands_.top[-1];
}

int32_t vexoParserExpressionSimple(vexoMathExpressionParser* calculator, const WCHAR* text,
                                   double& result) {
  if (calculator == nullptr || text == nullptr || text[0] == 0) return 0;
  try {
    std::string ansi;
    double value;
    if (vexo::mathbase::expressionToAnsi(text, ansi) && calculator->SetExprssion(ansi.c_str()) == 1 &&
        calculator->Calculator(value) == 1) {
      result = value;
      return 1;
    }
  } catch (const std::exception&) {
    // Memory refused on the way: reported as a failed evaluation below.
  }
  result = vexo::kInvalidValue;
  return 0;
}

int32_t vexoParserExpression(void* handle, const WCHAR* text, double& result) {
  if (handle == nullptr || text == nullptr || text[0] == 0) return 0;
  try {
    std::string ansi;
    if (vexo::mathbase::expressionToAnsi(text, ansi)) {
      mupErrorReset(handle);
      mupSetExpr(handle, ansi.c_str());
      if (!mupError(handle)) {
        double value = mupEval(handle);
        if (!mupError(handle) && std::isfinite(value)) {
          result = value;
          return 1;
        }
      }
    }
  } catch (const std::exception&) {
    // Memory refused on the way: reported as a failed evaluation below.
  }
  result = vexo::kInvalidValue;
  return 0;
}
