/*
 * Shows text in a label and moves its settings between that label and key=value lines. Component
 * files and schema sections share ReadTextKeys, each passing its own way to look up a key. Font
 * and text go to both the base object's state and the label, so measuring the label reflects the
 * current content.
 */
#include "designer/Oggettotesto.h"

#include <algorithm>

namespace ravelo {
namespace {

// The position of a word is its alignment value in both directions: "CENTER" is found at index 2
// and stored as alignment 2, and AlignmentWord indexes with it again. Reordering the words would
// change what saved files mean.
constexpr const char* kAlignWords[] = {"LEFT", "RIGHT", "CENTER"};

}  // namespace

std::string AlignmentWord(int alignment) {
  return alignment >= taLeftJustify && alignment <= taCenter ? kAlignWords[alignment] : "LEFT";
}

template <class Read>
void TOggettoTesto::ReadTextKeys(Read read) {
  label_->SetTransparent(IsTrueText(read("Transparent", "(None)")));
  allowsAlign_ = IsTrueText(read("AllowsAlign", "False"));
  // When alignment is not allowed, the Align key is not looked at and the label keeps the
  // alignment it has.
  if (!allowsAlign_) return;
  const std::string word = UpperCase(read("Align", "Left"));
  const auto* at = std::find(std::begin(kAlignWords), std::end(kAlignWords), word);
  // An unknown word also leaves the alignment unchanged.
  if (at != std::end(kAlignWords)) label_->SetAlignment(static_cast<int>(at - std::begin(kAlignWords)));
}

TOggettoTesto::TOggettoTesto(const TComponentFile& component, bool initialTransparent) {
  UseDefaultFont();
  label_->SetTransparent(initialTransparent);
  ReadComponentCommonKeys(component);
  SetText(TStringList{GetLabelCaption()});
  ReadTextKeys([&](std::string_view key, std::string_view def) { return component.Read(key, def); });
  label_->SetWordWrap(IsTrueText(component.Read("MultiLine", "True")));
  // Measuring comes after font, text and word wrap are set, because the new object takes its size
  // from the label.
  PlaceNew(label_->MeasuredSize());
  InitCapabilities(false, false, true, true);
}

TOggettoTesto::TOggettoTesto(const TStringList& section) {
  UseDefaultFont();
  LoadFromStrings(section);
  InitCapabilities(false, false, true, true);
}

void TOggettoTesto::SetFont(const TFont& font) {
  font_ = font;
  label_->SetFont(font);
}

void TOggettoTesto::SetText(const TStringList& lines) {
  TOggetto::SetText(lines);
  label_->SetLines(lines);
}

// For an object of 100 x 40 and a measured text of 120 x 30, autosize gives 120 x 30; without it
// each side keeps the larger value, giving 120 x 40.
void TOggettoTesto::AfterTextEdit(bool autosize) {
  const QSize measured = label_->MeasuredSize();
  if (autosize) {
    SetSize(measured.width(), measured.height());
    return;
  }
  const QSize size = GetSize();
  if (measured.width() > size.width() || measured.height() > size.height())
    SetSize(std::max(size.width(), measured.width()), std::max(size.height(), measured.height()));
}

void TOggettoTesto::SaveToStrings(TStringList& lines) const {
  lines.Clear();
  SaveCommonKeys(lines);
  lines.Add(std::string("Transparent=") + BoolText(label_->Transparent()));
  lines.Add(std::string("AllowsAlign=") + BoolText(allowsAlign_));
  lines.Add("Align=" + AlignmentWord(label_->Alignment()));
  lines.Add(std::string("MultiLine=") + BoolText(label_->WordWrap()));
  lines.Add("KindOf=" + KindOf());
}

void TOggettoTesto::LoadFromStrings(const TStringList& lines) {
  LoadCommonKeys(lines);
  ReadTextKeys([&](std::string_view key, std::string_view) { return lines.Value(key); });
  label_->SetWordWrap(IsTrueText(lines.Value("MultiLine")));
}

}  // namespace ravelo
