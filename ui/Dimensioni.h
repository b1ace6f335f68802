#pragma once

#include <QPoint>

#include "ui/Parentedmodalform.h"

class QCheckBox;
class QLabel;

namespace ravelo {

class TPNGButton;
class TRxSpinEdit;

// The size dialog: a new width and height, optionally keeping the proportions.
class TFormDimensioni : public TModalForm {
  Q_OBJECT

 public:
  explicit TFormDimensioni(QWidget* owner = nullptr);

  // The new size when confirmed, (0, 0) when cancelled or closed. When width or height is 0
  // there are no proportions to keep.
  QPoint AskSize(int width, int height);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FollowWidth(int width);
  void FollowHeight(int height);

  TRxSpinEdit* editLarghezza_;
  TRxSpinEdit* editAltezza_;
  QCheckBox* editMantieniProporzioni_;
  TPNGButton* btnConferma_;
  TPNGButton* btnAnnulla_;
  double proportion_ = 0;
  bool following_ = false;
};

// A new size dialog, or null after a reported creation error.
TFormDimensioni* CreateResizeDialog();

}  // namespace ravelo
