#pragma once

#include <stdexcept>
#include <string>

namespace ravelo {

// The base of the program's own errors; its text is what the user is shown.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace ravelo
