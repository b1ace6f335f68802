#pragma once

#include <QObject>
#include <QString>
#include <stdexcept>
#include <string>

namespace ravelo::test {

// A component of a window by its object name, as the language file names it. A missing one
// ends the test with its name.
template <typename T>
T* Component(const QObject& window, const char* name) {
  T* found = window.findChild<T*>(QString::fromLatin1(name));
  if (!found) throw std::logic_error(std::string("the window has no component ") + name);
  return found;
}

}  // namespace ravelo::test
