#pragma once

#include <string_view>

namespace ravelo {

inline constexpr std::string_view kSeparator = " - ";
inline constexpr std::string_view kProductWord = "Ravelo";
inline constexpr std::string_view kVersion = "1.5.8";
// The version the error report states.
inline constexpr std::string_view kReportVersion = "1.3.0";

}  // namespace ravelo
