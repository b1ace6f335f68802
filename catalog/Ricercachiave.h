#pragma once

#include <QDialog>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace ravelo {

class THintBox;
class TzorCustomMemTable;

// The key-search dialog: each press of "Prossimo" shows the next capture whose metadata keys
// contain the keys typed. It stays open between presses and frees itself when closed.
class TFormRicercaChiave : public QDialog {
  Q_OBJECT

 public:
  // Shows the capture of an index in the main window.
  using ShowImage = std::function<void(int imgIndex)>;

  TFormRicercaChiave(TzorCustomMemTable& extra, ShowImage showImage, QWidget* owner = nullptr);

  QLineEdit* EditChiavi() const { return editChiavi_; }
  QCheckBox* ChkTutteLeChiavi() const { return chkTutteLeChiavi_; }
  QCheckBox* ChkCaseSensitive() const { return chkCaseSensitive_; }

  // Finds and shows the next match; false when there is none (nothing changes then).
  bool BtnProssimoClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FitToTexts();

  TzorCustomMemTable& extra_;
  ShowImage showImage_;
  THintBox* hintBox_;
  QLineEdit* editChiavi_;
  QCheckBox* chkTutteLeChiavi_;
  QCheckBox* chkCaseSensitive_;
  QPushButton* btnProssimo_;
  QPushButton* btnAnnulla_;
};

}  // namespace ravelo
