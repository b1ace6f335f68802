/*
 * Draws a filled, outlined shape whose state lives in the many-shape body, built from a component
 * file or a schema section. Both routes go through the same helpers for the outline, the shape
 * keys and the fill picture. Saving reads the values back out of the body, except the picture,
 * which is written as the text kept in imagePath_, so the name of a picture that could not be read
 * survives a load and a save.
 */
#include "designer/Oggettoforma.h"

#include "designer/Oggettovettoriale.h"
#include "designer/Schemapaths.h"
#include "foundation/Log.h"

namespace ravelo {
namespace {

// The many-shape setters ignore values outside their enumerations.
void ApplyStoredKeys(TManyShape& shape, int kind, int surface, int pattern, int back, int fore) {
  shape.SetShape(static_cast<TGPShapeType>(kind));
  shape.SetSurfaceType(static_cast<TSurfaceType>(surface));
  // The number is tested before the cast, so a stored pattern of -1, or one above bsDiagCross,
  // leaves the pattern the shape already has.
  if (pattern >= 0 && pattern <= static_cast<int>(TBrushStyle::bsDiagCross))
    shape.SetPattern(static_cast<TBrushStyle>(pattern));
  shape.SetBackColor(back);
  shape.SetForeColor(fore);
}

void ApplyOutline(TManyShape& shape, const TPen& pen) {
  shape.SetOutlineColor(pen.color);
  shape.SetOutlineStyle(pen.style);
  shape.SetOutlineWidth(pen.width);
}

}  // namespace

TOggettoForma::TOggettoForma(const TComponentFile& component) {
  ReadComponentCommonKeys(component);
  const int kind = component.ReadInteger("Shape", "0");
  const int width = StrToIntInRange(component.Read("PenWidth", "1"), 0, kMaxPenWidth);
  const int color = component.ReadInteger("PenColor", "0");
  ApplyOutline(*shape_, StoredPen(color, component.ReadInteger("PenStyle", "0"), width));
  const int surface = component.ReadInteger("SurfaceType", "0");
  const int pattern = component.ReadInteger("Pattern", "0");
  const int back = component.ReadInteger("BackColor", "0");
  ApplyStoredKeys(*shape_, kind, surface, pattern, back, component.ReadInteger("ForeColor", "0"));
  if (const std::string image = component.Read("Image", ""); !image.empty()) UseImage(image);
  SetBase(component.Path());
  PlaceNew(QSize(shape_->Width(), shape_->Height()));
  InitCapabilities(true, true, false, false);
}

TOggettoForma::TOggettoForma(const TStringList& section) {
  // During construction the virtual call runs this class's own LoadFromStrings, and shape_ already
  // exists through its member initializer.
  LoadFromStrings(section);
  InitCapabilities(true, true, false, false);
}

std::optional<TPen> TOggettoForma::GetPen() const {
  return TPen{shape_->OutlineColor(), shape_->OutlineStyle(), shape_->OutlineWidth()};
}

std::optional<TBrush> TOggettoForma::GetBrush() const { return TBrush{shape_->BackColor(), shape_->Pattern()}; }

void TOggettoForma::SetPen(const TPen& pen) { ApplyOutline(*shape_, pen); }

// A brush carries one colour and a pattern, so the fore colour, the surface type and the picture
// stay as they were.
void TOggettoForma::SetBrush(const TBrush& brush) {
  shape_->SetBackColor(brush.color);
  shape_->SetPattern(brush.style);
}

// The drawing itself is not turned; only the sides are exchanged, so 40 by 20 becomes 20 by 40.
void TOggettoForma::Rotate(int angle) {
  if (IsQuarterTurn(angle)) SetSize(GetSize().height(), GetSize().width());
}

void TOggettoForma::UseImage(std::string stored) {
  imagePath_ = std::move(stored);
  QImage image;
  // An empty name and "0" both mean no picture. A failed read also ends with a null image, which
  // still goes to SetImage below in place of the earlier picture.
  if (!imagePath_.empty() && imagePath_ != "0") {
    const std::string path = DataFolderFile(kPaletteFolder, imagePath_);
    try {
      if (!path.empty()) image = LoadLayerPicture(path);
    } catch (const std::exception&) {
      LogCurrentException("Reading the fill picture " + imagePath_ + "; the shape has no picture");
    }
  }
  shape_->SetImage(image);
}

void TOggettoForma::SaveToStrings(TStringList& lines) const {
  lines.Clear();
  SaveCommonKeys(lines);
  lines.Add("Shape=" + std::to_string(shape_->Shape()));
  lines.Add("PenColor=" + std::to_string(shape_->OutlineColor()));
  lines.Add("PenStyle=" + std::to_string(static_cast<int>(shape_->OutlineStyle())));
  lines.Add("SurfaceType=" + std::to_string(shape_->SurfaceType()));
  lines.Add("Pattern=" + std::to_string(static_cast<int>(shape_->Pattern())));
  lines.Add("BackColor=" + std::to_string(shape_->BackColor()));
  lines.Add("ForeColor=" + std::to_string(shape_->ForeColor()));
  lines.Add("Image=" + imagePath_);
  lines.Add("PenWidth=" + std::to_string(shape_->OutlineWidth()));
  lines.Add("KindOf=Forma");
}

void TOggettoForma::LoadFromStrings(const TStringList& lines) {
  LoadCommonKeys(lines);
  // The numbers are converted before the shape is touched, so a bad one leaves the old outline and
  // colours in place, though the common keys have already been taken over.
  const int kind = StrToIntStrict(lines.Value("Shape"));
  const int color = StrToIntStrict(lines.Value("PenColor"));
  const int style = StrToIntStrict(lines.Value("PenStyle"));
  const int surface = StrToIntStrict(lines.Value("SurfaceType"));
  const int pattern = StrToIntStrict(lines.Value("Pattern"));
  const int back = StrToIntStrict(lines.Value("BackColor"));
  const int fore = StrToIntStrict(lines.Value("ForeColor"));
  const std::string width = lines.Value("PenWidth");
  // A missing PenWidth counts as 1.
  ApplyOutline(*shape_, StoredPen(color, style, width.empty() ? 1 : StrToIntInRange(width, 0, kMaxPenWidth)));
  ApplyStoredKeys(*shape_, kind, surface, pattern, back, fore);
  UseImage(lines.Value("Image"));
}

}  // namespace ravelo
