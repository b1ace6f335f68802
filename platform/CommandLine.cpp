/*
 * Walks the line once with a shared position: each helper starts on a character that is not blank
 * and leaves the position just behind what it took, so the splitter only skips blanks between
 * calls.
 */
#include "platform/CommandLine.h"

namespace ravelo::platform {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// An unclosed quote takes the rest of the line; text touching the closing quote still joins the
// name: "a b"c gives a bc.
std::string ProgramPart(std::string_view line, std::size_t& pos) {
  std::string out;
  if (pos < line.size() && line[pos] == '"') {
    const auto close = line.find('"', pos + 1);
    const auto end = close == std::string_view::npos ? line.size() : close;
    out.assign(line.substr(pos + 1, end - pos - 1));
    pos = close == std::string_view::npos ? line.size() : close + 1;
  }
  while (pos < line.size() && !IsBlank(line[pos])) out += line[pos++];
  return out;
}

std::string ArgumentPart(std::string_view line, std::size_t& pos) {
  std::string out;
  bool quoted = false;
  while (pos < line.size() && (quoted || !IsBlank(line[pos]))) {
    const char c = line[pos];
    if (c == '\\') {
      std::size_t n = 0;
      while (pos < line.size() && line[pos] == '\\') ++n, ++pos;
      // Three backslashes and a quote give one backslash and a literal quote; after two, the quote
      // stays unread for the next round.
      if (pos < line.size() && line[pos] == '"') {
        out.append(n / 2, '\\');
        if (n % 2 == 1) {
          out += '"';
          ++pos;
        }
      } else {
        out.append(n, '\\');
      }
    } else if (c == '"') {
      if (quoted && pos + 1 < line.size() && line[pos + 1] == '"') {
        out += '"';
        pos += 2;
      } else {
        quoted = !quoted;
        ++pos;
      }
    } else {
      out += c;
      ++pos;
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> args;
  std::size_t pos = 0;
  while (pos < line.size() && IsBlank(line[pos])) ++pos;
  if (pos >= line.size()) return args;
  args.push_back(ProgramPart(line, pos));
  for (;;) {
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    if (pos >= line.size()) break;
    // Takes at least one character, so the loop ends; a lone "" adds an empty argument.
    args.push_back(ArgumentPart(line, pos));
  }
  return args;
}

}  // namespace ravelo::platform
