// Any bytes as user vector lines and as panel text: parsing must keep to the vector store,
// and laying the text out must end, with every piece inside the box.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "renderers/TilePanel.h"
#include "renderers/UserVector.h"

namespace {

// Characters 1 to 9 pixels wide by their code, 0 to 19 high by the first byte of the input.
class Measurer : public ravelo::TPanelTextMeasurer {
 public:
  explicit Measurer(int height) : height_(height) {}
  QSize Extent(std::u32string_view text, ravelo::TFontStyles styles) const override {
    int width = 0;
    for (const char32_t c : text) width += 1 + static_cast<int>(c % 9) + ((styles & ravelo::fsBold) ? 1 : 0);
    return QSize(width, height_);
  }

 private:
  int height_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int height = data[0] % 20;
  const ravelo::TRect box{0, 0, 1 + data[1], 120};
  const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);

  ravelo::TStringList lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    lines.Add(text.substr(start, end - start));
    start = end + 1;
  }

  ravelo::TUserVector vector;
  for (int i = 0; i < lines.Count(); ++i) {
    ravelo::ParseUserVector(lines[i], ravelo::TVectorStyle{}, vector);
    if (vector.points.size() > ravelo::kMaxUserVectorPoints) std::abort();
  }

  const Measurer measurer(height);
  for (const bool markup : {true, false}) {
    const auto ops = ravelo::LayoutPanelText(ravelo::TTilePanel::ParseLines(lines), box, 0, markup, measurer);
    for (const auto& op : ops)
      if (op.y != -1 && (op.y < box.Top || op.y + height > box.Bottom)) std::abort();
  }
  return 0;
}
