/*
 * Shows a picture file turned in quarter turns and mirrored. The picture as read stays untouched
 * in original_, and each change only updates transform_ and renders again from that original, so
 * repeated turns do not build on one another's pixels. ShowTransformed also copies the transform
 * into the base's r_, v_ and o_, so a change to transform_ has to be followed by it.
 */
#include "designer/Oggettoimmagine.h"

#include <QTransform>

#include "designer/Schemapaths.h"
#include "foundation/Log.h"

namespace ravelo {
namespace {

constexpr std::string_view kNone = "(None)";

// Folds an angle into 0 to 359: -90 becomes 270.
int Turn(int degrees) { return ((degrees % 360) + 360) % 360; }

// A stored count that is odd and positive asks for one mirror.
bool OddAndPositive(const std::string& value) {
  if (value.empty()) return false;
  const int count = StrToIntStrict(value);
  return count > 0 && count % 2 == 1;
}

}  // namespace

// The mirror is applied after the turn, so once mirrored, a further clockwise turn of the result
// equals a counter-clockwise turn beneath the mirror: 90 goes to 0, not 180.
void TPictureTransform::Rotate90() { Rotation = Turn(Rotation + (Mirrored ? -90 : 90)); }

void TPictureTransform::MirrorLeftRight() { Mirrored = !Mirrored; }

// A top-bottom mirror equals a half turn plus a left-right mirror; doing it twice gives 360,
// folded to 0, and no mirror.
void TPictureTransform::MirrorTopBottom() {
  Mirrored = !Mirrored;
  Rotation = Turn(Rotation + 180);
}

QImage TPictureTransform::Apply(const QImage& picture) const {
  QImage out = Rotation == 0 ? picture : picture.transformed(QTransform().rotate(Rotation));
  return Mirrored ? out.mirrored(true, false) : out;
}

TOggettoImmagine::TOggettoImmagine(const TComponentFile& component, const TAskPicture& askPicture) {
  UseDefaultFont();
  ReadComponentCommonKeys(component);
  // Without "Transparent" the image and stretch keys are not read either, and the object is placed
  // at the size of a null image, 0 by 0.
  if (const std::string transparent = component.Read("Transparent", kNone); transparent != kNone) {
    picture_->SetTransparent(IsTrueText(transparent));
    storedPath_ = component.Read("Image", kNone);
    if (storedPath_ == kNone) storedPath_ = askPicture ? askPicture() : std::string();
    LoadPicture();
    ShowTransformed();
    picture_->SetStretch(IsTrueText(component.Read("Stretch", kNone)));
  }
  PlaceNew(original_.size());
  InitCapabilities(false, false, true, true);
}

TOggettoImmagine::TOggettoImmagine(const TStringList& section) {
  UseDefaultFont();
  LoadFromStrings(section);
  InitCapabilities(false, false, true, true);
}

void TOggettoImmagine::LoadPicture() {
  resolvedPath_ = ResolvePicturePath(storedPath_);
  original_ = QImage();
  try {
    if (!resolvedPath_.empty()) original_ = LoadLayerPicture(resolvedPath_);
  } catch (const std::exception&) {
    LogCurrentException("Showing the picture " + resolvedPath_);
  }
  // An empty stored path is simply no picture; the placeholder is for a path that was given but
  // yielded no image.
  picture_->SetPlaceholder(!storedPath_.empty() && original_.isNull());
}

void TOggettoImmagine::ShowTransformed() {
  picture_->SetPicture(original_.isNull() ? original_ : transform_.Apply(original_));
  StoreTransform();
}

void TOggettoImmagine::StoreTransform() {
  r_ = transform_.Rotation;
  v_ = transform_.Mirrored ? 1 : 0;
  // No top-bottom mirror is ever stored: FlipVertical on an unturned picture gives r_ 180 and v_
  // 1.
  o_ = 0;
}

void TOggettoImmagine::Rotate(int angle) {
  if (original_.isNull() || angle % 90 != 0) return;
  // An angle of -90 runs three turns; each swaps the sides, so an odd number exchanges them and a
  // half turn restores them.
  for (int turns = Turn(angle) / 90; turns > 0; --turns) {
    SetSize(GetSize().height(), GetSize().width());
    transform_.Rotate90();
  }
  ShowTransformed();
}

void TOggettoImmagine::FlipVertical() {
  if (original_.isNull()) return;
  transform_.MirrorTopBottom();
  ShowTransformed();
}

void TOggettoImmagine::FlipHorizontal() {
  if (original_.isNull()) return;
  transform_.MirrorLeftRight();
  ShowTransformed();
}

void TOggettoImmagine::SaveToStrings(TStringList& lines) const {
  lines.Clear();
  SaveCommonKeys(lines);
  // The path is written as stored, not as resolved.
  lines.Add("ImagePath=" + storedPath_);
  lines.Add(std::string("Stretch=") + BoolText(picture_->Stretch()));
  lines.Add(std::string("Transparent=") + BoolText(picture_->Transparent()));
  lines.Add("KindOf=Immagine");
}

void TOggettoImmagine::LoadFromStrings(const TStringList& lines) {
  LoadCommonKeys(lines);
  storedPath_ = lines.Value("ImagePath");
  LoadPicture();
  picture_->SetTransparent(IsTrueText(lines.Value("Transparent")));
  picture_->SetStretch(IsTrueText(lines.Value("Stretch")));
  // The stored turns and mirrors are replayed for every picture format, in the order they
  // were written: the turn, then the left-right and the top-bottom mirror.
  transform_ = {};
  // A turn that is no multiple of 90 is dropped. The transform is rebuilt even when the picture
  // could not be read, so its turns are kept for the next save.
  if (const std::string r = lines.Value("R"); !r.empty()) {
    const int turn = Turn(StrToIntStrict(r));
    if (turn % 90 == 0)
      for (int i = 0; i < turn / 90; ++i) transform_.Rotate90();
  }
  if (OddAndPositive(lines.Value("V"))) transform_.MirrorLeftRight();
  if (OddAndPositive(lines.Value("O"))) transform_.MirrorTopBottom();
  ShowTransformed();
}

}  // namespace ravelo
