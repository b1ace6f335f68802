#pragma once

#include <QImage>

#include "renderers/ControlModel.h"

namespace ravelo {

// The picture control of image objects: draws a picture at its natural size from the
// top-left corner or stretched to the control, optionally with the colour of its bottom-left
// pixel left out; a picture that was named but cannot be shown draws a placeholder.
class TPictureControl : public TControlModel {
 public:
  TPictureControl() : TControlModel(0, 0) {}

  const QImage& Picture() const { return picture_; }
  void SetPicture(const QImage& picture);
  bool Stretch() const { return stretch_; }
  void SetStretch(bool stretch);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent);
  bool Placeholder() const { return placeholder_; }
  void SetPlaceholder(bool placeholder);

 private:
  void PaintControl(QPainter& painter) const override;
  void UpdateShown();

  QImage picture_;
  QImage shown_;  // the picture with its transparent colour applied
  bool stretch_ = false;
  bool transparent_ = false;
  bool placeholder_ = false;
};

}  // namespace ravelo
