#pragma once

#include <memory>

#include "imaging/Fracture.h"
#include "ui/Parentedmodalform.h"

class QCheckBox;

namespace ravelo {

class TColorEdit;
class TPNGButton;
class TRxSpinEdit;

// The settings dialog of torn edges and drop shadow.
class TFormFracture : public TModalForm {
  Q_OBJECT

 public:
  explicit TFormFracture(QWidget* owner = nullptr);

  // The settings when confirmed, null when cancelled. Step is at least 1 and the margin at
  // least 0; without "Disegna bordo" the border colour is kNoBorderColor.
  std::unique_ptr<TFracture> Execute();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TFracture ReadControls() const;

  TRxSpinEdit* editStep_;
  TRxSpinEdit* editPadding_;
  QCheckBox* editDrawBorder_;
  TColorEdit* editBorderColor_;
  QCheckBox* editShadow_;
  TRxSpinEdit* editShadowX_;
  TRxSpinEdit* editShadowY_;
  TRxSpinEdit* editShadowBlur_;
  TPNGButton* btnConferma_;
  TPNGButton* btnAnnulla_;
};

// A new dialog, or null after a reported creation error.
TFormFracture* CreateFormFracture();

}  // namespace ravelo
