/*
 * Feeds formulas to TMathParser and compares value, error flag, report code and position. Evaluate
 * runs one formula on a fresh parser and gathers what the handlers and getters gave into an
 * Outcome. Failures come in two kinds: a syntax error calls OnParseError once and has a position,
 * while a math error just sets the error flag. Both leave the value at 0.
 */
#include "imaging/MathParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ravelo {
namespace {

struct Outcome {
  double value = 0;
  bool error = false;
  int syntaxCode = 0;  // what OnParseError received; 0 when it was not called
  int position = 0;
  // Counted apart from syntaxCode, which keeps the last code and could not show a second report.
  int errorCalls = 0;
  std::vector<std::string> askedNames;
};

// Parses with a handler that knows only "A" = 5.
Outcome Evaluate(const std::string& formula) {
  Outcome out;
  // Declared after out, so the parser and its handlers, which hold a reference to out, are
  // destroyed first.
  TMathParser parser;
  parser.OnGetVar = [&out](TMathParser&, const std::string& name, double& value, bool& found) {
    // Recorded before the lookup, so names that are not found are listed too.
    out.askedNames.push_back(name);
    // The comparison minds case: "a" is unknown, which the error tests rely on.
    found = name == "A";
    if (found) value = 5;
  };
  parser.OnParseError = [&out](TMathParser&, int code) {
    out.syntaxCode = code;
    ++out.errorCalls;
  };
  // The handlers and the formula must be in place before Parse; the getters are read after it.
  parser.ParseString = formula;
  parser.Parse();
  out.value = parser.ParseValue();
  out.error = parser.ParseError();
  out.position = parser.Position();
  return out;
}

TEST(TMathParser, ComputesValidFormulas) {
  // Values that pin down grouping: 2^3^2 is 2^(3^2) = 512, not 64; 10-4-3 is (10-4)-3 = 3, not 9;
  // 7 MOD 3 * 2 is (7 MOD 3)*2 = 2, where 7 MOD 6 would give 1. ROUND takes halves to the even
  // neighbour, so 2.5 gives 2 and 3.5 gives 4.
  const struct {
    const char* formula;
    double value;
  } cases[] = {
      {"2+3*4", 14},        {"2^3^2", 512},          {"7 MOD 3 * 2", 2},         {"-7 MOD 3", -1},
      {"7 mod 3 mod 2", 1}, {"sqrt(16)", 4},          {".5*4", 2},                {"1e2", 100},
      {"1E+2", 100},        {"12.5e-1", 1.25},        {"A+1", 6},                 {"2--3", 5},
      {"-(2+3)*2", -10},    {"2^-1", 0.5},            {"10-4-3", 3},              {"12/4/3", 1},
      {"ROUND(2.5)", 2},    {"ROUND(3.5)", 4},        {"TRUNC(-2.7)", -2},        {"SQR(3)", 9},
      {"ABS(-3)+ATAN(0)+COS(0)+SIN(0)+EXP(0)+LN(1)", 5},
      // Intermediate values are long double: literals beyond the double range still work.
      {"1e4000/1e3999", 10},
      {"((((((((((((1))))))))))))", 1},  // 12 nested pairs fill the 15-entry stack
  };
  for (const auto& c : cases) {
    const Outcome out = Evaluate(c.formula);
    EXPECT_FALSE(out.error) << c.formula;
    EXPECT_DOUBLE_EQ(out.value, c.value) << c.formula;
    EXPECT_EQ(out.errorCalls, 0) << c.formula;
  }
}

TEST(TMathParser, ReportsSyntaxErrorsWithCodeAndPosition) {
  // Positions count from 1 and may lie one past the end, as 4 for "2 +". A bad number is reported
  // at its exponent letter: "2+1e+" gives 4. With 13 pairs the openings take 1 to 13 and the digit
  // 14, so the overflow shows at 15, the first closing parenthesis.
  const struct {
    const char* formula;
    int code;
    int position;
  } cases[] = {
      {"", TMathParser::kExpectedExpression, 1},
      {"2*7 MOD 3", TMathParser::kExpectedOperator, 5},  // MOD only in a term's first factor
      {"(((((((((((((1)))))))))))))", TMathParser::kStackOverflow, 15},  // 13 pairs
      {"--2", TMathParser::kExpectedExpression, 2},
      {"+2", TMathParser::kExpectedExpression, 1},
      {"2 +", TMathParser::kExpectedExpression, 4},
      {"2 3", TMathParser::kExpectedOperator, 3},
      {"3 # 4", TMathParser::kExpectedOperator, 3},
      {"1.2.3", TMathParser::kExpectedOperator, 4},
      {"SIN 3", TMathParser::kExpectedOpeningParenthesis, 5},
      {"(2 3)", TMathParser::kExpectedOperatorOrClosingParenthesis, 4},
      {"2*(3", TMathParser::kExpectedOperatorOrClosingParenthesis, 5},
      {"ABS(2", TMathParser::kExpectedOperatorOrClosingParenthesis, 6},
      {"1e", TMathParser::kInvalidNumber, 2},
      {"2+1e+", TMathParser::kInvalidNumber, 4},
      {".", TMathParser::kExpectedExpression, 1},
      {"B+1", TMathParser::kExpectedExpression, 2},  // an unknown name is reported after it
      {"SQRT2", TMathParser::kExpectedExpression, 6},
      {"a+1", TMathParser::kExpectedExpression, 2},
  };
  for (const auto& c : cases) {
    const Outcome out = Evaluate(c.formula);
    EXPECT_TRUE(out.error) << c.formula;
    EXPECT_EQ(out.value, 0) << c.formula;
    EXPECT_EQ(out.syntaxCode, c.code) << c.formula;
    EXPECT_EQ(out.errorCalls, 1) << c.formula;
    EXPECT_EQ(out.position, c.position) << c.formula;
  }
}

TEST(TMathParser, MathErrorsFlagTheResultWithoutASyntaxReport) {
  // "-2^2" fails because the minus belongs to the base, making it negative. ROUND(2e9) fails
  // although 2000000000 still fits a signed 32-bit integer, so the accepted range is narrower than
  // that.
  const char* cases[] = {
      "1/0", "LN(0)", "-2^2", "SQRT(-1)", "7 MOD 0.4", "1e30 MOD 7", "ROUND(2e9)", "TRUNC(-1e10)", "EXP(11357)",
      "COS(1e19)", "SQR(1e2467)",
      "1e4000*1e4000",  // overflows even long double
      "1e400",          // finite inside, beyond a double at the end
      "!", "2+!", "1e5000",
  };
  for (const char* formula : cases) {
    const Outcome out = Evaluate(formula);
    EXPECT_TRUE(out.error) << formula;
    EXPECT_EQ(out.value, 0) << formula;
    EXPECT_EQ(out.errorCalls, 0) << formula;
  }
}

TEST(TMathParser, AsksForNamesAsWrittenAndKnowsFunctionsInAnyCase) {
  EXPECT_EQ(Evaluate("a+1").askedNames, std::vector<std::string>{"a"});
  // Function names are not asked for, and mod_1 is taken as one name, not as the operator MOD. A
  // is found and mod_1 is not, but both were asked for.
  EXPECT_EQ(Evaluate("Sqrt(A)*sqr(2) + mod_1").askedNames, (std::vector<std::string>{"A", "mod_1"}));
  EXPECT_DOUBLE_EQ(Evaluate("Sqrt(4)*sqr(2)").value, 8);
}

TEST(TMathParser, AParserCanBeUsedAgain) {
  TMathParser parser;
  // No handlers are set: these formulas have no names, and a division by zero makes no syntax
  // report. The second Parse has to clear the error flag left by the first.
  parser.ParseString = "1/0";
  parser.Parse();
  EXPECT_TRUE(parser.ParseError());
  parser.ParseString = "6*7";
  parser.Parse();
  EXPECT_FALSE(parser.ParseError());
  EXPECT_EQ(parser.ParseValue(), 42);
}

}  // namespace
}  // namespace ravelo
