/*
 * Draws vectors from a library section with a stored pen and brush, and saves the names of that
 * library and section rather than the vectors themselves. Both constructors go through StoredPen,
 * StoredBrush and UseVectors, so component files and schema sections share the same style limits
 * and the same lookup.
 */
#include "designer/Oggettovettoriale.h"

#include <algorithm>

#include "designer/Schemapaths.h"
#include "foundation/IniFile.h"

namespace ravelo {

// The remainder keeps the sign of the angle, so 360 is added before the second one: -90 becomes
// 270, and 270 % 180 is 90, a quarter turn. 180 becomes 540, which leaves 0.
bool IsQuarterTurn(int angle) { return ((angle % 360) + 360) % 180 == 90; }

// Casting happens only after the range check, so pen.style holds a declared style. The width is
// clamped, for example -5 to 0, though the readers below refuse such a width before it gets here.
TPen StoredPen(int color, int style, int width) {
  TPen pen;
  pen.color = color;
  if (style >= 0 && style <= static_cast<int>(TPenStyle::psInsideFrame)) pen.style = static_cast<TPenStyle>(style);
  pen.width = std::clamp(width, 0, kMaxPenWidth);
  return pen;
}

TBrush StoredBrush(int color, int style) {
  TBrush brush;
  brush.color = color;
  if (style >= 0 && style <= static_cast<int>(TBrushStyle::bsDiagCross)) brush.style = static_cast<TBrushStyle>(style);
  return brush;
}

TOggettoVettoriale::TOggettoVettoriale(const TComponentFile& component) {
  ReadComponentCommonKeys(component);
  component.ReadInteger("Shape", "0");
  shape_->SetShape(pstUser);
  // A width that is no integer or lies outside 0 to kMaxPenWidth throws EConvertError, so the
  // object is not built.
  const int width = StrToIntInRange(component.Read("PenWidth", "1"), 0, kMaxPenWidth);
  const int color = component.ReadInteger("PenColor", "0");
  const int style = component.ReadInteger("PenStyle", "0");
  shape_->SetPen(StoredPen(color, style, width));
  const int brushStyle = component.ReadInteger("BrushStyle", "0");
  shape_->SetBrush(StoredBrush(component.ReadInteger("BrushColor", "0"), brushStyle));
  UseVectors(component.Read("Libreria", ""), component.Read("Sezione", ""));
  SetBase(component.Path());
  PlaceNew(QSize(shape_->Width(), shape_->Height()));
  InitCapabilities(true, true, false, false);
}

TOggettoVettoriale::TOggettoVettoriale(const TStringList& section) {
  LoadFromStrings(section);
  InitCapabilities(true, true, false, false);
}

void TOggettoVettoriale::SetPen(const TPen& pen) { shape_->SetPen(pen); }

void TOggettoVettoriale::SetBrush(const TBrush& brush) { shape_->SetBrush(brush); }

void TOggettoVettoriale::Rotate(int angle) {
  // Both arguments are read before SetSize runs, so 80 x 30 becomes 30 x 80.
  if (IsQuarterTurn(angle)) SetSize(GetSize().height(), GetSize().width());
}

// The names are remembered before the lookup, so an object whose library is not found still saves
// them unchanged.
void TOggettoVettoriale::UseVectors(std::string library, std::string section) {
  library_ = std::move(library);
  section_ = std::move(section);
  TStringList vectors;
  const std::string path = DataFolderFile(kPaletteFolder, library_);
  std::string bytes;
  // The bytes are not used further: this read only decides, with its size limit, whether TIniFile
  // goes on to read the path.
  if (!path.empty() && ReadBoundedFile(path, kMaxLayerFileBytes, bytes))
    vectors = TIniFile(path).ReadSectionValues(section_);
  // Runs even when nothing was read, so an empty list replaces the vectors of an earlier library.
  shape_->SetUserVectors(vectors);
}

void TOggettoVettoriale::SaveToStrings(TStringList& lines) const {
  lines.Clear();
  SaveCommonKeys(lines);
  lines.Add("Shape=" + std::to_string(shape_->Shape()));
  lines.Add("PenColor=" + std::to_string(shape_->Pen().color));
  lines.Add("PenWidth=" + std::to_string(shape_->Pen().width));
  lines.Add("PenStyle=" + std::to_string(static_cast<int>(shape_->Pen().style)));
  lines.Add("BrushStyle=" + std::to_string(static_cast<int>(shape_->Brush().style)));
  lines.Add("BrushColor=" + std::to_string(shape_->Brush().color));
  lines.Add("Libreria=" + library_);
  lines.Add("Sezione=" + section_);
  lines.Add("KindOf=Vettoriale");
}

// Unlike the panel object, which falls back to 0, the numbers here are strict and throw
// EConvertError when they are not integers. Pen values are all parsed before SetPen, and brush
// values before SetBrush, so neither is set from half-read keys.
void TOggettoVettoriale::LoadFromStrings(const TStringList& lines) {
  LoadCommonKeys(lines);
  shape_->SetShape(static_cast<TpimShapeType>(StrToIntStrict(lines.Value("Shape"))));
  const int color = StrToIntStrict(lines.Value("PenColor"));
  const int style = StrToIntStrict(lines.Value("PenStyle"));
  shape_->SetPen(StoredPen(color, style, StrToIntInRange(lines.Value("PenWidth"), 0, kMaxPenWidth)));
  const int brushColor = StrToIntStrict(lines.Value("BrushColor"));
  shape_->SetBrush(StoredBrush(brushColor, StrToIntStrict(lines.Value("BrushStyle"))));
  UseVectors(lines.Value("Libreria"), lines.Value("Sezione"));
}

}  // namespace ravelo
