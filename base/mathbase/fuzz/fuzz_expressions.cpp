// Feeds arbitrary text to the three expression evaluators: the calculator, the formula parser
// (with a variable) and the muParser path. The first byte chooses how the rest is taken.
#include <muParserDLL.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/mathbase/calculator.h"
#include "base/mathbase/formula_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::u16string wide;
  for (size_t i = 1; i + 1 < size; i += 2) wide += static_cast<char16_t>(data[i] | data[i + 1] << 8);
  double result = 0;
  switch (data[0] % 4) {
    case 0: {
      static vexoMathExpressionParser calc;
      static bool ready = calc.Init() == 1;
      if (ready && calc.SetExprssion(text.c_str()) == 1) calc.Calculator(result);
      break;
    }
    case 1: {
      static ParserSimple parser;
      parser.AddVar(2.5, "x");
      parser.SetExpr(text);
      parser.Eval();
      break;
    }
    case 2: {
      static muParserHandle_t handle = mupCreate(muBASETYPE_FLOAT);
      vexoParserExpression(handle, wide.c_str(), result);
      break;
    }
    default: {
      static vexoMathExpressionParser calc;
      static bool ready = calc.Init() == 1;
      static ParserSimple parser;
      if (ready) vexoParserExpressionSimple(&calc, wide.c_str(), result);
      muParserSimple(&parser, wide.c_str(), result);
      break;
    }
  }
  return 0;
}
