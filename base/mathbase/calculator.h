// The arithmetic expression calculator: a two-stack operator-precedence evaluator of short texts
// made of numbers, "+", "-", "*", "/" and parentheses, used to evaluate the custom-code formulas
// after their variables have been replaced by values. Also the muParser path over the same
// contract.
//
// Both evaluators report an unusable text with the invalid value (eight bytes 0xF4), the error
// result of every evaluator of the system.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "shared/export.h"

// Operator stack: single characters, base..top (one past the last entry), room for `capacity`.
struct Sqstack1 {
  char* base;
  char* top;
  int32_t capacity;  // entries
};

// Operand stack of doubles, laid out as Sqstack1.
struct Sqstack2 {
  double* base;
  double* top;
  int32_t capacity;  // entries
};

// Evaluates one expression at a time; one object is reused for every evaluation of a formula
// (SetExprssion clears it without reallocating). Not thread-safe: one thread uses an object.
//
// Characters of an expression: operators "+", "-", "*", "/", "(", ")"; operands made of
// "0"-"9" and "."; nothing else, not even a blank. A "+" or "-" at the start of the text or
// right after "(" is the sign of the number written right after it; a number is digits with at
// most one point ("1.2.3" and a sign alone fail), at most kMaxNumber characters with its sign.
// An expression is valid only when it reduces to exactly one operand: "2(3)" and "-(1+2)" fail.
// Division by an exact zero divides by 1e-8 instead. A result that is not a finite number fails.
class VEXO_EXPORT vexoMathExpressionParser {
 public:
  // Longest text SetExprssion takes: the buffer also holds the end marker "#" and a zero.
  static constexpr int kMaxText = 498;
  // Longest number: the number buffer holds 50 characters with its zero.
  static constexpr int kMaxNumber = 49;

  // Zeroes the expression only; Init must be called before use.
  vexoMathExpressionParser();
  ~vexoMathExpressionParser();
  vexoMathExpressionParser(const vexoMathExpressionParser&) = delete;
  vexoMathExpressionParser& operator=(const vexoMathExpressionParser&) = delete;

  // Allocates both stacks (20 entries each) and pushes "#" on the operator stack.
  // 1 on success, -1 when memory is refused.
  int32_t Init();
  // Clears the expression and both stacks, then pushes "#".
  void ReInit();
  // ReInit, then takes `text` followed by the end marker "#". Returns 1, or -1 (and an empty
  // expression, which Calculator refuses) for a null text or one longer than kMaxText.
  int32_t SetExprssion(const char* text);
  // Evaluates the expression: 1 with `result` set, -1 on failure with `result` untouched.
  int32_t Calculator(double& result);

  // "<", "=", ">" or "n" (no valid relation) for the operator on top of the stack and the
  // current character.
  char Precede(char top, char current);
  // 1 for an operator character ("#", "(", ")", "*", "+", "-", "/"), 0 for an operand character
  // ("." and "0"-"9"), -1 for anything else.
  int32_t In(char c);
  // a*b, a+b, a-b, a/b (a divisor equal to 0 becomes 1e-8); any other op gives -1.
  double Operate(double a, char op, double b);

  // Stack primitives. Initstack*: allocate 20 entries, 1 or -1 when memory is refused. Push*:
  // 1, or -1 when growth (by 20 entries) is refused; the stack then keeps its contents.
  int32_t Initstack1();
  int32_t Initstack2();
  int32_t Push1(char c);
  int32_t Push2(double v);
  // Pops the top operator into c: 1, or -1 on an empty stack.
  int32_t Pop1(char& c);
  // The popped value, or -1 on an empty stack.
  double Pop2();
  // Top operator ("#" when empty) and top value (0 when empty).
  char Gettop1();
  double Gettop2();

 private:
  Sqstack1 operators_;
  Sqstack2 operands_;
  char expression_[500];
};

// Evaluates `text` with `calculator` (converted to the ANSI code page first). 1 with the value
// in `result`; 0 with `result` set to the invalid value when the text is no valid expression;
// 0 without touching `result` when the calculator is null or the text null or empty.
VEXO_EXPORT int32_t vexoParserExpressionSimple(vexoMathExpressionParser* calculator,
                                               const WCHAR* text, double& result);

// The same contract over muParser: `handle` is a muParser handle (muParserHandle_t from
// mupCreate with the floating-point base type). The text goes to mupSetExpr and the value comes
// from mupEval; muParser's own error state and a result that is not a finite number give 0 and
// the invalid value. A null handle or an empty text gives 0 without touching `result`.
VEXO_EXPORT int32_t vexoParserExpression(void* handle, const WCHAR* text, double& result);
