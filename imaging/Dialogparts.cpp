/*
 * Builds the labelled controls of the imaging dialogs and readies a form for display. Each builder
 * hands its control to the Qt parent, which then deletes it, and gives it an object name that
 * PrepareDialogShow later uses to pick button pictures.
 */
#include "imaging/Dialogparts.h"

#include <QCheckBox>
#include <QLabel>

#include "controls/PngButton.h"
#include "controls/SpinEdit.h"
#include "foundation/Settings.h"
#include "ui/Parentedmodalform.h"
#include "ui/Support/Supportform.h"
#include "ui/Support/Supportlanguage.h"

namespace ravelo {

QLabel* NamedLabel(QWidget* parent, const char* name, const char* caption) {
  auto* label = new QLabel(QString::fromUtf8(caption), parent);
  label->setObjectName(name);
  return label;
}

QCheckBox* NamedCheck(QWidget* parent, const char* name, const char* caption, bool checked) {
  auto* check = new QCheckBox(QString::fromUtf8(caption), parent);
  check->setObjectName(name);
  check->setChecked(checked);
  return check;
}

TRxSpinEdit* NamedSpin(QWidget* parent, const char* name, int minimum, int maximum, int value) {
  auto* spin = new TRxSpinEdit(parent);
  spin->setObjectName(name);
  // Set before the value, so that the value is held to the caller's range and not to the control's
  // initial one.
  spin->setRange(minimum, maximum);
  spin->setValue(value);
  return spin;
}

TPNGButton* DialogButton(QWidget* parent, const char* name, const char* caption, const char* hint) {
  auto* button = new TPNGButton(parent);
  SetUpDialogButton(button, name, QString::fromUtf8(caption), QString::fromUtf8(hint));
  return button;
}

void PrepareDialogShow(QWidget* form, std::initializer_list<QAbstractButton*> buttons) {
  if (!ProgramSettings.Lingua.empty()) TranslateForm(form, ProgramSettings.Lingua);
  // The object name doubles as the picture's key, so renaming a button changes which glyph is
  // asked for.
  for (QAbstractButton* button : buttons) SetButtonGlyph(button, button->objectName().toStdString(), 2);
}

}  // namespace ravelo
