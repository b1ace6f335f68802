#pragma once

#include <optional>
#include <string>

#include "ui/Parentedmodalform.h"

class QComboBox;

// The slide-show dialog: the video file, the frame size, how long each frame is shown and how
// a capture is fitted into the frame.
namespace ravelo {

class TFileNameEdit;
class TPNGButton;
class TRxSpinEdit;

struct TAviSaverOptions {
  std::string FileName;
  int ResizeMode = 0;  // 0 none (1:1 at the top-left corner), 1 nearest neighbour, 2 bilinear
  int Width = 320;
  int Height = 240;
  int FrameTime = 1000;  // milliseconds
};

// Whether the name ends with ".avi", in any case.
bool IsAviFileName(const std::string& name);

class TFormAviSaver : public TModalForm {
  Q_OBJECT

 public:
  explicit TFormAviSaver(QWidget* owner = nullptr);

  // Copied into the controls when the dialog is shown.
  int DefaultWidth = 320;
  int DefaultHeight = 240;
  int DefaultFrameTime = 1000;

  // Shows the dialog modally; the choices when confirmed. The dialog is gone afterwards.
  std::optional<TAviSaverOptions> Execute();

  TFileNameEdit* EditFileName() const { return editFileName_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // False, after its error box, when the name does not end with ".avi".
  bool CheckAviFileName();
  void BtnConfermaClick();

  TFileNameEdit* editFileName_;
  TRxSpinEdit* editFrameRate_;
  TRxSpinEdit* editLarghezza_;
  TRxSpinEdit* editAltezza_;
  QComboBox* editAdattamento_;
  TPNGButton* btnConferma_;
  TPNGButton* btnAnnulla_;
  TAviSaverOptions options_;
};

// A new dialog, or null after a reported creation error.
TFormAviSaver* CreateAviSaverForm();

}  // namespace ravelo
