#include "base/mathbase/formula_parser.h"

#include <charconv>
#include <cmath>
#include <exception>

#include "base/mathbase/expression_text.h"
#include "shared/market_records.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isIdentifierChar(char c) { return isLetter(c) || isDigit(c) || c == '_'; }

// Function names in the order they are compared.
constexpr const char* kFunctions[] = {"ABS",  "ATAN", "COS",   "EXP", "LN",   "ROUND", "SIN",
                                      "SQRT", "SQR",  "TRUNC", "NOT", "BOOL", "SGN"};

// Text to double without regard to the process locale, reading as much as forms a number
// (as strtod does: "2E+" reads as 2). Out of range gives infinity or 0.
double toDouble(const std::string& text) {
  double value = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  if (r.ec == std::errc::result_out_of_range) {
    size_t e = text.find('E');
    bool negativeExponent = e != std::string::npos && e + 1 < text.size() && text[e + 1] == '-';
    return negativeExponent ? 0.0 : HUGE_VAL;
  }
  return value;
}

// Any value that has no integer form in 32 bits.
bool outsideInt32(double x) { return !(x >= -2147483648.0 && x < 2147483648.0); }

}  // namespace

ParserSimple::ParserSimple() = default;

ParserSimple::~ParserSimple() = default;

void ParserSimple::SetExpr(const std::string& text) {
  ReInit();
  expression_ = text;
}

void ParserSimple::ReInit() {
  expression_.clear();
  for (TokenRec& r : stack_) r = TokenRec{};
  top_ = -1;
}

void ParserSimple::AddVar(double value, const std::string& name) { variables_[name] = value; }

bool ParserSimple::GetVar(const std::string& name, double& value) const {
  auto it = variables_.find(name);
  if (it == variables_.end()) return false;
  value = it->second;
  return true;
}

TokenTypes ParserSimple::NextToken() {
  const std::string& e = expression_;
  size_t pos = static_cast<size_t>(position_);
  while (pos < e.size() && (e[pos] == ' ' || e[pos] == '\t')) ++pos;
  position_ = static_cast<int32_t>(pos);
  tokenLength_ = 0;
  token_.name.clear();
  token_.value = 0;

  if (pos >= e.size()) return tokenKind_ = tkEnd;
  char c = e[pos];
  if (c == '!') return tokenKind_ = tkBang;

  size_t end = pos;
  if (isDigit(c) || c == '.') {
    bool point = false;
    size_t digits = 0;
    while (end < e.size() && (isDigit(e[end]) || (e[end] == '.' && !point))) {
      if (e[end] == '.') {
        point = true;
      } else {
        ++digits;
      }
      ++end;
    }
    if (digits == 0) return tokenKind_ = tkError;
    if (end < e.size() && e[end] == 'E') {
      if (end + 1 == e.size()) return tokenKind_ = tkError;
      ++end;
      if (end < e.size() && (e[end] == '+' || e[end] == '-')) ++end;
      for (int n = 0; n < 4 && end < e.size() && isDigit(e[end]); ++n) ++end;
    }
    std::string text = e.substr(pos, end - pos);
    if (text[0] == '.') text.insert(0, "0");
    token_.value = toDouble(text);
    tokenKind_ = tkNumber;
  } else if (isLetter(c)) {
    while (end < e.size() && isIdentifierChar(e[end])) ++end;
    std::string upper = e.substr(pos, end - pos);
    for (char& u : upper) {
      if (u >= 'a' && u <= 'z') u = static_cast<char>(u - 'a' + 'A');
    }
    double value;
    if (IsFunc(upper)) {
      token_.name = upper;
      tokenKind_ = tkFunction;
    } else if (upper == "MOD") {
      tokenKind_ = tkMod;
    } else if (IsVar(value)) {
      token_.value = value;
      tokenKind_ = tkNumber;
    } else {
      return tokenKind_ = tkError;
    }
  } else {
    static const char kOperators[] = "+-*/^()";
    const char* op = c == 0 ? nullptr : std::char_traits<char>::find(kOperators, 7, c);
    if (op == nullptr) return tokenKind_ = tkError;
    tokenKind_ = static_cast<TokenTypes>(op - kOperators);
    end = pos + 1;
  }
  tokenLength_ = static_cast<int32_t>(end - pos);
  position_ = static_cast<int32_t>(end);
  return tokenKind_;
}

bool ParserSimple::IsFunc(const std::string& name) {
  for (const char* f : kFunctions) {
    if (name == f) return true;
  }
  return false;
}

bool ParserSimple::IsVar(double& value) {
  size_t pos = static_cast<size_t>(position_);
  size_t end = pos;
  while (end < expression_.size() && isIdentifierChar(expression_[end])) ++end;
  return GetVar(expression_.substr(pos, end - pos), value);
}

void ParserSimple::Shift(uint16_t state) {
  token_.state = state;
  Push(token_);
  NextToken();
}

void ParserSimple::Reduce(uint16_t rule) {
  TokenRec work;
  TokenRec left, op, right, close;
  double value = 0;
  switch (rule) {
    case 1:
    case 2:
    case 4:
    case 5:
    case 7:
    case 100:
      Pop(right);
      Pop(op);
      Pop(left);
      value = 0;
      if (rule == 1) {
        value = left.value + right.value;
      } else if (rule == 2) {
        value = left.value - right.value;
      } else if (rule == 4) {
        value = left.value * right.value;
      } else if (rule == 5) {
        if (std::fabs(right.value) < 1e-6) {
          mathError_ = true;
        } else {
          value = left.value / right.value;
        }
      } else if (rule == 7) {
        // pow semantics: a negative base needs an integral exponent, 0 a non-negative one.
        double base = left.value;
        double exponent = right.value;
        if ((base < 0 && std::trunc(exponent) != exponent) || (base == 0 && exponent < 0)) {
          mathError_ = true;
        } else {
          value = std::pow(base, exponent);
          // Finite operands whose power overflows: no number, as for EXP.
          if (std::isinf(value) && std::isfinite(base) && std::isfinite(exponent)) mathError_ = true;
        }
      } else if (std::fabs(right.value) < 1e-6 || outsideInt32(left.value) ||
                 outsideInt32(right.value) || Round(right.value) == 0) {
        mathError_ = true;
      } else {
        // Integer remainder with the sign of the left operand; 64 bits so INT32_MIN % -1 is 0.
        value = static_cast<double>(static_cast<int64_t>(Round(left.value)) %
                                    static_cast<int64_t>(Round(right.value)));
      }
      break;
    case 9:
      Pop(right);
      Pop(op);
      value = -right.value;
      break;
    case 3:
    case 6:
    case 8:
    case 10:
    case 12:
    case 15:
      Pop(right);
      value = right.value;
      break;
    case 14:
      Pop(close);
      Pop(right);
      Pop(op);
      value = right.value;
      break;
    case 16:
      Pop(close);
      Pop(right);
      Pop(op);
      Pop(left);
      applyFunction(left.name, right.value, value);
      break;
    default:
      // Rules 11 and 13 reduce nothing.
      return;
  }
  if (std::isnan(value)) mathError_ = true;
  work.value = value;
  work.state = GotoState(rule);
  Push(work);
}

void ParserSimple::applyFunction(const std::string& name, double x, double& value) {
  auto range = [&](double limit) {
    if (x < -limit || x > limit) {
      mathError_ = true;
      return false;
    }
    return true;
  };
  value = 0;
  if (name == "ABS") {
    value = std::fabs(x);
  } else if (name == "ATAN") {
    value = std::atan(x);
  } else if (name == "COS") {
    if (range(9e18)) value = std::cos(x);
  } else if (name == "EXP") {
    if (range(11356)) {
      value = std::exp(x);
      if (std::isinf(value)) mathError_ = true;
    }
  } else if (name == "LN") {
    if (x <= 0) {
      mathError_ = true;
    } else {
      value = std::log(x);
    }
  } else if (name == "ROUND") {
    if (range(1e9)) value = Round(x);
  } else if (name == "SIN") {
    if (range(9e18)) value = std::sin(x);
  } else if (name == "SQRT") {
    if (x < 0) {
      mathError_ = true;
    } else {
      value = std::sqrt(x);
    }
  } else if (name == "SQR") {
    if (range(1e246)) value = std::sqrt(x);
  } else if (name == "TRUNC") {
    if (range(1e9)) value = std::trunc(x);
  } else if (name == "NOT") {
    value = (x > -0.001 && x < 0.001) ? 1 : 0;
  } else if (name == "BOOL") {
    value = (x > -0.001 && x < 0.001) ? 0 : 1;
  } else if (name == "SGN") {
    value = x > 0 ? 1 : 0;
  } else {
    mathError_ = true;
  }
}

uint16_t ParserSimple::GotoState(uint16_t rule) {
  uint16_t s = top_ >= 0 ? stack_[static_cast<size_t>(top_)].state : 0;
  auto in = [s](std::initializer_list<uint16_t> states) {
    for (uint16_t t : states) {
      if (s == t) return true;
    }
    return false;
  };
  if (rule >= 1 && rule <= 3) {
    if (s == 0) return 1;
    if (s == 9) return 19;
    if (s == 20) return 28;
  } else if (rule >= 4 && rule <= 6) {
    if (in({0, 9, 20})) return 2;
    if (s == 12) return 21;
    if (s == 13) return 22;
  } else if (rule == 7 || rule == 8 || rule == 100) {
    if (in({0, 9, 12, 13, 20})) return 3;
    if (s == 14) return 23;
    if (s == 15) return 24;
    if (s == 16) return 25;
    if (s == 40) return 80;
  } else if (rule == 9 || rule == 10) {
    if (in({0, 9, 12, 13, 14, 15, 16, 20, 40})) return 4;
  } else if (rule == 11 || rule == 12) {
    if (in({0, 9, 12, 13, 14, 15, 16, 20, 40})) return 6;
    if (s == 5) return 17;
  } else if (rule >= 13 && rule <= 16) {
    if (in({0, 5, 9, 12, 13, 14, 15, 16, 20, 40})) return 8;
  }
  return 0;
}

void ParserSimple::Push(const TokenRec& record) {
  if (top_ + 1 >= kStackSize) {
    errorCode_ = kStackFull;
    return;
  }
  stack_[static_cast<size_t>(++top_)] = record;
}

void ParserSimple::Pop(TokenRec& record) {
  if (top_ < 0) return;
  record = stack_[static_cast<size_t>(top_--)];
}

int32_t ParserSimple::Round(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 2147483647.0) return INT32_MAX;
  if (x <= -2147483648.0) return INT32_MIN;
  double t = std::trunc(x);
  double r;
  if (x > 0) {
    r = (t + 1) - x < x - t ? t + 1 : t;
  } else {
    r = t - x < x - (t - 1) ? t : t - 1;
  }
  return static_cast<int32_t>(r);
}

double ParserSimple::Eval() {
  position_ = 0;
  top_ = -1;
  errorCode_ = 0;
  mathError_ = false;
  failed_ = false;
  Push(TokenRec{});
  NextToken();

  bool stop = false;
  while (!stop && errorCode_ == 0) {
    uint16_t state = stack_[static_cast<size_t>(top_)].state;
    switch (state) {
      case 0: case 9: case 12: case 13: case 14: case 15: case 16: case 20: case 40:
        if (tokenKind_ == tkNumber) {
          Shift(10);
        } else if (tokenKind_ == tkFunction) {
          Shift(11);
        } else if (tokenKind_ == tkMinus) {
          Shift(5);
        } else if (tokenKind_ == tkOpenParen) {
          Shift(9);
        } else if (tokenKind_ == tkBang) {
          mathError_ = true;
          stop = true;
        } else {
          errorCode_ = kOperandExpected;
        }
        break;
      case 1:
        if (tokenKind_ == tkEnd) {
          stop = true;
        } else if (tokenKind_ == tkPlus) {
          Shift(12);
        } else if (tokenKind_ == tkMinus) {
          Shift(13);
        } else {
          errorCode_ = kOperatorExpected;
        }
        break;
      case 2:
        if (tokenKind_ == tkTimes) {
          Shift(14);
        } else if (tokenKind_ == tkDivide) {
          Shift(15);
        } else {
          Reduce(3);
        }
        break;
      case 3:
        if (tokenKind_ == tkMod) {
          Shift(40);
        } else {
          Reduce(6);
        }
        break;
      case 4:
        if (tokenKind_ == tkPower) {
          Shift(16);
        } else {
          Reduce(8);
        }
        break;
      case 5:
        if (tokenKind_ == tkNumber) {
          Shift(10);
        } else if (tokenKind_ == tkFunction) {
          Shift(11);
        } else if (tokenKind_ == tkOpenParen) {
          Shift(9);
        } else {
          errorCode_ = kOperandExpected;
        }
        break;
      case 6: Reduce(10); break;
      case 8: Reduce(12); break;
      case 10: Reduce(15); break;
      case 11:
        if (tokenKind_ == tkOpenParen) {
          Shift(20);
        } else {
          errorCode_ = kOpenParenExpected;
        }
        break;
      case 17: Reduce(9); break;
      case 19:
      case 28:
        if (tokenKind_ == tkPlus) {
          Shift(12);
        } else if (tokenKind_ == tkMinus) {
          Shift(13);
        } else if (tokenKind_ == tkCloseParen) {
          Shift(state == 19 ? 27 : 29);
        } else {
          errorCode_ = kCloseParenExpected;
        }
        break;
      case 21:
      case 22:
        if (tokenKind_ == tkTimes) {
          Shift(14);
        } else if (tokenKind_ == tkDivide) {
          Shift(15);
        } else {
          Reduce(state == 21 ? 1 : 2);
        }
        break;
      case 23: Reduce(4); break;
      case 24: Reduce(5); break;
      case 25: Reduce(7); break;
      case 27: Reduce(14); break;
      case 29: Reduce(16); break;
      case 80: Reduce(100); break;
      default:
        // States 7 and 26 (rules 11 and 13) are never reached.
        errorCode_ = kOperatorExpected;
        break;
    }
    if (errorCode_ != 0 && errorCode_ != kStackFull) position_ -= tokenLength_;
  }

  double value = errorCode_ == 0 && top_ >= 0 ? stack_[static_cast<size_t>(top_)].value : 0;
  if (errorCode_ != 0 || mathError_ || !std::isfinite(value)) {
    failed_ = true;
    result_ = 0;
    return -1;
  }
  result_ = value;
  return value;
}

int32_t muParserSimple(ParserSimple* parser, const WCHAR* text, double& result) {
  if (parser == nullptr || text == nullptr || text[0] == 0) return 0;
  try {
    std::string ansi;
    if (vexo::mathbase::expressionToAnsi(text, ansi)) {
      parser->SetExpr(ansi);
      double value = parser->Eval();
      if (!parser->Failed()) {
        result = value;
        return 1;
      }
    }
  } catch (const std::exception&) {
    // Memory refused on the way: reported as a failed evaluation below.
  }
  result = vexo::kInvalidValue;
  return 0;
}
