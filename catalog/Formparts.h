#pragma once

#include <QFrame>
#include <QLabel>
#include <QToolButton>

// Named controls as a stored form creates them: the object name is the control's key in the
// language file.
namespace ravelo {

inline QFrame* NamedFrame(QWidget* parent, const char* name) {
  auto* frame = new QFrame(parent);
  frame->setObjectName(name);
  return frame;
}

inline QLabel* NamedLabel(QWidget* parent, const char* name, const QString& caption) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(name);
  return label;
}

// A flat tool button with its caption and hint.
inline QToolButton* NamedToolButton(QWidget* parent, const char* name, const QString& caption, const QString& hint) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setText(caption);
  button->setToolTip(hint);
  button->setAutoRaise(true);
  return button;
}

}  // namespace ravelo
