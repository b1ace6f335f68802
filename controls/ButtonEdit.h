#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace ravelo {

// An edit box with a "..." button beside it that picks a value in a dialog.
class TButtonEdit : public QWidget {
  Q_OBJECT

 public:
  explicit TButtonEdit(QWidget* parent = nullptr);

  QLineEdit* Edit() const { return edit_; }
  QToolButton* Button() const { return button_; }
  QString Text() const;
  void SetText(const QString& text);
  // Where the picker starts while the field is empty.
  QString StartFolder;

 signals:
  // The user typed or picked a value.
  void Changed();

 protected:
  // Opens the picker; called by the button.
  virtual void Browse() = 0;
  // Sets a picked value and reports it as the user's change.
  void Pick(const QString& text);
  // Where the picker starts: the field's value, or StartFolder while it is empty.
  QString StartPath() const;

 private:
  QLineEdit* edit_;
  QToolButton* button_;
};

// "Description|mask|Description|mask" as a Qt dialog filter, each mask also in upper and lower
// case, since file names here have case, and "*.*" as "*": names without a dot are files too.
QString QtFileFilter(const QString& filter);

// A file-name field: the button opens a file dialog with the field's filter.
class TFileNameEdit : public TButtonEdit {
  Q_OBJECT

 public:
  explicit TFileNameEdit(QWidget* parent = nullptr) : TButtonEdit(parent) {}
  QString FileName() const { return Text(); }
  void SetFileName(const QString& name) { SetText(name); }
  // In the form "Description|mask|...".
  const QString& Filter() const { return filter_; }
  void SetFilter(const QString& filter) { filter_ = filter; }
  // The button picks a file to write (which may not exist yet) instead of one to read; a
  // picked name without an extension gets DefaultExt.
  bool ForSaving = false;
  QString DefaultExt;

 protected:
  void Browse() override;

 private:
  QString filter_ = QStringLiteral("All files (*.*)|*");
};

// A folder field: the button opens a folder picker.
class TDirectoryEdit : public TButtonEdit {
  Q_OBJECT

 public:
  explicit TDirectoryEdit(QWidget* parent = nullptr) : TButtonEdit(parent) {}

 protected:
  void Browse() override;
};

// A colour field: the box shows the colour, the button opens the colour dialog.
class TColorEdit : public TButtonEdit {
  Q_OBJECT

 public:
  explicit TColorEdit(QWidget* parent = nullptr);
  // In the stored form 0x00BBGGRR.
  int Color() const { return color_; }
  void SetColor(int color);

 protected:
  void Browse() override;

 private:
  int color_ = 0;
};

}  // namespace ravelo
