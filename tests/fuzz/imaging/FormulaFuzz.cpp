// Any text as a formula: parsing ends with a value or with an error, never with a value that
// is not finite, and a syntax error points inside the text (or just past it).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "imaging/MathParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ravelo::TMathParser parser;
  int syntaxErrors = 0;
  parser.OnGetVar = [](ravelo::TMathParser&, const std::string& name, double& value, bool& found) {
    found = name == "A";
    value = 7;
  };
  parser.OnParseError = [&syntaxErrors](ravelo::TMathParser&, int) { ++syntaxErrors; };
  parser.ParseString.assign(reinterpret_cast<const char*>(data), size);
  parser.Parse();
  if (!std::isfinite(parser.ParseValue())) std::abort();
  if (parser.ParseError() && parser.ParseValue() != 0) std::abort();
  if (syntaxErrors > 1) std::abort();
  if (syntaxErrors && (parser.Position() < 1 || parser.Position() > static_cast<int>(size) + 1)) std::abort();
  return 0;
}
