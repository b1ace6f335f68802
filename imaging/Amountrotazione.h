#pragma once

#include "ui/Parentedmodalform.h"

class QCheckBox;
class QPushButton;
class QScrollBar;

namespace ravelo {

class TRawBMP;
class TRawIMG;

// The free rotation dialog: angle in tenths of a degree, centre and smoothing, with a live
// preview on the view's picture computed from a clean copy. Enter confirms; Escape cancels
// like the cancel button.
class TFormAmountRotazione : public TModalForm {
  Q_OBJECT

 public:
  explicit TFormAmountRotazione(QWidget* owner = nullptr);

  // Returns the dialog's result. Confirming makes the previewed rotation the new clean copy
  // in backup; cancelling puts backup back into the view.
  int Execute(TRawIMG* view, TRawBMP* backup);
  // Draws the rotation of the three sliders from the clean copy into the view; below one
  // whole degree the view shows the clean copy.
  void Render();
  // Cancels: the clean copy goes back into the view.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BtnConfermaClick();

  TRawIMG* view_ = nullptr;
  TRawBMP* backup_ = nullptr;
  QScrollBar* scrollAngolo_;
  QScrollBar* scrollTraslaX_;
  QScrollBar* scrollTraslaY_;
  QCheckBox* checkSmooth_;
  QPushButton* btnConferma_;
  QPushButton* btnAnnulla_;
};

// A new dialog, or null after a reported creation error.
TFormAmountRotazione* CreateFormAmountRotazione();

}  // namespace ravelo
