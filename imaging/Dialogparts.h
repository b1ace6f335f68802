#pragma once

#include <initializer_list>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QWidget;

// Controls and steps the imaging dialogs share.
namespace ravelo {

class TPNGButton;
class TRxSpinEdit;

QLabel* NamedLabel(QWidget* parent, const char* name, const char* caption);
QCheckBox* NamedCheck(QWidget* parent, const char* name, const char* caption, bool checked);
TRxSpinEdit* NamedSpin(QWidget* parent, const char* name, int minimum, int maximum, int value);
// A bold 98 x 32 picture button of the dialogs' button bar.
TPNGButton* DialogButton(QWidget* parent, const char* name, const char* caption, const char* hint);
// What every dialog does when it is shown: translate the form into the current language and
// give the buttons their pictures.
void PrepareDialogShow(QWidget* form, std::initializer_list<QAbstractButton*> buttons);

}  // namespace ravelo
