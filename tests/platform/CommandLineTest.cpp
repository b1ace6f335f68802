/*
 * Feeds command lines to SplitCommandLine and compares the arguments it returns, covering blanks,
 * quotes, backslashes and characters that a shell would interpret.
 */
#include "platform/CommandLine.h"

#include <gtest/gtest.h>

namespace ravelo::platform {
namespace {

using V = std::vector<std::string>;

// Backslashes count in pairs before a quote: three of them and a quote give one backslash and a
// literal quote. A doubled quote inside quotes gives one, and an empty pair still makes an
// argument.
TEST(SplitCommandLine, WindowsRules) {
  struct Case {
    const char* line;
    V args;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"prog", {"prog"}},
      {"  prog  a   b  ", {"prog", "a", "b"}},
      {"prog\ta", {"prog", "a"}},
      {"\"C:\\Program Files\\x.exe\" arg", {"C:\\Program Files\\x.exe", "arg"}},
      {"\"/opt/my app/run\"tail x", {"/opt/my app/runtail", "x"}},
      {"C:\\dir\\prog.exe \"a b\" c", {"C:\\dir\\prog.exe", "a b", "c"}},
      {"p \"a \"\"quoted\"\" word\"", {"p", "a \"quoted\" word"}},
      {"p a\\\\b", {"p", "a\\\\b"}},              // backslashes not before a quote stay
      {"p a\\\"b", {"p", "a\"b"}},                // odd count: literal quote
      {"p \"a\\\\\" b", {"p", "a\\", "b"}},       // even count: halved, quote groups
      {"p \"a\\\\\\\"b\"", {"p", "a\\\"b"}},
      {"p \"\"", {"p", ""}},
      {"p \"unterminated arg", {"p", "unterminated arg"}},
      {"p a;rm -rf $HOME", {"p", "a;rm", "-rf", "$HOME"}},  // no shell meaning
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
}

}  // namespace
}  // namespace ravelo::platform
