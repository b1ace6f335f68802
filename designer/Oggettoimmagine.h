#pragma once

#include <functional>
#include <memory>

#include "designer/Oggetto.h"
#include "designer/Picturecontrol.h"

namespace ravelo {

// The turns and mirrors of a picture in one canonical form: a clockwise turn of 0, 90, 180
// or 270 degrees followed by a left-right mirror when Mirrored. Every sequence of turns and
// mirrors has exactly one such form, so a picture read back looks as it did.
struct TPictureTransform {
  int Rotation = 0;
  bool Mirrored = false;

  void Rotate90();
  void MirrorLeftRight();
  void MirrorTopBottom();
  QImage Apply(const QImage& picture) const;
  bool operator==(const TPictureTransform&) const = default;
};

// The annotation object that shows a picture file, at its natural size or stretched, with a
// transparent colour, turned in quarter turns and mirrored. It keeps a text and a font that
// the designer edits and its layer stores, though the picture shows neither.
class TOggettoImmagine : public TOggetto {
 public:
  // Asks the user for a picture file; empty when cancelled.
  using TAskPicture = std::function<std::string()>;

  // From a component file; without "Transparent" the picture stays empty. An "Image" of
  // "(None)" asks for the picture through askPicture.
  TOggettoImmagine(const TComponentFile& component, const TAskPicture& askPicture);
  explicit TOggettoImmagine(const TStringList& section);

  std::string GetClassName() const override { return "TOggettoImmagine"; }
  std::string KindOf() const override { return "Immagine"; }
  // Multiples of 90 degrees; a turn of an empty picture does nothing.
  void Rotate(int angle) override;
  void FlipVertical() override;
  void FlipHorizontal() override;
  const TControlModel& GetControl() const override { return *picture_; }
  void SaveToStrings(TStringList& lines) const override;
  void LoadFromStrings(const TStringList& lines) override;

  const TPictureControl& Picture() const { return *picture_; }
  const std::string& StoredPath() const { return storedPath_; }
  const std::string& ResolvedPath() const { return resolvedPath_; }
  const TPictureTransform& Transform() const { return transform_; }

 private:
  TControlModel& Body() override { return *picture_; }
  // Reads the picture the stored path names; a picture that cannot be read is a placeholder.
  void LoadPicture();
  void ShowTransformed();
  // R, V and O as the canonical transform holds them.
  void StoreTransform();

  std::unique_ptr<TPictureControl> picture_ = std::make_unique<TPictureControl>();
  std::string storedPath_;
  std::string resolvedPath_;
  QImage original_;
  TPictureTransform transform_;
};

}  // namespace ravelo
