#pragma once

#include <functional>
#include <string>

#include "ui/Parentedmodalform.h"

class QLabel;
class QPushButton;
class QScrollBar;
class QSpinBox;

namespace ravelo {

class TRawBMP;
class TRawIMG;

// The amount dialog of a named effect: a slider with a live preview on the picture of a view,
// always computed afresh from a clean copy. In batch mode confirming closes the dialog and then
// starts the batch. Enter confirms; Escape cancels like the cancel button.
class TFormAmountEffetto : public TModalForm {
  Q_OBJECT

 public:
  // Started in batch mode with the effect name and the amount, once the confirmed dialog has
  // closed.
  using TBatchStart = std::function<void(const std::string& name, int amount)>;

  explicit TFormAmountEffetto(QWidget* owner = nullptr);

  // Single-image mode. piece and pieceSource (null, or a part of the picture at column x,
  // row y, and its clean copy) limit the effect to a selection. Returns the dialog's result
  // (QDialog::Accepted when confirmed); cancelling puts source back into the view.
  int Execute(const std::string& name, TRawIMG* view, const TRawBMP* source, TRawBMP* piece, int x, int y,
              const TRawBMP* pieceSource);
  // The same on the whole picture; with batch, confirming calls OnBatchStart after the dialog
  // has closed and before this returns.
  int ExecuteForBatch(const std::string& name, TRawIMG* view, const TRawBMP* source, bool batch);
  void SetRange(int minimum, int maximum);
  // Cancels: the clean copy goes back into the view.
  void reject() override;

  TBatchStart OnBatchStart;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  int Run();
  void ScrollEffettoChange();
  void BtnConfermaClick();

  std::string name_;
  TRawIMG* view_ = nullptr;
  const TRawBMP* source_ = nullptr;
  TRawBMP* piece_ = nullptr;
  const TRawBMP* pieceSource_ = nullptr;
  int x_ = 0;
  int y_ = 0;
  bool batch_ = false;
  QString rangeText_;
  QLabel* lblQuantita_;
  QScrollBar* scrollEffetto_;
  QSpinBox* editEffetto_;
  QPushButton* btnAnnulla_;
  QPushButton* btnConferma_;
};

// A new dialog, or null after a reported creation error.
TFormAmountEffetto* CreateFormAmountEffetto();

}  // namespace ravelo
