// The formula parser: a table-driven shift-reduce parser that evaluates while it parses.
// Beyond the four operators and parentheses it knows "^" (power, right-associative), MOD
// (integer remainder), unary minus, numbers with an exponent ("1.5E2"), named variables and
// thirteen functions.
//
// Grammar (rule numbers as Reduce and GotoState use them):
//   1 sum -> sum "+" product        4 product -> product "*" factor   7 factor -> signed "^" factor
//   2 sum -> sum "-" product        5 product -> product "/" factor   8 factor -> signed
//   3 sum -> product                6 product -> factor             100 factor -> factor MOD factor
//   9 signed -> "-" operand        12 operand -> primary             14 primary -> "(" sum ")"
//  10 signed -> operand            15 primary -> number              16 primary -> function "(" sum ")"
// (rules 11 and 13 reduce nothing). Unary minus binds tighter than "^", so -2^2 is (-2)^2; MOD
// binds tighter than "*" and "/" and is taken only after a factor that begins a product.
//
// Functions (names without case): ABS, ATAN, COS, EXP, LN, ROUND, SIN, SQRT, SQR (also the
// square root), TRUNC, NOT (1 when |x| < 0.001), BOOL (0 when |x| < 0.001), SGN (1 when x > 0,
// else 0). Variable names are case-sensitive.
//
// Math errors (the parse goes on, the evaluation fails): division by |x| < 1e-6; a MOD divisor
// that rounds to 0 or an operand outside the 32-bit integers; a power whose value is not real
// (a negative base with a fractional exponent, 0 with a negative one) or overflows; a function
// outside its range (EXP also when it overflows); any operation whose value is NaN; and a final
// value that is not finite. Powers follow pow: 0^2 is 0 and (-2)^2 is 4.
//
// One object evaluates one expression at a time; it is not thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "platform/types.h"
#include "shared/export.h"

// Kinds of token.
enum TokenTypes : int32_t {
  tkPlus = 0,
  tkMinus = 1,
  tkTimes = 2,
  tkDivide = 3,
  tkPower = 4,
  tkOpenParen = 5,
  tkCloseParen = 6,
  tkNumber = 7,    // a literal or a variable's value
  tkFunction = 8,  // name holds the upper-cased function name
  tkEnd = 9,
  tkError = 10,
  tkBang = 11,     // "!": stops the evaluation as a math error
  tkMod = 12,
};

// A token, or a record of the parse stack (state = the parser state, value = the value of the
// symbol it stands for).
struct TokenRec {
  uint16_t state = 0;
  double value = 0;
  std::string name;
};

class VEXO_EXPORT ParserSimple {
 public:
  static constexpr int kStackSize = 100;

  // Error codes.
  static constexpr int32_t kStackFull = 1;
  static constexpr int32_t kOperandExpected = 3;
  static constexpr int32_t kOperatorExpected = 4;     // operator or end of text
  static constexpr int32_t kOpenParenExpected = 5;    // after a function name
  static constexpr int32_t kCloseParenExpected = 6;   // ")" or operator

  ParserSimple();
  virtual ~ParserSimple();
  ParserSimple(const ParserSimple&) = delete;
  ParserSimple& operator=(const ParserSimple&) = delete;

  // ReInit, then takes the text to evaluate.
  void SetExpr(const std::string& text);
  // Empties the expression and clears the parse stack.
  void ReInit();
  // Sets a variable (adds it or replaces its value).
  void AddVar(double value, const std::string& name);
  // True with its value when the variable exists.
  bool GetVar(const std::string& name, double& value) const;

  // Parses and evaluates the expression. Returns the value (also kept as Result()); on failure
  // sets Failed(), Result() becomes 0 and -1 is returned. ErrorCode() then tells a syntax error
  // (non-zero) from a math error (0 with MathError()).
  double Eval();

  bool Failed() const { return failed_; }
  double Result() const { return result_; }
  int32_t ErrorCode() const { return errorCode_; }
  bool MathError() const { return mathError_; }
  // Index of the next character; after a syntax error, the start of the offending token.
  int32_t Position() const { return position_; }

  // The steps of the parse.
  // Reads the token at the position into the current token; returns and keeps its kind.
  TokenTypes NextToken();
  // True when `name` (upper-case) is one of the thirteen function names.
  bool IsFunc(const std::string& name);
  // Reads the identifier at the position; true with its value when it names a variable.
  bool IsVar(double& value);
  // Pushes the current token with `state`, then reads the next token.
  void Shift(uint16_t state);
  // Pops the symbols of `rule`, computes the value and pushes it with GotoState(rule).
  void Reduce(uint16_t rule);
  // The state after reducing `rule`, from the state left on top of the stack (0 when none).
  uint16_t GotoState(uint16_t rule);
  // Push refuses a record when the stack holds kStackSize (error code kStackFull).
  void Push(const TokenRec& record);
  // Copies the top record out and lowers the top; nothing on an empty stack.
  void Pop(TokenRec& record);
  // The nearer integer, halves going to the lower one (2.5 -> 2, -2.5 -> -3). Values outside
  // the int32 range saturate and NaN gives 0; callers check the range first.
  int32_t Round(double x);

 protected:
  // Set-up hooks a derived parser may override; the evaluation does not call them.
  virtual void InitCharSets() {}
  virtual void InitConst() {}
  virtual void InitFun() {}
  virtual void InitOprt() {}

 private:
  void applyFunction(const std::string& name, double x, double& value);

  std::string expression_;
  TokenRec token_;             // the token last read
  bool mathError_ = false;
  std::array<TokenRec, kStackSize> stack_;
  int32_t top_ = -1;           // index of the top record, -1 when empty
  int32_t errorCode_ = 0;
  int32_t tokenLength_ = 0;    // characters of the current token (0 for an error token)
  TokenTypes tokenKind_ = tkEnd;
  std::map<std::string, double> variables_;
  int32_t position_ = 0;       // index of the next character of the expression
  bool failed_ = false;
  double result_ = 0;
};

// Evaluates `text` with `parser` (converted to the ANSI code page first, at most 498
// characters). 1 with the value in `result`; 0 with `result` set to the invalid value when the
// evaluation failed; 0 without touching `result` when the parser is null or the text null or
// empty.
VEXO_EXPORT int32_t muParserSimple(ParserSimple* parser, const WCHAR* text, double& result);
