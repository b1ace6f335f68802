/*
 * Turns stored font and text values into plain Qt and standard types, leaving the parsing itself
 * to StringToFont and DecodeTextValue and copying out their results.
 */
#include "designer/Fonttext.h"

#include "designer/Oggetto.h"

namespace ravelo {

TFontText ReadFontText(std::string_view text) {
  TFont font;
  font.color = 0;
  StringToFont(text, font);
  return TFontText{font.font, static_cast<std::int32_t>(font.color)};
}

std::vector<std::string> ReadTextLines(std::string_view value) {
  const TStringList lines = DecodeTextValue(value);
  std::vector<std::string> result;
  for (int i = 0; i < lines.Count(); ++i) result.push_back(lines[i]);
  return result;
}

}  // namespace ravelo
