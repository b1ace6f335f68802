#pragma once

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QString>

namespace ravelo::test {

// Types text into line key by key, as the keyboard does.
inline void TypeKeys(QLineEdit* line, const QString& text) {
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(line, &press);
  }
}

// Presses one key with modifiers on line (Ctrl+A, Backspace).
inline void PressKey(QLineEdit* line, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(line, &press);
}

// Pastes text into line through the clipboard, as Ctrl+V does.
inline void Paste(QLineEdit* line, const QString& text) {
  QGuiApplication::clipboard()->setText(text);
  PressKey(line, Qt::Key_V, Qt::ControlModifier);
}

}  // namespace ravelo::test
