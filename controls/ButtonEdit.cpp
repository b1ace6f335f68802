/*
 * Builds the text fields with a picker button and gives each kind its dialog. A click reaches the
 * subclass through the virtual Browse; a file or folder result goes through Pick, which sets the
 * text and emits Changed, while a colour is kept as a number and shown as the box's background.
 * SetText and SetColor emit nothing, so code can fill a field without it counting as the user's
 * change. A cancelled dialog leaves the field as it was.
 */
#include "controls/ButtonEdit.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QToolButton>

#include "controls/Colors.h"

namespace ravelo {

TButtonEdit::TButtonEdit(QWidget* parent) : QWidget(parent), edit_(new QLineEdit(this)), button_(new QToolButton(this)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(edit_);
  layout->addWidget(button_);
  button_->setText(QStringLiteral("..."));
  setFocusProxy(edit_);
  // textEdited fires for typing but not for setText, which is why Pick has to emit Changed itself.
  connect(edit_, &QLineEdit::textEdited, this, &TButtonEdit::Changed);
  connect(button_, &QToolButton::clicked, this, [this] { Browse(); });
}

QString TButtonEdit::Text() const { return edit_->text(); }

void TButtonEdit::SetText(const QString& text) { edit_->setText(text); }

void TButtonEdit::Pick(const QString& text) {
  SetText(text);
  emit Changed();
}

QString QtFileFilter(const QString& filter) {
  // A description may show its masks already ("File RVL (*.rvl)"): the dialog shows the list
  // it filters by instead, once.
  static const QRegularExpression shownMasks(QStringLiteral("\\s*\\(\\*[^()]*\\)\\s*$"));
  const QStringList parts = filter.split('|');
  QStringList entries;
  // A last description without a mask is dropped, and an empty filter gives no entries.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList masks;
    for (QString mask : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
      mask = mask.trimmed();
      if (mask == QLatin1String("*.*")) mask = QStringLiteral("*");
      // The mask as written comes first and repeats are skipped: "*.Rvl" gives "*.Rvl *.rvl
      // *.RVL", while "*" stays single.
      for (const QString& variant : {mask, mask.toLower(), mask.toUpper()})
        if (!masks.contains(variant)) masks << variant;
    }
    entries << QString(parts[i]).remove(shownMasks).trimmed() + " (" + masks.join(' ') + ")";
  }
  return entries.join(QStringLiteral(";;"));
}

QString TButtonEdit::StartPath() const { return Text().isEmpty() ? StartFolder : Text(); }

void TFileNameEdit::Browse() {
  if (!ForSaving) {
    const QString name = QFileDialog::getOpenFileName(this, QString(), StartPath(), QtFileFilter(filter_));
    if (!name.isEmpty()) Pick(name);
    return;
  }
  // The static save helper takes no default suffix, so a dialog object is set up here.
  QFileDialog dialog(this, QString(), StartPath(), QtFileFilter(filter_));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(DefaultExt);
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) Pick(dialog.selectedFiles().front());
}

void TDirectoryEdit::Browse() {
  const QString folder = QFileDialog::getExistingDirectory(this, QString(), StartPath());
  if (!folder.isEmpty()) Pick(folder);
}

TColorEdit::TColorEdit(QWidget* parent) : TButtonEdit(parent) {
  // The box shows its value as a background, so there is no text to type.
  Edit()->setReadOnly(true);
  SetColor(0);
}

void TColorEdit::SetColor(int color) {
  color_ = color;
  QPalette p = Edit()->palette();
  p.setColor(QPalette::Base, ToQColor(color));
  Edit()->setPalette(p);
}

void TColorEdit::Browse() {
  const QColor chosen = QColorDialog::getColor(ToQColor(color_), this);
  if (!chosen.isValid()) return;
  // SetColor is silent, so the change is reported here. A system colour becomes a plain RGB value
  // once the dialog is accepted.
  SetColor(FromQColor(chosen));
  emit Changed();
}

}  // namespace ravelo
