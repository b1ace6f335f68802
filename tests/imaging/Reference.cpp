/*
 * Runs outside commands through a shell pipe and hands their standard output to the tests as
 * bytes.
 */
#include "tests/imaging/Reference.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>

namespace ravelo::test {

std::string RunCapture(const std::string& command, bool mustSucceed) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) {
    ADD_FAILURE() << "cannot run " << command;
    return out;
  }
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int status = ::pclose(pipe);
  if (mustSucceed) {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  }
  return out;
}

std::string MagickRgb(const std::string& path) {
  return RunCapture("convert '" + path + "' -alpha off -depth 8 rgb:- 2>/dev/null", false);
}

}  // namespace ravelo::test
