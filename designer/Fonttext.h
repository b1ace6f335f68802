#pragma once

#include <QFont>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The serialised fonts and texts of the schema files, for readers that do not draw with the
// canvas types.
namespace ravelo {

struct TFontText {
  QFont Font;
  std::int32_t Color = 0;  // 0x00BBGGRR
};

// A font as the schema files store it: "name,size,colour," and the words of its styles.
TFontText ReadFontText(std::string_view text);
// The lines of a stored text value.
std::vector<std::string> ReadTextLines(std::string_view value);

}  // namespace ravelo
