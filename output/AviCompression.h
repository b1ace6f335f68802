#pragma once

#include "output/AviWriter.h"
#include "ui/Parentedmodalform.h"

class QComboBox;

// The video compression dialog: the codec of the AVI writer and its quality.
namespace ravelo {

class TPNGButton;
class TRxSpinEdit;

class TFormAviCompression : public TModalForm {
  Q_OBJECT

 public:
  explicit TFormAviCompression(QWidget* owner = nullptr);

  // Shows the dialog with compression and stores the choice there when confirmed; false when
  // cancelled.
  bool Execute(TAviCompression& compression);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void CodecChanged();

  QComboBox* editCodec_;
  TRxSpinEdit* editQualita_;
  TPNGButton* btnConferma_;
  TPNGButton* btnAnnulla_;
};

// GUI thread: the dialog for one choice; false when cancelled or when it cannot be made.
bool ChooseAviCompression(TAviCompression& compression);

}  // namespace ravelo
