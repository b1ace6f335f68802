/*
 * Evaluates an arithmetic formula held in ParseString with a shift-reduce automaton that computes
 * values while it parses. Parse looks at the state on top of the stack and at one token read ahead
 * by GetToken: it either pushes the token and fetches the next, or reduces the top entries to one
 * value. Numbers, functions and variables come from ScanNumber and ScanName, with OnGetVar
 * supplying the variables. A syntax error stops the parse and is passed to OnParseError; a math
 * error sets a flag and mostly continues with 0. Either one leaves parseError_ set and parseValue_
 * 0.
 */
#include "imaging/MathParser.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string_view>

#include "foundation/StringList.h"

namespace ravelo {
namespace {

// States of the automaton. Each one stands for what has been read so far:
//   0 start                 1 E               2 T               3 M
//   4 P (reduce M)          5 S               6 F (reduce S)    7 number
//   8 "("                   9 function        10 "-" (unary)    11 E "+"
//   12 E "-"                13 T "*"          14 T "/"          15 M MOD
//   16 S "^"                17 "(" E          18 function "("   19 "-" F
//   20 E "+" T              21 E "-" T        22 T "*" P        23 T "/" P
//   24 M MOD P              25 S "^" P        26 "(" E ")"      27 function "(" E
//   28 function "(" E ")"
// with the grammar E -> E + T | E - T | T; T -> T * P | T / P | M; M -> M MOD P | P;
// P -> S ^ P | S; S -> - F | F; F -> number | ( E ) | function ( E ).
bool ExpectsOperand(int state) {
  // These are the states just after the start, an operator or an opening parenthesis. State 9 is
  // left out because a function name must be followed by a parenthesis, not a value.
  switch (state) {
    case 0: case 8: case 10: case 11: case 12: case 13: case 14: case 15: case 16: case 18: return true;
    default: return false;
  }
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A name added here also needs its own branch in Function, whose last line squares the argument
// for whatever name is left.
constexpr const char* kFunctions[] = {"ABS", "ATAN", "COS", "EXP", "LN", "ROUND", "SIN", "SQRT", "SQR", "TRUNC"};

// Limits of the functions' arguments, past which a result is a math error.
constexpr long double kExpLimit = 11356;
constexpr long double kTrigLimit = 9e18L;
constexpr long double kRoundLimit = 1e9L;
// Its square, 1e4932, still fits the 80-bit extended format, which ends near 1.19e4932. MathResult
// catches the overflow where long double is narrower.
constexpr long double kSqrLimit = 1e2466L;
// MOD works on 64-bit integers.
constexpr long double kModLimit = 9223372036854775807.0L;

}  // namespace

// In 2+3*4 the 2 is reduced to E, "+" is pushed, and the 3 becomes a T in state 20. Since "*"
// follows, that state shifts instead of adding; the 4 becomes a P in state 22, which reduces to T
// with 12. At the end of the text state 20 computes 2 + 12 = 14, and state 1 accepts it.
void TMathParser::Parse() {
  position_ = 1;
  depth_ = 0;
  scanError_ = 0;
  syntaxError_ = 0;
  mathError_ = false;
  accepted_ = false;
  // State 0 stays at the bottom of the stack, so GotoState always finds an entry below the reduced
  // ones.
  Push(0, 0);
  GetToken();
  while (!accepted_ && syntaxError_ == 0) {
    // Set by ScanNumber while reading ahead. It is tested before the token is used, because a
    // failed scan leaves no usable token.
    if (scanError_) {
      SyntaxError(scanError_);
      break;
    }
    const StackEntry top = stack_[depth_ - 1];
    const TokenKind kind = token_.kind;
    if (ExpectsOperand(top.state)) {
      // False means the parse is over, through an error or through "!". A stack overflow returns
      // true, and the loop's own condition then ends it.
      if (!ShiftOperand(top.state)) break;
      continue;
    }
    switch (top.state) {
      case 1:
        if (kind == TokenKind::Plus) {
          if (Push(11, 0)) GetToken();
        } else if (kind == TokenKind::Minus) {
          if (Push(12, 0)) GetToken();
        } else if (kind == TokenKind::End) {
          accepted_ = true;
        } else {
          SyntaxError(kExpectedOperator);
        }
        break;
      case 2: case 20: case 21:
        if (kind == TokenKind::Times) {
          if (Push(13, 0)) GetToken();
        } else if (kind == TokenKind::Divide) {
          if (Push(14, 0)) GetToken();
        } else if (top.state == 2) {
          // With no sum waiting below, the T becomes an E unchanged; states 20 and 21 first
          // combine it with the E three places down, past the sign.
          Reduce(1, 'E', top.value);
        } else {
          const long double left = stack_[depth_ - 3].value;
          Reduce(3, 'E', MathResult(top.state == 20 ? left + top.value : left - top.value));
        }
        break;
      case 3:
        if (kind == TokenKind::Mod) {
          if (Push(15, 0)) GetToken();
        } else {
          Reduce(1, 'T', top.value);
        }
        break;
      case 4: Reduce(1, 'M', top.value); break;
      case 5:
        // The right side of "^" is itself a P, so powers group from the right: 2^3^2 is 2^9, not
        // 8^2.
        if (kind == TokenKind::Power) {
          if (Push(16, 0)) GetToken();
        } else {
          Reduce(1, 'P', top.value);
        }
        break;
      case 6: Reduce(1, 'S', top.value); break;
      case 7: Reduce(1, 'F', top.value); break;
      case 9:
        if (kind == TokenKind::LParen) {
          if (Push(18, 0)) GetToken();
        } else {
          SyntaxError(kExpectedOpeningParenthesis);
        }
        break;
      case 17: case 27:
        if (kind == TokenKind::RParen) {
          if (Push(top.state == 17 ? 26 : 28, 0)) GetToken();
        } else if (kind == TokenKind::Plus) {
          if (Push(11, 0)) GetToken();
        } else if (kind == TokenKind::Minus) {
          if (Push(12, 0)) GetToken();
        } else {
          SyntaxError(kExpectedOperatorOrClosingParenthesis);
        }
        break;
      // The sign is applied before any power, so -2^2 raises -2 and ends as a math error in Raise.
      case 19: Reduce(2, 'S', -top.value); break;
      case 22: Reduce(3, 'T', MathResult(stack_[depth_ - 3].value * top.value)); break;
      case 23: {
        const long double left = stack_[depth_ - 3].value;
        if (top.value == 0) {
          // The parse goes on with 0, so a syntax error further along is still found.
          mathError_ = true;
          Reduce(3, 'T', 0);
        } else {
          Reduce(3, 'T', MathResult(left / top.value));
        }
        break;
      }
      case 24: Reduce(3, 'M', Modulo(stack_[depth_ - 3].value, top.value)); break;
      case 25: Reduce(3, 'P', Raise(stack_[depth_ - 3].value, top.value)); break;
      case 26: Reduce(3, 'F', stack_[depth_ - 2].value); break;
      case 28: {
        // The top four entries are the function, "(", the argument and ")", which puts the name
        // four places down and the argument two.
        const std::string name = stack_[depth_ - 4].function;
        Reduce(4, 'F', Function(name, stack_[depth_ - 2].value));
        break;
      }
    }
  }
  long double result = depth_ > 0 ? stack_[depth_ - 1].value : 0;
  // The sum is done in long double, whose range may be wider than double's: 1e300*1e300 can be
  // finite there and still not fit the result.
  if (syntaxError_ == 0 && !mathError_ && !std::isfinite(static_cast<double>(result))) mathError_ = true;
  parseError_ = syntaxError_ != 0 || mathError_;
  parseValue_ = parseError_ ? 0 : static_cast<double>(result);
}

// Pushes the token that begins a value. Unary minus is accepted after an operator too, so 2*-3
// gives -6, while --3 is a syntax error and -(-3) is not.
bool TMathParser::ShiftOperand(int state) {
  switch (token_.kind) {
    case TokenKind::Number:
      if (Push(7, token_.value)) GetToken();
      return true;
    case TokenKind::LParen:
      if (Push(8, 0)) GetToken();
      return true;
    case TokenKind::Function:
      if (Push(9, 0, token_.function)) GetToken();
      return true;
    case TokenKind::Minus:
      // One unary minus only: after it a primary must follow.
      if (state == 10) break;
      if (Push(10, 0)) GetToken();
      return true;
    case TokenKind::ErrorMark:
      // "!" ends the parse at once as a math error, and the text after it is not read.
      mathError_ = true;
      accepted_ = true;
      return false;
    default:
      break;
  }
  SyntaxError(kExpectedExpression);
  return false;
}

// On a full stack the caller must not fetch another token: SyntaxError steps back by the length of
// the current one, to point at what did not fit.
bool TMathParser::Push(int state, long double value, const std::string& function) {
  if (depth_ >= kStackSize) {
    SyntaxError(kStackOverflow);
    return false;
  }
  stack_[depth_++] = StackEntry{state, value, function};
  return true;
}

// Replaces the top count entries by one for the nonterminal. The value is worked out by the caller
// before the entries are dropped, which is why callers can still index them from depth_.
void TMathParser::Reduce(int count, char nonterminal, long double value) {
  depth_ -= count;
  // The reduced entries free at least one place, so this push always fits.
  Push(GotoState(nonterminal, stack_[depth_ - 1].state), value);
}

// Gives the state that follows a reduction, from the state it uncovers. An E goes to 1 at the
// start, to 17 inside plain parentheses and to 27 inside those of a function.
int TMathParser::GotoState(char nonterminal, int below) {
  switch (nonterminal) {
    case 'E': return below == 0 ? 1 : below == 8 ? 17 : 27;
    case 'T': return below == 11 ? 20 : below == 12 ? 21 : 2;
    case 'M': return 3;
    case 'P':
      switch (below) {
        case 13: return 22;
        case 14: return 23;
        case 15: return 24;
        case 16: return 25;
        default: return 4;
      }
    case 'S': return 5;
    default: return below == 10 ? 19 : 6;  // 'F'
  }
}

void TMathParser::SyntaxError(int code) {
  syntaxError_ = code;
  // position_ counts from 1 and stands after the token, so this moves it back to the token's
  // start: for 2+*3 it goes from 4 to 3. A bad token has length 0 and leaves it alone. The handler
  // is called afterwards and sees the corrected position.
  position_ -= token_.length;
  if (OnParseError) OnParseError(*this, code);
}

long double TMathParser::MathResult(long double value) {
  if (std::isfinite(value)) return value;
  mathError_ = true;
  return 0;
}

long double TMathParser::Modulo(long double a, long double b) {
  // Both sides are rounded to whole numbers first, so 7.6 MOD 3 is 8 MOD 3 = 2. The remainder
  // takes the sign of the left side: -7 MOD 3 is -1.
  const long double ra = std::nearbyint(a), rb = std::nearbyint(b);
  // Written as a negated test so that a NaN fails it too and never reaches the integer conversion.
  if (!(std::fabs(ra) <= kModLimit && std::fabs(rb) <= kModLimit) || rb == 0) {
    mathError_ = true;
    return 0;
  }
  const auto ia = static_cast<long long>(ra), ib = static_cast<long long>(rb);
  // The one quotient that overflows has remainder 0.
  if (ib == -1) return 0;
  return static_cast<long double>(ia % ib);
}

long double TMathParser::Raise(long double a, long double b) {
  // The power is computed as exp(b * ln a), which needs a base above 0. Zero and negative bases
  // are math errors even with a whole exponent, as in (-2)^2.
  if (!(a > 0)) {
    mathError_ = true;
    return 0;
  }
  const long double exponent = b * std::log(a);
  if (!(std::fabs(exponent) <= kExpLimit)) {
    mathError_ = true;
    return 0;
  }
  return MathResult(std::exp(exponent));
}

// Expects the name in capitals, as ScanName stores it. An argument outside a function's range sets
// the math error and gives 0.
long double TMathParser::Function(const std::string& name, long double x) {
  auto fail = [this] {
    mathError_ = true;
    return 0.0L;
  };
  if (name == "ABS") return std::fabs(x);
  if (name == "ATAN") return std::atan(x);
  if (name == "COS" || name == "SIN") {
    if (!(std::fabs(x) <= kTrigLimit)) return fail();
    return name == "COS" ? std::cos(x) : std::sin(x);
  }
  if (name == "EXP") return std::fabs(x) <= kExpLimit ? MathResult(std::exp(x)) : fail();
  if (name == "LN") return x > 0 ? std::log(x) : fail();
  if (name == "ROUND") return std::fabs(x) <= kRoundLimit ? std::nearbyint(x) : fail();
  if (name == "TRUNC") return std::fabs(x) <= kRoundLimit ? std::trunc(x) : fail();
  if (name == "SQRT") return x >= 0 ? std::sqrt(x) : fail();
  return std::fabs(x) <= kSqrLimit ? MathResult(x * x) : fail();  // SQR
}

// Reads the next token and moves position_ past it. Only spaces are skipped; a tab is a bad
// character. At the end of the text the token keeps its defaults, which Parse takes as the end.
void TMathParser::GetToken() {
  const std::string& text = ParseString;
  const int length = static_cast<int>(text.size());
  while (position_ <= length && text[position_ - 1] == ' ') ++position_;
  token_ = Token{};
  if (position_ > length) return;
  const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[position_ - 1])));
  if (c == '!') {
    token_.kind = TokenKind::ErrorMark;
  } else if (IsDigit(c) || c == '.') {
    ScanNumber();
    return;
  } else if (IsLetter(c)) {
    ScanName();
    return;
  } else {
    switch (c) {
      case '+': token_.kind = TokenKind::Plus; break;
      case '-': token_.kind = TokenKind::Minus; break;
      case '*': token_.kind = TokenKind::Times; break;
      case '/': token_.kind = TokenKind::Divide; break;
      case '^': token_.kind = TokenKind::Power; break;
      case '(': token_.kind = TokenKind::LParen; break;
      case ')': token_.kind = TokenKind::RParen; break;
      default:
        // The position stays at the character.
        token_.kind = TokenKind::Bad;
        return;
    }
  }
  token_.length = 1;
  ++position_;
}

void TMathParser::ScanNumber() {
  const std::string& text = ParseString;
  const int length = static_cast<int>(text.size());
  const int start = position_;
  int p = start;
  bool point = false;
  while (p <= length && (IsDigit(text[p - 1]) || (text[p - 1] == '.' && !point))) {
    if (text[p - 1] == '.') point = true;
    ++p;
  }
  // Takes an optional sign and at most four digits. A fifth digit begins a new number, which Parse
  // then rejects for want of an operator.
  if (p <= length && (text[p - 1] == 'E' || text[p - 1] == 'e')) {
    ++p;
    if (p <= length && (text[p - 1] == '+' || text[p - 1] == '-')) ++p;
    for (int digits = 0; digits < 4 && p <= length && IsDigit(text[p - 1]); ++digits) ++p;
  }
  const std::string_view number(text.data() + start - 1, static_cast<std::size_t>(p - start));
  if (number == ".") {
    token_.kind = TokenKind::Bad;
    return;
  }
  const std::string converted = (number.front() == '.' ? "0" : "") + std::string(number);
  const int prefix = static_cast<int>(converted.size() - number.size());
  long double value = 0;
  const auto [end, error] = std::from_chars(converted.data(), converted.data() + converted.size(), value);
  const int consumed = static_cast<int>(end - converted.data());
  if (consumed < static_cast<int>(converted.size()) ||
      (error != std::errc() && error != std::errc::result_out_of_range)) {
    scanError_ = kInvalidNumber;
    // Points at the first character that could not be used. For .5E the converted text is 0.5E, of
    // which 3 characters are read; less the added 0 that leaves 2, so the position is that of the
    // E.
    position_ = start + std::max(consumed - prefix, 0);
    return;
  }
  token_.kind = TokenKind::Number;
  // A literal beyond the range is a value that is not finite: a math error.
  token_.value = error == std::errc::result_out_of_range ? MathResult(HUGE_VALL) : value;
  token_.length = p - start;
  position_ = p;
}

void TMathParser::ScanName() {
  const std::string& text = ParseString;
  const int length = static_cast<int>(text.size());
  const int start = position_;
  int p = start;
  while (p <= length && (IsLetter(text[p - 1]) || IsDigit(text[p - 1]) || text[p - 1] == '_')) ++p;
  // The whole word is taken before it is compared, so SINE is looked up as a variable and not read
  // as SIN followed by E.
  const std::string name = text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(p - start));
  const std::string upper = UpperCase(name);
  position_ = p;
  for (const char* function : kFunctions)
    if (upper == function) {
      token_.kind = TokenKind::Function;
      token_.function = upper;
      token_.length = p - start;
      return;
    }
  if (upper == "MOD") {
    token_.kind = TokenKind::Mod;
    token_.length = p - start;
    return;
  }
  double value = 0;
  bool found = false;
  // Asked after functions and MOD, so a variable with one of those names is never reached. The
  // handler gets the name as typed, not in capitals; without a handler every variable is unknown.
  if (OnGetVar) OnGetVar(*this, name, value, found);
  if (found) {
    token_.kind = TokenKind::Number;
    token_.value = value;
    token_.length = p - start;
  } else {
    // An unknown name is reported after it.
    token_.kind = TokenKind::Bad;
  }
}

}  // namespace ravelo
