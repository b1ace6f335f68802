#pragma once

#include <QDialog>
#include <QPoint>
#include <QSize>
#include <string>

#include "foundation/StringList.h"

namespace ravelo {

class THintBox;

// The top-left corner of the quick-hint window at an anchor's corner: moved left by the
// window's width when it would pass the screen's right edge, up by its height when it would
// pass the bottom.
QPoint PlaceQuickHint(QPoint anchor, QSize window, QSize screen);

// The quick-hint window: a small tool window showing a hint file next to the button that
// asked for it. It closes, and frees itself, as soon as it loses the focus.
class TFormSuggerimenti : public QDialog {
  Q_OBJECT

 public:
  explicit TFormSuggerimenti(QWidget* owner = nullptr);

  void ShowHint(const std::string& caption, const TStringList& lines, QWidget* anchor);
  // Beside anchor without blocking; without an anchor centred on the screen, modally.
  void PlaceAndShow(QWidget* anchor);
  THintBox* HintBox() const { return hintBox_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  THintBox* hintBox_;
};

// A new quick-hint window owned by owner (it stays above it, and works while owner is a modal
// dialog), or null after a reported creation error.
TFormSuggerimenti* CreateHintForm(QWidget* owner = nullptr);
// Shows the hints of file beside anchor, owned by anchor's window, in the program's language: the message
// QuickHintKey(file), its lines separated by "§", or else the lines of the file itself;
// nothing when file does not exist.
void ShowQuickHint(const std::string& file, QWidget* anchor);
// "Hints.<file name without folder and extension>": "Hints.FormMailTo".
std::string QuickHintKey(const std::string& file);

}  // namespace ravelo
