#pragma once

#include <array>
#include <functional>
#include <string>

// TMathParser evaluates one arithmetic formula with named variables supplied by its owner:
// + - * / ^ (right-associative), MOD, one unary minus, parentheses and the functions ABS,
// ATAN, COS, EXP, LN, ROUND, SIN, SQRT, SQR and TRUNC. It is a shift-reduce parser driven by
// a small state table over a fixed stack of 15 entries; arithmetic is done in long double.
//
// A syntax error stops the parse, moves Position() to the start of the offending token and
// calls OnParseError with its code. A math error (division by zero, a logarithm of a value
// that is not positive, a result that is not finite ...) lets the parse finish but flags the
// result. Either way ParseError() is true and ParseValue() is 0.
namespace ravelo {

class TMathParser {
 public:
  // Syntax error codes.
  static constexpr int kStackOverflow = 1;
  static constexpr int kExpectedExpression = 3;
  static constexpr int kExpectedOperator = 4;
  static constexpr int kExpectedOpeningParenthesis = 5;
  static constexpr int kExpectedOperatorOrClosingParenthesis = 6;
  static constexpr int kInvalidNumber = 7;

  // Asked for every name that is neither a function nor MOD, with the name as written.
  using TGetVarEvent = std::function<void(TMathParser& sender, const std::string& varName, double& value, bool& found)>;
  using TParseErrorEvent = std::function<void(TMathParser& sender, int parseError)>;

  std::string ParseString;
  TGetVarEvent OnGetVar;
  TParseErrorEvent OnParseError;

  void Parse();

  double ParseValue() const { return parseValue_; }
  bool ParseError() const { return parseError_; }
  // 1-based index into ParseString: after a syntax error, where the offending token starts.
  int Position() const { return position_; }

 private:
  enum class TokenKind { Plus, Minus, Times, Divide, Power, LParen, RParen, Number, Function, End, Bad, ErrorMark, Mod };
  struct Token {
    TokenKind kind = TokenKind::End;
    long double value = 0;
    std::string function;
    int length = 0;
  };
  struct StackEntry {
    int state = 0;
    long double value = 0;
    std::string function;
  };
  static constexpr int kStackSize = 15;

  void GetToken();
  void ScanNumber();
  void ScanName();
  bool Push(int state, long double value, const std::string& function = {});
  // Pops count entries and pushes the state that the nonterminal leads to from the entry
  // below them, with value.
  void Reduce(int count, char nonterminal, long double value);
  static int GotoState(char nonterminal, int below);
  // The action of an operand-expecting state; false when the parse is over.
  bool ShiftOperand(int state);
  void SyntaxError(int code);
  long double MathResult(long double value);
  long double Function(const std::string& name, long double x);
  long double Modulo(long double a, long double b);
  long double Raise(long double a, long double b);

  int position_ = 1;
  Token token_;
  int scanError_ = 0;
  int syntaxError_ = 0;
  bool mathError_ = false;
  bool accepted_ = false;
  std::array<StackEntry, kStackSize> stack_{};
  int depth_ = 0;
  double parseValue_ = 0;
  bool parseError_ = false;
};

}  // namespace ravelo
