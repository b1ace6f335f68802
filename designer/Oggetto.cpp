/*
 * Holds the geometry, caption and text that designer objects share, and writes and reads them as
 * KEY=value lines. Position and size go through clamping setters, which pass them on to the body
 * control and then place the caption beside it. Changes to the caption's text, font or position
 * place it again as well. Fonts and multi-line texts are packed into single strings, so that each
 * fits on one line of the saved form.
 */
#include "designer/Oggetto.h"

#include <QFontDatabase>
#include <QPainter>

#include <algorithm>

#include "foundation/Support/Supportstring.h"

namespace ravelo {
namespace {

constexpr std::string_view kSectionSign = "\xC2\xA7";  // the separator 0xA7 of the files, as UTF-8

// Only the lower bound varies: positions may be as far negative as positive, while sizes stop at
// zero.
int Bounded(int value, int low) { return std::clamp(value, low, kMaxObjectCoordinate); }

}  // namespace

const char* BoolText(bool value) { return value ? "True" : "False"; }

// Case does not matter, and any text other than "true" counts as false.
bool IsTrueText(std::string_view value) { return UpperCase(value) == "TRUE"; }

// The form is family, size, colour and then the styles that are on, each followed by a comma:
// "Arial,8,0,Bold,". StringToFont relies on the order of the first three.
std::string FontToString(const TFont& font) {
  std::string text = font.font.family().toStdString() + "," + std::to_string(font.font.pointSize()) + "," +
                     std::to_string(font.color) + ",";
  if (font.font.bold()) text += "Bold,";
  if (font.font.italic()) text += "Italic,";
  if (font.font.underline()) text += "Underline,";
  return text;
}

// Parts that are absent leave the font's own values in place, so callers pass in a font that
// already has sensible ones. A size that is no number becomes 8, and the clamp keeps it within 1
// to 1000, as QFont needs a size above zero.
void StringToFont(std::string_view text, TFont& font) {
  const TStringList parts = SplitTextByString(text, ",", false);
  if (parts.Count() >= 1) font.font.setFamily(QString::fromStdString(parts[0]));
  if (parts.Count() >= 2) font.font.setPointSize(std::clamp(StrToIntDef(parts[1], 8), 1, 1000));
  if (parts.Count() >= 3) font.color = StrToIntDef(parts[2], 0);
  for (int i = 0; i < parts.Count(); ++i) {
    const std::string word = UpperCase(parts[i]);
    if (word == "BOLD") font.font.setBold(true);
    if (word == "ITALIC") font.font.setItalic(true);
    if (word == "UNDERLINE") font.font.setUnderline(true);
  }
}

// The sign follows every line, the last included, so an empty line at the end survives: "a" and ""
// are stored as "a§§" and come back as two lines.
std::string EncodeTextValue(const TStringList& lines) {
  std::string value;
  for (int i = 0; i < lines.Count(); ++i) (value += lines[i]) += kSectionSign;
  return value;
}

TStringList DecodeTextValue(std::string_view value) {
  TStringList lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = value.find(kSectionSign, start);
    if (at == std::string_view::npos) break;
    lines.Add(std::string(value.substr(start, at - start)));
    // The sign takes two bytes in UTF-8, so the search resumes after its full length.
    start = at + kSectionSign.size();
  }
  // Text after the last sign still counts as a line, so "a§b" gives two. Nothing is added when the
  // value ends with the sign.
  if (start < value.size()) lines.Add(std::string(value.substr(start)));
  return lines;
}

void TOggetto::InitCapabilities(bool pen, bool brush, bool font, bool text) {
  hasPen_ = pen, hasBrush_ = brush, hasFont_ = font, hasText_ = text;
}

void TOggetto::UseDefaultFont() {
  TFont font;
  font.font.setPointSize(8);
  font.color = clWindowText;
  SetFont(font);
}

void TOggetto::PlaceNew(QSize size) {
  SetSize(size.width(), size.height());
  SetPosition(0, 0);
}

// Values out of range are clamped without notice, so callers that need the real position must read
// it back.
void TOggetto::SetPosition(int x, int y) {
  x_ = Bounded(x, -kMaxObjectCoordinate);
  y_ = Bounded(y, -kMaxObjectCoordinate);
  SyncBody();
}

void TOggetto::SetSize(int w, int h) {
  w_ = Bounded(w, 0);
  h_ = Bounded(h, 0);
  SyncBody();
}

// Every change of bounds ends here, which keeps the body control and the caption in step with x_,
// y_, w_ and h_.
void TOggetto::SyncBody() {
  Body().SetBounds(x_, y_, w_, h_);
  PlaceLabel();
}

void TOggetto::SetText(const TStringList& lines) { text_ = TStringList(lines.Texts()); }

std::vector<std::string> TOggetto::GetAvailableFonts() const {
  std::vector<std::string> names;
  for (const QString& family : QFontDatabase::families()) names.push_back(family.toStdString());
  return names;
}

// The body paints from its own origin, so the painter is shifted to its place. The restore brings
// back page coordinates for the caption, which is painted even when the object itself is hidden.
void TOggetto::Paint(QPainter& painter) const {
  if (visible_) {
    const TControlModel& body = GetControl();
    painter.save();
    painter.translate(body.Left(), body.Top());
    body.Paint(painter);
    painter.restore();
  }
  caption_.Paint(painter);
}

void TOggetto::SetName(const std::string& name) {
  // The caption follows the name only while the two are equal, so a caption the user wrote
  // survives a rename. The test needs the old name and must come before the assignment.
  if (caption_.Text == name_) SetLabelCaption(name);
  name_ = name;
}

void TOggetto::SetLabelPosition(int position) {
  labelPosition_ = position;
  PlaceLabel();
}

void TOggetto::SetLabelFont(const TFont& font) {
  caption_.Font = font;
  PlaceLabel();
}

void TOggetto::SetLabelCaption(const std::string& text) {
  caption_.Text = text;
  PlaceLabel();
}

void TOggetto::PlaceLabel() {
  static constexpr TLabelDirection kDirections[] = {TLabelDirection::adEast, TLabelDirection::adNoth,
                                                    TLabelDirection::adSouth, TLabelDirection::adEast};
  // A position outside the known range leaves the caption where it is, and also keeps the table
  // index below within bounds.
  if (labelPosition_ < lpAbove || labelPosition_ > lpBelow) return;
  caption_.Direction = kDirections[labelPosition_];
  const QSize size = caption_.Size();
  const int lw = size.width(), lh = size.height();
  switch (labelPosition_) {
    // A caption wider than the object hangs over on both sides: for x 100, width 40 and a caption
    // of 60, left is 100 + (40 - 60) / 2 = 90.
    case lpAbove: caption_.Left = x_ + (w_ - lw) / 2, caption_.Top = y_ - lh; break;
    case lpLeft: caption_.Left = x_ - lw, caption_.Top = y_ + (h_ - lh) / 2; break;
    case lpRight: caption_.Left = x_ + w_, caption_.Top = y_ + (h_ - lh) / 2; break;
    default: caption_.Left = x_ + (w_ - lw) / 2, caption_.Top = y_ + h_; break;
  }
}

void TOggetto::SaveCommonKeys(TStringList& lines) const {
  lines.Add("X=" + std::to_string(x_));
  lines.Add("Y=" + std::to_string(y_));
  lines.Add("W=" + std::to_string(w_));
  lines.Add("H=" + std::to_string(h_));
  lines.Add("R=" + std::to_string(r_));
  lines.Add("V=" + std::to_string(v_));
  lines.Add("O=" + std::to_string(o_));
  lines.Add("Label=" + caption_.Text);
  lines.Add("LabelPos=" + std::to_string(labelPosition_));
  lines.Add(std::string("LabelVis=") + (caption_.Visible ? "1" : "0"));
  lines.Add("Text=" + EncodeTextValue(text_));
  // An object without a font gets no Font line at all, and LoadCommonKeys skips the key for such
  // objects too.
  if (const TFont* font = GetFont()) lines.Add("Font=" + FontToString(*font));
  lines.Add("DbTypes=" + dbTypes_);
  lines.Add("Type=" + type_);
  lines.Add("Base=" + base_);
  lines.Add("RefBase=" + refBase_);
}

void TOggetto::LoadCommonKeys(const TStringList& lines) {
  const int x = StrToIntInRange(lines.Value("X"), -kMaxObjectCoordinate, kMaxObjectCoordinate);
  const int y = StrToIntInRange(lines.Value("Y"), -kMaxObjectCoordinate, kMaxObjectCoordinate);
  const int w = StrToIntInRange(lines.Value("W"), 0, kMaxObjectCoordinate);
  const int h = StrToIntInRange(lines.Value("H"), 0, kMaxObjectCoordinate);
  SetPosition(x, y);
  SetSize(w, h);
  SetLabelPosition(StrToIntDef(lines.Value("LabelPos"), 0));
  caption_.Visible = StrToIntDef(lines.Value("LabelVis"), 0) != 0;
  SetLabelCaption(lines.Value("Label"));
  if (const std::string font = lines.Value("Font"); !font.empty() && GetFont()) {
    // Reading starts from a copy of the present font, so parts missing from the value keep what
    // the object had. SetFont then applies the result in one step.
    TFont read = *GetFont();
    StringToFont(font, read);
    SetFont(read);
  }
  // A missing or empty Text leaves the object's present text in place.
  if (const std::string text = lines.Value("Text"); !text.empty()) SetText(DecodeTextValue(text));
  dbTypes_ = lines.Value("DbTypes");
  type_ = lines.Value("Type");
  base_ = lines.Value("Base");
  refBase_ = lines.Value("RefBase");
}

void TOggetto::ReadComponentCommonKeys(const TComponentFile& file) {
  // Here a missing key means position 3 and a visible caption, whereas LoadCommonKeys falls back
  // to 0 for both.
  SetLabelPosition(StrToIntDef(file.Read("LabelPos", "3"), 3));
  caption_.Visible = StrToIntDef(file.Read("LabelVis", "1"), 1) != 0;
  // The marker stands for a missing key, so a label stored as empty can still clear the caption,
  // while a missing one leaves it alone.
  if (const std::string label = file.Read("Label", "BogusValue"); label != "BogusValue") SetLabelCaption(label);
  dbTypes_ = file.Read("DbTypes", "");
  type_ = file.Read("Type", "");
  refBase_ = file.Read("RefBase", "");
}

}  // namespace ravelo
