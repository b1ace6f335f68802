#pragma once

#include <memory>

#include "imaging/Rawbmp.h"
#include "imaging/Rawbrush.h"
#include "ui/Parentedmodalform.h"

class QComboBox;

namespace ravelo {

class TColorEdit;
class TPNGButton;
class TRawIMG;
class TRxSpinEdit;

// The brush dialog: edits a brush with a live preview and can save it under a new name among
// the user's brushes.
class TFormBrush : public TModalForm {
  Q_OBJECT

 public:
  explicit TFormBrush(QWidget* owner = nullptr);
  ~TFormBrush() override;

  // Edits brush in place when confirmed (or saved); returns the dialog's result.
  int Execute(TRawBrush& brush);
  static std::unique_ptr<TRawBrush> CloneBrush(const TRawBrush& brush);
  // Copies the controls into brush.
  void ReadControls(TRawBrush& brush) const;
  // One print of the brush as the controls describe it, next to the preview's centre.
  void UpdatePreview();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BtnSalvaClick();

  TRawBrush* brush_ = nullptr;
  TRawBMP background_;
  TRawBMP picture_;
  TRawIMG* preview_;
  TRxSpinEdit* editLarghezza_;
  TRxSpinEdit* editAltezza_;
  TRxSpinEdit* editTrasparenza_;
  TRxSpinEdit* editTrasparenzaBordo_;
  QComboBox* editForma_;
  TColorEdit* editColore_;
  TPNGButton* btnConferma_;
  TPNGButton* btnAnnulla_;
  TPNGButton* btnSalva_;
};

// A new dialog, or null after a reported creation error.
TFormBrush* CreateFormBrush();

}  // namespace ravelo
