#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "output/PdfObjects.h"
#include "tests/support/WaitUntil.h"

// Helpers of the PDF tests: text forms of objects and the outside PDF tools.
namespace ravelo::test {

// What object writes by WriteTo (a reference for an indirect object), and its value.
std::string Written(TPdfObject& object);
std::string WrittenValue(TPdfObject& object);

struct ToolResult {
  int exitCode = -1;
  std::string out;  // stdout and stderr together
};
// Runs program with arguments and waits for it, for up to ms milliseconds: a program still
// running then is killed, and the result says so with the exit code -1.
ToolResult RunTool(const std::string& program, const std::vector<std::string>& arguments, int ms = kWaitMs);
// qpdf --check of a file; its output when the check fails, empty when it passes.
std::string QpdfProblems(const std::string& path);
// call must throw E with message.
template <class E>
void ExpectError(const std::function<void()>& call, const std::string& message) {
  try {
    call();
    ADD_FAILURE() << "no exception; expected " << message;
  } catch (const E& e) {
    EXPECT_EQ(e.what(), message);
  }
}

// Zlib-inflates data (the FlateDecode streams).
std::string Inflate(const std::string& data);

}  // namespace ravelo::test
